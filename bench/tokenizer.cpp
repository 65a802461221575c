// Splitting a page's comma list into its items: the tokenizer of the
// plug-in parameters against a bare find loop over the same text. A
// "SigHashValueList" of a large order reaches megabytes, so the tokenizer
// must stay linear in the length of the list.
#include "Common/Text/StringTokenizer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

// `count` Base64 hash values of 44 characters, separated by commas.
std::string hashValueList(int64_t count)
{
    std::string list;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += "a4ayc/80/OGda4BO/1o/V0etpOqiLx1JwB5S3beHW0s=";
    }
    return list;
}

void BM_Tokenizer(benchmark::State& state)
{
    const std::string list = hashValueList(state.range(0));
    for (auto _ : state) {
        SecurityApi::StringTokenizer items(list, ',');
        size_t total = 0;
        while (items.hasMoreTokens()) {
            total += items.nextToken().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(list.size()));
}

void BM_FindLoop(benchmark::State& state)
{
    const std::string list = hashValueList(state.range(0));
    for (auto _ : state) {
        size_t total = 0;
        std::string_view rest(list);
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            total += std::string(rest.substr(0, comma)).size();
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(list.size()));
}

} // namespace

BENCHMARK(BM_Tokenizer)->Arg(1000)->Arg(46000);
BENCHMARK(BM_FindLoop)->Arg(1000)->Arg(46000);

BENCHMARK_MAIN();
