/*
 * Builds the five file objects of the banking application for one card and takes them down again.
 */
#include "BdbCard/BdbCardDF_BANKING.h"

#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KD_ID.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardDF_BANKING_EF_SEQ.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"

namespace SecurityApi {

// The bank-entry object already asks the card for its variant while it is built, so the card must
// be usable here.
BdbCardDF_BANKING::BdbCardDF_BANKING(BdbCard* card)
    : efBnk_(std::make_unique<BdbCardDF_BANKING_EF_BNK>(card)),
      efSeq_(std::make_unique<BdbCardDF_BANKING_EF_SEQ>(card)),
      efKeyLog_(std::make_unique<BdbCardDF_BANKING_EF_KEY_LOG>(card)),
      ipf_(std::make_unique<BdbCardDF_BANKING_IPF>(card)),
      efKdId_(std::make_unique<BdbCardDF_BANKING_EF_KD_ID>(card))
{
}

BdbCardDF_BANKING::~BdbCardDF_BANKING()
{
    efBnk_.reset();
    efKeyLog_.reset();
    efSeq_.reset();
    ipf_.reset();
    efKdId_.reset();
}

} // namespace SecurityApi
