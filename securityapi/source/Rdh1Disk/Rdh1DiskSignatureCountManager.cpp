/*
 * Reads and sets the signature counter kept in a user key ring, with the key type choosing the
 * ring. Setting checks type and value first, then exchanges the ring for a changed copy and writes
 * the file. requireStorable is static so that code which raises a counter itself can apply the
 * same limit before it signs.
 */
#include "Rdh1Disk/Rdh1DiskSignatureCountManager.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskSignatureCountManager"};
}

Rdh1DiskSignatureCountManager::Rdh1DiskSignatureCountManager(Rdh1Disk* medium)
    : Rdh1DiskCompanion(medium)
{
}

Rdh1DiskSignatureCountManager::~Rdh1DiskSignatureCountManager() = default;

void Rdh1DiskSignatureCountManager::requireStorable(int32_t value)
{
    if (value < 0 || value > kMaxCounter) {
        raise<ParameterException>(kSource, MessageId::ChangingSignatureCounterFailed);
    }
}

int32_t Rdh1DiskSignatureCountManager::getSignatureCounter(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::UserSigningBuffer:
        // Read without consulting the account, so it also answers when the access already uses the
        // newest ring; setSignatureCounter goes through bufferedRing instead.
        return newestRing().getSignatureCounter();
    case KeyType::UserSigning:
        return ringInUse(connectionOf(key.getBankingAccount())).getSignatureCounter();
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

void Rdh1DiskSignatureCountManager::setSignatureCounter(const KeyIdentifier& key, int32_t value)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserSigning && type != KeyType::UserSigningBuffer) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    requireStorable(value);
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    const Rdh1DiskFileUserKeyRing ring =
        type == KeyType::UserSigningBuffer ? bufferedRing(connection) : ringInUse(connection);
    // The change is made to a copy, as replace needs the unaltered ring to find its entry.
    Rdh1DiskFileUserKeyRing changed = ring;
    changed.setSignatureCounter(value);
    medium().changeAndWrite(
        [&](auto& rings, auto&, auto&) { rings.replace(ring, std::move(changed)); });
}

} // namespace SecurityApi
