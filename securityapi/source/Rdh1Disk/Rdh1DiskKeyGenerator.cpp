/*
 * Renews one user key in three steps: it refuses unsuitable key types and pending renewals, adds
 * the new ring through the ring list, and marks the new key as buffered in the bank connections.
 * The last two steps run inside one changeAndWrite call of the medium, so rings and flags belong
 * to the same change.
 */
#include "Rdh1Disk/Rdh1DiskKeyGenerator.h"

#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskKeyGenerator"};
}

Rdh1DiskKeyGenerator::Rdh1DiskKeyGenerator(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskKeyGenerator::~Rdh1DiskKeyGenerator() = default;

void Rdh1DiskKeyGenerator::generateKeys(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserSigningBuffer && type != KeyType::UserDecryptionBuffer) {
        raise<ParameterException>(kSource, MessageId::UserKeysCanGeneratedBuffersOnly);
    }
    checkNoKeyPending(type);
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    medium().changeAndWrite([&](auto& rings, auto& connections, auto&) {
        if (type == KeyType::UserSigningBuffer) {
            rings.generateSigningKey(connection);
        } else {
            rings.generateCipherKey(connection);
        }
        // The flag goes to each connection, not just the one whose ring was copied; their ring
        // numbers stay as they are, so they keep using their present keys.
        for (uint16_t i = 0; i < connections.count(); ++i) {
            // This is a copy, so the new state reaches the list only through store.
            Rdh1DiskFileBankConnection marked = connections.at(i);
            KeyState state = marked.getKeyState();
            if (type == KeyType::UserSigningBuffer) {
                state.setSignatureKeyBuffered(true);
            } else {
                state.setDecryptionKeyBuffered(true);
            }
            marked.setKeyState(state);
            connections.store(i, std::move(marked));
        }
    });
}

void Rdh1DiskKeyGenerator::checkNoKeyPending(int32_t keyType) const
{
    // The first connection that fails a test decides the exception, and an empty list passes. Only
    // a buffered key of the same kind blocks: with a signing key pending, a cipher key can still
    // be renewed, which is the case addNewestKeyRing joins.
    for (const Rdh1DiskFileBankConnection& connection : medium().getBankConnections()) {
        const KeyState state = connection.getKeyState();
        if (!state.isUserCipherKeyActive() || !state.isUserSigningKeyActive()) {
            raise<KeyNotValidatedException>(kSource, MessageId::InitialKeysNotYetValidatedAllBanks);
        }
        if (keyType == KeyType::UserSigningBuffer && state.isSignatureKeyBuffered()) {
            raise<KeyNotValidatedException>(kSource,
                                            MessageId::SignatureKeyNotYetValidatedAllBanks);
        }
        if (keyType == KeyType::UserDecryptionBuffer && state.isDecryptionKeyBuffered()) {
            raise<KeyNotValidatedException>(kSource,
                                            MessageId::DecryptionKeyNotValidatedAllBanksYet);
        }
    }
}

} // namespace SecurityApi
