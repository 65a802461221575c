// A 1 MiB and a 6 MiB message through the host's channel over a pipe, out
// (serialized, cut into chunk frames, written) and in (frames read, chunks
// joined, the message read), beside one read and one write of the same
// message by the JSON library in the same run: the least any channel of
// JSON messages pays.
//
// Figures per message, CPU time of the thread that runs each part:
//   out_ms, in_ms      the host's send and receive, the other end of the
//                      pipe only moving bytes
//   ref_ms             one JSON read plus one JSON write of the message by
//                      the library (its own writer: the host writes with one
//                      of its own)
//                      (ref_read_ms + ref_write_ms)
//   ratio              (out_ms + in_ms) / ref_ms (goal: 1.5 at most)
//   over_goal_ms       out_ms + in_ms - 1.5 * ref_ms: what stands between the
//                      channel and the goal (0 or less when it is reached),
//                      made of
//   over_out_ms        out_ms - ref_write_ms: what the send pays beside the
//                      library's write (cutting the text, quoting each piece
//                      into its frame, the frame writes)
//   over_in_ms         in_ms - ref_read_ms: what the receive pays beside the
//                      library's read (the frame reads, each chunk's
//                      envelope, joining the pieces)
//   peak_out_x, peak_in_x, peak_ref_x
//                      the highest heap use of the send, the receive and the
//                      library's read, above what was in use before, over
//                      the size of the message's text (malloc and operator
//                      new alike; the library's read needs its value and a
//                      copy of the longest text it decodes; the receive needs
//                      the message's text and its value)
// Messages: the Base64 body of an upload's form post (text=0), and text
// with umlauts, emoji, quotes and line breaks (text=1).
// The host's own logger is used, without a trace file, as a user's run has.
#include "ChannelBenchSupport.h"
#include "ChunkedMessageService.h"
#include "EventMessage.h"
#include "MessageService.h"
#include "StdBrowserIoStream.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

void noteAllocation(void* block)
{
    if (block != nullptr) {
        ChannelBench::noteAllocated(malloc_usable_size(block));
    }
}

void noteRelease(void* block)
{
    if (block != nullptr) {
        ChannelBench::noteReleased(malloc_usable_size(block));
    }
}

} // namespace

// Every allocation of the program, the JSON library's included, is counted.
extern "C" void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    noteAllocation(block);
    return block;
}

extern "C" void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    noteAllocation(block);
    return block;
}

extern "C" void* realloc(void* block, size_t size)
{
    noteRelease(block);
    void* grown = __libc_realloc(block, size);
    noteAllocation(grown != nullptr ? grown : (size == 0 ? nullptr : block));
    return grown;
}

extern "C" void free(void* block)
{
    noteRelease(block);
    __libc_free(block);
}

extern "C" void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    noteAllocation(block);
    return block;
}

extern "C" int posix_memalign(void** result, size_t alignment, size_t size)
{
    *result = __libc_memalign(alignment, size);
    noteAllocation(*result);
    return *result != nullptr ? 0 : ENOMEM;
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    noteAllocation(block);
    return block;
}

using namespace ZeroradaRudazazUdozar;
using ChannelBench::HeapWatch;
using ChannelBench::largeEvent;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

constexpr int64_t kMiB = 1 << 20;
// CPU time of the calling thread: what the host spends, not the waits for
// the other end of the pipe.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Frames as the browser sends them, all in one buffer: what the host's
// send writes.
class FrameRecorder : public BrowserIoStream {
public:
    std::string bytes;
    void write(const std::string& text) override
    {
        const auto n = static_cast<uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>(n >> (8 * i)));
        }
        bytes += text;
    }
    std::string read() override { return {}; }
};

// The host's logger of a run without a trace file.
HeapObjectPtr<Logger> hostLogger()
{
    static const std::string settings = [] {
        char pattern[] = "/tmp/zs-channelratio-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string(pattern);
    }();
    setenv("ZANTREL_SIGN_USER_SETTINGS", settings.c_str(), 1);
    return makeHeapObject<Logger>();
}

