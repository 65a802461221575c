/*
 * Sets up the RDH-2 medium on the shared RDH disk base, which receives the two file labels, the
 * RDH-2 key derivation and new header, date and MAC records. A static probe checks a file's
 * framing without building a medium.
 */
#include "Rdh2Disk/Rdh2Disk.h"

#include "Common/Exceptions/BaseException.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "Rdh2Disk/Rdh2DiskFileMac.h"

#include <memory>

namespace SecurityApi {

namespace {

// New record objects on every call, so no two media share a frame; ownership passes to the caller
// through the pointers.
AbstractRdhDisk::FrameRecords rdh2Records()
{
    return {std::make_unique<Rdh2DiskFileHeader>(), std::make_unique<Rdh2DiskFileDate>(),
            std::make_unique<Rdh2DiskFileMac>()};
}

} // namespace

Rdh2Disk::Rdh2Disk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword)
    : Rdh2Disk(file, callbacks, relaxedPassword, kMediaType)
{
}

// Lets a derived medium keep the RDH-2 format under its own type: Rdh2DiskEbics passes 15 here,
// the public constructor 7.
Rdh2Disk::Rdh2Disk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword,
                   int32_t mediaType)
    : RdhDiskMedium(file, callbacks, relaxedPassword, mediaType,
                    {"Rdh2 Disk File::", "newly generated Rdh2 Disk File::"},
                    RdhKeyDerivation::Variant::Rdh2, rdh2Records())
{
}

Rdh2Disk::~Rdh2Disk() = default;

bool Rdh2Disk::isRdh2DiskFile(const DiskFile& file)
{
    try {
        // The split result is dropped because the answer lies in whether reading or splitting
        // throws; exceptions not derived from BaseException still reach the caller.
        Rdh2DiskFileHeader header;
        (void)RdhDiskFileLayout::split(file.read(DiskFile::kMaxKeyFileSize), header);
        return true;
    } catch (const BaseException&) {
        return false;
    }
}

} // namespace SecurityApi
