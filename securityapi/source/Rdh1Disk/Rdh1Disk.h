#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/ElementVector.h"
#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnectionContainer.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileMac.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRingVector.h"
#include "RdhDisk/KeyFileDisk.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// An RDH-1 key file as a medium, type 6. The password and the user id (PIN
// requests 0 or 1, then 11) give the password key and, with the
// deployment's 16-byte constant, the MAC key; a wrong password, a wrong
// user id and a damaged file all fail the file MAC alike (VerificationException
// 296), and Media::verify asks again with request 1. The records are decoded
// once on start; every change of a companion goes through changeAndWrite.
class Rdh1Disk : public KeyFileDisk {
public:
    using ConnectionType = Rdh1DiskFileBankConnection;
    using BankKeyType = Rdh1DiskFileBankKey;
    using BankKeys = ElementVector<Rdh1DiskFileBankKey>;

    static constexpr int32_t kMediaType = 6;
    // The PIN request that asks for the user id.
    static constexpr int32_t kUserIdRequest = 11;

    // ParameterException for a MAC-key constant that is not 16 bytes
    // (requireMacKeyConstant), before any file is touched.
    Rdh1Disk(const std::u16string& path, const CallBackContainer& callbacks,
             const ByteArray& macKeyConstant);
    ~Rdh1Disk() override;

    int32_t getMediaType() const override;
    // InitMediaException 307 when started already. Reads and splits the
    // file, takes the MDC-2 digest of the F1 value as medium id, verifies the
    // password (unless a new file's keys are known) and decodes the records.
    void start() override;
    // A new file holding no records, under a new password (request 3, with
    // the password rule) and the user id. The medium id is "newly generated
    // Rdh1 Disk File::"; the medium is not started.
    void create() override;
    // Rewrites the file under a new password (request 3, with the rule) and
    // the user id given at start; the keys stay the old ones when the file
    // cannot be written.
    void changePin() override;
    // The narrow file name, which a medium made from a path never has.
    std::string getFileName() const override;
    // The MDC-2 digest of the F1 value read; SequenceException 304 while no
    // file has been read.
    ByteArray readMediaId() override;
    // Before start: derives the keys from the password asked with `request`
    // and the user id and checks the file MAC under them; keys that fail it
    // are dropped, so the next call asks again. On a started medium the
    // password and user id given must derive the file's keys, which stay as
    // they are. SequenceException 304 while no file has been read.
    void verifyMediaPassword(int32_t request) override;
    void writeFile() override;

    Rdh1DiskFileBankConnectionContainer& getBankConnections() { return connections_; }
    Rdh1DiskFileUserKeyRingVector& getUserKeyRings() { return rings_; }
    BankKeys& getBankKeys() { return bankKeys_; }
    const Rdh1DiskFileUserKeyRingVector& getUserKeyRings() const { return rings_; }

    // Whether the file MAC read matches under the MAC key.
    bool verifyMac() const;

    // Has `change` (called with the rings, the bank connections and the
    // bank keys) alter copies of the lists and writes the file from them;
    // the medium keeps the copies only once the file holds them. A change
    // that throws, or a file that cannot be written, leaves the medium as it
    // was, so a later write cannot save what was refused.
    template <class Change> void changeAndWrite(Change&& change)
    {
        Rdh1DiskFileUserKeyRingVector rings = rings_;
        Rdh1DiskFileBankConnectionContainer connections = connections_;
        BankKeys bankKeys = bankKeys_;
        change(rings, connections, bankKeys);
        swapLists(rings, connections, bankKeys);
        try {
            writeFile();
        } catch (...) {
            swapLists(rings, connections, bankKeys);
            throw;
        }
    }

private:
    struct FileKeys {
        ByteArray keyName;
        ByteArray passwordKey;
        ByteArray macKey;
    };

    void readFile();
    // SequenceException 304 while no file has been read: a new medium's
    // file is read by start.
    void requireFileRead() const;
    void decodeRecords();
    // Asks for the password with `request` and for the user id.
    FileKeys askKeys(int32_t request);
    void unlock(int32_t request);
    void swapLists(Rdh1DiskFileUserKeyRingVector& rings,
                   Rdh1DiskFileBankConnectionContainer& connections, BankKeys& bankKeys) noexcept;

    ByteArray macKeyConstant_;
    Rdh1DiskFileLayout::Parts parts_;
    Rdh1DiskFileFileVersion fileVersion_;
    Rdh1DiskFileUserKeyRingVector rings_;
    Rdh1DiskFileBankConnectionContainer connections_;
    BankKeys bankKeys_;
    Rdh1DiskFileTimestamp timestamp_;
    Rdh1DiskFileMac mac_;
    FileKeys keys_;
    bool keysValid_ = false;
};

} // namespace SecurityApi
