/*
 * Unpacks a named archive entry into memory in chunks, under a size limit. readEntry locates and
 * opens the entry, checks the declared size, then reads until no bytes come and checks the real
 * size on the way. The container has one current entry, shared by these steps, so they must run in
 * this order and the entry must be closed on each way out.
 */
#include "Core/Unzipper.h"

#include "Common/Exceptions/Raise.h"
#include "Dialog/ZipException.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/Unzipper"};
constexpr uint64_t kTwoGigabytes = 2147483647;
constexpr uint32_t kChunkSize = 64 * 1024;

// Closes the current entry on the way out of a failure; a failure of that
// close would only hide the first one.
class EntryCloser {
public:
    explicit EntryCloser(ZipContainer& container) : container_(&container) {}
    ~EntryCloser()
    {
        if (container_ != nullptr) {
            try {
                container_->closeCurrentFile();
            } catch (const ZipException&) {
            }
        }
    }
    EntryCloser(const EntryCloser&) = delete;
    EntryCloser& operator=(const EntryCloser&) = delete;

    // Closes now and lets a failure through.
    void close()
    {
        // The pointer is cleared before the close, so if that throws, the destructor does not
        // close the entry a second time. It also means this may be called only once.
        ZipContainer* container = std::exchange(container_, nullptr);
        container->closeCurrentFile();
    }

private:
    ZipContainer* container_;
};

[[noreturn]] void tooLarge(uint64_t size,
                           SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    // A size of 20 MiB gets the 16M text; from 2147483647 bytes on it is the 2G text.
    SecurityApi::raise<ZipException>({kSourceFile, where}, size >= kTwoGigabytes
                                                               ? "ZIP entry exceeds 2G"
                                                               : "ZIP entry exceeds 16M");
}

} // namespace

Unzipper::Unzipper(const SecurityApi::ByteArray& archive) : container_(archive) {}

bool Unzipper::hasEntry(const std::string& name)
{
    return container_.locateFile(name);
}

SecurityApi::ByteArray Unzipper::readEntry(const std::string& name)
{
    if (!container_.locateFile(name)) {
        return {};
    }
    container_.openCurrentFile();
    // Created only after the open has succeeded, so a failed open is not followed by a close.
    EntryCloser closer(container_);

    const uint64_t declared = container_.getCurrentFileSize();
    if (declared > MaxEntrySize) {
        tooLarge(declared);
    }
    std::vector<unsigned char> content;
    for (;;) {
        const size_t used = content.size();
        content.resize(used + kChunkSize);
        const uint32_t count = container_.readCurrentFile(content.data() + used, kChunkSize);
        // Cuts the buffer back to the bytes received, before the end test, so the last empty read
        // leaves no zero bytes behind. With full reads, 100000 bytes arrive as 65536, 34464 and 0.
        content.resize(used + count);
        if (count == 0) {
            break;
        }
        // The declared size may be too low, so the real one is checked after each chunk; the
        // buffer exceeds the limit by at most one chunk. Exactly 16 MiB is accepted.
        if (content.size() > MaxEntrySize) {
            tooLarge(content.size());
        }
    }
    // Closing explicitly lets an error from the close reach the caller, which the destructor would
    // swallow.
    closer.close();
    if (content.empty()) {
        return {};
    }
    return SecurityApi::ByteArray(content.data(), static_cast<uint32_t>(content.size()));
}

} // namespace ZeroradaRudazazUdozar
