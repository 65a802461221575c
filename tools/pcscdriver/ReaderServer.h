#pragma once

#include "pcscdriver/EmulatedReader.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PcscDriver {

// The test side of the reader driver: a Unix socket in a folder of its own
// that the driver inside pcscd connects to, one connection per configured
// reader, and the emulated readers of the given profiles that answer them.
// The destructor closes every connection and joins every thread it started.
class ReaderServer {
public:
    explicit ReaderServer(const std::vector<std::string>& profiles);
    ~ReaderServer();
    ReaderServer(const ReaderServer&) = delete;
    ReaderServer& operator=(const ReaderServer&) = delete;

    // The DEVICENAME of a profile's reader entry.
    std::string deviceName(const std::string& profile) const;
    // The built driver library, for the entry's LIBPATH.
    static std::string libraryPath();

    EmulatedReader& reader(const std::string& profile);

private:
    void acceptLoop();
    void serve(int socket);

    std::string folder_;
    std::string socketPath_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::map<std::string, std::unique_ptr<EmulatedReader>> readers_;
    std::mutex mutex_; // guards connections_ and stopping_
    std::vector<int> connections_;
    std::vector<std::thread> servers_;
    bool stopping_ = false;
    std::thread acceptor_;
};

} // namespace PcscDriver
