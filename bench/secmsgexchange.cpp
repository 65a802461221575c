// A secure-messaging exchange of ten server documents through the shipped
// `nativehost`, on a SECCOS card with secure messaging in a vpcd reader of a
// private pcscd: the time from the host's first XML POST to its posted
// result, the benchmark playing the extension and posting each document to
// the scripted bank server (smbank) on 127.0.0.1. Beside it in the same
// run, taking turns with it: the bank's same documents sent straight to the
// card through a bare SCardTransmit, with the same HTTP round trips to a
// bank of the same script. "ratio" is the median of host time / bare time.
// Third in each turn, the same exchange through a host that only relays
// (zs_smbank_relay_host) and sends the mode's status messages:
// "floor_ratio" is what the browser's hand-offs cost any host,
// "shipped_relay" the median of host time / relaying host's time, and
// "over_floor_x" the median of the shipped host's time beyond the relaying
// host's over the bare road's (goal: 0.3 at most; "over_goal_ms" what
// stands between).
// Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_secmsgexchange
#include "HostEvents.h"
#include "nmdriver/NativeMessagingDriver.h"
#include "seccosapplet/SecureMessagingApplet.h"
#include "smbank/SmBank.h"
#include "smbank/SmBankServer.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using CardSim::Bytes;
using SmBank::Step;

std::shared_ptr<CardSim::SimulatedCard> smCard(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.seed = seed;
    auto card = ZsTest::SeccosImage::make(options);
    CardSim::SecureMessagingApplet::install(*card,
                                            std::make_shared<CardSim::SecureMessagingApplet>());
    return card;
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&smCard);
    return instance;
}

std::vector<Step> tenDocuments()
{
    Step end;
    end.kind = Step::Kind::End;
    return SmBank::tenDocuments(end);
}

const Bytes kFirstCommand{0x00, 0x84, 0x00, 0x00, 0x00};

std::map<std::string, std::string> secMsgPage(const std::string& url)
{
    return {{"Type", "application/x-quenor-sealkit-secoder"},
            {"Mode", "secmsg"},
            {"ModeFlags", "SkipInsertCardStep"},
            {"ReturnURL", "https://bank.example/return"},
            {"ReturnTarget", "result"},
            {"SecMsgURL", url},
            {"SecMsgFirstCommand", SmBank::base64(kFirstCommand)},
            {"SecMsgFirstCommandRef", "first"},
            {"SecMsgFirstCommandMessage", SmBank::base64({'S', 'M'})},
            {"SecMsgTimeoutSeconds", "30"},
            {"TransactionDescription", SmBank::base64({'B', 'a', 'n', 'k'})},
            {"AdditionalPostData", "session=1"}};
}

Json::Value answerEvent(const SmBank::HttpAnswer& answer)
{
    Json::Value data(Json::objectValue);
    data["status"] = answer.status;
    data["data"] = answer.body;
    data["textStatus"] = answer.status == 200 ? "success" : "error";
    data["errorThrown"] = answer.statusText;
    return NativeServiceTest::event("receiveHttpPostXmlResponse", data);
}

struct HostRun {
    double seconds = 0;
    double firstPostSeconds = 0; // from the start to the first XML POST
    double tailSeconds = 0;      // from the last answer to the posted result
    double relaySeconds = 0;     // the extension's turns: request read to answer written
    std::string returnCode;
};

