/*
 * Reads a signature counter by picking an EF_SEQ record from the key and decoding its leading
 * bytes; setting a counter ends in an exception whatever the arguments.
 */
#include "BdbCard/BdbCardSignatureCountProzessor.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_SEQ.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi::BdbCardSignatureCountProzessor {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardSignatureCountProzessor"};
} // namespace

uint32_t getCounter(BdbCard* card, const KeyIdentifier& key)
{
    // Resolved before the card is read, so a key of another kind is refused without any card
    // access.
    const CardHolderKeyIdentifier& holder = BdbCardKeyManager::holderKeyOf(key);
    // The buffer key counts in the record after the bank records; the bank
    // slot's own record belongs to the key in use.
    const unsigned char record =
        holder.getPrivateKeyIdentifier().getKeyNumber() == BdbCard::kSigningKeyBuffer
            ? static_cast<unsigned char>(card->getMaxBankCount() + 1)
            : static_cast<unsigned char>(key.getBankingAccount().getBankReference() & 0xFF);
    // With a maximum of 5 banks the buffer key reads record 6, while another key with bank
    // reference 3 reads record 3.
    const ByteArray bytes = card->getDF_BANKING()->getEF_SEQ()->readRecord(record);
    uint32_t counter = 0;
    // Bytes 00 00 01 02 give 258. A shorter record is decoded from the bytes it has, and an empty
    // one gives 0.
    for (uint32_t i = 0; i < 4 && i < bytes.size(); ++i) {
        counter = counter << 8 | bytes.at(i);
    }
    return counter;
}

void setCounter(BdbCard*, const KeyIdentifier&, uint32_t)
{
    raise<NotSupportedException>(kSource, MessageId::SettingSignatureCounterNotSupportedChipcards,
                                 "BdB");
}

} // namespace SecurityApi::BdbCardSignatureCountProzessor
