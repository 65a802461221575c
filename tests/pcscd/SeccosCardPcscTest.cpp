#include "KeypadRig.h"
#include "VpcdRig.h"

#include "CardCommon/CardBaseFunctions.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

#include "pcscdriver/Part10Structure.h"
#include "support/CardSignatureCheck.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"
#include "support/SeccosPinCases.h"
#include "support/TraceSecrets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::SeccosImage;

ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Start, card PIN wrong then right, card PIN change (host), signature PIN, its
// block and unblock with the PUK, the automatic TAN PIN and the counters,
// with the PINs typed on the host or on the rig's keypad.
void runLifecycle(ZsTest::CardReaderRig& rig, bool keypad)
{
    ZsTest::ScriptedCallbacks host;
    // A keypad types digits only.
    Image::Options options;
    options.cardPin = "13572468";
    const auto card = Image::make(options);
    rig.insert(card);
    if (keypad) {
        rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    }
    const auto type = [&](const std::string& pin, const std::string& fresh = "") {
        if (keypad) {
            rig.scriptKeypad({pin, fresh, 0});
        } else {
            host.answerPin(pin);
            if (!fresh.empty()) {
                host.answerPin(fresh);
            }
        }
    };
    auto medium =
        std::make_unique<SeccosCard>(rig.reader(), host.container(), true, "card PIN",
                                     "signature PIN", "TAN PIN", "card PUK", "signature PUK");
    medium->start();
    EXPECT_EQ(medium->getMediaType(), 18);
    EXPECT_EQ(medium->getMediaId(), arrayOf(Image::mediumId()));

    type("99999999");
    type("13572468");
    medium->verify();
    EXPECT_EQ(medium->getPinRetryCounter(), 3);

    type("13572468", "246813");
    medium->changePin();
    type("246813");
    medium->verify();

    medium->selectDF_SIG();
    type("000000");
    type("246810");
    medium->verifyDigitalPin();
    for (int i = 0; i < 3; ++i) {
        medium->sendCommandUnchecked(CardBaseFunctions::verifyFormat2Apdu(0x81, "000000"), "test");
    }
    EXPECT_EQ(medium->getDigitalPinRetryCounter(), 0);
    type("13579024", "112233");
    medium->resetDigitalPinRetryCounter();
    EXPECT_EQ(medium->getDigitalPinRetryCounter(), 3);
    medium->selectDF_SIG();
    type("112233");
    medium->verifyDigitalPin();
    type("112233", "224466");
    medium->changeDigitalPin();
    type("224466");
    medium->verifyDigitalPin();

    // A digital signature from wherever the card stands verifies the
    // signature PIN in DF_SIG and signs with the DS key.
    medium->selectMF();
    type("224466");
    const ByteArray hash(20, 0x5A);
    const ByteArray signature = medium->computeDigSignature(Image::kDsKeyNumber, 0xFF, hash);
    EXPECT_TRUE(ZsTest::signatureVerifies(
        Image::keys().ds->openssl.get(), ZsTest::SignatureCheck::Iso9796Ripemd,
        CardSim::Bytes(hash.get(), hash.get() + hash.size()),
        CardSim::Bytes(signature.get(), signature.get() + signature.size())));

    medium->verifyAutoTanPin();
    EXPECT_EQ(medium->getTanPinRetryCounter(), 3);
    EXPECT_TRUE(medium->canResetPinRetryCounter());
    const std::vector<std::string> lines = rig.traceLines();
    for (const std::string& secret :
         {std::string("13572468"), ByteArray(std::string_view("246813")).toHexString(),
          std::string("13579024"), Image::autoTanPin()}) {
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

} // namespace

TEST(SeccosCardPcsc, LifecycleOnVpcdWithHostEntry)
{
    ZsTest::VpcdRig rig(false);
    runLifecycle(rig, false);
}

TEST(SeccosCardPcsc, LifecycleOnTheDriversKeypad)
{
    ZsTest::KeypadRig rig("direct");
    runLifecycle(rig, true);
}

namespace {

// The message indices of the PIN structures the driver's reader received.
std::vector<std::vector<int32_t>> structureIndices(ZsTest::KeypadRig& rig)
{
    std::vector<std::vector<int32_t>> out;
    for (const auto& structure : rig.emulated().structures()) {
        if (const auto modify = PcscDriver::PinStructure::parseModify(structure)) {
            out.push_back({modify->msgIndex[0], modify->msgIndex[1], modify->msgIndex[2]});
        } else if (const auto verify = PcscDriver::PinStructure::parseVerify(structure)) {
            out.push_back({verify->msgIndex[0]});
        }
    }
    return out;
}

} // namespace

TEST(SeccosCardPcsc, FailureTableOnTheDriversKeypad)
{
    for (const ZsTest::PinCase& c : ZsTest::seccosPinCases()) {
        ZsTest::KeypadRig rig("direct");
        ZsTest::runSeccosPinCase(c, rig, [&] { return structureIndices(rig); });
    }
}

// A bank entry added through pcscd and vpcd reads back; the count and the
// entries are one selection and record reads; the bank keys of the entry
// the store keeps beside the card, so no command or trace carries them.
TEST(SeccosCardPcsc, BankEntriesOnVpcd)
{
    ZsTest::VpcdRig rig(false);
    ZsTest::ScriptedCallbacks host;
    Image::Options options;
    options.notepadContent = {{1, CardSim::Bytes{0xFF}}};
    const auto card = Image::make(options);
    rig.insert(card);
    auto medium =
        std::make_unique<SeccosCard>(rig.reader(), host.container(), true, "card PIN",
                                     "signature PIN", "TAN PIN", "card PUK", "signature PUK");
    medium->start();
    host.answerPin("card1234");
    medium->verify();
    SeccosBankManager banks(medium.get());
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("37040044");
    account.setBankName("Köln");
    account.setUserId("SECRETUSER");
    account.setCommunicationService(2);
    account.setCommunicationAddress("fints.example.de");
    banks.addBank(account);
    EXPECT_EQ(account.getBankReference(), 2);
    EXPECT_EQ(banks.getBankCount(), 10);
    EXPECT_EQ(banks.getUsedBankCount(), 9);
    medium->selectMF();
    card->clearLog();
    const BankingAccount read = banks.getBankingAccount(2);
    EXPECT_EQ(read.getBankName(), "Köln");
    EXPECT_EQ(read.getUserId(), "SECRETUSER");
    EXPECT_EQ(card->log().size(), 2u);
    // The entry went to the card through pcscd: its record traffic shows in
    // the trace (the medium traces through the host's callbacks, the reader
    // through the rig's), the user id's bytes with it.
    std::vector<std::string> lines = rig.traceLines();
    lines.insert(lines.end(), host.traceLines().begin(), host.traceLines().end());
    EXPECT_TRUE(ZsTest::traceShows(lines, ByteArray(std::string_view("SECRETUSER")).toHexString()));
    // The bank key stays beside the card: no command, no trace of it.
    card->clearLog();
    SeccosPublicKeyStore keys(medium.get());
    const auto bankKey = KeyIdentifier::create(1, read);
    keys.setKey(*bankKey,
                PublicKeyRSA(ByteArray(128, 0x11), ByteArray::fromHex("010001"), 5, 1, ""));
    EXPECT_TRUE(keys.hasBankKey(*bankKey));
    EXPECT_TRUE(card->log().empty());
    lines = rig.traceLines();
    lines.insert(lines.end(), host.traceLines().begin(), host.traceLines().end());
    EXPECT_FALSE(ZsTest::traceShows(lines, ByteArray(16, 0x11).toHexString()));
}
