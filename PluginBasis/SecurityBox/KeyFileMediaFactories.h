#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ZeroradaRudazazUdozar {

// What a PKCS#12 medium needs besides its file and callbacks: the lengths in
// bytes of keys it generates and the user's name and e-mail address for the
// certificates it makes (decoded bytes).
struct Pkcs12MediumSettings {
    uint16_t signKeyLength = 256;
    uint16_t digitalKeyLength = 256;
    std::string userName;
    std::string userEmail;
};

// How the key-file boxes make the MediaFactory of each kind of key file.
// One maker per medium kind, with the arguments of the security library's
// factory of that kind; a maker returns a factory whose medium is not
// started yet and touches no file.
//
// The boxes take these from the key-file box factories; a test hands in
// makers over media of its own.
struct KeyFileMediaFactories {
    using FactoryPtr = SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory>;
    using CallBackContainer = SecurityApi::CallBackContainer;

    // RDH-1 file (Rdh1DiskFactory: path, callbacks).
    std::function<FactoryPtr(const std::u16string& path, const CallBackContainer& callbacks)> rdh1;
    // RDH-2 and RDH-10 files (Rdh2DiskFactory, Rdh10DiskFactory: path,
    // callbacks, raw signature value, relaxed password rule). With the raw
    // signature value the signer hands out s as computed, without it the
    // smaller of s and n - s.
    std::function<FactoryPtr(const std::u16string& path, const CallBackContainer& callbacks,
                             bool rawSignatureValue, bool relaxedPassword)>
        rdh2;
    std::function<FactoryPtr(const std::u16string& path, const CallBackContainer& callbacks,
                             bool rawSignatureValue, bool relaxedPassword)>
        rdh10;
    // EBICS RDH-2 file (Rdh2DiskEbicsFactory: file, callbacks, length in bytes
    // of new authentication and encryption keys, of new signature keys).
    std::function<FactoryPtr(const SecurityApi::DiskFile& file, const CallBackContainer& callbacks,
                             uint16_t authenticationKeyLength, uint16_t signatureKeyLength)>
        rdh2Ebics;
    // Single-store and four-store PKCS#12 files.
    std::function<FactoryPtr(const SecurityApi::DiskFile& file, const CallBackContainer& callbacks,
                             const Pkcs12MediumSettings& settings)>
        pkcs12;
    std::function<FactoryPtr(const SecurityApi::DiskFile& file, const CallBackContainer& callbacks,
                             const Pkcs12MediumSettings& settings)>
        pkcs12File2;
};

// The deployment's issuer of the certificates that a PKCS#12 medium makes
// itself, above all those in which it stores the bank keys. Read from the
// machine-wide settings under the product key, which users cannot change:
// a medium recognises its bank certificates by the issuer name, so every
// installation that opens the same files must use the same name.
struct Pkcs12Issuer {
    // The Base64 text of the DER-encoded PKCS#1 RSAPrivateKey, one line.
    static constexpr const char* KeySetting = "Pkcs12IssuerKey";
    static constexpr const char* NameSetting = "Pkcs12IssuerName";
    static constexpr const char* EmailSetting = "Pkcs12IssuerEmail";
    // The product name; no e-mail address without the setting.
    static constexpr const char* DefaultName = "Zantrel-Sign";

    std::string name;
    std::string email;
    SecurityApi::HeapObjectPtr<SecurityApi::Pkcs12RsaPrivateKey> key;
};

// The three settings, with the key loaded by loadIssuerKey; a missing key
// setting fails as one that holds no key. Touches no key file.
Pkcs12Issuer readPkcs12Issuer();

// The RSA key pair of the Base64 text of a DER-encoded PKCS#1
// RSAPrivateKey. SimpleException 238 when no memory BIO can be made;
// SecurityFileException 383 when no such key can be read, naming the line,
// this source and OpenSSL's reason ("d2i_RSAPrivateKey_bio" when OpenSSL
// gives none).
SecurityApi::HeapObjectPtr<SecurityApi::Pkcs12RsaPrivateKey>
loadIssuerKey(const std::string& base64);

// The deployment's 16 bytes from which the MAC key of every RDH-1 file is
// derived: a machine-wide setting under the product key, never built in and
// never traced. Every installation that opens the same files must use the
// same constant.
struct Rdh1MacKeyConstant {
    static constexpr const char* Setting = "Rdh1MacKeyConstant";
    static constexpr uint32_t Length = 16;
};

// The constant as 32 hex digits from the setting. SecurityFileException
// naming the setting when it is missing or malformed; read before any file
// is touched or any password asked.
SecurityApi::ByteArray readRdh1MacKeyConstant();

// The makers of the security library's key-file media. A kind whose medium
// this build does not carry raises NotSupportedException naming the medium,
// before any file is touched. The RDH-1 maker reads the MAC-key constant
// (readRdh1MacKeyConstant) each time, before any file is touched. The PKCS#12 maker reads the
// issuer settings (readPkcs12Issuer) each time, also before any file is touched.
const KeyFileMediaFactories& libraryKeyFileMediaFactories();

// One function per medium kind; libraryKeyFileMediaFactories hands them out.
KeyFileMediaFactories::FactoryPtr
makeRdh1DiskFactory(const std::u16string& path, const SecurityApi::CallBackContainer& callbacks);
KeyFileMediaFactories::FactoryPtr
makeRdh2DiskFactory(const std::u16string& path, const SecurityApi::CallBackContainer& callbacks,
                    bool rawSignatureValue, bool relaxedPassword);
KeyFileMediaFactories::FactoryPtr
makeRdh10DiskFactory(const std::u16string& path, const SecurityApi::CallBackContainer& callbacks,
                     bool rawSignatureValue, bool relaxedPassword);
KeyFileMediaFactories::FactoryPtr
makeRdh2DiskEbicsFactory(const SecurityApi::DiskFile& file,
                         const SecurityApi::CallBackContainer& callbacks,
                         uint16_t authenticationKeyLength, uint16_t signatureKeyLength);
KeyFileMediaFactories::FactoryPtr
makePkcs12FileFactory(const SecurityApi::DiskFile& file,
                      const SecurityApi::CallBackContainer& callbacks,
                      const Pkcs12MediumSettings& settings);
KeyFileMediaFactories::FactoryPtr
makePkcs12File2Factory(const SecurityApi::DiskFile& file,
                       const SecurityApi::CallBackContainer& callbacks,
                       const Pkcs12MediumSettings& settings);

} // namespace ZeroradaRudazazUdozar
