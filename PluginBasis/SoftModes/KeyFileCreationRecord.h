#pragma once

#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The files a key-file run has made and not yet handed to the user: the
// empty file the new-file page reserves and the key file the medium writes.
// Each is noted where it really is, at the end of the links its path leads
// through, so that taking it back removes that file and never the user's
// link, nor any file the run did not make.
//
// One rule for every way a run can go: only the set-up's last completed
// write hands the files over (keep()); every other end (a failed step,
// Retry, Back, Cancel, Reject, the end of the input, a signal, which the
// host turns into the end of the input) takes them back (discard()), and so
// does the destructor. A new road through the set-up therefore cannot leave
// a file behind by forgetting to clean up.
class KeyFileCreationRecord {
public:
    KeyFileCreationRecord() = default;
    ~KeyFileCreationRecord();
    KeyFileCreationRecord(const KeyFileCreationRecord&) = delete;
    KeyFileCreationRecord& operator=(const KeyFileCreationRecord&) = delete;

    // The run has just claimed a proposed name by making an empty file at
    // `path`; `from` is the path the proposal was made from. Until the run
    // writes the key file there, the claim is taken back only while it is
    // still empty: another program may have written the name meanwhile.
    void noteClaimed(const std::string& path, const std::string& from);
    // The run is about to write a new key file at `path`: notes where it
    // will land, unless something other than the run's own empty claim is
    // there already (then it is not the run's to take back).
    void noteBeforeMaking(const std::string& path);

    bool holds(const std::string& path) const;
    bool empty() const noexcept { return files_.empty(); }

    // The set-up is complete: the files are the user's.
    void keep() noexcept;
    // Removes each noted file that is still there and forgets them all.
    // Returns the path `current` goes back to: the path it was proposed
    // from when it names a noted file, else `current` itself.
    std::string discard(const std::string& current);

private:
    struct File {
        // As the run names it (perhaps through a link), where it really
        // is, and the path its name was proposed from.
        std::string path;
        std::string realPath;
        std::string from;
        // An empty claim the run has not written to.
        bool claimOnly;
    };

    File* find(const std::string& path);

    std::vector<File> files_;
};

} // namespace ZeroradaRudazazUdozar
