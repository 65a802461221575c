/*
 * Runs the security box of HBCI key files in the RDH-1, RDH-2 and RDH-10 formats. The medium kind
 * fixed in the constructor selects the type code, the trace texts and the media factory. Creating
 * and opening a medium share one path, which ends by choosing or checking the security method
 * against the medium type. After that, authentication signatures and verification go through the
 * signer and verifier of the current media factory, so a medium has to be started first. Digital
 * signing and copying a bank account end in an exception.
 */
#include "SecurityBox/SoftSecurityBoxHBCI.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Media/Media.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Core/DigitalSignatureNotSupportedException.h"
#include "Core/DiskFiles.h"
#include "Core/Tools.h"
#include "SecurityBox/IniLetterOfBox.h"
#include "SecurityBox/KeyFileMediumTypes.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "SecurityBox/SoftSecurityMethodCheckerHBCI.h"
#include "Signing/IniLetter.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftSecurityBoxHBCI"};

// The layout used to find the user id in an RDH-1 file. An element is one tag byte, a two-byte
// length and its content, which makes the header 3 bytes long. The user id takes 8 bytes from
// position 13 of the content of a user key element.
constexpr unsigned char kRdh1FileTag = 0xF1;
constexpr unsigned char kRdh1UserKeyTag = 0xF3;
constexpr uint32_t kElementHeaderLength = 3;
constexpr uint32_t kUserIdOffset = 13;
constexpr uint32_t kUserIdLength = 8;

// Narrows the kind before the base class stores it: 0 and 2 stay, and others, such as 3 for
// PKCS#12, become 1. The switches over diskKind() rely on this when their default branch means
// RDH-2.
int32_t storedKind(int32_t mediumKind)
{
    return mediumKind == MediumKind::Rdh1 || mediumKind == MediumKind::Rdh10 ? mediumKind
                                                                             : MediumKind::Rdh2;
}

int32_t typeCodeOf(int32_t kind)
{
    switch (kind) {
    case MediumKind::Rdh1:
        return KeyFileMediumType::Rdh1Disk;
    case MediumKind::Rdh10:
        return KeyFileMediumType::Rdh10Disk;
    default:
        return KeyFileMediumType::Rdh2Disk;
    }
}

// The default argument is evaluated where the function is called, so the exception carries the
// place of the refusing method and not of this helper. Being [[noreturn]], it lets methods with a
// return type end in this call without a return statement.
[[noreturn]] void
refuseDigitalSignature(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<DigitalSignatureNotSupportedException>({kSource, where},
                                                              "Digital signature not supported");
}

} // namespace

SoftSecurityBoxHBCI::SoftSecurityBoxHBCI(SecurityMethod securityMethod, SignatureKind signatureKind,
                                         const AbstractStatusCallback* guiEventCallback,
                                         std::string mediumFileName, HeapObjectPtr<Logger> logger,
                                         int32_t mediumKind, bool noBankKeys,
                                         HeapObjectPtr<InputParameters> inputParameters,
                                         bool annexACorrection, KeyFileMediaFactories factories)
    : SoftSecurityBox(std::move(securityMethod), signatureKind, guiEventCallback,
                      std::move(mediumFileName), std::move(logger), storedKind(mediumKind),
                      noBankKeys, std::move(inputParameters), annexACorrection,
                      std::move(factories))
{
    // Sets the type code while there is no media factory yet; startMedium() puts the real one in
    // place. The base class is already constructed here, so diskKind() holds the narrowed kind.
    setMediaFactory(nullptr, mediumTypeCode());
}

SoftSecurityBoxHBCI::~SoftSecurityBoxHBCI() = default;

int32_t SoftSecurityBoxHBCI::mediumTypeCode() const
{
    return typeCodeOf(diskKind());
}

// The first text of each set ends inside an open quote and bracket, which startMedium() closes
// after adding the file name. The sets are static, so the returned reference stays valid.
const SoftSecurityBoxHBCI::FormatTraces& SoftSecurityBoxHBCI::formatTraces() const
{
    static constexpr FormatTraces kRdh1{"Initializing RDH1 disk for HBCI ('",
                                        "RDH1 disk created successfully.",
                                        "RDH1 disk initialized successfully."};
    static constexpr FormatTraces kRdh10{"Initializing RDH10 disk for HBCI ('",
                                         "RDH10 disk created successfully.",
                                         "RDH10 disk initialized successfully."};
    static constexpr FormatTraces kRdh2{"Initializing RDH2 disk for HBCI ('",
                                        "RDH2 disk created successfully.",
                                        "RDH2 disk initialized successfully."};
    switch (diskKind()) {
    case MediumKind::Rdh1:
        return kRdh1;
    case MediumKind::Rdh10:
        return kRdh10;
    default:
        return kRdh2;
    }
}

