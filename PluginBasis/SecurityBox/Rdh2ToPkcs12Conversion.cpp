/*
 * Converts RDH-2 key material into the objects a PKCS#12 file is built from. For the user's keys,
 * the key manager names the current pairs, the medium reads their components, and OpenSSL numbers
 * supply the private exponent that the components lack. For the bank's keys, a missing or unusable
 * key is an ordinary result, passed on as an empty optional and then as a null pointer. All state
 * lives in the factory, medium and account the caller passes in.
 */
#include "SecurityBox/Rdh2ToPkcs12Conversion.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyIdentifier.h"
#include "Pkcs12File/Pkcs12FileBankConnection.h"
#include "Pkcs12File/Pkcs12FileBankKey.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

#include <openssl/bn.h>
#include <openssl/err.h>

#include <memory>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/Rdh2ToPkcs12Conversion"};

using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

// BN_clear_free overwrites the number before freeing it, so primes and exponents do not stay
// behind in released memory.
struct BnDeleter {
    void operator()(BIGNUM* number) const noexcept { BN_clear_free(number); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

struct BnCtxDeleter {
    void operator()(BN_CTX* context) const noexcept { BN_CTX_free(context); }
};

// Reads the bytes as an unsigned big-endian number held in OpenSSL's secure heap, if one is set
// up. Null means that the allocation or the conversion failed; callers must test for it.
BnPtr secretNumber(const ByteArray& bytes)
{
    BnPtr number(BN_secure_new());
    if (number != nullptr &&
        BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), number.get()) == nullptr) {
        number.reset();
    }
    if (number != nullptr) {
        // The flag makes OpenSSL choose its constant-time routines for this number, so the running
        // time tells less about the secret value.
        BN_set_flags(number.get(), BN_FLG_CONSTTIME);
    }
    return number;
}

// d = e^-1 mod (p - 1)(q - 1); empty when there is no inverse.
ByteArray privateExponentOf(const SecurityApi::RsaPrivateKey& key)
{
    ByteArray exponent;
    exponent.setSensitive();
    const BnPtr p = secretNumber(key.getPrime1());
    const BnPtr q = secretNumber(key.getPrime2());
    const BnPtr e = secretNumber(key.getPublicExponent());
    const BnPtr pMinus1(BN_secure_new());
    const BnPtr qMinus1(BN_secure_new());
    const BnPtr phi(BN_secure_new());
    const BnPtr d(BN_secure_new());
    const std::unique_ptr<BN_CTX, BnCtxDeleter> context(BN_CTX_secure_new());
    // One test covers every allocation above; the empty exponent is the failure result, with no
    // exception.
    if (!p || !q || !e || !pMinus1 || !qMinus1 || !phi || !d || !context) {
        return exponent;
    }
    BN_set_flags(phi.get(), BN_FLG_CONSTTIME);
    // The chain stops at the first step that fails. With p = 3, q = 11 and e = 3, phi is 2 * 10 =
    // 20 and d is 7, because 3 * 7 = 21 leaves 1 modulo 20.
    if (BN_sub(pMinus1.get(), p.get(), BN_value_one()) == 1 &&
        BN_sub(qMinus1.get(), q.get(), BN_value_one()) == 1 &&
        BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), context.get()) == 1 &&
        BN_mod_inverse(d.get(), e.get(), phi.get(), context.get()) != nullptr) {
        // BN_num_bytes counts without leading zeros, so d = 7 takes a single byte and BN_bn2bin
        // fills the array exactly.
        exponent = ByteArray(static_cast<uint32_t>(BN_num_bytes(d.get())), 0);
        // Marked again because the array has just been assigned from a new, unmarked one, and
        // before the secret is written into it.
        exponent.setSensitive();
        BN_bn2bin(d.get(), exponent.get());
    }
    // A failed step leaves entries in the thread's OpenSSL error queue; a later reader of the
    // queue would take them for its own.
    ERR_clear_error();
    return exponent;
}

