#include "BdbCard/BdbCardKeyInfoManager.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardKeyInfoManager"};
} // namespace

BdbCardKeyInfoManager::~BdbCardKeyInfoManager() = default;

KeyInfo BdbCardKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    unsigned char keyNumber = 0;
    if (const auto* bank = dynamic_cast<const CardBankKeyIdentifier*>(&key)) {
        keyNumber = bank->getPublicKeyIdentifier().getKeyNumber();
    } else if (const auto* holder = dynamic_cast<const CardHolderKeyIdentifier*>(&key)) {
        keyNumber = holder->getPublicKeyIdentifier().getKeyNumber();
    } else {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    const BdbCardKeyDescriptor descriptor =
        card_->getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyNumber);
    return KeyInfo(BdbCardKeyDescriptor::decimalValue(descriptor.getVersion()),
                   BdbCardKeyDescriptor::decimalValue(descriptor.getNumber()));
}

} // namespace SecurityApi
