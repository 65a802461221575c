#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// How a replacement ended: the step that failed, if any, and the error
// number it gave (errno holds it too).
struct FileReplaceResult {
    // RunEnded: nothing was written, the run's end had come (RunEnd).
    enum class Step { None, CreateTemporary, Write, Close, Rename, RunEnded };

    Step failedStep = Step::None;
    int error = 0;

    bool succeeded() const noexcept { return failedStep == Step::None; }
};

// The one way files are replaced whole (key files, settings, print files,
// SEPA documents), fed in pieces. The bytes go to a new hidden file beside
// the target, which is flushed to disk in commit() and renamed over the
// target, and then the folder is flushed so that the rename survives a
// crash. Readers see the old or the new file, never a part; a replacement
// discarded or failed removes its temporary file and leaves the target as
// it was.
//
// A symbolic link at the path stays, and the file it names (at the end of a
// chain of links, even one that does not exist yet) is replaced. A replaced
// file keeps its owner and group where the process may set them (a
// privileged process writing a user's file leaves it the user's). The
// folder must exist: nothing is created above the file.
//
// Holds no state beyond its own file; any thread may use its own objects.
class FileReplacement {
public:
    // What happens where the folder takes no new file (no right to write
    // it) although the target is a regular file the process may write.
    enum class Fallback {
        // The replacement fails.
        None,
        // The target itself is emptied in open() and written as the bytes
        // come; it keeps its mode and owner. A failure on the way then
        // leaves what was written so far, as any writer of a file in place
        // would.
        InPlace,
    };

    // `mode` is the permission bits the new file gets. Without it a replaced
    // file keeps its own, and a new one gets 0666 less the process's umask.
    FileReplacement(std::string path, std::optional<unsigned> mode,
                    Fallback fallback = Fallback::None) noexcept;
    // A replacement neither committed nor discarded is discarded.
    ~FileReplacement();

    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the file that the bytes go to (failed step CreateTemporary),
    // unless the run's end has come (RunEnd::refusesChanges(); failed step
    // RunEnded).
    FileReplaceResult open() noexcept;
    FileReplaceResult write(std::string_view bytes) noexcept;
    // Flushes the bytes to disk and puts them in place of the target. The
    // replacement is over afterwards, whatever the outcome.
    FileReplaceResult commit() noexcept;
    // Ends the replacement without putting anything in place.
    void discard() noexcept;

    bool isOpen() const noexcept { return fd_ >= 0; }

private:
    FileReplaceResult createTemporary(const std::string& target);
    FileReplaceResult openInPlace(const std::string& target, int refusal);

    std::string path_;
    std::optional<unsigned> mode_;
    Fallback fallback_;
    // Set while open: the file replaced, its folder, and the temporary file
    // (none when the target is written in place).
    std::string target_;
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
};

// The file a replacement at `path` writes: the path at the end of the chain
// of symbolic links that starts there, the path itself when it is no link,
// the path a dangling link points to. Empty when the chain cannot be
// followed (a loop, an unreadable link).
std::string followedPath(const std::string& path);

} // namespace Platform
