#include "Rdh1Disk/Rdh1Disk.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Values/MediaCodes.h"
#include "Rdh1Disk/Rdh1Protection.h"

#include <openssl/crypto.h>

#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1Disk"};

constexpr int32_t kUnknownTries = 255;

[[noreturn]] void raiseMacInvalid(SourceLine where = SourceLine::current())
{
    throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                static_cast<int32_t>(where.line()), kSource.text(), 0);
}

bool sameBytes(const ByteArray& a, const ByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.get(), b.get(), a.size()) == 0;
}

} // namespace

Rdh1Disk::Rdh1Disk(const std::u16string& path, const CallBackContainer& callbacks,
                   const ByteArray& macKeyConstant)
    : KeyFileDisk(DiskFile(path), callbacks, false), macKeyConstant_(macKeyConstant)
{
    macKeyConstant_.setSensitive();
    requireMacKeyConstant(macKeyConstant_);
}

Rdh1Disk::~Rdh1Disk() = default;

int32_t Rdh1Disk::getMediaType() const
{
    return kMediaType;
}

void Rdh1Disk::start()
{
    if (isStarted()) {
        raise<InitMediaException>(kSource, MessageId::MediumAlreadyStarted);
    }
    readFile();
    setMediaId(readMediaId());
    verify();
    decodeRecords();
    setStarted();
}

void Rdh1Disk::create()
{
    setMediaId(ByteArray("newly generated Rdh1 Disk File::" + getFileName()));
    unlock(PinRequest::NewPin);
    keysValid_ = true;
    writeFile();
}

void Rdh1Disk::changePin()
{
    ByteArray password = askNewPassword();
    FileKeys fresh;
    fresh.keyName = keys_.keyName;
    fresh.passwordKey = derivePasswordKey(password, keys_.keyName);
    password.clear();
    fresh.macKey = deriveMacKey(fresh.passwordKey, macKeyConstant_);
    // The old keys come back when the file cannot be written, so that the
    // medium keeps matching the file on disk.
    std::swap(keys_, fresh);
    try {
        writeFile();
    } catch (...) {
        std::swap(keys_, fresh);
        throw;
    }
}

std::string Rdh1Disk::getFileName() const
{
    return std::string();
}

ByteArray Rdh1Disk::readMediaId()
{
    requireFileRead();
    const ByteArray id = mdc2(parts_.files.front().getValue());
    setMediaId(id);
    return id;
}

void Rdh1Disk::verifyMediaPassword(int32_t request)
{
    if (isStarted()) {
        // The keys of the open file are known; the password and user id
        // given now must derive the same ones. A wrong pair changes nothing.
        const FileKeys given = askKeys(request);
        if (!sameBytes(given.macKey, keys_.macKey)) {
            raiseMacInvalid();
        }
        return;
    }
    requireFileRead();
    unlock(request);
    if (!verifyMac()) {
        // Keys that do not fit the file are of no use for the next try:
        // without them it asks for password and user id again instead of
        // failing the same check for ever.
        keys_ = FileKeys();
        keysValid_ = false;
        raiseMacInvalid();
    }
    keysValid_ = true;
}

void Rdh1Disk::writeFile()
{
    std::vector<ByteArray> ringValues;
    for (const Rdh1DiskFileUserKeyRing& ring : rings_) {
        // Encoding refreshes a ring's private-key records; the copy keeps
        // the medium's ring as it was decoded or made.
        Rdh1DiskFileUserKeyRing encoded = ring;
        ringValues.push_back(encoded.encode(keys_.passwordKey, keys_.macKey));
    }
    std::vector<ByteArray> connectionValues;
    for (const Rdh1DiskFileBankConnection& connection : connections_) {
        connectionValues.push_back(connection.encode());
    }
    std::vector<ByteArray> bankKeyValues;
    for (const Rdh1DiskFileBankKey& key : bankKeys_) {
        bankKeyValues.push_back(key.encode());
    }
    replaceFile(Rdh1DiskFileLayout::write(ringValues, connectionValues, bankKeyValues,
                                          timestamp_.encode(), keys_.macKey));
}

bool Rdh1Disk::verifyMac() const
{
    return Rdh1DiskFileLayout::macMatches(parts_.envelope, parts_.macs.front().getValue(),
                                          keys_.macKey);
}

void Rdh1Disk::requireFileRead() const
{
    if (parts_.files.empty()) {
        raise<SequenceException>(kSource, MessageId::MediumIdNotReadYet);
    }
}

void Rdh1Disk::readFile()
{
    parts_ = Rdh1DiskFileLayout::split(readWholeFile());
}

void Rdh1Disk::decodeRecords()
{
    // Decoded into fresh lists, so that a start that fails here and is
    // tried again does not find the records of the first try.
    Rdh1DiskFileFileVersion version;
    version.decode(parts_.fileVersions.front());
    Rdh1DiskFileUserKeyRingVector rings;
    rings.setKeyName(keys_.keyName);
    for (const TlvElement& element : parts_.userKeyRings) {
        Rdh1DiskFileUserKeyRing ring(keys_.keyName);
        ring.decode(element, keys_.passwordKey, keys_.macKey);
        rings.append(std::move(ring));
    }
    Rdh1DiskFileBankConnectionContainer connections;
    for (const TlvElement& element : parts_.bankConnections) {
        Rdh1DiskFileBankConnection connection;
        connection.decode(element);
        connections.append(std::move(connection));
    }
    BankKeys bankKeys;
    for (const TlvElement& element : parts_.bankKeys) {
        Rdh1DiskFileBankKey key;
        key.decode(element);
        bankKeys.append(std::move(key));
    }
    Rdh1DiskFileTimestamp timestamp;
    timestamp.decode(parts_.timestamps.front());
    Rdh1DiskFileMac mac;
    mac.decode(parts_.macs.front());

    fileVersion_ = version;
    swapLists(rings, connections, bankKeys);
    timestamp_ = timestamp;
    mac_ = mac;
}

Rdh1Disk::FileKeys Rdh1Disk::askKeys(int32_t request)
{
    ByteArray password = request == PinRequest::NewPin ? askNewPassword() : getPin(request);
    ByteArray userId = getPin(kUserIdRequest);
    FileKeys keys;
    keys.keyName = userIdToKeyName(userId);
    userId.clear();
    keys.passwordKey = derivePasswordKey(password, keys.keyName);
    password.clear();
    keys.macKey = deriveMacKey(keys.passwordKey, macKeyConstant_);
    return keys;
}

void Rdh1Disk::unlock(int32_t request)
{
    if (keysValid_) {
        return;
    }
    keys_ = askKeys(request);
    rings_.setKeyName(keys_.keyName);
}

void Rdh1Disk::swapLists(Rdh1DiskFileUserKeyRingVector& rings,
                         Rdh1DiskFileBankConnectionContainer& connections,
                         BankKeys& bankKeys) noexcept
{
    rings_.swap(rings);
    rings_.setKeyName(keys_.keyName);
    connections_.swap(connections);
    bankKeys_.swap(bankKeys);
}

} // namespace SecurityApi
