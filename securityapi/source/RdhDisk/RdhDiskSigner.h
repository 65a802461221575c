#pragma once

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/Signer.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"
#include "RdhDisk/RdhDiskSignatureCountManager.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskSignerSource{"../securityapi/source/RdhDisk/RdhDiskSigner"};

// Signs with the user's signing key of a bank access (type 0) or with the
// new one still in its buffer (type 4). Each variant has one procedure; the
// forms with procedure codes accept only that one (NotSupportedException
// 207 otherwise). A signature by the current key raises the access's
// signature counter once it exists, so a failed signature is never
// counted; the buffered key has no counter yet. Signatures are as long as
// the modulus. No key state is checked: a key entry that is present is used.
template <class Medium> class RdhDiskSigner : public Signer, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::Connection;

    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override
    {
        requireProcedure(padding, hash);
        return this->signDataDefault(key, data);
    }

    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override
    {
        requireProcedure(padding, hash);
        return this->signHashValueDefault(key, hashValue);
    }

    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override
    {
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const int32_t type = key.getKeyType();
        RsaPrivateKey privateKey;
        if (type == KeyType::UserSigningBuffer) {
            privateKey = connection.getSigningKeyBuffer().getPrivateKey();
        } else if (type == KeyType::UserSigning) {
            privateKey = connection.getSigningKey().getPrivateKey();
        } else {
            raise<ParameterException>(kRdhDiskSignerSource, MessageId::InvalidKeyTypePassed);
        }
        const uint32_t length = privateKey.getModulus().size();
        ByteArray signature = signBlock(privateKey, prepareBlock(privateKey, hashValue));
        if (type == KeyType::UserSigning) {
            countSignature(key);
        }
        signature.padLeft(length, 0x00);
        return signature;
    }

    // The raw signature of a block that prepareBlock made for the key.
    virtual ByteArray signBlock(const RsaPrivateKey& key, const ByteArray& block) = 0;

    int32_t getRawSignatureValue() const noexcept { return rawSignatureValue_; }

    ~RdhDiskSigner() override = default;

protected:
    // `padding` and `hash` are the codes of the variant's one procedure;
    // only bit 0 of `rawSignatureValue` counts.
    RdhDiskSigner(Medium* medium, int32_t rawSignatureValue, int32_t padding, int32_t hash)
        : Companion(medium), rawSignatureValue_(rawSignatureValue), padding_(padding), hash_(hash)
    {
    }

    // What signBlock is given for a hash value.
    virtual ByteArray prepareBlock(const RsaPrivateKey& key, const ByteArray& hashValue) const = 0;

    // Raises the counter of the key by one and has the file written.
    virtual void countSignature(const KeyIdentifier& key)
    {
        RdhDiskSignatureCountManager<Medium> counter(&this->medium());
        counter.setSignatureCounter(key, counter.getSignatureCounter(key) + 1);
    }

    bool isRawSignatureValue() const noexcept { return (rawSignatureValue_ & 1) != 0; }

private:
    void requireProcedure(int32_t padding, int32_t hash) const
    {
        if (padding != padding_ || hash != hash_) {
            raise<NotSupportedException>(kRdhDiskSignerSource,
                                         MessageId::FunctionNotSupportedMedium);
        }
    }

    int32_t rawSignatureValue_;
    int32_t padding_;
    int32_t hash_;
};

} // namespace SecurityApi
