#pragma once

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskKeyGeneratorSource{
    "../securityapi/source/RdhDisk/RdhDiskKeyGenerator"};

// New user keys of an RDH key file go into the buffers of their bank
// access (types 4 and 5 only, else ParameterException 47), as long as the
// keys in use are active and no new key of the kind waits already. A new
// key has the length of the bank's encryption key and the version of the
// key in use + 1; it waits flagged until it is activated.
template <class Medium>
class RdhDiskKeyGenerator : public KeyGenerator, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    explicit RdhDiskKeyGenerator(Medium* medium) : Companion(medium) {}

    void generateKeys(const KeyIdentifier& key) override
    {
        const int32_t type = key.getKeyType();
        if (type != KeyType::UserSigningBuffer && type != KeyType::UserDecryptionBuffer) {
            raise<ParameterException>(kRdhDiskKeyGeneratorSource,
                                      MessageId::UserKeysCanGeneratedBuffersOnly);
        }
        requireFreeBuffer(this->connectionOf(key.getBankingAccount()).getKeyState(), type, true);
        generateInto(key.getBankingAccount(), type, getUserKeyLength(key));
    }

    // The stored modulus length of the bank's first encryption key;
    // KeyNotFoundException 11 when the file holds none for the bank.
    virtual uint16_t getUserKeyLength(const KeyIdentifier& key)
    {
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const BankKey* found = this->findBankKey(connection, KeyType::BankEncryption);
        if (found == nullptr) {
            raise<KeyNotFoundException>(kRdhDiskKeyGeneratorSource,
                                        MessageId::BankKeysMissingBankCodeCountryCode,
                                        Companion::textOf(connection.getBankCode()),
                                        Companion::textOf(connection.getCountryCode()));
        }
        return static_cast<uint16_t>(found->getModulus().size());
    }

    ~RdhDiskKeyGenerator() override = default;

protected:
    // KeyNotValidatedException 235 unless the keys in use are active (when
    // asked), 481 or 144 while a new key of the kind (type 4 or 5) waits.
    static void requireFreeBuffer(const KeyState& state, int32_t type, bool needActiveKeys)
    {
        if (needActiveKeys && !(state.isUserCipherKeyActive() && state.isUserSigningKeyActive())) {
            raise<KeyNotValidatedException>(kRdhDiskKeyGeneratorSource,
                                            MessageId::InitialKeysNotYetValidated);
        }
        if (type == KeyType::UserSigningBuffer && state.isSignatureKeyBuffered()) {
            raise<KeyNotValidatedException>(kRdhDiskKeyGeneratorSource,
                                            MessageId::SignatureKeyNotYetValidated);
        }
        if (type == KeyType::UserDecryptionBuffer && state.isDecryptionKeyBuffered()) {
            raise<KeyNotValidatedException>(kRdhDiskKeyGeneratorSource,
                                            MessageId::DecryptionKeyNotYetValidated);
        }
    }

    // Generates a key of `length` bytes into the buffer of the file type
    // (4 signing, 5 decryption), flags it and writes the file; the medium
    // keeps the key only once the file holds it.
    void generateInto(const BankingAccount& account, int32_t fileType, uint16_t length)
    {
        const Connection original = this->connectionOf(account);
        Connection changed = original;
        KeyState state = changed.getKeyState();
        if (fileType == KeyType::UserSigningBuffer) {
            changed.generateSigningKeyBuffer(length);
            state.setSignatureKeyBuffered(true);
        } else {
            changed.generateDecryptionKeyBuffer(length);
            state.setDecryptionKeyBuffered(true);
        }
        changed.setKeyState(state);
        this->medium().changeAndWrite(
            [&](auto& connections, auto&) { connections.replace(original, changed); });
    }
};

} // namespace SecurityApi
