#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The files a key-file run has made and not yet handed to the user: the
// empty file the new-file page claims a name with and the key file the
// medium writes. Each is known by what it is, not by its name: the file at
// the end of the links its path leads through, as the run left it (device,
// inode, size and times). Taking it back removes that file only while that
// same file still stands there, so never the user's link, a file that was
// there before, or what another program wrote or put at the name meanwhile.
//
// One rule for every way a run can go: only the set-up's last completed
// write hands the files over (keep()); every other end (a failed step,
// Retry, Back, Cancel, Reject, the end of the input, a signal) takes them
// back (discard()), and so does the destructor. A new road through the
// set-up therefore cannot leave a file behind by forgetting to clean up.
class KeyFileCreationRecord {
public:
    KeyFileCreationRecord() = default;
    ~KeyFileCreationRecord();
    KeyFileCreationRecord(const KeyFileCreationRecord&) = delete;
    KeyFileCreationRecord& operator=(const KeyFileCreationRecord&) = delete;

    // The run has just claimed a proposed name by making an empty file at
    // `path`; `from` is the path the proposal was made from.
    void noteClaimed(const std::string& path, const std::string& from);
    // Runs `write`, a write of the run that may make or change the file at
    // `path`. When the path was free or held the run's own file, what
    // stands there afterwards is the run's, also when the write fails
    // after it wrote; a write that left the path as it was notes nothing.
    // What stood there otherwise is never the run's, whatever the write did.
    void noteWrite(const std::string& path, const std::function<void()>& write);

    // Whether the run's own file stands at `path`.
    bool holds(const std::string& path) const;
    bool empty() const noexcept { return files_.empty(); }

    // The set-up is complete: the files are the user's.
    void keep() noexcept;
    // Removes each noted file that still stands where the run left it and
    // forgets them all. Returns the path `current` goes back to: the path
    // it was proposed from when it names a noted file, else `current`.
    std::string discard(const std::string& current);

    // What a file is: the same file, unchanged since it was looked at.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;

        bool operator==(const Identity&) const = default;
    };

private:
    struct File {
        // As the run names it (perhaps through a link), where it really
        // is, the path its name was proposed from, and the file the run
        // left there.
        std::string path;
        std::string realPath;
        std::string from;
        Identity identity;
    };

    const File* find(const std::string& path) const;
    // Notes (or notes anew) the regular file at `realPath` as the run's.
    void note(const std::string& path, const std::string& realPath, const std::string& from);

    std::vector<File> files_;
};

} // namespace ZeroradaRudazazUdozar
