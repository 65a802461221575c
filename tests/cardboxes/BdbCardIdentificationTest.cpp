/*
 * Runs the reader search on a simulated BDB card and checks how the card's id appears in the log.
 * The checker gets a reader, the wanted id and a starter; the starter builds a factory around one
 * BdbCard and starts it, and the checker then compares ids. The expected log line is put together
 * from the id that the card image computes from its options, so the test does not rely on the id
 * the search read.
 */
#include "support/BdbCardImage.h"
#include "support/CardFrontEnd.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"

#include "BdbCard/BdbCard.h"
#include "Common/Media/MediaFactory.h"
#include "Core/Logger.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SecurityBox/CardReaderChecker.h"
#include "SecurityBox/CardSecurityMethodCheckerHBCI.h"
#include "SecurityBox/CardStarter.h"
#include "SecurityBox/CardStarterUtil.h"
#include "SecurityBox/CidChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

namespace Bdb = ZsTest::BdbImage;

// A factory that holds only the BDB medium: the card road needs no more to
// start and identify it.
class BdbOnlyFactory : public SecurityApi::MediaFactory {
public:
    BdbOnlyFactory(HeapObjectPtr<SecurityApi::AbstractCardReader> reader,
                   const SecurityApi::CallBackContainer& callbacks)
        : medium_(std::make_unique<SecurityApi::BdbCard>(std::move(reader), callbacks, 0))
    {
    }
    // These getters answer null, so whatever receives this factory may use getMedia but must not
    // dereference the others. A search that began to need keys or bank data would need a fuller
    // factory here.
    SecurityApi::HybridEncrypter* getHybridEncrypter() override { return nullptr; }
    SecurityApi::HybridDecrypter* getHybridDecrypter() override { return nullptr; }
    SecurityApi::Signer* getSigner() override { return nullptr; }
    SecurityApi::SignatureVerifier* getSignatureVerifier() override { return nullptr; }
    SecurityApi::SignatureCountManager* getSignatureCountManager() override { return nullptr; }
    SecurityApi::BankManager* getBankManager() override { return nullptr; }
    SecurityApi::KeyManager* getKeyManager() override { return nullptr; }
    // The pointer stays owned by the factory and is good only as long as the factory lives.
    SecurityApi::Media* getMedia() override { return medium_.get(); }
    SecurityApi::KeyGenerator* getKeyGenerator() override { return nullptr; }
    SecurityApi::PublicKeyStore* getPublicKeyStore() override { return nullptr; }
    SecurityApi::KeyStateManager* getKeyStateManager() override { return nullptr; }
    SecurityApi::KeyInfoManager* getKeyInfoManager() override { return nullptr; }
    SecurityApi::CertificateManager* getCertificateManager() override { return nullptr; }

private:
    std::unique_ptr<SecurityApi::BdbCard> medium_;
};

// The starter of card type "BDB" (3) until the box brings its own.
class BdbStarter : public CardStarter {
public:
    using CardStarter::CardStarter;

    // Another medium type gets a default result without the reader being touched. For type 3 the
    // result carries the factory, which keeps the started medium alive after this method returns.
    CardStartResult start(int32_t mediumType) override
    {
        if (mediumType != 3) {
            return {};
        }
        auto factory = makeHeapObject<BdbOnlyFactory>(getCardReader(), callbacks());
        // Starting comes before the result is filled, so an exception here leaves the method
        // without a result that names an unstarted card.
        factory->getMedia()->start();
        CardStartResult result;
        result.mediaFactory = factory;
        result.mediumType = mediumType;
        return result;
    }
};

// Gives two hex digits per byte without separators; the character offsets used for the masked id
// below depend on that.
std::string hexOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

} // namespace

// The reader search traces a BDB card's id with bytes 3 to 8 masked, which
// hold the digits of the initial PIN (EF_GDO bytes 6 to 10); no other line
// of the search holds them either.
TEST(BdbCardIdentification, TheSearchMasksTheInitialPinInTheCardId)
{
    // Both outcomes of the comparison log the id, so both have to be masked. The second round asks
    // for ten zeros, which the card's id does not equal.
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching);
        ZsTest::SettingsSandbox settings;
        ZsTest::CardFrontEnd front;
        const Bdb::Options options;
        front.insert(0, Bdb::make(options));
        const std::string id = hexOf(Bdb::mediumId(options));
        const HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
        ZsTest::ScriptedCallbacks host;
        const SecurityApi::CallBackContainer callbacks = host.container();
        auto manager = SecurityApi::PcscCardReaderManager::create(callbacks, 1);
        auto reader = manager->getCardReader(front.vpcdReaderName(0));
        // Reader, checker, its helpers and the starter share this one logger, so a single trace
        // text covers the whole search.
        reader->setLogger(logger);
        auto util = makeHeapObject<CardStarterUtil>(
            makeHeapObject<CardSecurityMethodCheckerHBCI>(logger), SecurityMethod(), 0, "BDB");
        auto checker = makeHeapObject<CardReaderChecker>(
            logger, nullptr, 0, false, callbacks, util,
            makeHeapObject<CidChecker>(matching ? id : "0000000000", ""));
        auto starter = makeHeapObject<BdbStarter>(logger, callbacks, reader);
        // A card with the wrong id is still started, because its id must be read before it can be
        // compared; it just does not count as found.
        checker->tryCardReader(*starter);
        EXPECT_EQ(checker->isFound(), matching);
        const std::string trace = logger->getTraceText();
        // Two characters stand for one byte: substr(0, 6) keeps bytes 0 to 2, the twelve asterisks
        // replace bytes 3 to 8, and substr(18) goes on from byte 9.
        EXPECT_NE(trace.find(std::string(matching ? "CID does match: " : "CID does not match: ") +
                             id.substr(0, 6) + std::string(12, '*') + id.substr(18)),
                  std::string::npos)
            << trace;
        // Five digits from index 4 of the card number: "1234567890" would give "56789", whose
        // characters in hex are "3536373839". The log is searched for both forms.
        const std::string initialPin = options.cardNumber.substr(4, 5);
        EXPECT_EQ(trace.find(ByteArray(initialPin).toHexString()), std::string::npos) << trace;
        EXPECT_EQ(trace.find(initialPin), std::string::npos) << trace;
        // The host's callbacks collect trace lines of their own, apart from the logger, so masking
        // in the logger alone would not be enough.
        for (const std::string& line : host.traceLines()) {
            EXPECT_EQ(line.find(ByteArray(initialPin).toHexString()), std::string::npos) << line;
        }
        checker.release();
        reader->ctExit();
    }
}
