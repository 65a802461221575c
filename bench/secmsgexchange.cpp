// A secure-messaging exchange of ten server documents through the shipped
// `nativehost`, on a SECCOS card with secure messaging in a vpcd reader of a
// private pcscd: the time from the host's first XML POST to its posted
// result, the benchmark playing the extension and posting each document to
// the scripted bank server (smbank) on 127.0.0.1. Beside it in the same
// run, taking turns with it: the bank's same documents sent straight to the
// card through a bare SCardTransmit, with the same HTTP round trips to a
// bank of the same script. "ratio" is the median of host time / bare time.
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
    std::string returnCode;
};

// The host's exchange: from its first XML POST to the posted result.
HostRun runHost()
{
    auto bank = std::make_shared<SmBank::Bank>(tenDocuments());
    SmBank::Server server(bank);
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(60000);
    ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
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
            const Json::Value& data = message.value["eventData"];
            driver.send(
                answerEvent(SmBank::postXml(data["url"].asString(), data["data"].asString(), 30)));
            lastAnswer = Clock::now();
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

// The card's answers to one document's commands, for the bank.
std::string fromCard(const std::string& mode, const std::vector<Bytes>& answers)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><secMsgFromCard>"
                      "<additionalPostData>session=1</additionalPostData><mode>" +
                      mode + "</mode>";
    for (size_t i = 0; i < answers.size(); ++i) {
        xml += "<response ref=\"c" + std::to_string(i + 1) + "\"><message>m</message><body>" +
               SmBank::base64(answers[i]) + "</body></response>";
    }
    return xml + "</secMsgFromCard>";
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
// end plainly.
bool runBare(int slot, double& seconds)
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
    std::string xml = fromCard("InitSecMsg", {transmit(card, protocol, kFirstCommand)});
    const Clock::time_point begin = Clock::now();
    bool ended = false;
    while (true) {
        const SmBank::HttpAnswer answer = SmBank::postXml(server.url(), xml, 30);
        if (answer.body.find("<mode>EndSecMsg</mode>") != std::string::npos) {
            ended = answer.body.find("<error>") == std::string::npos;
            break;
        }
        if (answer.status != 200) {
            break;
        }
        std::vector<Bytes> answers;
        for (size_t at = answer.body.find("<body>"); at != std::string::npos;
             at = answer.body.find("<body>", at + 1)) {
            const size_t end = answer.body.find("</body>", at);
            answers.push_back(transmit(
                card, protocol, SmBank::fromBase64(answer.body.substr(at + 6, end - at - 6))));
        }
        xml = fromCard("SecMsg", answers);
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
    double hostTotal = 0;
    double bareTotal = 0;
    double tailTotal = 0;
    double startTotal = 0;
    for (auto _ : state) {
        const HostRun host = runHost();
        double bare = 0;
        if (host.returnCode != "0" || !runBare(slot, bare)) {
            state.SkipWithError("an exchange did not end plainly");
            return;
        }
        state.SetIterationTime(host.seconds);
        ratios.push_back(host.seconds / bare);
        hostTotal += host.seconds;
        tailTotal += host.tailSeconds;
        startTotal += host.firstPostSeconds;
        bareTotal += bare;
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["host_ms"] = hostTotal / n * 1000;
    state.counters["bare_ms"] = bareTotal / n * 1000;
    state.counters["end_ms"] = tailTotal / n * 1000;
    state.counters["start_ms"] = startTotal / n * 1000;
}

} // namespace

// An odd count, so that the median ratio is one measured run.
BENCHMARK(BM_SecMsgExchangeAgainstBareTransmit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
