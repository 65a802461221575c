// A chip-card sign run of a list of 100 hash values through the shipped
// `nativehost`, from "startPlugin" to the posted result, on a SECCOS 6 card
// in a vpcd reader of a private pcscd: the card PIN typed on its page, the
// bank's signature over the page checked, and the card signing each hash
// value. Beside it in the same run, and taking turns with it: the host's run
// of a page whose parameters it refuses (the host's start-up, posted before
// any card work), and the replay of the APDUs the sign run sent to its card
// through a bare SCardConnect / SCardTransmit / SCardDisconnect. "ratio" is
// the median of sign time / (parameter-error time + replay time). The run
// fails when the card log holds more per signature than the signer's own
// sequence. Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_seccossignlist
#include "HostEvents.h"
#include "nmdriver/NativeMessagingDriver.h"
#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "BareReplay.h"
#include "SeccosOnVpcd.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace Image = ZsTest::SeccosImage;

constexpr size_t kHashCount = 100;

const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

std::string digestOf(const EVP_MD* md, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string tlv(unsigned char tag, const std::string& value)
{
    return std::string(1, static_cast<char>(tag)) +
           std::string(1, static_cast<char>(value.size())) + value;
}

// The page's account with the hash value of the bank's key 3, version 1.
CardSim::Bytes bankEntry()
{
    const std::string modulus = bankKey().publicKey.getModulus().toStdString();
    std::string exponent = bankKey().publicKey.getExponent().toStdString();
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    const std::string keyHash = digestOf(EVP_sha256(), exponent + modulus);
    const std::string bank =
        tlv(0xE1, tlv(0xC2, "280") + tlv(0xC3, "12345678") +
                      tlv(0xC4, std::string("003001\x03", 7) + keyHash) + tlv(0xC5, "\x07"));
    const std::string raw = tlv(
        0xF0, tlv(0xC0, "002") + bank + tlv(0xE2, tlv(0xC6, "\x02") + tlv(0xC7, "hbci.example")) +
                  tlv(0xE3, tlv(0xC8, "USER1") + tlv(0xCA, "009002009002009002")));
    return CardSim::Bytes(raw.begin(), raw.end());
}

Image::Options cardOptions(uint32_t seed)
{
    Image::Options options;
    options.generation = 6;
    options.seed = seed;
    options.notepadContent = {{1, bankEntry()}};
    return options;
}

std::shared_ptr<CardSim::SimulatedCard> seccos6Card(uint32_t seed)
{
    return Image::make(cardOptions(seed));
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&seccos6Card);
    return instance;
}

std::string x002Signature(const std::string& text)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    std::string signature;
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, bankKey().openssl.get()) == 1 &&
        EVP_DigestSign(context, nullptr, &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1) {
        signature.resize(length);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    return signature;
}

std::map<std::string, std::string> signPage()
{
    namespace Tools = ZeroradaRudazazUdozar::Tools;
    std::map<std::string, std::string> page = {
        {"ReturnURL", "https://bank.example/return"},
        {"ReturnTarget", "result"},
        {"CountryCode", "280"},
        {"BankCode", "12345678"},
        {"UserID", "USER1"},
        {"SecurityMethod", "X002/A005"},
        {"TransactionDescription", Tools::base64Encode(std::string("100 orders"))},
        {"BankSignKeyModulus", Tools::byteArrayToBase64(bankKey().publicKey.getModulus())},
        {"BankSignKeyExponent", Tools::byteArrayToBase64(bankKey().publicKey.getExponent())},
        {"BankSignKeyNumber", "3"},
        {"BankSignKeyVersion", "1"}};
    std::string list;
    for (size_t i = 0; i < kHashCount; ++i) {
        list += (list.empty() ? "" : ",") +
                Tools::base64Encode(digestOf(EVP_sha256(), "order " + std::to_string(i)));
    }
    page["SigHashValueList"] = list;
    page["ModeFlags"] = "SkipInsertCardStep";
    auto input = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
    for (const auto& [name, value] : page) {
        input->set(name, value);
    }
    page["BankSignature"] = Tools::base64Encode(x002Signature(
        ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(nullptr, input)));
    page["Type"] = "application/x-quenor-sealkit-ebics-chipcard";
    return page;
}

// Refused by the parameter checks: Secoder versions on a type without
// Secoder.
std::map<std::string, std::string> refusedPage()
{
    std::map<std::string, std::string> page = signPage();
    page["SecoderVersions"] = "1";
    return page;
}

