#pragma once

#include <poll.h>

#include <functional>
#include <vector>

namespace Platform {

// The end of the run a program serves, for the code deep inside the run
// that has to know it without reading its channel: whether the end has come
// (before a write to the user's files, which must not happen after it), and
// what to wait on beside a helper program (a file chooser, the print
// spooler), so that the end is not held back until the user closes it.
//
// The end has come once the stop descriptor is readable (a termination
// signal, see TerminationSignals) or the input has nothing left but its end
// (the browser closed the channel). Input still waiting to be read does not
// count: the program reads it first.
//
// While the object lives it is the process's run end; without one the end
// never comes as far as these checks can tell (a plug-in library ends its
// run by being destroyed). One object per process at a time.
class RunEnd {
public:
    // Either descriptor may be -1 (not watched). They stay open when the
    // object goes. `inputBuffered`, when given, tells whether the reader
    // of the input holds bytes it has read ahead and not yet handed on:
    // those are input still to be read as well.
    RunEnd(int stopFd, int inputFd, std::function<bool()> inputBuffered = {});
    ~RunEnd();
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    // Whether the end of the process's run has come. Never blocks.
    static bool hasCome();

    // Whether a change to the user's files must not be made any more: once
    // the end has come, nothing the run would still write reaches them, but
    // what puts back the files the run changed (inside a TakingBack scope).
    static bool refusesChanges();

    // While one lives, the writes of the thread that made it put back what
    // the run changed, and go through after the end too. The run's own
    // thread only.
    class TakingBack {
    public:
        TakingBack() noexcept;
        ~TakingBack();
        TakingBack(const TakingBack&) = delete;
        TakingBack& operator=(const TakingBack&) = delete;
    };

    // The entries a poll() adds to its own to wake at the end (possibly
    // none); after the poll, cameIn() tells from their returned events
    // whether it woke for the end. The input entry asks for no events, so
    // input waiting to be read does not wake it, only its hang-up; a
    // hang-up behind input still to be read is not the end yet, and cameIn()
    // then turns that entry off (a negative descriptor), so that the next
    // poll does not wake for it again and again.
    static std::vector<pollfd> pollEntries();
    static bool cameIn(std::vector<pollfd>& entries);

private:
    bool stopped() const;
    bool inputAtEnd() const;

    int stopFd_;
    int inputFd_;
    std::function<bool()> inputBuffered_;
};

} // namespace Platform
