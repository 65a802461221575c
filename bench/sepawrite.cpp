// Writing the SEPA benchmarks' credit transfer (100,000 transfers) back as
// XML: toXml into one string and writeFile into a file, beside a plain write
// of as many bytes to a file in the same folder. The two writer rows fail
// when they stay below 50 MB of output per second.
#include "BenchTempFolder.h"
#include "SepaBenchModel.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr double kMinBytesPerSecond = 50e6;

// The model, the bytes it is written as, and a folder of their own that is
// removed at the end of the run.
class Fixture {
public:
    Fixture()
    {
        document_ = SepaBench::creditTransferModel(SepaBench::kTransactions);
        xml_ = std::string(document_->toXml().view());
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    const Paymorph::CreditTransferDocument& document() const { return *document_; }
    const std::string& xml() const { return xml_; }
    std::string outputPath() const { return (folder_.path() / "pain.001.xml").string(); }

private:
    SepaBench::TempFolder folder_;
    Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument> document_;
    std::string xml_;
};

const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

// Output bytes per second of the whole run, beside the figures of the
// framework; a writer row below the floor fails.
void report(benchmark::State& state, std::chrono::steady_clock::duration elapsed, bool writerRow)
{
    const auto bytes = static_cast<int64_t>(fixture().xml().size());
    state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
    state.counters["output_bytes"] = static_cast<double>(bytes);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double rate =
        seconds > 0 ? static_cast<double>(bytes) * static_cast<double>(state.iterations()) / seconds
                    : 0;
    state.counters["output_MB_per_s"] = rate / 1e6;
    if (writerRow && rate < kMinBytesPerSecond) {
        state.SkipWithError("the writer stayed below 50 MB of output per second");
    }
}

void toXml(benchmark::State& state)
{
    const Fixture& f = fixture();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Paymorph::PaymorphString xml = f.document().toXml();
        benchmark::DoNotOptimize(xml.c_str());
    }
    report(state, std::chrono::steady_clock::now() - start, true);
}

void writeFile(benchmark::State& state)
{
    const Fixture& f = fixture();
    const Paymorph::PaymorphString path(f.outputPath().c_str());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f.document().writeFile(path);
    }
    report(state, std::chrono::steady_clock::now() - start, true);
}

// The reference: the same bytes written to a file of the same folder in one
// call, made durable as writeFile makes its file.
void plainWrite(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string path = f.outputPath();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            state.SkipWithError("cannot open the output file");
            break;
        }
        const char* bytes = f.xml().data();
        size_t left = f.xml().size();
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, left);
            if (written <= 0) {
                break;
            }
            bytes += written;
            left -= static_cast<size_t>(written);
        }
        ::fsync(fd);
        ::close(fd);
        if (left > 0) {
            state.SkipWithError("cannot write the output file");
            break;
        }
    }
    report(state, std::chrono::steady_clock::now() - start, false);
}

} // namespace

BENCHMARK(toXml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(writeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(plainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
