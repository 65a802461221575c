/*
 * Sets up the shared disk medium with the RDH-10 choices of media type, texts, key derivation and
 * record types.
 */
#include "Rdh10Disk/Rdh10Disk.h"

#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh10Disk/Rdh10DiskFileMac.h"

#include <memory>

namespace SecurityApi {

namespace {

// Runs while the base class is being initialised, so it must not rely on the Rdh10Disk object. The
// caller owns the records.
AbstractRdhDisk::FrameRecords rdh10Records()
{
    return {std::make_unique<Rdh10DiskFileHeader>(), std::make_unique<Rdh10DiskFileDate>(),
            std::make_unique<Rdh10DiskFileMac>()};
}

} // namespace

Rdh10Disk::Rdh10Disk(const std::u16string& path, const CallBackContainer& callbacks,
                     bool relaxedPassword)
    : RdhDiskMedium(DiskFile(path), callbacks, relaxedPassword, kMediaType,
                    {"Rdh10 Disk File::", "newly generated Rdh10 Disk File::"},
                    RdhKeyDerivation::Variant::Rdh10, rdh10Records())
{
}

Rdh10Disk::~Rdh10Disk() = default;

} // namespace SecurityApi
