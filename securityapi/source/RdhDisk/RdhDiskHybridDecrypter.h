#pragma once

#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"
#include "RdhDisk/RsaDeCypher.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskHybridDecrypterSource{
    "../securityapi/source/RdhDisk/RdhDiskHybridDecrypter"};

// Decrypts the message keys a bank encrypted raw for the user's decryption
// key (type 3) or for the new one in its buffer (type 5), once both user
// keys are active. The message key is the end of the decrypted block; every
// byte before it must be zero.
template <class Medium>
class RdhDiskHybridDecrypter : public HybridDecrypter, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::Connection;

    // KeyNotValidatedException 521 unless both user keys are active, checked
    // first; ParameterException 142 for another key type; ParameterException
    // 176 for an encrypted key not exactly as long as the modulus;
    // PaddingException 254 when a byte before the message key is not zero.
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encryptedMessageKey,
                                int32_t kind) override
    {
        const uint32_t length = messageKeyLength(kind);
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const KeyState state = connection.getKeyState();
        if (!state.isUserCipherKeyActive() || !state.isUserSigningKeyActive()) {
            raise<KeyNotValidatedException>(kRdhDiskHybridDecrypterSource,
                                            MessageId::NotBothUserKeysValidated);
        }
        RsaPrivateKey privateKey;
        switch (key.getKeyType()) {
        case KeyType::UserDecryptionBuffer:
            privateKey = connection.getDecryptionKeyBuffer().getPrivateKey();
            break;
        case KeyType::UserDecryption:
            privateKey = connection.getDecryptionKey().getPrivateKey();
            break;
        default:
            raise<ParameterException>(kRdhDiskHybridDecrypterSource,
                                      MessageId::InvalidDecryptionKey);
        }
        const ByteArray block = RsaDeCypher::decipher(privateKey, encryptedMessageKey);
        if (block.size() < length) {
            raise<PaddingException>(kRdhDiskHybridDecrypterSource,
                                    MessageId::RevocationKeyPaddingNotPossible);
        }
        const uint32_t start = block.size() - length;
        for (uint32_t i = 0; i < start; ++i) {
            if (block.at(i) != 0x00) {
                raise<PaddingException>(kRdhDiskHybridDecrypterSource,
                                        MessageId::RevocationKeyPaddingNotPossible);
            }
        }
        ByteArray messageKey = block.subArray(start, length);
        messageKey.setSensitive();
        return messageKey;
    }

    ~RdhDiskHybridDecrypter() override = default;

protected:
    explicit RdhDiskHybridDecrypter(Medium* medium) : Companion(medium) {}

    // The length of a message key of the kind.
    virtual uint32_t messageKeyLength(int32_t kind) const = 0;
};

} // namespace SecurityApi