void ChannelRoundTrip(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const Json::Value event = largeEvent(n, state.range(1));
    const HeapObjectPtr<Logger> logger = hostLogger();
    std::string incoming;
    {
        const auto recorder = makeHeapObject<FrameRecorder>();
        makeHeapObject<ChunkedMessageService>(recorder, nullptr)->send(event);
        incoming = recorder->bytes;
    }
    const std::string text = MessageService::serialize(event);
    // The message's size: its text.
    const auto size = static_cast<double>(text.size());
    std::vector<char> sink(ChunkedMessageService::kMaximumFrameLength + 4);
    double out = 0;
    double in = 0;
    double refRead = 0;
    double refWrite = 0;
    size_t peakOut = 0;
    size_t peakIn = 0;
    size_t peakRef = 0;
    ChannelBench::LibraryWriter libraryWriter;
    for (auto _ : state) {
        // Out: the other end drains the pipe into a buffer of its own.
        {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                state.SkipWithError("pipe");
                return;
            }
            std::thread drain([&] {
                while (::read(ends[0], sink.data(), sink.size()) > 0) {
                }
            });
            const auto service = makeHeapObject<ChunkedMessageService>(
                makeHeapObject<StdBrowserIoStream>(-1, ends[1]), logger);
            const HeapWatch watch;
            const double start = threadMilliseconds();
            service->send(event);
            out += threadMilliseconds() - start;
            peakOut = std::max(peakOut, watch.extra());
            ::close(ends[1]);
            drain.join();
            ::close(ends[0]);
        }
        // In: the other end writes the browser's frames from one buffer.
        {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                state.SkipWithError("pipe");
                return;
            }
            std::thread feed([&] {
                for (size_t done = 0; done < incoming.size();) {
                    const ssize_t put = ::write(ends[1], incoming.data() + done,
                                                std::min<size_t>(incoming.size() - done, 1 << 16));
                    if (put <= 0) {
                        break;
                    }
                    done += static_cast<size_t>(put);
                }
            });
            const auto service = makeHeapObject<ChunkedMessageService>(
                makeHeapObject<StdBrowserIoStream>(ends[0], -1), logger);
            Json::Value message;
            {
                const HeapWatch watch;
                const double start = threadMilliseconds();
                message = service->receive();
                in += threadMilliseconds() - start;
                peakIn = std::max(peakIn, watch.extra());
            }
            feed.join();
            ::close(ends[0]);
            ::close(ends[1]);
            state.PauseTiming();
            const bool unchanged = message == event;
            state.ResumeTiming();
            if (!unchanged) {
                state.SkipWithError("the message changed on its way");
                return;
            }
        }
        // The reference: the library reads the text and writes the value.
        {
            const HeapWatch watch;
            const double start = threadMilliseconds();
            {
                const Json::Value value = MessageService::parse(text);
                benchmark::DoNotOptimize(&value);
                peakRef = std::max(peakRef, watch.extra());
            }
            const double read = threadMilliseconds();
            const std::string written = libraryWriter.write(event);
            benchmark::DoNotOptimize(written.data());
            refRead += read - start;
            refWrite += threadMilliseconds() - read;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["out_ms"] = out / iterations;
    state.counters["in_ms"] = in / iterations;
    const double ref = refRead + refWrite;
    state.counters["ref_ms"] = ref / iterations;
    state.counters["ref_read_ms"] = refRead / iterations;
    state.counters["ref_write_ms"] = refWrite / iterations;
    state.counters["ratio"] = ref > 0 ? (out + in) / ref : 0;
    state.counters["over_goal_ms"] = (out + in - 1.5 * ref) / iterations;
    state.counters["over_out_ms"] = (out - refWrite) / iterations;
    state.counters["over_in_ms"] = (in - refRead) / iterations;
    state.counters["peak_out_x"] = static_cast<double>(peakOut) / size;
    state.counters["peak_in_x"] = static_cast<double>(peakIn) / size;
    state.counters["peak_ref_x"] = static_cast<double>(peakRef) / size;
}

} // namespace

BENCHMARK(ChannelRoundTrip)
    ->ArgNames({"bytes", "text"})
    ->Args({1 * kMiB, 0})
    ->Args({6 * kMiB, 0})
    ->Args({1 * kMiB, 1})
    ->Args({6 * kMiB, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