SecurityMethod SoftSecurityBoxHBCI::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseHbci(text);
}

bool SoftSecurityBoxHBCI::isValidSecurityMethod(const std::string& text)
{
    return SecurityMethod::isHbciSecurityMethod(text);
}

int32_t SoftSecurityBoxHBCI::getMinPinLength()
{
    return 8;
}

int32_t SoftSecurityBoxHBCI::getMaxPinLength()
{
    return 255;
}

SecurityBox::IniLetterPtr SoftSecurityBoxHBCI::getIniLetter()
{
    return makeIniLetterOfBox(*this, IniLetter::KindHbci);
}

// Walks the elements of an RDH-1 file until it meets the user key element and returns its user id
// without the padding blanks on the right. The result is empty when the file does not start with
// the RDH-1 tag or the walk reaches the end without a match.
Optional<SecurityBox::ByteArray> SoftSecurityBoxHBCI::readRdh1MediumUserId(const ByteArray& file)
{
    if (file.size() <= 2 || file.at(0) != kRdh1FileTag) {
        return std::nullopt;
    }
    // Starts behind the header of the leading element, so the walk goes through what follows that
    // header. An element at offset 3 with length 20 is followed by the next one at 3 + 3 + 20 =
    // 26; were it the user key element, its user id would take bytes 19 to 26.
    uint32_t offset = kElementHeaderLength;
    for (;;) {
        const unsigned char tag = file.at(offset);
        const uint32_t length = file.getUInt16(offset + 1);
        if (tag == kRdh1UserKeyTag) {
            ByteArray userId =
                file.subArray(offset + kElementHeaderLength + kUserIdOffset, kUserIdLength);
            userId.trimRight(' ');
            return userId;
        }
        // Added in 64 bits so that a large length cannot wrap the offset round to an earlier
        // element. The cast below is reached only for an end inside the file.
        const uint64_t end = uint64_t{offset} + kElementHeaderLength + length;
        if (end >= file.size()) {
            return std::nullopt;
        }
        offset = static_cast<uint32_t>(end);
    }
}

HeapObjectPtr<SecurityBox::MediaFactory> SoftSecurityBoxHBCI::createMediaFactory()
{
    // Chosen by the kind the box was made for, which a released medium does
    // not reset.
    const std::u16string path = toWide(diskPath());
    switch (diskKind()) {
    case MediumKind::Rdh1:
        return mediaFactories().rdh1(path, callBackContainer());
    case MediumKind::Rdh10:
        return mediaFactories().rdh10(path, callBackContainer(), false, false);
    default:
        // The raw signature value is the inverse of the Annex A correction.
        return mediaFactories().rdh2(path, callBackContainer(), !hasAnnexACorrection(), false);
    }
}

// Replaces the medium held with one at the box's path, either newly created or opened. The
// security method comes last, so a refused method throws after the medium was created or started.
void SoftSecurityBoxHBCI::startMedium(bool create)
{
    // The old medium goes first, before the file is read and a new factory takes its place.
    releaseMedium();
    const FormatTraces& traces = formatTraces();
    trace(traces.initializing + openDiskFile(diskPath()).getFileName() + "')...");
    // For an existing RDH-1 file the user id is taken from the raw bytes before the medium is
    // built and started. A file without a user key element leaves the id as it was.
    if (!create && diskKind() == MediumKind::Rdh1) {
        SecurityApi::ByteArray content =
            openDiskFile(diskPath()).read(SecurityApi::DiskFile::kMaxKeyFileSize);
        // Marked before parsing because the buffer holds the content of the whole key file.
        content.setSensitive();
        if (const Optional<ByteArray> userId = readRdh1MediumUserId(content)) {
            setMediumUserId(*userId);
        }
    }
    const HeapObjectPtr<MediaFactory> factory = createMediaFactory();
    setMediaFactory(factory, mediumTypeCode());
    SecurityApi::Media& medium = *factory->getMedia();
    if (create) {
        medium.create();
        trace(traces.created);
        medium.start();
    } else {
        medium.start();
        // Reached only when start() did not throw, and only for a file that existed before.
        setStartedMedium(&medium);
    }
    trace(traces.initialized);
    settleSecurityMethod();
}

