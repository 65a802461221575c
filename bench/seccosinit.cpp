// The set-up of an init run on a SECCOS card (writeInitDataToMedium with the
// HBCI chip-card box, card PIN verified, the page's account selected: user
// data, both bank keys, user-key information, key states and the user's
// public keys signed for the results) on the vpcd readers of a private
// pcscd, beside a bare replay of the APDUs one set-up sent, through
// SCardTransmit on the other reader. Both sides run in alternating blocks,
// swapped between the readers every iteration; the median ratio box time /
// bare time is "ratio". Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_seccosinit
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/PluginMain.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "Core/Tools.h"
#include "ModeSteps/InitParameters.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CidChecker.h"

#include "cardsim/SimulatedCard.h"
#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 10;
constexpr int kBlock = 5;
constexpr const char* kPin = "24681357";

std::shared_ptr<CardSim::SimulatedCard> initCard(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.generation = 7;
    options.seed = seed;
    options.cardPin = kPin;
    options.signaturePin = kPin;
    return ZsTest::SeccosImage::make(options);
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&initCard);
    return instance;
}

SecurityApi::HeapObjectPtr<InputParameters> initPage()
{
    const ZsTest::TestRsaKey& sign = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& ciph = ZsTest::rsaTestKey(1536);
    auto input = SecurityApi::makeHeapObject<InputParameters>();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"CountryCode", "280"},
             {"BankCode", "12345678"},
             {"CommunicationAddress", "hbci.bank.example"},
             {"UserID", "USER1"},
             {"CustSysID", "SYS7"},
             {"BankSignKeyNumber", "3"},
             {"BankSignKeyVersion", "1"},
             {"BankSignKeyModulus", Tools::byteArrayToBase64(sign.publicKey.getModulus())},
             {"BankSignKeyExponent", Tools::byteArrayToBase64(sign.publicKey.getExponent())},
             {"BankCiphKeyNumber", "4"},
             {"BankCiphKeyVersion", "2"},
             {"BankCiphKeyModulus", Tools::byteArrayToBase64(ciph.publicKey.getModulus())},
             {"BankCiphKeyExponent", Tools::byteArrayToBase64(ciph.publicKey.getExponent())}}) {
        input->set(name, value);
    }
    return input;
}

// The run object the set-up reads its parameters from and writes its
// results to; it drives no pages.
class InitRun : public PluginMain {
public:
    InitRun(SecurityApi::HeapObjectPtr<InputParameters> input,
            SecurityApi::HeapObjectPtr<Logger> logger)
        : PluginMain(nullptr, std::move(input), std::move(logger))
    {
    }
    void start() override {}
    void finish() override {}
    bool isKeyFileMode() const override { return false; }
    void handlePendingException() override {}
    SecurityApi::HeapObjectPtr<BaseSecurityBox> getSecurityBox() override { return nullptr; }
};

// The box started on reader `slot`, its card PIN set, the page's account
// added and one set-up made.
class BoxSide {
public:
    explicit BoxSide(int slot)
        : logger_(SecurityApi::makeHeapObject<Logger>()), input_(initPage()),
          run_(SecurityApi::makeHeapObject<InitRun>(input_, logger_)),
          box_(CardSecurityBoxFactoryHBCI().createSecurityBox(
              std::nullopt, SignatureKindAuthentication, 0,
              SecurityApi::makeHeapObject<CidChecker>("", ""), input_, nullptr, logger_, "", 0, 2,
              0))
    {
        writeRegistryString(Platform::SettingsHive::CurrentUser,
                            std::string(RegistryHolder::ProductKey), "LastCardReader",
                            PcscFixture::PcscDaemon::readerName(slot));
        box_->initCardReader(nullptr);
        box_->setPin(SecurityApi::ByteArray(std::string(kPin)));
        const std::vector<SecurityApi::BankingAccount> accounts =
            box_->getBankAccounts("280", "12345678", "USER1", "", "");
        if (accounts.empty()) {
            box_->addBankAccount("280", "12345678", "hbci.bank.example");
        } else {
            box_->selectBankAccount("280", "12345678", "USER1");
        }
        run(1);
    }
    ~BoxSide() { box_->releaseCardReader(); }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            writeInitDataToMedium(*run_, box_, InitMediumVariant::ChipCard);
        }
    }
    uint64_t traceLines() const { return 0; }

private:
    SecurityApi::HeapObjectPtr<Logger> logger_;
    SecurityApi::HeapObjectPtr<InputParameters> input_;
    SecurityApi::HeapObjectPtr<InitRun> run_;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box_;
};

struct Recorded {
    std::vector<Bytes> setup;
    std::vector<Bytes> run;
};

// What the box sent to get ready (the card PIN among it), and for one
// set-up.
Recorded recordedSetUp()
{
    SeccosBench::TwoVpcdCards& p = peer();
    p.cards[0]->clearLog();
    BoxSide box(0);
    Recorded recorded{p.cards[0]->log(), {}};
    p.cards[0]->clearLog();
    box.run(1);
    recorded.run = p.cards[0]->log();
    return recorded;
}

void BM_SeccosInitWritePaired(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    const Recorded recorded = recordedSetUp();
    const std::vector<Bytes>& setup = recorded.setup;
    const std::vector<Bytes>& apdus = recorded.run;
    PairedReplay::runPaired(
        state, "box_ms", kRuns, kBlock, [](int slot) { return std::make_unique<BoxSide>(slot); },
        [&setup, &apdus](int slot) {
            return std::make_unique<SeccosBench::BareReplay>(slot, setup, apdus);
        });
    state.counters["apdus"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SeccosInitWritePaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

BENCHMARK_MAIN();
