#pragma once

#include "Dialog/Optional.h"
#include "SecurityBox/SoftSecurityBox.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The box of the HBCI key-file modes over an RDH-1, RDH-2 or RDH-10 file.
// Each format carries one security method (RDH1, RDH2, RDH10): a box made
// without one takes the file's, a box made with another one refuses the
// file once it is open. Signatures are the medium's own; HBCI key files
// have no digital signature.
class SoftSecurityBoxHBCI final : public SoftSecurityBox {
public:
    // Medium kind 0 (RDH-1) and 2 (RDH-10) stay, every other kind means an
    // RDH-2 file. The security method is kept as given, also when unset.
    SoftSecurityBoxHBCI(SecurityMethod securityMethod, SignatureKind signatureKind,
                        const AbstractStatusCallback* guiEventCallback, std::string mediumFileName,
                        SecurityApi::HeapObjectPtr<Logger> logger, int32_t mediumKind,
                        bool noBankKeys,
                        SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                        bool annexACorrection,
                        KeyFileMediaFactories factories = libraryKeyFileMediaFactories());
    ~SoftSecurityBoxHBCI() override;

    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    // Password length in characters, for every format.
    int32_t getMinPinLength() override;
    int32_t getMaxPinLength() override;
    // The letter of the user's signing key with recipient, key number and
    // version (HBCI form).
    IniLetterPtr getIniLetter() override;
    // A new file at the box's path: the new password is asked through the
    // PIN callback (request 3), then the file is written and started. Only
    // an empty file may stand at the path (a reserved name).
    void createMedium() override;
    // DigitalSignatureNotSupportedException "Digital signature not supported".
    void generateUserDigSignKey() override;
    // NotSupportedException "copyBankAccountToNewDisk not supported".
    void copyBankAccountToNewDisk(const std::string& fileName) override;
    // Opens the existing file and starts it (the password is asked through
    // the PIN callback). An RDH-1 file's user id is read from the file first.
    // A security method of another format raises SecurityFileException
    // "Security method NOT supported"; the started medium stays in the box.
    void initMedium() override;

    // The medium's own signature procedure. A type other than the box's own
    // raises NotSupportedException "sigType <name> not supported".
    ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<AuthSignatureType>& type) override;
    // DigitalSignatureNotSupportedException "Digital signature not supported".
    ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>& type) override;
    bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                const ByteArray& signature, bool unchecked) override;
    SecurityApi::HeapObjectPtr<SecurityMethodChecker>
    createSecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger) override;

    // The user id an RDH-1 file names in its first user-key record: the
    // file starts with an F1 element whose elements (tag byte, 16-bit
    // big-endian length, value) follow from offset 3; the first F3 element
    // holds it at value offset 13, eight bytes with trailing blanks cut.
    // Absent for any other file; an element header cut short by the end of
    // the file raises the byte-range error of ByteArray.
    static Optional<ByteArray> readRdh1MediumUserId(const ByteArray& file);

private:
    // The medium type code of the box's file format.
    int32_t mediumTypeCode() const;
    // The trace lines of opening and creating a file of the box's format.
    struct FormatTraces {
        const char* initializing; // followed by the file name and "')..."
        const char* created;
        const char* initialized;
    };
    const FormatTraces& formatTraces() const;
    SecurityApi::HeapObjectPtr<MediaFactory> createMediaFactory();
    // Opens or creates the file through a new factory; `create` writes it
    // first.
    void startMedium(bool create);
    void settleSecurityMethod();
    void requireOwnAuthType(const Optional<AuthSignatureType>& type);
};

} // namespace ZeroradaRudazazUdozar
