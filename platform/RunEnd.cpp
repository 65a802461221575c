/*
 * Answers whether the run is over by polling the stop and input descriptors of the one registered
 * RunEnd. The constructor registers the object in an atomic pointer, which the static checks load
 * on each call. Code that waits for something else takes pollEntries() into its own poll and hands
 * the returned entries to cameIn().
 */
#include "platform/RunEnd.h"

#include <atomic>
#include <utility>

namespace Platform {

namespace {

// The run end of the process. Process-wide by nature: a termination signal
// and the host's standard input are the process's.
std::atomic<const RunEnd*> installed{nullptr};

// How many TakingBack scopes the thread is in.
thread_local int takingBack = 0;

} // namespace

RunEnd::RunEnd(int stopFd, int inputFd, std::function<bool()> inputBuffered)
    : stopFd_(stopFd), inputFd_(inputFd), inputBuffered_(std::move(inputBuffered))
{
    installed.store(this);
}

RunEnd::~RunEnd()
{
    const RunEnd* self = this;
    // Clears the pointer only if it still names this object, so a later one that took its place
    // stays registered.
    installed.compare_exchange_strong(self, nullptr);
}

bool RunEnd::inputAtEnd() const
{
    if (inputFd_ < 0 || (inputBuffered_ && inputBuffered_())) {
        return false;
    }
    pollfd entry{inputFd_, POLLIN, 0};
    // The zero timeout keeps the check from blocking; a failed poll counts as no end.
    if (::poll(&entry, 1, 0) <= 0) {
        return false;
    }
    // A hang-up can be reported together with POLLIN while bytes are still unread, so the end
    // counts only without POLLIN.
    return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (entry.revents & POLLIN) == 0;
}

bool RunEnd::stopped() const
{
    if (stopFd_ < 0) {
        return false;
    }
    pollfd entry{stopFd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && entry.revents != 0;
}

bool RunEnd::hasCome()
{
    const RunEnd* const end = installed.load();
    return end != nullptr && (end->stopped() || end->inputAtEnd());
}

bool RunEnd::refusesChanges()
{
    return takingBack == 0 && hasCome();
}

RunEnd::TakingBack::TakingBack() noexcept
{
    ++takingBack;
}

RunEnd::TakingBack::~TakingBack()
{
    --takingBack;
}

std::vector<pollfd> RunEnd::pollEntries()
{
    std::vector<pollfd> entries;
    const RunEnd* const end = installed.load();
    if (end == nullptr) {
        return entries;
    }
    if (end->stopFd_ >= 0) {
        entries.push_back({end->stopFd_, POLLIN, 0});
    }
    if (end->inputFd_ >= 0) {
        // Hang-ups and errors are reported even when no events are asked for.
        entries.push_back({end->inputFd_, 0, 0});
    }
    return entries;
}

bool RunEnd::cameIn(std::vector<pollfd>& entries)
{
    const RunEnd* const end = installed.load();
    if (end == nullptr) {
        return false;
    }
    for (pollfd& entry : entries) {
        if (entry.fd < 0 || entry.revents == 0) {
            continue;
        }
        if (entry.fd == end->stopFd_) {
            return true;
        }
        if (entry.fd == end->inputFd_) {
            if (end->inputAtEnd()) {
                return true;
            }
            entry.fd = -1;
        }
    }
    return false;
}

} // namespace Platform
