#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PairedReplay {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Side> double timedRun(Side& side, int count)
{
    const auto start = Clock::now();
    side.run(count);
    return millisecondsSince(start);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A side under measurement against its bare replay on the two readers of a
// private pcscd, where the times follow the machine's load closely: every
// iteration makes both sides anew (`makeMeasured(slot)` on reader `slot`,
// `makeBare` on the other one, swapped every iteration) and runs `count`
// runs of each in blocks of `block`, alternating which side goes first, so
// that a change of load inside a pair weighs on both sides alike. The
// iteration's time is the measured side's; the medians over the iterations
// are reported as `measuredName`, "bare_ms" and "ratio" (measured time / bare
// time), with the measured sides' trace lines.
template <class MakeMeasured, class MakeBare>
void runPaired(benchmark::State& state, const std::string& measuredName, int count, int block,
               const MakeMeasured& makeMeasured, const MakeBare& makeBare)
{
    std::vector<double> measuredMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    uint64_t traceLines = 0;
    int slot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double measuredTime = 0;
        double bareTime = 0;
        {
            auto measured = makeMeasured(slot);
            auto bare = makeBare(1 - slot);
            for (int i = 0; i < count / block; ++i) {
                if (i % 2 == 0) {
                    measuredTime += timedRun(*measured, block);
                    bareTime += timedRun(*bare, block);
                } else {
                    bareTime += timedRun(*bare, block);
                    measuredTime += timedRun(*measured, block);
                }
            }
            traceLines += measured->traceLines();
        }
        slot = 1 - slot;
        measuredMs.push_back(measuredTime);
        bareMs.push_back(bareTime);
        ratios.push_back(measuredTime / bareTime);
        state.ResumeTiming();
        state.SetIterationTime(measuredTime / 1000.0);
    }
    state.counters[measuredName] = median(measuredMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["trace_lines"] = static_cast<double>(traceLines);
}

// One iteration of a host's run against its baseline: the seconds of the
// measured run, of the baseline run (the host's start-up) and of the replay
// of the measured run's APDUs.
struct BaselineTimes {
    double measured = 0;
    double baseline = 0;
    double replay = 0;
};

// Runs `iteration` (giving BaselineTimes, or none when a run ended with the
// wrong code, which stops the benchmark with an error) once per benchmark
// iteration, whose time is the measured run's. Reports the median of
// measured / (baseline + replay) as "ratio" and the mean milliseconds as
// `measuredName`, `baselineName` and "replay_ms"; whether it got that far.
template <class Iteration>
bool runAgainstBaseline(benchmark::State& state, const std::string& measuredName,
                        const std::string& baselineName, const Iteration& iteration)
{
    std::vector<double> ratios;
    BaselineTimes total;
    for (auto _ : state) {
        const std::optional<BaselineTimes> times = iteration();
        if (!times) {
            state.SkipWithError("a run ended with the wrong code");
            return false;
        }
        state.SetIterationTime(times->measured);
        ratios.push_back(times->measured / (times->baseline + times->replay));
        total.measured += times->measured;
        total.baseline += times->baseline;
        total.replay += times->replay;
    }
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio"] = median(ratios);
    state.counters[measuredName] = total.measured / n * 1000;
    state.counters[baselineName] = total.baseline / n * 1000;
    state.counters["replay_ms"] = total.replay / n * 1000;
    return true;
}

} // namespace PairedReplay
