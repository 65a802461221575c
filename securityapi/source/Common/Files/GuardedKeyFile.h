#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

class Media;

// A key file as the medium that works on it sees it, and the guard in front
// of every write. A medium writes its whole file after every change, and
// another program may write the same name meanwhile; whatever that program
// put there is never overwritten. The medium stands for the bytes it opened
// (or took over from the medium it replaces) and for the bytes it last
// wrote; before that it stands for no file at all. A write goes ahead only
// when the file on disk is what the medium stands for: those bytes, or for
// no file none, or an empty one (a name reserved for the new file).
class GuardedKeyFile {
public:
    explicit GuardedKeyFile(const DiskFile& file);

    const DiskFile& file() const noexcept { return file_; }
    // What was last read or written.
    const ByteArray& content() const noexcept { return content_; }

    // Reads the whole file (at most DiskFile::kMaxKeyFileSize bytes). The
    // medium stands for no file until it takes them with `take`: bytes it
    // could not open are not its own.
    ByteArray read();
    // The bytes last read are the medium's file: it opened them.
    void take() noexcept;
    // The medium replaces the file that `other` stands for, at the same
    // path (a file converted into another format): the first write must
    // find that file as `other` knows it.
    void takeOver(const GuardedKeyFile& other);
    // Writes the bytes in place of the file, which then are the medium's.
    // When the file on disk is not what the medium stands for, `medium` is
    // asked for the medium with code 10 once; when the file is still not as
    // it should be, UserBreakException 519 and the file is left alone. The
    // medium callback may refuse with its own exception instead. A file the
    // medium stands for that cannot be read fails with the FileIoException
    // of the read.
    void write(const ByteArray& bytes, Media& medium);

private:
    bool isAsExpected() const;
    bool pathIsTaken() const;

    DiskFile file_;
    ByteArray content_;
    bool own_ = false;
};

} // namespace SecurityApi
