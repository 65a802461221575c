// SEPAParser::parse, as the upload mode runs it, over the generated credit
// transfer of 100,000 transactions beside `xmllint --noout` on the same file
// in the same run. Each side reads the file from disk in every iteration.
#include "BenchTempFolder.h"
#include "SepaBenchDocument.h"
#include "Upload/SEPAParser.h"
#include "platform/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Makes the input both benchmarks share: the constructor generates the document, writes it to disk
// and keeps only its path and byte count, so the text is not held in memory while the rows run.
class Fixture {
public:
    Fixture()
    {
        const std::string document = SepaBench::creditTransfer(SepaBench::kTransactions);
        size_ = static_cast<int64_t>(document.size());
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(document.data(), static_cast<std::streamsize>(document.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path().string());
        }
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::filesystem::path path() const { return folder_.path() / "pain.001.xml"; }
    int64_t size() const { return size_; }

private:
    SepaBench::TempFolder folder_;
    int64_t size_ = 0;
};

// Built on the first call, by whichever row runs first and before its timed loop, so generating
// the document is never measured; later calls return the same instance.
const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

// The file as the upload mode holds it after reading it.
SecurityApi::ByteArray readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The braces keep this from being parsed as a function declaration. A file that cannot be
    // opened gives an empty string, not an exception.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return SecurityApi::ByteArray(bytes);
}

void sepaParserParse(benchmark::State& state)
{
    const Fixture& files = fixture();
    for (auto _ : state) {
        const auto summaries = ZeroradaRudazazUdozar::SEPAParser(readFile(files.path())).parse();
        // The size is tested first, so summaries[0] is read only when it exists.
        if (summaries.size() != 1 ||
            summaries[0].getTransactionCount() != SepaBench::kTransactions) {
            state.SkipWithError("the document was not summarised");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.size());
}

// Each iteration includes starting and ending a process, which the parser row does not pay; the
// lookup of the program stays outside the timing.
void xmllintNoout(benchmark::State& state)
{
    const Fixture& files = fixture();
    const std::string program = Platform::findExecutable("xmllint");
    if (program.empty()) {
        state.SkipWithError("xmllint (libxml2-utils) is missing");
        return;
    }
    const std::vector<std::string> arguments{program, "--noout", files.path().string()};
    for (auto _ : state) {
        if (Platform::runChildProcess(arguments, "", false).exitCode != 0) {
            state.SkipWithError("xmllint refused the document");
            break;
        }
    }
    // Five iterations count five times the file's size, as in the parser row, so the two rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * files.size());
}

} // namespace

BENCHMARK(sepaParserParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Wall-clock time is needed here: the child's work does not appear in this process's own CPU time.
BENCHMARK(xmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
