/*
 * Reads a signature counter from the card's key descriptors on each call, choosing the
 * authentication or the digital-signature counter by key type, and refuses every attempt to set
 * one.
 */
#include "SeccosCard/SeccosSignatureCountManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_KEYD.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosSignatureCountManager"};

} // namespace

SeccosSignatureCountManager::~SeccosSignatureCountManager() = default;

int32_t SeccosSignatureCountManager::getSignatureCounter(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    // This must come before the choice below, which takes whatever is not UserSigning for the
    // digital-signature key.
    if (type != KeyType::UserSigning && type != KeyType::UserDigitalSigning) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    SeccosCardDF_SIG__EF_KEYD descriptors(card_);
    return static_cast<int32_t>(type == KeyType::UserSigning ? descriptors.getAutSignatureCounter()
                                                             : descriptors.getDsSignatureCounter());
}

void SeccosSignatureCountManager::setSignatureCounter(const KeyIdentifier&, int32_t)
{
    // The arguments are not looked at, so a wrong key type ends in this same exception.
    raise<NotSupportedException>(kSource, MessageId::SettingSignatureCounterNotSupportedChipcards,
                                 "SECCOS");
}

} // namespace SecurityApi
