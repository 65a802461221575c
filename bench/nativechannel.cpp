// One large event through the native-messaging channel, beside the floor
// any channel has to pay: memcpy and a raw pipe carrying the same number
// of bytes, and one pass of the JSON library. Sizes from 1 to 50 MB; the complexity fits show the
// growth with n.
//
// Memory: every benchmark reports heap_peak_per_byte, the highest heap use
// during one iteration above what was in use before it, divided by the
// event's size. A constant figure across sizes means the memory a message
// needs grows with the message alone (its text, its JSON value and a
// bounded number of frame buffers), never with the number of chunks.
#include "ChannelBenchSupport.h"
#include "ChunkedMessageService.h"
#include "EventMessage.h"
#include "StdBrowserIoStream.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace ZeroradaRudazazUdozar;
using ChannelBench::HeapWatch;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

// Not inlined: the compiler would otherwise see free() meet memory from
// operator new in its callers.
[[gnu::noinline]] void* operator new(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ChannelBench::noteAllocated(malloc_usable_size(block));
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        ChannelBench::noteReleased(malloc_usable_size(block));
        std::free(block);
    }
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace {

constexpr int64_t kMiB = 1 << 20;

void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t mib : {1, 5, 10, 25, 50}) {
        b->Arg(mib * kMiB);
    }
    b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The message of text with umlauts, the euro sign and an emoji, so that
// chunk cuts meet multi-byte characters.
Json::Value largeEvent(size_t n)
{
    return ChannelBench::largeEvent(n, 1);
}

// A stream that forgets what is written and replays prepared frames.
class MemoryStream : public BrowserIoStream {
public:
    std::vector<std::string> frames;
    size_t next = 0;
    size_t bytesWritten = 0;

    void write(const std::string& text) override
    {
        bytesWritten += text.size();
        frames.push_back(text);
    }
    std::string read() override { return frames.at(next++); }
};

void finish(benchmark::State& state, size_t n, size_t heapPeak)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.SetComplexityN(static_cast<int64_t>(n));
    state.counters["heap_peak_per_byte"] = static_cast<double>(heapPeak) / static_cast<double>(n);
}

void Memcpy(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const std::string in(n, 'm');
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        std::string out(n, '\0');
        std::memcpy(out.data(), in.data(), n);
        benchmark::DoNotOptimize(out.data());
        heap = std::max(heap, watch.extra());
    }
    finish(state, n, heap);
}

// The same bytes through a pipe between two threads, in blocks of one
// chunk, into a buffer allocated up front: the floor of the pipe variant.
void RawPipe(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const std::string in(n, 'p');
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::thread writer([&] {
            for (size_t done = 0; done < n;) {
                const ssize_t put =
                    ::write(ends[1], in.data() + done,
                            std::min(n - done, ChunkedMessageService::kMaximumPieceLength));
                done += put > 0 ? static_cast<size_t>(put) : 0;
            }
            ::close(ends[1]);
        });
        std::string out(n, '\0');
        size_t got = 0;
        ssize_t step = 0;
        while ((step = ::read(ends[0], out.data() + got, n - got)) > 0) {
            got += static_cast<size_t>(step);
        }
        writer.join();
        ::close(ends[0]);
        benchmark::DoNotOptimize(out.data());
        heap = std::max(heap, watch.extra());
    }
    finish(state, n, heap);
}

// One pass of the JSON library over the event each way: the channel makes
// two (the message, then its chunks), so about twice these is its floor.
void JsonWrite(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const Json::Value event = largeEvent(n);
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        const std::string text = MessageService::serialize(event);
        benchmark::DoNotOptimize(text.data());
        heap = std::max(heap, watch.extra());
    }
    finish(state, n, heap);
}

void JsonRead(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const std::string text = MessageService::serialize(largeEvent(n));
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        const Json::Value value = MessageService::parse(text);
        benchmark::DoNotOptimize(&value);
        heap = std::max(heap, watch.extra());
    }
    finish(state, n, heap);
}

// Host to browser: serialize, cut into chunks, write the frames.
void ChannelSend(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const Json::Value event = largeEvent(n);
    const auto stream = makeHeapObject<MemoryStream>();
    const auto service = makeHeapObject<ChunkedMessageService>(stream, nullptr);
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        service->send(event);
        heap = std::max(heap, watch.extra());
        state.PauseTiming();
        stream->frames.clear();
        stream->frames.shrink_to_fit();
        state.ResumeTiming();
    }
    // The stream kept every frame; they are part of the figure.
    finish(state, n, heap);
}

// Browser to host: read the frames, join the chunks, parse the message.
void ChannelReceive(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto stream = makeHeapObject<MemoryStream>();
    const auto service = makeHeapObject<ChunkedMessageService>(stream, nullptr);
    service->send(largeEvent(n));
    size_t heap = 0;
    for (auto _ : state) {
        stream->next = 0;
        HeapWatch watch;
        const Json::Value message = service->receive();
        benchmark::DoNotOptimize(&message);
        heap = std::max(heap, watch.extra());
    }
    finish(state, n, heap);
}

// Both ways through a real pipe: one thread sends the event through the
// host's stream, the other receives and joins it. Both streams watch
// `stopFd` when it is one.
void channelThroughPipe(benchmark::State& state, int stopFd)
{
    const auto n = static_cast<size_t>(state.range(0));
    const Json::Value event = largeEvent(n);
    size_t heap = 0;
    for (auto _ : state) {
        HeapWatch watch;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::thread sender([&] {
            const auto out = makeHeapObject<ChunkedMessageService>(
                makeHeapObject<StdBrowserIoStream>(-1, ends[1], stopFd), nullptr);
            out->send(event);
        });
        const auto in = makeHeapObject<ChunkedMessageService>(
            makeHeapObject<StdBrowserIoStream>(ends[0], -1, stopFd), nullptr);
        const Json::Value message = in->receive();
        sender.join();
        ::close(ends[0]);
        ::close(ends[1]);
        heap = std::max(heap, watch.extra());
        state.PauseTiming();
        const bool unchanged = message == event;
        state.ResumeTiming();
        if (!unchanged) {
            state.SkipWithError("the event changed on its way");
            return;
        }
    }
    finish(state, n, heap);
}

void ChannelThroughPipe(benchmark::State& state)
{
    channelThroughPipe(state, -1);
}

// As the program runs: its stream also waits on the pipe that SIGTERM,
// SIGHUP and SIGINT write to, one poll before each read and write.
void ChannelThroughPipeWatchingSignals(benchmark::State& state)
{
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    channelThroughPipe(state, stop[0]);
    ::close(stop[0]);
    ::close(stop[1]);
}

} // namespace

BENCHMARK(Memcpy)->Apply(sizes);
BENCHMARK(RawPipe)->Apply(sizes);
BENCHMARK(JsonWrite)->Apply(sizes);
BENCHMARK(JsonRead)->Apply(sizes);
BENCHMARK(ChannelSend)->Apply(sizes);
BENCHMARK(ChannelReceive)->Apply(sizes);
BENCHMARK(ChannelThroughPipe)->Apply(sizes);
BENCHMARK(ChannelThroughPipeWatchingSignals)->Apply(sizes);

BENCHMARK_MAIN();
