/*
 * Decides whether a bank signature over given data is accepted for a bank access, as the base of a
 * variant that fixes one pair of procedure codes. A call with codes first has them compared with
 * the stored pair, then goes on to its default form. The checked default form tests the access's
 * key flags; the unchecked one skips that test. Both then look up the bank's signing key through
 * the account and hand it with data and signature to the inherited verifyWithKey. Nothing here
 * changes the medium or the key file.
 */
#pragma once

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/RsaPublicKey.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskSignatureVerifierSource{
    "../securityapi/source/RdhDisk/RdhDiskSignatureVerifier"};

// Checks a bank's signatures with the bank's signing key (type 1) that the
// key file holds for the bank of the access; only the account of a key
// identifier is read. The checked forms first require both bank keys to be
// validated (KeyNotValidatedException 12). The forms with procedure codes
// accept only the variant's own procedure (NotSupportedException 207).
template <class Medium>
class RdhDiskSignatureVerifier : public SignatureVerifier, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    bool verifyData(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                    int32_t padding, int32_t hash) override
    {
        // The codes are compared before the account is looked up, so an unsuitable procedure is
        // reported as such whatever state the access or its keys are in.
        requireProcedure(padding, hash);
        // Goes through the virtual default form, so a variant that overrides that one changes this
        // form as well.
        return this->verifyDataDefault(key, data, signature);
    }

    bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature) override
    {
        // Must come before the verification: bankSigningKey looks at no flags and would hand out a
        // key that was never validated.
        requireValidatedBankKeys(key);
        return verifyWithBankKey(key, data, signature);
    }

    bool verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                             const ByteArray& signature, int32_t padding, int32_t hash) override
    {
        requireProcedure(padding, hash);
        return this->verifyDataUncheckedDefault(key, data, signature);
    }

    bool verifyDataUncheckedDefault(const KeyIdentifier& key, const ByteArray& data,
                                    const ByteArray& signature) override
    {
        // Skips only the flag test. A bank key that is absent still ends in KeyNotFoundException,
        // not in a false result.
        return verifyWithBankKey(key, data, signature);
    }

    int32_t getRawSignatureValue() const noexcept { return rawSignatureValue_; }

    ~RdhDiskSignatureVerifier() override = default;

protected:
    RdhDiskSignatureVerifier(Medium* medium, int32_t rawSignatureValue, int32_t padding,
                             int32_t hash)
        : Companion(medium), rawSignatureValue_(rawSignatureValue), padding_(padding), hash_(hash)
    {
    }

    // Only bit 0 counts: 3 gives true, 2 gives false, while getRawSignatureValue returns the whole
    // number.
    bool isRawSignatureValue() const noexcept { return (rawSignatureValue_ & 1) != 0; }

    // KeyNotValidatedException 12 unless both bank keys of the access are
    // validated.
    void requireValidatedBankKeys(const KeyIdentifier& key) const
    {
        const KeyState state = this->connectionOf(key.getBankingAccount()).getKeyState();
        // The cipher key's flag counts too, although only the signing key verifies: signing
        // validated but cipher not still raises.
        if (!state.isBankCipherKeyValidated() || !state.isBankSigningKeyValidated()) {
            raise<KeyNotValidatedException>(kRdhDiskSignatureVerifierSource,
                                            MessageId::BankKeysNotValidated);
        }
    }

    // The bank's signing key for the access of the key identifier;
    // KeyNotFoundException 11 when the file holds none.
    RsaPublicKey bankSigningKey(const KeyIdentifier& key) const
    {
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const BankKey* bankKey = this->findBankKey(connection, KeyType::BankSignature);
        // findBankKey reports a missing key as null, so this test has to stand before the
        // dereferences below.
        if (bankKey == nullptr) {
            raise<KeyNotFoundException>(kRdhDiskSignatureVerifierSource,
                                        MessageId::BankKeysMissingBankCodeCountryCode,
                                        Companion::textOf(connection.getBankCode()),
                                        Companion::textOf(connection.getCountryCode()));
        }
        return RsaPublicKey(bankKey->getModulus(), bankKey->getExponent());
    }

private:
    bool verifyWithBankKey(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature)
    {
        return this->verifyWithKey(bankSigningKey(key), data, signature);
    }

    void requireProcedure(int32_t padding, int32_t hash) const
    {
        // Both codes must match; one right code with the other wrong is refused.
        if (padding != padding_ || hash != hash_) {
            raise<NotSupportedException>(kRdhDiskSignatureVerifierSource,
                                         MessageId::FunctionNotSupportedMedium);
        }
    }

    int32_t rawSignatureValue_;
    int32_t padding_;
    int32_t hash_;
};

} // namespace SecurityApi
