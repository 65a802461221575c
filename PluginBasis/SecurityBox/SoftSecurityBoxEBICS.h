#pragma once

#include "Dialog/Optional.h"
#include "SecurityBox/SoftSecurityBox.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The box of the EBICS key-file modes over an RDH-2 file, a single-store
// PKCS#12 file (medium kind 3) or a four-store PKCS#12 file reached through
// the RDH-2 kind. Its security method always has both parts: what the page
// gives is turned into one the file serves (see the constructor).
//
// On an RDH-2 file the X00n signatures use the file's decryption key pair
// and the A00n signatures its signing key pair; the medium's key manager
// maps the EBICS key types onto them.
class SoftSecurityBoxEBICS final : public SoftSecurityBox {
public:
    // Medium kind 3 stays, every other kind means RDH-2 (or four-store
    // PKCS#12). The security method keeps an X001 or X002 authentication
    // part and an A004, A005 or A006 digital part; a missing or other part
    // becomes X001, respectively A004 (A005 for medium kind 3), without a
    // word: an HBCI method such as RDH2 thus becomes X001/A004.
    SoftSecurityBoxEBICS(SecurityMethod securityMethod, SignatureKind signatureKind,
                         const AbstractStatusCallback* guiEventCallback, std::string mediumFileName,
                         SecurityApi::HeapObjectPtr<Logger> logger, int32_t mediumKind,
                         bool noBankKeys,
                         SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                         bool annexACorrection,
                         KeyFileMediaFactories factories = libraryKeyFileMediaFactories());
    ~SoftSecurityBoxEBICS() override;

    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    // 6 for a PKCS#12 file of medium kind 3, else 8.
    int32_t getMinPinLength() override;
    int32_t getMaxPinLength() override;
    // The letter of the user's signing key (EBICS form: no recipient, key number or
    // version).
    IniLetterPtr getIniLetter() override;
    // A new file at the box's path: an RDH-2 file, or a four-store PKCS#12
    // file when the mode flags hold "RequireUserSignKeyCertificate" (a
    // single-store one for medium kind 3). The new password is asked through
    // the PIN callback.
    void createMedium() override;
    // Generates a new digital signing key for the selected access and puts
    // it into use (on an RDH-2 file through the file's key buffer).
    void generateUserDigSignKey() override;
    // A new RDH-2 file at `fileName`, protected with the box's new password
    // (an empty file there counts as free: a name reserved for it), holding
    // the selected bank access with its keys and its bank's keys; when the
    // copy fails, the file written is removed again. The box keeps its own
    // file. A PKCS#12 file, single- or four-store, has nothing
    // the new file could take: SecurityFileException before anything is
    // written.
    void copyBankAccountToNewDisk(const std::string& fileName) override;
    // New authentication and digital signing keys, each with a self-signed
    // certificate, waiting in a four-store PKCS#12 file. An RDH-2 file is
    // first converted into one in place: same password, its current key
    // pairs with their numbers and versions, its access, its bank's
    // signature key (KeyNotFoundException without one) and encryption key
    // (left out without a usable one). The file is written once, at the end;
    // when anything fails before, file and box stay as they were.
    // UnsupportedOperationException for a single-store PKCS#12 box.
    void generateSelfSignedUserKeys() override;
    // PKCS#12 bytes of the user's current authentication and digital
    // signing key pairs with self-signed certificates (from an RDH-2 file
    // also the bank keys it has), under the upload password: the box's password,
    // the deployment's fixed part (Pkcs12UploadPassword) and
    // `transportPassword`. A four-store file gives all it holds. Writes no
    // file. SecurityFileException before anything else without the fixed
    // part; UnsupportedOperationException for a single-store PKCS#12 box.
    ByteArray createPkcs12UploadData(const ByteArray& transportPassword) override;
    // Opens the existing file and starts it; an existing file that is not
    // framed as an RDH-2 file is opened as a four-store PKCS#12 file.
    void initMedium() override;

    // The given type, else the box's authentication part, with its padding
    // and hash kinds.
    ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<AuthSignatureType>& type) override;
    // Hashes the data by the type (EBICS types filtered), then signs the
    // hash value.
    ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    // A006 signs the SHA-256 value of the given hash value (so the signature
    // is RSASSA-PSS with that hash value as the message); the other types
    // sign the value as given.
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>& type) override;
    // Always with the box's authentication part.
    bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                const ByteArray& signature, bool unchecked) override;
    SecurityApi::HeapObjectPtr<SecurityMethodChecker>
    createSecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger) override;

    // Whether the file held is a four-store PKCS#12 file reached through the
    // RDH-2 kind.
    bool isFourStore() const noexcept { return fourStore_; }
    // The lengths in bytes of keys the medium generates: 256, or more when
    // "NewUserSignKeyBitLength" (respectively "NewUserDigSignKeyBitLength")
    // asks for more; the digital key's default is 128 with A004.
    int32_t getNewUserSignKeyLength();
    int32_t getNewUserDigSignKeyLength();

private:
    int32_t mediumTypeCode() const;
    Pkcs12MediumSettings pkcs12Settings();
    [[noreturn]] void refuseMediumType() const;
    // Converts the started RDH-2 medium into a four-store file at the same
    // path and makes it the box's medium; writes nothing yet.
    void convertToFourStore();
    // The new key pairs of the four-store medium held.
    void generateWaitingUserKeys();
    // `newMedium` chooses the format of a file still to be written by the
    // mode flags instead of by the file's content.
    SecurityApi::HeapObjectPtr<MediaFactory> createMediaFactory(bool newMedium);
    void checkSecurityMethod();
    // The key length in bytes that the parameter `name` asks for; a longer
    // one than the default is traced behind `traceText`.
    int32_t keyLengthFromParameter(const char* name, const char* traceText, int32_t defaultLength);

    bool fourStore_ = false;
};

} // namespace ZeroradaRudazazUdozar
