// A chip-card info run through the shipped `nativehost`, from "startPlugin"
// to the posted result, on a SECCOS 7 card in a vpcd reader of a private
// pcscd (the insert-card step skipped, so no click is needed). Beside it in
// the same run, and taking turns with it: the host's run of a page whose
// parameters it refuses (a parameter error, posted before any card work),
// and the replay of the APDUs the info run sent to its card through a bare
// SCardConnect / SCardTransmit / SCardDisconnect. "ratio" is the median of
// info time / (parameter-error time + replay time). Run it through the
// launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_cardinfo
#include "HostEvents.h"
#include "nmdriver/NativeMessagingDriver.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "BareReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<CardSim::SimulatedCard> seccos7Card(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.seed = seed;
    return ZsTest::SeccosImage::make(options);
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&seccos7Card);
    return instance;
}

std::map<std::string, std::string> infoPage()
{
    return {{"Type", "application/x-quenor-sealkit-hbci-chipcard"},
            {"Mode", "info"},
            {"ModeFlags", "SkipInsertCardStep"},
            {"ReturnURL", "https://bank.example/return"},
            {"ReturnTarget", "result"}};
}

// Refused by the parameter checks: Secoder versions without the
// description they need.
std::map<std::string, std::string> refusedPage()
{
    std::map<std::string, std::string> page = infoPage();
    page["SecoderVersions"] = "1";
    return page;
}

// The host started and waiting; the time from "startPlugin" to the posted
// result, with its return code.
struct HostRun {
    double seconds = 0;
    std::string returnCode;
};

HostRun runHost(const std::map<std::string, std::string>& page)
{
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(60000);
    ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
    HostRun run;
    const Clock::time_point begin = Clock::now();
    driver.send(NativeServiceTest::startPluginEvent(page));
    while (true) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        if (message.value["eventName"].asString() == "sendHttpPostRequest") {
            run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            run.returnCode = NativeServiceTest::postedFields(message.value)["ReturnCode"];
            break;
        }
    }
    driver.closeInput();
    while (driver.receive()) {
    }
    driver.waitForExit();
    return run;
}

void BM_CardInfoRunAgainstParameterErrorAndReplay(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    SeccosBench::TwoVpcdCards& p = peer();
    // One info run records what reached the card; the host then remembers
    // that reader.
    p.cards[0]->clearLog();
    p.cards[1]->clearLog();
    if (runHost(infoPage()).returnCode != "0") {
        state.SkipWithError("the info run failed");
        return;
    }
    const int slot = p.cards[0]->log().empty() ? 1 : 0;
    const std::vector<CardSim::Bytes> apdus = p.cards[slot]->log();

    const bool measured = PairedReplay::runAgainstBaseline(
        state, "info_ms", "param_error_ms", [&]() -> std::optional<PairedReplay::BaselineTimes> {
            const HostRun info = runHost(infoPage());
            const HostRun refused = runHost(refusedPage());
            const double replay = SeccosBench::replaySeconds(slot, apdus);
            if (info.returnCode != "0" || refused.returnCode != "904") {
                return std::nullopt;
            }
            return PairedReplay::BaselineTimes{info.seconds, refused.seconds, replay};
        });
    if (measured) {
        state.counters["apdus"] = static_cast<double>(apdus.size());
    }
}

} // namespace

// An odd count, so that the median ratio is one measured run.
BENCHMARK(BM_CardInfoRunAgainstParameterErrorAndReplay)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