// The time from "startPlugin" to the posted result, with its return code;
// a PIN page gets the card PIN.
struct HostRun {
    double seconds = 0;
    std::string returnCode;
    std::string returnMessage;
};

HostRun runHost(const std::map<std::string, std::string>& page, const std::string& pin)
{
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(60000);
    ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
    HostRun run;
    const Clock::time_point begin = Clock::now();
    driver.send(NativeServiceTest::startPluginEvent(page));
    while (true) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        const std::string name = message.value["eventName"].asString();
        if (name == "sendHttpPostRequest") {
            run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            auto fields = NativeServiceTest::postedFields(message.value);
            run.returnCode = fields["ReturnCode"];
            run.returnMessage = fields["ReturnMessage"];
            break;
        }
        const Json::Value& data = message.value["eventData"];
        if (name == "setControls" && data["editBox"]["visible"].asBool()) {
            driver.send(NativeServiceTest::buttonClick("button1", pin));
        } else if (name == "setControls" && data["button1"]["visible"].asBool()) {
            run.returnMessage = data["message"]["text"].asString();
            break; // an error page
        }
    }
    driver.closeInput();
    while (driver.receive()) {
    }
    driver.waitForExit();
    return run;
}

bool isInternalAuthenticate(const CardSim::Bytes& apdu)
{
    return apdu.size() >= 2 && apdu[0] == 0x00 && apdu[1] == 0x88;
}

// The commands from one signature of the hash list to the next, the same
// for each of them; 0 when they differ or there are too few signatures.
// (The run signs the user's public keys once before the list.)
size_t commandsPerSignature(const std::vector<CardSim::Bytes>& log)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < log.size(); ++i) {
        if (isInternalAuthenticate(log[i])) {
            at.push_back(i);
        }
    }
    if (at.size() < kHashCount) {
        return 0;
    }
    at.erase(at.begin(), at.end() - static_cast<std::ptrdiff_t>(kHashCount));
    const size_t period = at[1] - at[0];
    for (size_t k = 0; k + 1 < at.size(); ++k) {
        if (at[k + 1] - at[k] != period) {
            return 0;
        }
        for (size_t j = 1; j < period; ++j) {
            const CardSim::Bytes& command = log[at[k] + j];
            const CardSim::Bytes& first = log[at[0] + j];
            // The data signed differ; the command's kind does not.
            if (command.size() < 4 || first.size() < 4 ||
                !std::equal(command.begin(), command.begin() + 4, first.begin())) {
                return 0;
            }
        }
    }
    return period;
}

void BM_SignOfAHundredHashValuesAgainstStartUpAndReplay(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    SeccosBench::TwoVpcdCards& p = peer();
    const std::string pin = cardOptions(1).cardPin;
    const std::map<std::string, std::string> page = signPage();
    p.cards[0]->clearLog();
    p.cards[1]->clearLog();
    if (const HostRun first = runHost(page, pin); first.returnCode != "0") {
        state.SkipWithError(
            ("the sign run failed: " + first.returnCode + " " + first.returnMessage).c_str());
        return;
    }
    const int slot = p.cards[0]->log().empty() ? 1 : 0;
    const std::vector<CardSim::Bytes> apdus = p.cards[slot]->log();
    const size_t perSignature = commandsPerSignature(apdus);
    if (perSignature == 0) {
        state.SkipWithError("the card log holds more than each signature's own commands");
        return;
    }

    const bool measured = PairedReplay::runAgainstBaseline(
        state, "sign_ms", "start_up_ms", [&]() -> std::optional<PairedReplay::BaselineTimes> {
            const HostRun sign = runHost(page, pin);
            const HostRun refused = runHost(refusedPage(), pin);
            const double replay = SeccosBench::replaySeconds(slot, apdus);
            if (sign.returnCode != "0" || refused.returnCode.empty() || refused.returnCode == "0") {
                return std::nullopt;
            }
            return PairedReplay::BaselineTimes{sign.seconds, refused.seconds, replay};
        });
    if (measured) {
        state.counters["apdus"] = static_cast<double>(apdus.size());
        state.counters["apdus_per_signature"] = static_cast<double>(perSignature);
    }
}

} // namespace

// An odd count, so that the median ratio is one measured run.
BENCHMARK(BM_SignOfAHundredHashValuesAgainstStartUpAndReplay)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

BENCHMARK_MAIN();
