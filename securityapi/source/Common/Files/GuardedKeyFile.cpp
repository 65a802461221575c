#include "Common/Files/GuardedKeyFile.h"

#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Media/Media.h"
#include "Common/Values/MediaCodes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/GuardedKeyFile"};
}

GuardedKeyFile::GuardedKeyFile(const DiskFile& file) : file_(file) {}

ByteArray GuardedKeyFile::read()
{
    own_ = false;
    content_ = file_.read(DiskFile::kMaxKeyFileSize);
    return content_;
}

void GuardedKeyFile::take() noexcept
{
    own_ = true;
}

void GuardedKeyFile::takeOver(const GuardedKeyFile& other)
{
    content_ = other.content_;
    own_ = other.own_;
}

void GuardedKeyFile::write(const ByteArray& bytes, Media& medium)
{
    if (!isAsExpected()) {
        medium.getMedia(PinRequest::MediumStillMissing);
        if (!isAsExpected()) {
            // The host said the file is back, but it is not: asking again
            // would never end.
            raise<UserBreakException>(kSource, MessageId::UserCancelledInsertionMedium);
        }
    }
    file_.write(bytes);
    content_ = bytes;
    own_ = true;
}

bool GuardedKeyFile::isAsExpected() const
{
    if (own_) {
        return file_.read(DiskFile::kMaxKeyFileSize) == content_;
    }
    return !pathIsTaken();
}

bool GuardedKeyFile::pathIsTaken() const
{
    try {
        return !file_.read(DiskFile::kMaxKeyFileSize).empty();
    } catch (const FileIoException&) {
        // Nothing there, or nothing this medium could read; a file too
        // large to read is still someone's file.
        return file_.exists();
    }
}

} // namespace SecurityApi
