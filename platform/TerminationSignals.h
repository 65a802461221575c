#pragma once

namespace Platform {

// SIGTERM, SIGHUP and SIGINT as news for a program's input loop instead of
// its end: a session's logout, a browser that gives up on its host and a
// terminal's Ctrl+C then end the program the way the end of its input does,
// with its clean-up run and its trace closed, never in the middle of a
// write.
//
// While the object lives, the first of these signals makes descriptor()
// readable for good and signalNumber() tell which one came; the handler
// does nothing else, so whatever the program was doing goes on to its next
// wait. Later ones change nothing: a logout sends SIGHUP and SIGTERM one
// after the other, and the second must not cut the clean-up short. Programs
// started meanwhile get the default actions (exec resets handled signals),
// and the descriptor is closed in them.
//
// One object per process at a time: the signals are the process's.
class TerminationSignals {
public:
    TerminationSignals();
    // Puts back the actions the signals had before.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once one of the signals came; -1 when no pipe could be made
    // (the signals then keep their default action).
    int descriptor() const noexcept { return readFd_; }
    // The signal that came, 0 while none did.
    static int signalNumber() noexcept;

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
};

} // namespace Platform