void SoftSecurityBoxHBCI::initMedium()
{
    startMedium(false);
}

void SoftSecurityBoxHBCI::createMedium()
{
    startMedium(true);
}

// A box without a valid method takes the checker's default for the medium type; if the checker has
// none, the method stays unset and no error is raised. A valid method is kept, but it must suit
// the medium type, otherwise the exception ends initMedium() or createMedium().
void SoftSecurityBoxHBCI::settleSecurityMethod()
{
    const HeapObjectPtr<SecurityMethodChecker> checker = createSecurityMethodChecker(getLogger());
    if (!getSecurityMethod().isValid()) {
        trace("No security method set. Using default.");
        if (const Optional<SecurityMethod> method =
                checker->getDefaultSecurityMethod(mediumTypeCode(), hasUserSignKeyCertificate())) {
            setSecurityMethod(*method);
        }
        return;
    }
    trace("Checking security method...");
    if (!checker->isSupported(mediumTypeCode(), getSecurityMethod())) {
        traceError("Security method NOT supported");
        SecurityApi::raise<SecurityApi::SecurityFileException>(kSource,
                                                               "Security method NOT supported");
    }
    trace("Security method supported");
}

void SoftSecurityBoxHBCI::generateUserDigSignKey()
{
    refuseDigitalSignature();
}

void SoftSecurityBoxHBCI::copyBankAccountToNewDisk(const std::string& /*fileName*/)
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "copyBankAccountToNewDisk not supported");
}

// The signing calls below use the signer's default and do not pass a type on, so a type that
// differs from the box's own has to be refused here. No type at all passes, and types are compared
// by their code.
void SoftSecurityBoxHBCI::requireOwnAuthType(const Optional<AuthSignatureType>& type)
{
    if (type.has_value() &&
        type->getCode() != getSecurityMethod().getAuthSignatureType().getCode()) {
        SecurityApi::raise<SecurityApi::NotSupportedException>(
            kSource, "sigType " + type->getName() + " not supported");
    }
}

SecurityBox::ByteArray
SoftSecurityBoxHBCI::computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                         const Optional<AuthSignatureType>& type)
{
    requireOwnAuthType(type);
    return mediaFactory().getSigner()->signDataDefault(key, data);
}

SecurityBox::ByteArray SoftSecurityBoxHBCI::computeAutSignatureOfHashValue(
    const KeyIdentifier& key, const ByteArray& hashValue, const Optional<AuthSignatureType>& type)
{
    requireOwnAuthType(type);
    return mediaFactory().getSigner()->signHashValueDefault(key, hashValue);
}

SecurityBox::ByteArray
SoftSecurityBoxHBCI::computeDigSignature(const KeyIdentifier& /*key*/, const ByteArray& /*data*/,
                                         const Optional<DigitalSignatureType>& /*type*/)
{
    refuseDigitalSignature();
}

SecurityBox::ByteArray
SoftSecurityBoxHBCI::computeDigSignatureOfHashValue(const KeyIdentifier& /*key*/,
                                                    const ByteArray& /*hashValue*/,
                                                    const Optional<DigitalSignatureType>& /*type*/)
{
    refuseDigitalSignature();
}

bool SoftSecurityBoxHBCI::verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                                 const ByteArray& signature, bool unchecked)
{
    // Both calls use the verifier's default method; `unchecked` only selects the variant.
    SecurityApi::SignatureVerifier& verifier = *mediaFactory().getSignatureVerifier();
    return unchecked ? verifier.verifyDataUncheckedDefault(key, data, signature)
                     : verifier.verifyDataDefault(key, data, signature);
}

HeapObjectPtr<SecurityMethodChecker>
SoftSecurityBoxHBCI::createSecurityMethodChecker(HeapObjectPtr<Logger> logger)
{
    return SecurityApi::makeHeapObject<SoftSecurityMethodCheckerHBCI>(std::move(logger));
}

} // namespace ZeroradaRudazazUdozar
