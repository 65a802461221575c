// Breaking a 64 KB paragraph of dialog text into lines of 400 pixels
// (GuiMultiLineText::breakLines) beside one measurement of the whole text
// in the same font, the least that any line breaking pays.
//
// Figures of BM_BreakLinesAgainstOneMeasurement, CPU time per iteration:
//   break_us     breakLines of the paragraph
//   measure_us   one width of the whole paragraph
//   ratio        break_us / measure_us (goal: 3 at most)
//   lines        the lines it gave
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiMultiLineText.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"

#include "Core/InputParameters.h"
#include "platform/WindowSystem.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

constexpr int32_t LineWidth = 400;
constexpr size_t ParagraphBytes = 64 * 1024;

// Gives the CPU time of the calling thread alone, so waits and the work of other threads do not
// count. Only differences between two calls mean anything: 2 s and 500000 ns read as 2000500.
double threadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Words of an order summary, umlauts and a euro sign among them, one
// paragraph without line feeds.
std::string paragraph()
{
    // The umlauts and the euro sign are written as UTF-8 bytes. A hex escape takes in every hex
    // digit after it, so a letter from a to f must not follow one directly within the same
    // literal.
    const std::vector<std::string> words = {
        "Lastschrift",        "an",      "Erika", "Mustermann,", "1.234,56", "\xe2\x82\xac",
        "f\xc3\xbcr",         "Auftrag", "Nr.",   "Sammler",     "SEPA",     "Gl\xc3\xa4ubiger-ID",
        "DE98ZZZ09999999999", "Mandat",  "vom",   "15.03.2024",  "einmalig"};
    // The fixed seed, with a plain remainder instead of a library distribution, gives the same
    // text on every run, so figures can be compared.
    std::mt19937 random(11);
    std::string text;
    while (text.size() < ParagraphBytes) {
        text += words[random() % words.size()];
        text += ' ';
    }
    // The loop ends at or just past 65536 bytes, since it adds whole words; the cut makes the size
    // exact.
    text.resize(ParagraphBytes);
    return text;
}

// Holds both sides of the comparison, built before the timed loops so that creating the window and
// the font is not measured.
struct Setup {
    Setup()
    {
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-bench-break", Platform::defaultWindowProcedure, true});
        window = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-bench-break", u"b",
                                                                  Platform::WindowStylePopup, 0, 0,
                                                                  LineWidth, 300, nullptr),
                                           true);
        auto parameters = makeHeapObject<InputParameters>();
        parameters->set("GuiFontName", "DejaVu Sans");
        parameters->set("FontSize", "16");
        core = makeHeapObject<GuiCoreData>(parameters,
                                           makeHeapObject<GuiTextDrawerImplFactory>(window));
        view = makeHeapObject<GuiMultiLineText>(core);
        view->setText(text);
        view->setBounds(0, 0, LineWidth, 300);
        whole = core->createTextDrawerImpl();
        // Must name the same font and size as the parameters above, or the ratio would compare two
        // different fonts.
        whole->ensureFont("DejaVu Sans", 0, 16);
    }

    // Initialized before the constructor's body runs, which hands it to the view.
    std::string text = paragraph();
    HeapObjectPtr<WinHandle> window;
    HeapObjectPtr<GuiCoreData> core;
    HeapObjectPtr<GuiMultiLineText> view;
    HeapObjectPtr<GuiTextDrawerImpl> whole;
};

void BM_BreakLines(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        setup.view->breakLines();
        benchmark::DoNotOptimize(setup.view->getTotalHeight());
    }
}

void BM_MeasureWholeText(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        // Setting the text is timed too, so it is part of the measurement's cost.
        setup.whole->setText(setup.text);
        benchmark::DoNotOptimize(setup.whole->getTextWidth());
    }
}

void BM_BreakLinesAgainstOneMeasurement(benchmark::State& state)
{
    Setup setup;
    double breaking = 0;
    double measuring = 0;
    for (auto _ : state) {
        const double t0 = threadMicroseconds();
        setup.view->breakLines();
        benchmark::DoNotOptimize(setup.view->getTotalHeight());
        // One reading ends the first part and starts the second. With readings 100, 400 and 500,
        // breaking gains 300 and measuring 100, a ratio of 3.
        const double t1 = threadMicroseconds();
        setup.whole->setText(setup.text);
        benchmark::DoNotOptimize(setup.whole->getTextWidth());
        const double t2 = threadMicroseconds();
        breaking += t1 - t0;
        measuring += t2 - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["break_us"] = breaking / n;
    state.counters["measure_us"] = measuring / n;
    // A ratio of the sums, so the iteration count cancels out; 0 stands for a measuring time of
    // zero.
    state.counters["ratio"] = measuring > 0 ? breaking / measuring : 0;
    // Counts the lines of the last pass; every pass breaks the same text.
    state.counters["lines"] = static_cast<double>(setup.view->getLines().size());
}

} // namespace

BENCHMARK(BM_BreakLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureWholeText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakLinesAgainstOneMeasurement)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