// Null when readBankKeyIfPresent finds no usable key. The third constructor argument tells the
// keys apart: 1 for the signature key, 2 for the encryption key.
HeapObjectPtr<SecurityApi::Pkcs12FileBankKey>
uploadBankKey(SecurityApi::MediaFactory& factory, const SecurityApi::BankingAccount& account,
              bool signatureKey)
{
    const std::optional<SecurityApi::PublicKeyRSA> key =
        readBankKeyIfPresent(factory, account, signatureKey);
    if (!key.has_value()) {
        return nullptr;
    }
    return SecurityApi::makeHeapObject<SecurityApi::Pkcs12FileBankKey>(
        ByteArray(account.getCountryCode()), ByteArray(account.getBankCode()), signatureKey ? 1 : 2,
        key->getKeyVersion(), key->getKeyNumber(), ByteArray(key->getName()), key->getModulus(),
        key->getExponent(), ByteArray(account.getUserId()));
}

} // namespace

SecurityApi::Pkcs12RsaPrivateKey toPkcs12PrivateKey(const SecurityApi::RsaPrivateKey& key)
{
    const SecurityApi::OpensslRsaPtr made = SecurityApi::OpensslRsaPtr::fromPrivateParts(
        key.getModulus(), key.getPublicExponent(), privateExponentOf(key), key.getPrime1(),
        key.getPrime2(), key.getExponent1(), key.getExponent2(), key.getCoefficient());
    // The one check for the whole conversion: an empty private exponent is not tested before it is
    // handed to fromPrivateParts.
    if (made.isNull()) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, SecurityApi::MessageId::NoMoreMemoryAvailable);
    }
    return SecurityApi::Pkcs12RsaPrivateKey(made.get());
}

Rdh2CurrentUserKeys readRdh2CurrentUserKeys(SecurityApi::Rdh2DiskEbics& medium,
                                            SecurityApi::MediaFactory& factory,
                                            const SecurityApi::BankingAccount& account)
{
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    SecurityApi::KeyInfoManager& infos = *factory.getKeyInfoManager();
    const HeapObjectPtr<SecurityApi::KeyIdentifier> authentication = keys.getSigningKey(account);
    const HeapObjectPtr<SecurityApi::KeyIdentifier> digital = keys.getDigitalSigningKey(account);
    // Braced initialisation runs from left to right, so the authentication key and its info are
    // read before the digital pair. The values must stay in the order of the struct's fields.
    return Rdh2CurrentUserKeys{
        toPkcs12PrivateKey(medium.getUserPrivateKey(*authentication)),
        infos.getKeyInfo(*authentication),
        toPkcs12PrivateKey(medium.getUserPrivateKey(*digital)),
        infos.getKeyInfo(*digital),
    };
}

std::optional<SecurityApi::PublicKeyRSA>
readBankKeyIfPresent(SecurityApi::MediaFactory& factory, const SecurityApi::BankingAccount& account,
                     bool signatureKey)
{
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    const HeapObjectPtr<SecurityApi::KeyIdentifier> id =
        signatureKey ? keys.getVerifySignKey(account) : keys.getEncryptionKey(account);
    // Only the store lookup is guarded. An exception from the key manager above, or one of another
    // type from the store, reaches the caller.
    try {
        SecurityApi::PublicKeyRSA key = factory.getPublicKeyStore()->getKey(*id);
        if (key.getModulus().empty() || key.getExponent().empty()) {
            return std::nullopt;
        }
        return key;
    } catch (const SecurityApi::KeyNotFoundException&) {
        return std::nullopt;
    }
}

SecurityApi::Pkcs12File::BankConnections
makeUploadBankConnections(SecurityApi::MediaFactory& factory,
                          const SecurityApi::BankingAccount& account)
{
    SecurityApi::Pkcs12File::BankConnections connections;
    const HeapObjectPtr<SecurityApi::Pkcs12FileBankKey> signature =
        uploadBankKey(factory, account, true);
    const HeapObjectPtr<SecurityApi::Pkcs12FileBankKey> encryption =
        uploadBankKey(factory, account, false);
    // One key is enough for the key connection; the other pointer may be null. With no key at all
    // this entry is left out, and the list holds just the access data appended below.
    if (signature != nullptr || encryption != nullptr) {
        connections.append(SecurityApi::makeHeapObject<SecurityApi::Pkcs12FileBankConnection>(
            signature, encryption));
    }
    connections.append(SecurityApi::makeHeapObject<SecurityApi::Pkcs12FileBankConnection>(
        ByteArray(account.getCountryCode()), ByteArray(account.getBankCode()),
        ByteArray(account.getUserId())));
    return connections;
}

} // namespace ZeroradaRudazazUdozar
