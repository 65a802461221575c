#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Values/ByteArray.h"
#include "RdhDisk/KeyFileDisk.h"
#include "RdhDisk/RdhDiskFileDate.h"
#include "RdhDisk/RdhDiskFileHeader.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhDiskFileMac.h"
#include "RdhDisk/RdhKeyDerivation.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SecurityApi {

// A password-protected RDH key file as a medium. The whole file is read on
// start, its MAC checked under the key derived from the password and its
// records decoded; after every change the companions call writeFile, which
// writes the whole file again behind the key files' write guard.
//
// The RDH-2 and RDH-10 media differ only in their records, their key
// derivation, their type code and the name in their medium id.
class AbstractRdhDisk : public KeyFileDisk {
public:
    // Counts above this are refused before anything is derived, so that a
    // crafted file cannot make opening it take hours.
    static constexpr uint32_t kMaxIterationCount = 10'000'000;

    // The records that frame the variant's file.
    struct FrameRecords {
        std::unique_ptr<RdhDiskFileHeader> header;
        std::unique_ptr<RdhDiskFileDate> date;
        std::unique_ptr<RdhDiskFileMac> mac;
    };

    ~AbstractRdhDisk() override;

    int32_t getMediaType() const override;
    // InitMediaException 307 when already started. Reads and splits the file,
    // verifies the password (asked with request 0 unless the medium is
    // unlocked) and decodes the records. A wrong password gives
    // VerificationException 296 and may simply be tried again.
    void start() override;
    // A new file: asks for a password (request 3), makes a salt and writes
    // the file without records. The medium is unlocked but not started.
    void create() override;
    // Asks for the new password (request 3) and rewrites the file under it,
    // with salt and iteration count unchanged.
    void changePin() override;
    ByteArray readMediaId() override;
    // Derives the keys from the password asked with `request` (unless the
    // medium is unlocked) and checks the file MAC under them. On a started
    // medium the password is asked and checked against the file's keys,
    // which stay as they are.
    void verifyMediaPassword(int32_t request) override;

    // Writes the whole file from the records, behind the write guard.
    void writeFile() override;

protected:
    // The medium id is the file name behind one of these prefixes.
    struct MediumIdPrefixes {
        const char* existing; // read from a file
        const char* created;  // a file written by create()
    };

    AbstractRdhDisk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword,
                    int32_t mediaType, MediumIdPrefixes idPrefixes,
                    RdhKeyDerivation::Variant variant, FrameRecords records);

    // Whether the MAC over the file read matches its "DM" element.
    virtual bool verifyFileMac() const;
    // Reads the whole file and splits it, with the header's checks.
    virtual void readFile();
    // The records behind the header, once the password is known.
    virtual void decodeRecords();
    // Asks for the password and derives both file keys; nothing while the
    // medium is unlocked. With request 3 the password must pass isPinValid,
    // else PasswordInvalidException.
    virtual void deriveKeys(int32_t request);
    virtual void decodeBankConnections(const std::vector<RdhTlvCodec::Element>& elements,
                                       const ByteArray& cipherKey) = 0;
    virtual void decodeBankKeys(const std::vector<RdhTlvCodec::Element>& elements) = 0;
    // The "KV" and D6 53 values of the records, in list order.
    virtual std::vector<ByteArray> encodeBankConnections(const ByteArray& cipherKey) const = 0;
    virtual std::vector<ByteArray> encodeBankKeys() const = 0;

private:
    struct FileKeys {
        ByteArray cipherKey;
        ByteArray macKey;
    };

    // VerificationException 296 unless the password asked with `request`
    // is the one of the open file.
    void verifyGivenPassword(int32_t request);
    FileKeys derive(const ByteArray& password);

    int32_t mediaType_;
    MediumIdPrefixes idPrefixes_;
    RdhKeyDerivation derivation_;
    FrameRecords records_;
    bool unlocked_ = false;
    FileKeys keys_;
    ByteArray salt_;
    RdhDiskFileLayout::Parts parts_;
};

} // namespace SecurityApi
