// The key operations of SeccosCard: authentication and digital signatures,
// the hash value of a signature, the deciphering of a message key and the
// software encryption for the bank, with the algorithm identifiers of the
// card's security environments.
#include "SeccosCard/SeccosCard.h"

#include "CardCommon/CardBaseFunctions.h"
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Messages/Messages.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCard"};

constexpr int32_t kPaddingPss = 0;
constexpr int32_t kPaddingPkcs1 = 1;
constexpr int32_t kPaddingIso9796 = 2;
constexpr int32_t kHashSha1 = 0;
constexpr int32_t kHashSha256 = 1;
constexpr int32_t kHashRipemd160 = 2;

// Key qualifiers of the key reference 84 03.
constexpr unsigned char kAuthenticationQualifier = 0x00;
constexpr unsigned char kSignatureQualifier = 0x80;

// Marked noreturn so that functions with a result may end in this call without a return statement.
[[noreturn]] void raiseInvalidParameter()
{
    raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
}

ByteArray bytesOf(std::initializer_list<unsigned char> values)
{
    ByteArray result;
    for (const unsigned char value : values) {
        result.append(value);
    }
    return result;
}

} // namespace

ByteArray SeccosCard::getAuthenticationAlgorithmId(int32_t padding, int32_t hash)
{
    // With PKCS#1 padding the hash argument is not looked at, so one identifier serves every hash.
    // PSS is accepted with SHA-256 only.
    if (padding == kPaddingPkcs1) {
        return bytesOf({0x23, 0x13});
    }
    if (padding == kPaddingPss && hash == kHashSha256) {
        return bytesOf({0x23, 0x53, 0x30});
    }
    raiseInvalidParameter();
}

// Accepts exactly three pairs: PSS with SHA-256, PKCS#1 with SHA-256 and ISO 9796 with RIPEMD-160.
// Others raise NotSupportedException, among them PKCS#1 with SHA-1, which
// getAuthenticationAlgorithmId() does accept.
ByteArray SeccosCard::getSignatureAlgorithmId(int32_t padding, int32_t hash)
{
    if (padding == kPaddingPss && hash == kHashSha256) {
        return bytesOf({0x13, 0x33, 0x30});
    }
    if (padding == kPaddingPkcs1 && hash == kHashSha256) {
        return bytesOf({0x13, 0x23, 0x30});
    }
    if (padding == kPaddingIso9796 && hash == kHashRipemd160) {
        return bytesOf({0x13, 0x13, 0x20});
    }
    raiseInvalidParameter();
}

// Depends on the hash alone. SHA-1 has an identifier here although no pair in
// getSignatureAlgorithmId() uses it.
ByteArray SeccosCard::getHashAlgorithmId(int32_t hash)
{
    switch (hash) {
    case kHashSha1:
        return bytesOf({0x14, 0x10});
    case kHashSha256:
        return bytesOf({0x14, 0x30});
    case kHashRipemd160:
        return bytesOf({0x14, 0x20});
    default:
        raiseInvalidParameter();
    }
}

ByteArray SeccosCard::getDigestInfoPrefix(int32_t padding, int32_t hash)
{
    // Only PKCS#1 signatures carry a DigestInfo header before the hash. Other paddings return
    // empty before the hash is examined, so an unknown hash raises only together with PKCS#1, and
    // RIPEMD-160 does so too.
    if (padding != kPaddingPkcs1) {
        return ByteArray();
    }
    switch (hash) {
    case kHashSha1:
        return ByteArray::fromHex("3021300906052B0E03021A05000414");
    case kHashSha256:
        return ByteArray::fromHex("3031300D060960864801650304020105000420");
    default:
        raiseInvalidParameter();
    }
}

ByteArray SeccosCard::computeAutSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& data, int32_t padding, int32_t hash)
{
    static const std::string operation = "SeccosCard::computeAutSignature";
    // Looked up before the first command, so an unsupported pair raises without changing the
    // card's state.
    const ByteArray algorithm = getAuthenticationAlgorithmId(padding, hash);
    selectDF_SIG();
    // MANAGE SECURITY ENVIRONMENT names the key and algorithm that the INTERNAL AUTHENTICATE below
    // then uses; that command itself carries only the data. DF_SIG has to be selected first, as a
    // later selection could discard this setting.
    sendCommandExpectOk(CardBaseFunctions::mseSetAuthenticationApdu(
                            kAuthenticationQualifier, keyNumber, keyVersion, algorithm),
                        operation, formatMessage(MessageId::SelectingMseSignatureFailed));
    return sendCommandExpectOk(CardBaseFunctions::internalAuthenticateApdu(data), operation,
                               formatMessage(MessageId::SigningFailed));
}

