// CreditTransferDocument::parse over a generated credit transfer of 100,000
// transactions (about 33 MB) that validates under the newest variant, so the
// first candidate wins: with validation beside `xmllint --noout --schema`
// with that variant's schema, without validation beside `xmllint --noout`,
// all four in the same run. Each side reads the file from disk in every
// iteration. The peak resident set of a process that does nothing but read
// the file and parse it without validation (as the upload mode does) is
// reported beside the document's size.
#include "BenchTempFolder.h"
#include "SepaBenchDocument.h"
#include "base/BaseException.h"
#include "base/PaymorphString.h"
#include "model/CreditTransferDocument.h"
#include "platform/ChildProcess.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/XmlParser.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char kChildMode[] = "--parse-for-peak-rss";

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The file's bytes in one block of their final size, as a caller that
// hands the library a file it has read holds them.
Paymorph::PaymorphString readInput(const std::filesystem::path& path)
{
    const auto size = static_cast<int32_t>(std::filesystem::file_size(path));
    Paymorph::PaymorphString bytes;
    bytes.resize(size);
    bytes.setLength(0);
    std::ifstream in(path, std::ios::binary);
    char chunk[65536];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<int32_t>(in.gcount()));
    }
    return bytes;
}

// The input file and the schema xmllint reads, in a folder of their own that
// is removed at the end of the run.
class Fixture {
public:
    Fixture()
    {
        const std::string document = SepaBench::creditTransfer(SepaBench::kTransactions);
        size_ = static_cast<int64_t>(document.size());
        writeFile(documentPath(), document);
        writeFile(schemaPath(),
                  Paymorph::EmbeddedSchemas::find("Document_CreditTransfer_zka7.xsd").view());
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::filesystem::path documentPath() const { return folder_.path() / "pain.001.xml"; }
    std::filesystem::path schemaPath() const
    {
        return folder_.path() / "Document_CreditTransfer_zka7.xsd";
    }
    int64_t size() const { return size_; }

private:
    SepaBench::TempFolder folder_;
    int64_t size_ = 0;
};

const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

// Reads the file and parses it; the variant read, or -1 when refused.
int parseFile(const std::filesystem::path& path, bool validation)
{
    const Paymorph::PaymorphObjectPtr<Paymorph::XmlParser> parser = Paymorph::XmlParser::create();
    parser->setInputData(readInput(path));
    parser->setValidation(validation);
    try {
        const auto document = Paymorph::CreditTransferDocument::parse(parser);
        if (document->getPaymentInformation(0)->getTransactionInformationCount() !=
            SepaBench::kTransactions) {
            return -1;
        }
        return document->getVariant();
    } catch (const Paymorph::BaseException& e) {
        std::fprintf(stderr, "%s\n", e.getMessage().c_str());
        return -1;
    }
}

void parse(benchmark::State& state, bool validation)
{
    const Fixture& files = fixture();
    for (auto _ : state) {
        if (parseFile(files.documentPath(), validation) != Paymorph::VARIANT_ZKA007) {
            state.SkipWithError("the document was not read under the newest variant");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.size());
}

void xmllint(benchmark::State& state, bool schema)
{
    const Fixture& files = fixture();
    const std::string program = Platform::findExecutable("xmllint");
    if (program.empty()) {
        state.SkipWithError("xmllint (libxml2-utils) is missing");
        return;
    }
    std::vector<std::string> arguments{program, "--noout"};
    if (schema) {
        arguments.push_back("--schema");
        arguments.push_back(files.schemaPath().string());
    }
    arguments.push_back(files.documentPath().string());
    for (auto _ : state) {
        if (Platform::runChildProcess(arguments, "", false).exitCode != 0) {
            state.SkipWithError("xmllint refused the document");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.size());
}

void parseValidating(benchmark::State& state)
{
    parse(state, true);
}
void xmllintSchema(benchmark::State& state)
{
    xmllint(state, true);
}
void parseNotValidating(benchmark::State& state)
{
    parse(state, false);
}
void xmllintNoSchema(benchmark::State& state)
{
    xmllint(state, false);
}

// Runs this program in its child mode over the document and reports the
// child's peak resident set in bytes.
long childPeakRss(const std::filesystem::path& document)
{
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string mode = kChildMode;
    std::string path = document.string();
    char* argv[] = {self.data(), mode.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss * 1024L;
}

void peakResidentSet(benchmark::State& state)
{
    const Fixture& files = fixture();
    long peak = 0;
    for (auto _ : state) {
        peak = childPeakRss(files.documentPath());
        if (peak < 0) {
            state.SkipWithError("the child did not read the document");
            return;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["document_MB"] = static_cast<double>(files.size()) / 1e6;
    state.counters["rss_per_document"] =
        static_cast<double>(peak) / static_cast<double>(files.size());
}

} // namespace

BENCHMARK(parseValidating)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(xmllintSchema)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(parseNotValidating)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(xmllintNoSchema)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(peakResidentSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kChildMode) == 0) {
        return parseFile(argv[2], false) == Paymorph::VARIANT_ZKA007 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
