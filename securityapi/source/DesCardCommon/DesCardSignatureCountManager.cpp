/*
 * Puts a range check in front of the functions that read and write the card's signature counter.
 * The key argument is ignored in both directions, so setting the counter for one key changes it
 * for all.
 */
#include "DesCardCommon/DesCardSignatureCountManager.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "DesCardCommon/DesCardSignatureCountProzessor.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesCardCommon/DesCardSignatureCountManager"};

} // namespace

DesCardSignatureCountManager::~DesCardSignatureCountManager() = default;

int32_t DesCardSignatureCountManager::getSignatureCounter(const KeyIdentifier&)
{
    return DesCardSignatureCountProzessor::getCounter(*card_);
}

void DesCardSignatureCountManager::setSignatureCounter(const KeyIdentifier&, int32_t value)
{
    if (value < 0 || value > kMaxCounter) {
        raise<ParameterException>(kSource, MessageId::ChangingSignatureCounterFailed);
    }
    // The check above keeps this narrowing free of loss; 65535 is the last value that passes.
    DesCardSignatureCountProzessor::setCounter(*card_, static_cast<uint16_t>(value));
}

} // namespace SecurityApi