ByteArray SeccosCard::computeAutSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& data)
{
    // SHA-1 only fills the parameter here: with PKCS#1 padding the algorithm does not depend on
    // it.
    return computeAutSignature(keyNumber, keyVersion, data, kPaddingPkcs1, kHashSha1);
}

ByteArray SeccosCard::computeDigSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& hashValue, int32_t padding, int32_t hash)
{
    static const std::string operation = "SeccosCard::computeDigSignature";
    // An unsupported pair of padding and hash raises here, before the PIN is asked for or any
    // command is sent.
    const ByteArray algorithm = getSignatureAlgorithmId(padding, hash);
    // The card forgets the signature PIN on leaving DF_SIG and after each
    // signature: it is verified for this one.
    selectStdApplication();
    selectDF_SIG();
    verifyDigitalPin();
    // Selected again so that DF_SIG is the current directory for the commands below, whatever the
    // PIN check left selected.
    selectDF_SIG();
    sendCommandExpectOk(CardBaseFunctions::mseSetDigitalSignatureApdu(
                            kSignatureQualifier, keyNumber, keyVersion, algorithm),
                        operation, formatMessage(MessageId::SelectingMseDigitalSignatureFailed));
    // The signature command takes no data, so the hash has to be on the card before it. A failure
    // here throws, and no signature is requested.
    putHashValue(hashValue, hash);
    return sendCommandExpectOk(CardBaseFunctions::psoComputeDigitalSignatureApdu(), operation,
                               formatMessage(MessageId::DigitalSignatureFailed));
}

ByteArray SeccosCard::computeDigSignature(unsigned char keyNumber, unsigned char keyVersion,
                                          const ByteArray& hashValue)
{
    // The short form signs a RIPEMD-160 hash with ISO 9796 padding; callers with another kind of
    // hash must use the long form.
    return computeDigSignature(keyNumber, keyVersion, hashValue, kPaddingIso9796, kHashRipemd160);
}

void SeccosCard::putHashValue(const ByteArray& hashValue, int32_t hash)
{
    static const std::string operation = "SeccosCard::putHashValue";
    // Fetched first, so an unknown hash raises before the card receives anything.
    const ByteArray algorithm = getHashAlgorithmId(hash);
    // The algorithm is set before the hash value is handed over, so that the card knows what kind
    // of hash the next command brings. Both commands go to the directory that the caller has
    // selected; nothing is selected here.
    sendCommandExpectOk(CardBaseFunctions::mseSetHashApdu(algorithm), operation,
                        formatMessage(MessageId::SelectingMseSignatureFailed));
    sendCommandExpectOk(CardBaseFunctions::psoHashValueApdu(hashValue), operation,
                        formatMessage(MessageId::ErrorSettingHashValue));
}

ByteArray SeccosCard::decypher(unsigned char keyNumber, unsigned char keyVersion,
                               const ByteArray& cryptogram)
{
    static const std::string operation = "SeccosCard::decypher";
    // Unlike computeDigSignature(), this verifies no PIN itself; if the card refuses for lack of
    // one, the error reaches the caller.
    selectDF_SIG();
    // Key and algorithm are set first and the cryptogram follows in a command of its own. The
    // algorithm is fixed, so the caller has no choice of padding.
    sendCommandExpectOk(
        CardBaseFunctions::mseSetDecipherApdu(keyNumber, keyVersion, bytesOf({0x11, 0x30})),
        operation, formatMessage(MessageId::SelectingMseDecryptionFailed));
    return sendCommandExpectOk(CardBaseFunctions::psoDecipherPaddedApdu(cryptogram), operation,
                               formatMessage(MessageId::DecryptionNotPossible));
}

ByteArray SeccosCard::encypher(const RsaPublicKey& publicKey, const ByteArray& data)
{
    // Computed in software with the public key passed in: no command is sent and no directory is
    // selected, so the card's state stays as it is. Padding is PKCS#1, which for RSA encryption
    // takes up at least 11 bytes of the modulus length and so limits the size of the data.
    return rsaEncipher(publicKey, data, RsaPkcs1Padding);
}

} // namespace SecurityApi
