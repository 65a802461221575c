// An authentication signature through the Secoder after the user's
// confirmation (SecoderApplication::computeSignature with the aut key, DF_SIG
// current, trace on) through pcscd and our reader driver, beside a bare
// replay of the same four commands by SCardTransmit (MSE for the hash, MSE
// for the authentication, the chained hash start and the tunnelled Secoder
// transmit) on another Secoder reader of the same driver. Run it through
// the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_secodersign
//
// Both sides sign with the SECCOS image's aut key in the card model, so the
// card's RSA operation weighs on both alike. The application side needs a
// Secoder that offers "aut" ("tunnel"); the bare side sends its commands to
// a Secoder model that answers them without asking for the application
// ("chiptan"), so the two sides keep their readers instead of swapping them
// (PairedReplay::runPaired alternates the blocks). "host_commands" is what
// one signature sent to reader and card, counted in the driver's model.
#include "CardCommon/AbstractCardReader.h"
#include "Common/Crypto/HasherFactory.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SecoderApplication.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscdriver/ReaderServer.h"
#include "support/SeccosCardImage.h"

#include "DriverReaders.h"
#include "PairedReplay.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

namespace Image = ZsTest::SeccosImage;

constexpr int kSignatures = 40;
constexpr int kBlock = 5;
const char* const kApplicationProfile = "tunnel";
const char* const kBareProfile = "chiptan";
const std::vector<std::string> kProfiles = {kApplicationProfile, kBareProfile};

using SecoderBench::readerNameOf;

struct Peer {
    std::shared_ptr<CardSim::SimulatedCard> cards[2] = {Image::make(), Image::make()};
    SecoderBench::DriverReaders readers{kProfiles, {cards[0], cards[1]}};

    // The commands one signature sent to the reader and the card of a
    // profile: those of the card's log that the Secoder did not send itself,
    // and the Secoder commands.
    size_t hostCommands(const std::string& profile, int card)
    {
        size_t count = 0;
        readers.server.reader(profile).withSecoder([&](SecoderSim::SecoderModel& model) {
            count = cards[card]->log().size() - model.ownCardCommands().size() +
                    model.commands().size();
        });
        return count;
    }
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

// 64 bytes of data to sign: one whole block goes to the card as a state.
const ByteArray& data()
{
    static const ByteArray bytes(64u, static_cast<unsigned char>(0x5A));
    return bytes;
}

HeapObjectPtr<Hasher> dataHasher()
{
    HeapObjectPtr<Hasher> hasher = HasherFactory::createHasher(HashAlgorithmSha256);
    hasher->update(data());
    return hasher;
}

// The Secoder application on its reader: card started, card PIN verified,
// aut selected, a line confirmed and one signature made (so that DF_SIG is
// current) before the timed runs.
class ApplicationSide {
public:
    ApplicationSide()
        : callbacks_(this, &status, &media, &answerPin, &trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1)),
          reader_(manager_->getCardReader(readerNameOf(kApplicationProfile))),
          medium_(std::make_unique<SeccosCard>(reader_, callbacks_, true, "card PIN",
                                               "signature PIN", "TAN PIN", "card PUK",
                                               "signature PUK"))
    {
        medium_->start();
        medium_->verify();
        application_ = SecoderApplication::create(reader_, medium_.get(), callbacks_);
        application_->selectAutApplication();
        application_->dataConfirmation("Betrag 12,50", "Konto 1234", 0, ByteArray());
        run(1);
    }
    ~ApplicationSide()
    {
        application_ = nullptr;
        medium_.reset();
        reader_->ctExit();
    }
    ApplicationSide(const ApplicationSide&) = delete;
    ApplicationSide& operator=(const ApplicationSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(application_->computeSignature(1, dataHasher()));
        }
    }
    uint64_t traceLines() const { return lines_; }

