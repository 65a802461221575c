#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace PcscFixture {

// A private pcscd (`pcscd -f -e -c <own folder>`) with the vpcd driver on
// the given port: two readers, "Virtual PCD 00 00" on the port and
// "Virtual PCD 00 01" on the next one. Meant to run inside
// zs_pcscd_launcher, where /run/pcscd belongs to the test alone. Started and
// stopped by its process id; the destructor stops it in every outcome.
class PcscDaemon {
public:
    static constexpr std::chrono::milliseconds kWait{10000};

    explicit PcscDaemon(uint16_t vpcdPort = 35963, bool withReaders = true);
    ~PcscDaemon();
    PcscDaemon(const PcscDaemon&) = delete;
    PcscDaemon& operator=(const PcscDaemon&) = delete;

    // Starts pcscd and returns once its readers are listed.
    void start();
    // Ends pcscd (SIGTERM, then waits for it) and returns once its socket
    // is gone.
    void stop();
    // Stops and starts it again, with or without the vpcd readers.
    void restart(bool withReaders);

    // A reader of another driver, written to the configuration folder as a
    // reader.conf entry (LIBPATH absolute) at the next start.
    struct ReaderEntry {
        std::string friendlyName;
        std::string deviceName;
        std::string libraryPath;
    };
    void addReader(ReaderEntry entry);
    bool running() const noexcept { return pid_ > 0; }
    pid_t pid() const noexcept { return pid_; }
    uint16_t vpcdPort() const noexcept { return port_; }

    static std::vector<std::string> readerNames();
    static std::string readerName(int slot);

    // Waits (on pcscd's own status events) until the reader shows a card
    // or shows none; false when that did not happen in time.
    static bool waitForCardState(const std::string& reader, bool present,
                                 std::chrono::milliseconds limit = kWait);

private:
    void writeConfiguration() const;

    uint16_t port_;
    bool withReaders_;
    std::vector<ReaderEntry> entries_;
    std::string folder_;
    pid_t pid_ = -1;
};

} // namespace PcscFixture
