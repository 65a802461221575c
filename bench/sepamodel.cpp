// Building the model of the SEPA benchmarks' credit transfer (100,000
// transfers) from its texts, as the reader does: every text a string of its
// own, every element an object of its own. The report gives the resident
// memory the model adds, against the size of the XML document it stands
// for; the run fails when that exceeds 2.5 times the document's size.
#include "SepaBenchDocument.h"
#include "SepaBenchModel.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr double kMaxGrowthPerDocumentByte = 2.5;

int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t sizePages = 0;
    int64_t residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

void buildCreditTransferModel(benchmark::State& state)
{
    const auto documentBytes =
        static_cast<int64_t>(SepaBench::creditTransfer(SepaBench::kTransactions).size());
    const int64_t before = residentBytes();
    int64_t peak = before;
    for (auto _ : state) {
        auto document = SepaBench::creditTransferModel(SepaBench::kTransactions);
        peak = std::max(peak, residentBytes());
        benchmark::DoNotOptimize(document.get());
        document.release();
    }
    const double ratio = static_cast<double>(peak - before) / static_cast<double>(documentBytes);
    state.counters["document_bytes"] = static_cast<double>(documentBytes);
    state.counters["rss_growth_bytes"] = static_cast<double>(peak - before);
    state.counters["growth_per_document_byte"] = ratio;
    if (ratio > kMaxGrowthPerDocumentByte) {
        state.SkipWithError("the model grew the resident memory by more than 2.5 times the "
                            "document's size");
    }
}

} // namespace

BENCHMARK(buildCreditTransferModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