private:
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    static int32_t answerPin(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
    {
        const std::string& text = Image::Options().cardPin;
        char* copy = static_cast<char*>(allocate(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *pin = copy;
        return 0;
    }
    static void trace(void* context, const CallBackContainer::TraceRecord&)
    {
        ++static_cast<ApplicationSide*>(context)->lines_;
    }

    uint64_t lines_ = 0;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    std::unique_ptr<SeccosCard> medium_;
    HeapObjectPtr<SecoderApplication> application_;
};

// The same four commands by SCardTransmit on one connection, after the card
// PIN, DF_SIG and a Secoder selection were sent once.
class BareSide {
public:
    BareSide()
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        DWORD protocol = 0;
        SCardConnect(context_, readerNameOf(kBareProfile).c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol);
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        std::vector<unsigned char> verify = {0x00, 0x20, 0x00, 0x03, 0x08};
        const std::string pin = Image::Options().cardPin;
        verify.insert(verify.end(), pin.begin(), pin.end());
        send(verify);
        send({0x00, 0xA4, 0x04, 0x0C, 0x06, 0xD2, 0x76, 0x00, 0x00, 0x66, 0x01});
        // 20 71 for "aut": mode, version, language, 90 01 01, the name.
        const ByteArray select = ByteArray::fromHex("FF910100000014"
                                                    "10"
                                                    "8005312E322E30"
                                                    "84026465"
                                                    "900101"
                                                    "8503617574"
                                                    "0000");
        const std::vector<unsigned char> handle =
            send(std::vector<unsigned char>(select.get(), select.get() + select.size()));
        const HeapObjectPtr<Hasher> hasher = dataHasher();
        ByteArray start = ByteArray::fromHex("102A90A02A9028");
        start.append(hasher->getIntermediateHash());
        start.append(hasher->getProcessedBitCount());
        commands_ = {
            bytesOf(ByteArray::fromHex("002241AA0489021430")),
            bytesOf(ByteArray::fromHex("002241A40984038002FF89022313")),
            bytesOf(start),
        };
        ByteArray transmit = ByteArray::fromHex("FF910400000041");
        transmit.append(ByteArray(handle.data(), 4));
        transmit.append(ByteArray::fromHex("0039"
                                           "0088000033"
                                           "3031300D060960864801650304020105000420"));
        transmit.append(ByteArray(32u, static_cast<unsigned char>(0xFF)));
        transmit.append(ByteArray::fromHex("0013200000"));
        commands_.push_back(bytesOf(transmit));
        run(1);
        ok_ = last_.size() > 2 && last_[last_.size() - 2] == 0x90 && last_.back() == 0x00;
    }
    ~BareSide()
    {
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            for (const std::vector<unsigned char>& command : commands_) {
                last_ = send(command);
            }
        }
    }
    bool ok() const { return ok_; }

private:
    static std::vector<unsigned char> bytesOf(const ByteArray& bytes)
    {
        return std::vector<unsigned char>(bytes.get(), bytes.get() + bytes.size());
    }
    std::vector<unsigned char> send(const std::vector<unsigned char>& command)
    {
        std::vector<unsigned char> answer(600);
        DWORD length = static_cast<DWORD>(answer.size());
        benchmark::DoNotOptimize(SCardTransmit(card_, pci_, command.data(),
                                               static_cast<DWORD>(command.size()), nullptr,
                                               answer.data(), &length));
        answer.resize(length);
        return answer;
    }

    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    const SCARD_IO_REQUEST* pci_ = nullptr;
    std::vector<std::vector<unsigned char>> commands_;
    std::vector<unsigned char> last_;
    bool ok_ = false;
};

void BM_SecoderAutSignaturePaired(benchmark::State& state)
{
    Peer& rig = peer();
    {
        // One signature with DF_SIG current, counted.
        ApplicationSide application;
        const size_t before = rig.hostCommands(kApplicationProfile, 0);
        application.run(1);
        state.counters["host_commands"] =
            static_cast<double>(rig.hostCommands(kApplicationProfile, 0) - before);
        BareSide bare;
        if (!bare.ok()) {
            state.SkipWithError("the bare replay was refused");
            return;
        }
    }
    PairedReplay::runPaired(
        state, "application_ms", kSignatures, kBlock,
        [](int) { return std::make_unique<ApplicationSide>(); },
        [](int) { return std::make_unique<BareSide>(); });
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SecoderAutSignaturePaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
