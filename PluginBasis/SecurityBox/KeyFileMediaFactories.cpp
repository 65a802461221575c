/*
 * Makes the media factories for the key-file kinds and reads the machine-wide settings some of
 * them depend on. A caller picks a maker from the table of libraryKeyFileMediaFactories. The RDH-1
 * maker first reads its MAC-key constant, and both PKCS#12 makers first read the issuer, whose key
 * goes from Base64 through DER to an RSA key by way of OpenSSL. A setting that cannot be used
 * raises SecurityFileException before the factory is made. The other makers only pass their
 * arguments on.
 */
#include "SecurityBox/KeyFileMediaFactories.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "Core/Tools.h"
#include "Pkcs12File/OpensslBioPtr.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslEvpPkeyPtr.h"
#include "Pkcs12File/Pkcs12FileFactory.h"
#include "Pkcs12File2/Pkcs12File2Factory.h"
#include "Rdh10Disk/Rdh10DiskFactory.h"
#include "Rdh1Disk/Rdh1DiskFactory.h"
#include "Rdh2Disk/Rdh2DiskFactory.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsFactory.h"

#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>

#include <memory>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/KeyFileMediaFactories"};

using FactoryPtr = KeyFileMediaFactories::FactoryPtr;
using SecurityApi::HeapObjectPtr;
using SecurityApi::Pkcs12RsaPrivateKey;

// Lets a unique_ptr free the decoder context on every way out, also when raiseUnreadableKey
// throws.
struct DecoderDeleter {
    void operator()(OSSL_DECODER_CTX* context) const noexcept { OSSL_DECODER_CTX_free(context); }
};

std::string machineSetting(const char* name, const char* defaultValue)
{
    return readRegistryString(Platform::SettingsHive::LocalMachine,
                              std::string(RegistryHolder::ProductKey), name, defaultValue);
}

// The bytes of a setting read by readRegistrySecret, as text.
std::string_view textOf(const SecurityApi::ByteArray& bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.get()), bytes.size()};
}

// Secrets in plain strings are wiped before the memory goes back.
void wipe(std::string& text) noexcept
{
    // Unlike a plain memset, this is not optimised away although the text is not read again.
    OPENSSL_cleanse(text.data(), text.size());
}

// The default argument is evaluated where the function is called, so the error names the caller's
// line and not one in here.
[[noreturn]] void
raiseUnreadableKey(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    // The queue is only peeked at here, so the reason is still there for getErrorText; clearing it
    // must come after that.
    std::string reason = ERR_peek_error() != 0 ? SecurityApi::OpensslCrypto::getErrorText()
                                               : std::string("d2i_RSAPrivateKey_bio");
    SecurityApi::OpensslCrypto::clearErrors();
    SecurityApi::raise<SecurityApi::SecurityFileException>(
        SecurityApi::RaiseSite(kSource, where),
        SecurityApi::MessageId::ErrorProcessingPkcs12SecurityFile,
        std::to_string(where.line()) + ":" + kSource.text() + ":" + reason);
}

} // namespace

