// 100 signatures of a variant-3 BDB card through the PC/SC reader (trace
// on), beside a bare replay of the same APDUs by SCardTransmit, on the vpcd
// readers of a private pcscd. Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_bdbsign
//
// Each card gets its bank entry and an active signing key before the run.
// Both sides run at once, each on one of the two vpcd readers (swapped every
// iteration), in alternating blocks; the median over the iterations of the
// ratio card time / bare time is reported ("ratio").
#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardBankManager.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardSigner.h"
#include "CardCommon/CardBaseFunctions.h"

#include "cardsim/SimulatedCard.h"
#include "support/BdbCardImage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"

#include "BareReplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 100;
constexpr int kBlock = 10;
const std::string kPin = "24680";

BankingAccount bank()
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("10020030");
    account.setUserId("USER1");
    account.setCommunicationService(2);
    account.setCommunicationAddress("hbci.bank.de");
    account.setBankReference(1);
    return account;
}

// A variant-3 card with set codes, a bank in slot 1 and its signing key made
// and activated on the chip, prepared in process.
std::shared_ptr<CardSim::SimulatedCard> bdbCard(uint32_t seed)
{
    ZsTest::BdbImage::Options options;
    options.variant = 3;
    options.slots = 3;
    options.seed = seed;
    options.initialPin = false;
    options.initialEgPin = false;
    options.pin = kPin;
    auto card = ZsTest::BdbImage::make(options);
    ZsTest::SimulatedCardRig rig;
    ZsTest::ScriptedCallbacks host;
    host.alwaysAnswerPin(kPin);
    rig.insert(card);
    {
        BdbCard medium(rig.reader(), host.container(), 0);
        medium.start();
        medium.verify();
        BankingAccount account = bank();
        account.setBankReference(-1);
        BdbCardBankManager(&medium, false).addBankingAccount(account);
        const auto key = BdbCardKeyManager().getSigningKey(account);
        BdbCardKeyGenerator(&medium).generateKeys(*key);
        BdbCardKeyStateManager(&medium).activateKey(*key);
    }
    rig.remove();
    return card;
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&bdbCard);
    return instance;
}

// The started card on one vpcd reader, its PIN verified: every run signs.
class CardSide : public SeccosBench::PcscSide {
public:
    explicit CardSide(int slot)
        : PcscSide(slot, kPin), medium_(std::make_unique<BdbCard>(reader(), callbacks(), 0)),
          signer_(medium_.get()), key_(BdbCardKeyManager().getSigningKey(bank()))
    {
        medium_->start();
        medium_->verify();
        run(1);
    }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(signer_.signHashValueDefault(*key_, ByteArray(20U, 0x5A)));
        }
    }

private:
    std::unique_ptr<BdbCard> medium_;
    BdbCardSigner signer_;
    HeapObjectPtr<KeyIdentifier> key_;
};

// The reference: DF_BANKING selected and the PIN verified once, then the
// APDUs of the card side's run replayed by SCardTransmit on the caller's
// thread.
std::unique_ptr<SeccosBench::BareReplay> bareSide(int slot, const std::vector<Bytes>& apdus)
{
    const ByteArray select =
        CardBaseFunctions::selectApplicationApdu(ByteArray::fromHex("D27600007448420110"));
    std::string code = kPin;
    code.resize(8, ' ');
    ByteArray verify = ByteArray::fromHex("0020009008");
    verify.append(ByteArray(code));
    return std::make_unique<SeccosBench::BareReplay>(
        slot,
        std::vector<Bytes>{Bytes(select.get(), select.get() + select.size()),
                           Bytes(verify.get(), verify.get() + verify.size())},
        apdus);
}

void BM_BdbSignPaired(benchmark::State& state)
{
    const std::vector<Bytes> apdus = SeccosBench::recordedApdus<CardSide>(peer());
    PairedReplay::runPaired(
        state, "card_ms", kRuns, kBlock, [](int slot) { return std::make_unique<CardSide>(slot); },
        [&apdus](int slot) { return bareSide(slot, apdus); });
    state.counters["apdus_per_signature"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_BdbSignPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

BENCHMARK_MAIN();
