// The SEPA library's validating parse (parseDocument) against xmllint
// --noout --schema over the same generated credit transfer of 100,000
// transactions (about 33 MB), valid under the newest variant so that the
// first candidate wins. Both sides compile the schema and read the file from
// disk in every iteration; the two rows of the report stand side by side.
#include "BenchTempFolder.h"
#include "SepaBenchDocument.h"
#include "base/PaymorphString.h"
#include "base/SepaParseException.h"
#include "platform/ChildProcess.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/XmlParser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The input file and the schema xmllint reads, in a folder of their own
// that is removed at the end of the run.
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

void parseDocument(benchmark::State& state)
{
    const Fixture& files = fixture();
    const Paymorph::PaymorphString path(files.documentPath().c_str());
    for (auto _ : state) {
        const Paymorph::PaymorphObjectPtr<Paymorph::XmlParser> parser =
            Paymorph::XmlParser::create();
        parser->setInputFile(path);
        if (parser->parseDocument().variant != Paymorph::VARIANT_ZKA007) {
            state.SkipWithError("the document did not validate under the newest variant");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.size());
}

void xmllintSchema(benchmark::State& state)
{
    const Fixture& files = fixture();
    const std::string xmllint = Platform::findExecutable("xmllint");
    if (xmllint.empty()) {
        state.SkipWithError("xmllint (libxml2-utils) is missing");
        return;
    }
    for (auto _ : state) {
        const Platform::ChildProcessResult result =
            Platform::runChildProcess({xmllint, "--noout", "--schema", files.schemaPath().string(),
                                       files.documentPath().string()},
                                      "", false);
        if (result.exitCode != 0) {
            state.SkipWithError("xmllint refused the document");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.size());
}

} // namespace

BENCHMARK(parseDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(xmllintSchema)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