namespace {

// loadIssuerKey over any text, so the key setting needs no plain copy.
HeapObjectPtr<Pkcs12RsaPrivateKey> loadIssuerKeyOf(std::string_view base64)
{
    // OpenSSL's error queue belongs to the thread and may still hold the
    // reason of an earlier failure (a wrong password before a retry); the
    // set-up and the decoding below must see only their own.
    SecurityApi::OpensslCrypto::clearErrors();
    if (!SecurityApi::OpensslCrypto::isInitialised()) {
        SecurityApi::OpensslCrypto::init();
    }
    // The decoded text is the private key itself, so the string is wiped as soon as der has its
    // bytes, before any decoding that could fail.
    std::string decoded = base64Decode(base64);
    const SecurityApi::ByteArray der(decoded.data(), static_cast<uint32_t>(decoded.size()), true);
    wipe(decoded);

    SecurityApi::OpensslBioPtr bio;
    bio.assign(der);
    SecurityApi::OpensslCrypto::clearErrors();
    // The PKCS#1 RSAPrivateKey structure, as d2i_RSAPrivateKey_bio reads
    // it, through the decoder interface that replaces it.
    EVP_PKEY* read = nullptr;
    // The context keeps the address of read and fills it during decoding, so read must outlive the
    // decoding call.
    const std::unique_ptr<OSSL_DECODER_CTX, DecoderDeleter> decoder(OSSL_DECODER_CTX_new_for_pkey(
        &read, "DER", "type-specific", "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr));
    // The checks run left to right: a context that could not be made is never used, and a decoder
    // that reports success without a key still counts as a failure.
    if (decoder == nullptr || OSSL_DECODER_from_bio(decoder.get(), bio.get()) != 1 ||
        read == nullptr) {
        // Must come before the raise, which does not return. EVP_PKEY_free accepts null, so the
        // case without any key needs no check.
        EVP_PKEY_free(read);
        raiseUnreadableKey();
    }
    const SecurityApi::OpensslEvpPkeyPtr owned(read);
    return SecurityApi::makeHeapObject<Pkcs12RsaPrivateKey>(owned.get());
}

} // namespace

// The caller's string is only viewed, not wiped; clearing it remains the caller's task.
HeapObjectPtr<Pkcs12RsaPrivateKey> loadIssuerKey(const std::string& base64)
{
    return loadIssuerKeyOf(base64);
}

// Nothing is kept between calls, so a changed setting takes effect with the next factory made.
Pkcs12Issuer readPkcs12Issuer()
{
    Pkcs12Issuer issuer;
    issuer.name = machineSetting(Pkcs12Issuer::NameSetting, Pkcs12Issuer::DefaultName);
    issuer.email = machineSetting(Pkcs12Issuer::EmailSetting, "");
    // textOf only points into this array, so it must live until the key is loaded.
    const SecurityApi::ByteArray key =
        readRegistrySecret(Platform::SettingsHive::LocalMachine,
                           std::string(RegistryHolder::ProductKey), Pkcs12Issuer::KeySetting);
    issuer.key = loadIssuerKeyOf(textOf(key));
    return issuer;
}

SecurityApi::ByteArray readRdh1MacKeyConstant()
{
    const SecurityApi::ByteArray text =
        readRegistrySecret(Platform::SettingsHive::LocalMachine,
                           std::string(RegistryHolder::ProductKey), Rdh1MacKeyConstant::Setting);
    const std::string_view digits = textOf(text);
    SecurityApi::ByteArray constant;
    constant.setSensitive();
    // Both the length and the digits are checked before fromHex sees the text. For example, 31
    // digits, or 32 characters starting with "0x", leave constant empty, and its size 0 fails the
    // check against 16 below.
    if (digits.size() == 2 * Rdh1MacKeyConstant::Length &&
        digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
        SecurityApi::ByteArray parsed = SecurityApi::ByteArray::fromHex(digits);
        parsed.setSensitive();
        constant = parsed;
    }
    // One check covers a missing, a short and a malformed setting. The message names the setting
    // but does not show its content.
    if (constant.size() != Rdh1MacKeyConstant::Length) {
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource,
            "The machine-wide setting Rdh1MacKeyConstant is missing or not 32 hex digits.");
    }
    return constant;
}

// Rdh1DiskFactory(path, callbacks, MAC-key constant).
FactoryPtr makeRdh1DiskFactory(const std::u16string& path,
                               const SecurityApi::CallBackContainer& callbacks)
{
    // Read first, so that a bad setting ends the call before a factory exists.
    const SecurityApi::ByteArray constant = readRdh1MacKeyConstant();
    SecurityApi::CallBackContainer copy = callbacks;
    return SecurityApi::Rdh1DiskFactory::create(path, copy, constant);
}

// Rdh2DiskFactory(path, callbacks, rawSignatureValue, relaxedPassword).
FactoryPtr makeRdh2DiskFactory(const std::u16string& path,
                               const SecurityApi::CallBackContainer& callbacks,
                               bool rawSignatureValue, bool relaxedPassword)
{
    SecurityApi::CallBackContainer copy = callbacks;
    // The library takes the signature choice as a number, so true becomes 1 and false 0; the
    // password rule stays a bool.
    return SecurityApi::Rdh2DiskFactory::create(path, copy, rawSignatureValue ? 1 : 0,
                                                relaxedPassword);
}

// Rdh10DiskFactory(path, callbacks, rawSignatureValue, relaxedPassword).
FactoryPtr makeRdh10DiskFactory(const std::u16string& path,
                                const SecurityApi::CallBackContainer& callbacks,
                                bool rawSignatureValue, bool relaxedPassword)
{
    SecurityApi::CallBackContainer copy = callbacks;
    return SecurityApi::Rdh10DiskFactory::create(path, copy, rawSignatureValue ? 1 : 0,
                                                 relaxedPassword);
}

// Rdh2DiskEbicsFactory(file, callbacks, authenticationKeyLength,
// signatureKeyLength).
FactoryPtr makeRdh2DiskEbicsFactory(const SecurityApi::DiskFile& file,
                                    const SecurityApi::CallBackContainer& callbacks,
                                    uint16_t authenticationKeyLength, uint16_t signatureKeyLength)
{
    SecurityApi::CallBackContainer copy = callbacks;
    // Both lengths are uint16_t, so swapping them would compile without an error; the
    // authentication length goes first.
    return SecurityApi::Rdh2DiskEbicsFactory::create(file, copy, authenticationKeyLength,
                                                     signatureKeyLength);
}

// Pkcs12FileFactory(file, callbacks, issuer name, issuer e-mail, issuer key,
// signKeyLength, digSignKeyLength, user name, user e-mail).
FactoryPtr makePkcs12FileFactory(const SecurityApi::DiskFile& file,
                                 const SecurityApi::CallBackContainer& callbacks,
                                 const Pkcs12MediumSettings& settings)
{
    // Either returns with a key loaded or raises, so the key can be dereferenced below without a
    // null check.
    const Pkcs12Issuer issuer = readPkcs12Issuer();
    // The lengths are in bytes: the default of 256 stands for 2048-bit keys. The signing length
    // comes before the digital one, and the compiler would not notice a swap.
    return SecurityApi::makeHeapObject<SecurityApi::Pkcs12FileFactory>(
        file, callbacks, issuer.name, issuer.email, *issuer.key, settings.signKeyLength,
        settings.digitalKeyLength, settings.userName, settings.userEmail);
}

// Pkcs12File2Factory, with the same arguments as the single-store one.
FactoryPtr makePkcs12File2Factory(const SecurityApi::DiskFile& file,
                                  const SecurityApi::CallBackContainer& callbacks,
                                  const Pkcs12MediumSettings& settings)
{
    // Reads the issuer for itself, as the single-store maker does; the two differ only in the
    // factory class they create.
    const Pkcs12Issuer issuer = readPkcs12Issuer();
    return SecurityApi::makeHeapObject<SecurityApi::Pkcs12File2Factory>(
        file, callbacks, issuer.name, issuer.email, *issuer.key, settings.signKeyLength,
        settings.digitalKeyLength, settings.userName, settings.userEmail);
}

const KeyFileMediaFactories& libraryKeyFileMediaFactories()
{
    // Built once, on the first call, and shared by all callers. The entries are matched to the
    // members by position, so they must follow the order in KeyFileMediaFactories. rdh2 and rdh10
    // have the same signature, as do the two PKCS#12 makers, so a swap within either pair would
    // compile and make the wrong kind of file.
    static const KeyFileMediaFactories makers{
        &makeRdh1DiskFactory,      &makeRdh2DiskFactory,   &makeRdh10DiskFactory,
        &makeRdh2DiskEbicsFactory, &makePkcs12FileFactory, &makePkcs12File2Factory,
    };
    return makers;
}

} // namespace ZeroradaRudazazUdozar
