/*
 * Opens, creates and rewrites a password-protected key file. On start the file is split into
 * parts_, the password yields keys_, the MAC is checked under them and the records are then
 * decoded. Writing goes the other way, from the records and keys_ to a whole new file. The flag
 * unlocked_ tells that keys_ can be used without asking for the password again.
 */
#include "RdhDisk/AbstractRdhDisk.h"

#include "Common/Crypto/RandomGenerator.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"

#include <openssl/crypto.h>

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/AbstractRdhDisk"};

// Given to VerificationException as the number of tries, since this class keeps no count of them.
constexpr int32_t kUnknownTries = 255;

} // namespace

AbstractRdhDisk::AbstractRdhDisk(const DiskFile& file, const CallBackContainer& callbacks,
                                 bool relaxedPassword, int32_t mediaType,
                                 MediumIdPrefixes idPrefixes, RdhKeyDerivation::Variant variant,
                                 FrameRecords records)
    : KeyFileDisk(file, callbacks, relaxedPassword), mediaType_(mediaType), idPrefixes_(idPrefixes),
      derivation_(variant), records_(std::move(records))
{
}

AbstractRdhDisk::~AbstractRdhDisk() = default;

int32_t AbstractRdhDisk::getMediaType() const
{
    return mediaType_;
}

void AbstractRdhDisk::start()
{
    if (isStarted()) {
        raise<InitMediaException>(kSource, MessageId::MediumAlreadyStarted);
    }
    // The header must be read before the password is checked, because salt and iteration count
    // come from it. The records follow last, as the bank connections need the cipher key.
    // setStarted stays at the end: until then verifyMediaPassword derives keys instead of
    // comparing with those of an open file.
    readFile();
    setMediaId(readMediaId());
    setStatus(MediaStatus::VerifyBegin);
    verifyMediaPassword(PinRequest::CurrentPin);
    setStatus(MediaStatus::VerifyEnd);
    decodeRecords();
    setStarted();
}

void AbstractRdhDisk::create()
{
    // This id holds until start replaces it with the one built from the prefix for existing files.
    setMediaId(ByteArray(idPrefixes_.created + file().getFileName()));
    deriveKeys(PinRequest::NewPin);
    // Lets a following start check the file with the keys at hand instead of asking for the
    // password again.
    unlocked_ = true;
    writeFile();
}

void AbstractRdhDisk::changePin()
{
    ByteArray password = askNewPassword();
    // Uses derive directly because deriveKeys does nothing on an unlocked medium.
    FileKeys fresh = derive(password);
    password.clear();
    // The old keys come back when the file cannot be written, so that the
    // medium keeps matching the file on disk.
    std::swap(keys_, fresh);
    // writeFile takes its keys from keys_, so the new ones had to be swapped in first; meanwhile
    // fresh holds the old ones.
    try {
        writeFile();
    } catch (...) {
        std::swap(keys_, fresh);
        throw;
    }
}

ByteArray AbstractRdhDisk::readMediaId()
{
    return ByteArray(idPrefixes_.existing + file().getFileName());
}

void AbstractRdhDisk::verifyMediaPassword(int32_t request)
{
    if (isStarted()) {
        verifyGivenPassword(request);
        return;
    }
    deriveKeys(request);
    if (!verifyFileMac()) {
        // Makes the next attempt ask for the password again. This matters for a medium that was
        // unlocked before: deriveKeys skipped the question, and the keys at hand did not fit the
        // file.
        unlocked_ = false;
        throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                    __LINE__, kSource.text(), 0);
    }
    unlocked_ = true;
}

void AbstractRdhDisk::writeFile()
{
    // All encoding is finished before replaceFile is called, so an encoder that throws leaves the
    // file on disk as it was.
    const ByteArray bytes = RdhDiskFileLayout::write(
        records_.header->encode(), encodeBankConnections(keys_.cipherKey), encodeBankKeys(),
        records_.date->encode(), keys_.macKey, derivation_);
    replaceFile(bytes);
}

bool AbstractRdhDisk::verifyFileMac() const
{
    return RdhDiskFileLayout::macMatches(fileContent(), parts_.mac.value, keys_.macKey,
                                         derivation_);
}

void AbstractRdhDisk::readFile()
{
    // The parts wait undecoded in parts_ until the password is verified.
    parts_ = RdhDiskFileLayout::split(readWholeFile(), *records_.header);
}

void AbstractRdhDisk::decodeRecords()
{
    decodeBankConnections(parts_.bankConnections, keys_.cipherKey);
    decodeBankKeys(parts_.bankKeys);
    records_.date->parse(parts_.date);
    records_.mac->parse(parts_.mac);
}

void AbstractRdhDisk::deriveKeys(int32_t request)
{
    if (unlocked_) {
        return;
    }
    // Tested before the password is asked, so nobody types one in vain. A count of 10,000,000
    // still passes, 10,000,001 does not.
    if (records_.header->getIterationCount() > kMaxIterationCount) {
        raise<InitMediaException>(kSource, MessageId::IterationCounterOutBounds);
    }
    ByteArray password = request == PinRequest::NewPin ? askNewPassword() : getPin(request);
    // A salt already in the header must be kept, since another one would give other keys and the
    // file's MAC would no longer match. It has to be set before derive reads it.
    if (!records_.header->hasSalt()) {
        records_.header->setSalt(
            RandomGenerator::getSeededRandomBytes(RdhDiskFileHeader::kSaltLength));
    }
    keys_ = derive(password);
    password.clear();
}

void AbstractRdhDisk::verifyGivenPassword(int32_t request)
{
    // The keys of the open file are derived already; the password given now
    // must derive the same ones. A wrong one changes nothing.
    ByteArray password = getPin(request);
    // Calls the derivation itself and not derive, which would also set salt_.
    RdhKeyDerivation::FileKeys given = derivation_.deriveKeys(password, records_.header->getSalt(),
                                                              records_.header->getIterationCount());
    password.clear();
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers. Its running time does not depend on where they differ. The MAC key is enough for
    // the comparison, as both keys come from one derivation.
    const bool same =
        given.macKey.size() == keys_.macKey.size() &&
        CRYPTO_memcmp(given.macKey.get(), keys_.macKey.get(), given.macKey.size()) == 0;
    given.macKey.clear();
    given.cipherKey.clear();
    if (!same) {
        throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                    __LINE__, kSource.text(), 0);
    }
}

AbstractRdhDisk::FileKeys AbstractRdhDisk::derive(const ByteArray& password)
{
    // Salt and iteration count come from the header, which writeFile stores too, so a later start
    // derives the same keys from the same password.
    salt_ = records_.header->getSalt();
    RdhKeyDerivation::FileKeys derived =
        derivation_.deriveKeys(password, salt_, records_.header->getIterationCount());
    return {std::move(derived.cipherKey), std::move(derived.macKey)};
}

} // namespace SecurityApi