// A host's exchange: from its first XML POST to the posted result.
HostRun runHost(const char* program = ZS_NATIVEHOST_PROGRAM)
{
    auto bank = std::make_shared<SmBank::Bank>(tenDocuments());
    SmBank::Server server(bank);
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(60000);
    ZsTools::NativeMessagingDriver driver({program}, options);
    HostRun run;
    Clock::time_point begin;
    Clock::time_point lastAnswer;
    const Clock::time_point start = Clock::now();
    bool started = false;
    driver.send(NativeServiceTest::startPluginEvent(secMsgPage(server.url())));
    while (true) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        const std::string name = message.value["eventName"].asString();
        if (name == "sendHttpPostXmlRequest") {
            if (!started) {
                started = true;
                begin = Clock::now();
                run.firstPostSeconds = std::chrono::duration<double>(begin - start).count();
            }
            const Clock::time_point read = Clock::now();
            const Json::Value& data = message.value["eventData"];
            driver.send(
                answerEvent(SmBank::postXml(data["url"].asString(), data["data"].asString(), 30)));
            lastAnswer = Clock::now();
            run.relaySeconds += std::chrono::duration<double>(lastAnswer - read).count();
        } else if (name == "sendHttpPostRequest") {
            const Clock::time_point end = Clock::now();
            run.seconds = std::chrono::duration<double>(end - begin).count();
            run.tailSeconds = std::chrono::duration<double>(end - lastAnswer).count();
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

Bytes transmit(SCARDHANDLE card, DWORD protocol, const Bytes& apdu)
{
    unsigned char answer[265];
    DWORD length = sizeof answer;
    if (SCardTransmit(card, protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1,
                      apdu.data(), static_cast<DWORD>(apdu.size()), nullptr, answer,
                      &length) != SCARD_S_SUCCESS) {
        return {};
    }
    return Bytes(answer, answer + length);
}

// The same documents straight to the card; false when the bank did not
// end plainly. `httpSeconds` gets the time of the bank's round trips.
bool runBare(int slot, double& seconds, double& httpSeconds)
{
    auto bank = std::make_shared<SmBank::Bank>(tenDocuments());
    SmBank::Server server(bank);
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    SCardConnect(context, PcscFixture::PcscDaemon::readerName(slot).c_str(), SCARD_SHARE_EXCLUSIVE,
                 SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    // As the host's, the time runs from the first post to the end of the
    // card's use: the host ends it before it posts its result.
    std::string xml = SmBank::relayedAnswers("InitSecMsg", "session=1",
                                             {transmit(card, protocol, kFirstCommand)});
    const Clock::time_point begin = Clock::now();
    bool ended = false;
    while (true) {
        const Clock::time_point posted = Clock::now();
        const SmBank::HttpAnswer answer = SmBank::postXml(server.url(), xml, 30);
        httpSeconds += std::chrono::duration<double>(Clock::now() - posted).count();
        if (answer.body.find("<mode>EndSecMsg</mode>") != std::string::npos) {
            ended = answer.body.find("<error>") == std::string::npos;
            break;
        }
        if (answer.status != 200) {
            break;
        }
        std::vector<Bytes> answers;
        for (const Bytes& command : SmBank::relayedCommands(answer.body)) {
            answers.push_back(transmit(card, protocol, command));
        }
        xml = SmBank::relayedAnswers("SecMsg", "session=1", answers);
    }
    SCardDisconnect(card, SCARD_RESET_CARD);
    SCardReleaseContext(context);
    seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return ended && bank->failures().empty();
}

void BM_SecMsgExchangeAgainstBareTransmit(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    SeccosBench::TwoVpcdCards& p = peer();
    // One run finds the reader the host takes.
    p.cards[0]->clearLog();
    p.cards[1]->clearLog();
    if (runHost().returnCode != "0") {
        state.SkipWithError("the secure-messaging run failed");
        return;
    }
    const int slot = p.cards[0]->log().empty() ? 1 : 0;

    std::vector<double> ratios;
    std::vector<double> floorRatios;
    std::vector<double> relayRatios;
    std::vector<double> overFloor;
    std::vector<double> overGoal;
    double hostTotal = 0;
    double floorTotal = 0;
    double bareTotal = 0;
    double tailTotal = 0;
    double startTotal = 0;
    double relayTotal = 0;
    double httpTotal = 0;
    for (auto _ : state) {
        const HostRun host = runHost();
        double bare = 0;
        double http = 0;
        if (host.returnCode != "0" || !runBare(slot, bare, http)) {
            state.SkipWithError("an exchange did not end plainly");
            return;
        }
        const HostRun relay = runHost(ZS_RELAY_HOST_PROGRAM);
        if (relay.returnCode != "0") {
            state.SkipWithError("the relaying host's exchange did not end plainly");
            return;
        }
        state.SetIterationTime(host.seconds);
        ratios.push_back(host.seconds / bare);
        floorRatios.push_back(relay.seconds / bare);
        relayRatios.push_back(host.seconds / relay.seconds);
        overFloor.push_back((host.seconds - relay.seconds) / bare);
        overGoal.push_back(host.seconds - relay.seconds - 0.3 * bare);
        floorTotal += relay.seconds;
        hostTotal += host.seconds;
        tailTotal += host.tailSeconds;
        startTotal += host.firstPostSeconds;
        bareTotal += bare;
        relayTotal += host.relaySeconds;
        httpTotal += http;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(floorRatios.begin(), floorRatios.end());
    std::sort(relayRatios.begin(), relayRatios.end());
    std::sort(overFloor.begin(), overFloor.end());
    std::sort(overGoal.begin(), overGoal.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    // The floor: a host that only relays commands and answers (no dialog,
    // no trace, no XML reader) over the same native messaging. What it
    // takes beyond the bare road is the browser's hand-offs alone.
    state.counters["floor_ratio"] = floorRatios[floorRatios.size() / 2];
    state.counters["floor_ms"] = floorTotal / n * 1000;
    // The shipped host against the relaying one, turn by turn (median).
    state.counters["shipped_relay"] = relayRatios[relayRatios.size() / 2];
    // What the shipped host takes beyond the relaying one, per exchange,
    // over the bare road's time of the same turn (median; goal: 0.3 at
    // most), and what stands between it and that goal (median; 0 or less
    // when it is reached).
    state.counters["over_floor_x"] = overFloor[overFloor.size() / 2];
    state.counters["over_goal_ms"] = overGoal[overGoal.size() / 2] * 1000;
    state.counters["host_ms"] = hostTotal / n * 1000;
    state.counters["bare_ms"] = bareTotal / n * 1000;
    state.counters["end_ms"] = tailTotal / n * 1000;
    state.counters["start_ms"] = startTotal / n * 1000;
    // Where the time goes: the extension's turns (its JSON and the bank's
    // round trips) against the bare road's round trips alone; the rest of
    // each road is the host with the card, or the card alone.
    state.counters["relay_ms"] = relayTotal / n * 1000;
    state.counters["http_ms"] = httpTotal / n * 1000;
}

} // namespace

// An odd count, so that the median ratio is one measured run.
BENCHMARK(BM_SecMsgExchangeAgainstBareTransmit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
