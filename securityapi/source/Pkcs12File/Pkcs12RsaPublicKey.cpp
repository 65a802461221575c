#include "Pkcs12File/Pkcs12RsaPublicKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>

#include <vector>

namespace SecurityApi {

Pkcs12RsaPublicKey::Pkcs12RsaPublicKey(EVP_PKEY* key) noexcept
{
    if (key != nullptr && EVP_PKEY_up_ref(key) == 1) {
        key_ = key;
    }
}

Pkcs12RsaPublicKey::Pkcs12RsaPublicKey(const Pkcs12RsaPublicKey& other) noexcept
    : Pkcs12RsaPublicKey(other.key_)
{
}

Pkcs12RsaPublicKey::~Pkcs12RsaPublicKey()
{
    EVP_PKEY_free(key_);
}

ByteArray Pkcs12RsaPublicKey::getModulus() const
{
    return parameter(OSSL_PKEY_PARAM_RSA_N);
}

ByteArray Pkcs12RsaPublicKey::getExponent() const
{
    return parameter(OSSL_PKEY_PARAM_RSA_E);
}

ByteArray Pkcs12RsaPublicKey::parameter(const char* name) const
{
    if (key_ == nullptr) {
        return ByteArray();
    }
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key_, name, &value) != 1) {
        ERR_clear_error();
        return ByteArray();
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(value)));
    const int written = BN_bn2bin(value, bytes.data());
    BN_free(value);
    return ByteArray(bytes.data(), static_cast<uint32_t>(written));
}

} // namespace SecurityApi
