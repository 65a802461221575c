#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// Reads a PKCS#12 file of several named key stores: every private key with
// each certificate that holds its public key, named by the friendly name of
// the certificate's bag, and the certificates left over (the bank's among
// them). Keeps no state between calls.
class Pkcs12File2Parser {
public:
    class ParseResults : public HeapObject {
    public:
        class KeyCertPair : public HeapObject {
        public:
            // The friendly name without its number words, trimmed.
            std::string name;
            Pkcs12RsaPrivateKey key;
            X509CertificatePtr certificate;
            // -1 when the friendly name carries no such word.
            int32_t keyNumber = -1;
            int32_t keyVersion = -1;
            int32_t keyState = -1;
        };

        // The first pair of that exact name; empty when there is none.
        HeapObjectPtr<KeyCertPair> findPair(const std::string& name) const;

        HeapArray<HeapObjectPtr<KeyCertPair>> pairs;
        HeapArray<X509CertificatePtr> otherCertificates;
    };

    Pkcs12File2Parser() = delete;

    // One MAC check with the password, no retry with an empty one:
    // VerificationException 296 (tries unknown) when it fails. An iteration
    // count above the key-file limit (the MAC's, a content's or a key bag's)
    // raises InitMediaException 239 before anything is derived with it. A
    // content or key that cannot be decrypted contributes nothing and leaves
    // its reason on OpenSSL's error queue for the caller's check.
    static HeapObjectPtr<ParseResults> parse(const ByteArray& bytes, const ByteArray& password);

    // Splits a friendly name into its name and the words n<number>,
    // v<number> and s<number>.
    static void readName(const std::string& alias, ParseResults::KeyCertPair& pair);
};

} // namespace SecurityApi
