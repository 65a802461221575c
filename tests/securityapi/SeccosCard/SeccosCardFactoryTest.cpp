/*
 * Tests a SeccosCardFactory against a simulated card: its getters must keep returning the same
 * objects, bound to one card, and operations through them must ask for PINs and send commands as
 * expected. Callbacks must receive the right context, and a construction that fails must give back
 * the reader. Several tests begin with startFactory, which inserts a card image, builds the
 * factory on the rig's reader and starts the medium. Tests then supply PIN answers through host
 * and judge the outcome by the recorded statuses, the card's command log or a check outside the
 * factory.
 */
#include "support/CardSignatureCheck.h"
#include "support/CardSignatureCli.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "SeccosCard/SeccosCardFactory.h"
#include "SeccosCard/SeccosKeyGenerator.h"
#include "SeccosCard/SeccosKeyInfoManager.h"
#include "SeccosCard/SeccosKeyManager.h"

#include "SeccosCardTestBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// The five texts differ from each other, so no two PINs or PUKs of a factory built here share a
// name.
HeapObjectPtr<SeccosCardFactory> makeFactory(SimulatedCardRig& rig,
                                             const CallBackContainer& callbacks)
{
    return makeHeapObject<SeccosCardFactory>(rig.reader(), callbacks, true, "card PIN",
                                             "signature PIN", "TAN PIN", "card PUK",
                                             "signature PUK");
}

// Holds the factory for the whole test, because the getters hand out raw pointers. A second call
// of startFactory replaces both card and factory, so treat a medium reference from an earlier call
// as stale.
class SeccosCardFactoryTest : public SeccosCardTest {
protected:
    // The factory on a fresh card whose bank entry 1 has both bank keys
    // validated, the card started through getMedia.
    SeccosCard& startFactory(uint8_t generation = 7)
    {
        Image::Options options;
        options.generation = generation;
        options.notepadContent = {{1, bankEntryWithKeyState("04")}};
        card = Image::make(options);
        // The card has to be in the rig before the medium is started below, since the start
        // already talks to it.
        rig.insert(card);
        factory = makeFactory(rig, host.container());
        auto* medium = dynamic_cast<SeccosCard*>(factory->getMedia());
        EXPECT_NE(medium, nullptr);
        medium->start();
        // Drops the commands of the start, so that a test sees only what it causes itself.
        card->clearLog();
        return *medium;
    }
    // Keeps the two PIN statuses in the order they were reported and leaves out the others, so
    // tests can compare the exact sequence without depending on unrelated progress messages.
    std::vector<int32_t> pinStatuses() const
    {
        std::vector<int32_t> found;
        for (const int32_t status : host.statuses()) {
            if (status == 3800008 || status == 3800009) {
                found.push_back(status);
            }
        }
        return found;
    }

    HeapObjectPtr<SeccosCardFactory> factory;
};

// Puts the results of all thirteen getters into one list. The pointers have unrelated types, so
// they are stored as void*; a getter that returns the same object again yields the same address,
// which lets two lists be compared element by element. Keep the order fixed for that reason.
std::vector<void*> everyCompanion(MediaFactory& factory)
{
    return {factory.getHybridEncrypter(),
            factory.getHybridDecrypter(),
            factory.getSigner(),
            factory.getSignatureVerifier(),
            factory.getSignatureCountManager(),
            factory.getBankManager(),
            factory.getKeyManager(),
            factory.getMedia(),
            factory.getKeyGenerator(),
            factory.getPublicKeyStore(),
            factory.getKeyStateManager(),
            factory.getKeyInfoManager(),
            factory.getCertificateManager()};
}

} // namespace

TEST_F(SeccosCardFactoryTest, EveryGetterGivesItsOneObjectAndAllWorkOnTheCardOfGetMedia)
{
    SeccosCard& medium = startFactory();
    const std::vector<void*> first = everyCompanion(*factory);
    // A getter that built a new object on the second call would differ here, because the first
    // object is still alive and its address cannot be reused.
    EXPECT_EQ(everyCompanion(*factory), first);
    for (void* companion : first) {
        EXPECT_NE(companion, nullptr);
    }
    // The casts are to references, so a manager of another class ends the test with std::bad_cast
    // instead of a null pointer.
    EXPECT_EQ(dynamic_cast<SeccosKeyManager&>(*factory->getKeyManager()).getCard(), &medium);
    EXPECT_EQ(dynamic_cast<SeccosKeyInfoManager&>(*factory->getKeyInfoManager()).getCard(),
              &medium);
    EXPECT_EQ(dynamic_cast<SeccosKeyGenerator&>(*factory->getKeyGenerator()).getCard(), &medium);

    // The companions share the card and each other: the bank key set in the
    // store is the one the encrypter finds, with the key state the key-state
    // manager reads from the bank entry.
    host.answerPin("card1234");
    // Entry 1 is the bank entry that startFactory wrote with its key state, which the next check
    // reads back.
    const BankingAccount account = factory->getBankManager()->getBankingAccount(1);
    EXPECT_TRUE(factory->getKeyStateManager()->getKeyState(account).isBankCipherKeyValidated());
    const TestRsaKey& bank = rsaTestKey(1024);
    const auto encryptionKey = KeyIdentifier::create(2, account);
    factory->getPublicKeyStore()->setKey(
        *encryptionKey,
        PublicKeyRSA(bank.publicKey.getModulus(), bank.publicKey.getExponent(), 2, 1, ""));
    const ByteArray messageKey = factory->getHybridEncrypter()->makeMessageKey();
    // An RSA ciphertext is as long as the modulus: 1024 bits / 8 = 128 bytes. Another size would
    // mean that the encrypter did not use the key just stored.
    EXPECT_EQ(factory->getHybridEncrypter()->encryptMessageKey(*encryptionKey, messageKey).size(),
              128u);

    const auto decryptionKey = KeyIdentifier::create(3, account);
    // The ciphertext comes from encryptedByCli and not from the factory's own encrypter, so a
    // mistake common to encrypter and decrypter cannot cancel itself out.
    const ByteArray encrypted =
        encryptedByCli(factory->getPublicKeyStore()->getRsaPublicKey(*decryptionKey), messageKey);
    EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*decryptionKey, encrypted),
              messageKey);

    const auto aut = KeyIdentifier::create(0, account);
    const ByteArray data(std::string("the factory's order"));
    const ByteArray signature = factory->getSigner()->signDataDefault(*aut, data);
    // The verifier gets only the key identifier, so it has to find the public key that belongs to
    // the signer's key by itself.
    EXPECT_TRUE(factory->getSignatureVerifier()->verifyDataUncheckedDefault(*aut, data, signature));
    EXPECT_EQ(factory->getCertificateManager()->readCertificate(*aut).getData(),
              Image::certificateOf(*Image::keys().aut));
    EXPECT_GT(factory->getSignatureCountManager()->getSignatureCounter(*aut), 0);
}

TEST_F(SeccosCardFactoryTest, TwoDigitalSignaturesEachVerifyTheSignaturePinAndCountOne)
{
    startFactory();
    const auto ds = KeyIdentifier::create(6, BankingAccount());
    SignatureCountManager& counters = *factory->getSignatureCountManager();
    host.answerPin("card1234");
    // Later counts are compared with this value, so the test does not depend on the counter the
    // image starts with.
    const int32_t before = counters.getSignatureCounter(*ds);
    const ByteArray data(std::string("two orders"));
    for (int32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // One answer is supplied per round, because the signature PIN is asked for again with each
        // digital signature and is not carried over from the first.
        host.answerPin("246810");
        const ByteArray signature = factory->getSigner()->signDataDefault(*ds, data);
        // Checked with the image's own key and a hash computed here, independently of the
        // factory's verifier.
        EXPECT_TRUE(signatureVerifies(Image::keys().ds->openssl.get(), SignatureCheck::PssOverHash,
                                      hex(sha256(data).toHexString()),
                                      hex(signature.toHexString())));
        // The list grows by one pair per signature: 2 entries after the first round, 4 after the
        // second.
        EXPECT_EQ(pinStatuses().size(), static_cast<size_t>(2 * n));
        EXPECT_EQ(counters.getSignatureCounter(*ds), before + n);
    }
    // The sizes above would also fit a different order; this pins each signature to its own
    // complete pair.
    EXPECT_EQ(pinStatuses(), (std::vector<int32_t>{3800008, 3800009, 3800008, 3800009}));
}

TEST_F(SeccosCardFactoryTest, WithDfSigCurrentAndModulusLengthsKnownEachOperationTakesItsCommands)
{
    const ByteArray data(std::string("counted"));
    // The commands column is the length of the card's log after a repeated operation. For key type
    // 6 on SECCOS 7 it adds up as two SELECTs, PIN state, PIN, MSE, MSE, PSO HASH and PSO CDS,
    // which is 8; on SECCOS 5 the state query falls away, which leaves 7.
    const struct {
        uint8_t generation;
        int32_t keyType;
        size_t commands;
    } cases[] = {
        // MSE, INTERNAL AUTHENTICATE.
        {7, 0, 2},
        {5, 0, 2},
        // SELECT of the standard application and of DF_SIG, the signature
        // PIN (on SECCOS 7 its state first), MSE, MSE and PSO HASH, PSO CDS.
        {7, 6, 8},
        {5, 6, 7},
        // MSE, PSO DECIPHER.
        {7, 3, 2},
        {5, 3, 2},
    };
    for (const auto& c : cases) {
        // The generation is converted to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message()
                     << "SECCOS " << int{c.generation} << ", key type " << c.keyType);
        // Each case gets a new card and factory, so nothing learned in one case lowers the count
        // of the next.
        SeccosCard& medium = startFactory(c.generation);
        host.alwaysAnswerPin("246810");
        host.answerPin("card1234");
        // The card PIN is verified in advance; otherwise its commands could end up in the counts.
        medium.verify();
        const auto key = KeyIdentifier::create(c.keyType, BankingAccount());
        // Both branches clear the log directly before the operation itself. For key type 3 this
        // comes after the encryption, so fetching the public key and preparing the ciphertext are
        // not counted.
        const std::function<void()> operation = [&] {
            if (c.keyType == 3) {
                const ByteArray messageKey(16, 0x42);
                const ByteArray encrypted = medium.encypher(
                    factory->getPublicKeyStore()->getRsaPublicKey(*key), messageKey);
                card->clearLog();
                EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*key, encrypted),
                          messageKey);
            } else {
                card->clearLog();
                factory->getSigner()->signDataDefault(*key, data);
            }
        };
        // The first run leaves DF_SIG selected and the modulus lengths known. The second clears
        // the log again, so only its commands are compared with the table.
        operation();
        operation();
        EXPECT_EQ(card->log().size(), c.commands);
    }
}

namespace {

// Callbacks that record the context they are called with and answer every
// PIN request with the card PIN.
struct ContextProbe {
    // The callbacks are plain static functions, and their context argument is the very thing under
    // test, so it cannot carry the list. The static list survives from one round to the next and
    // has to be cleared before each.
    static std::vector<void*>& seen()
    {
        static std::vector<void*> contexts;
        return contexts;
    }
    static void status(void* context, int32_t) { seen().push_back(context); }
    static int32_t media(void* context, int32_t)
    {
        seen().push_back(context);
        return 0;
    }
    static int32_t pin(void* context, int32_t, CallBackContainer::PinAllocator allocate,
                       char** answer)
    {
        seen().push_back(context);
        // sizeof counts the terminating zero, so 9 bytes are allocated and copied for the 8
        // characters. The buffer comes from the allocator passed in, not from memory owned here.
        static const char kPin[] = "card1234";
        *answer = static_cast<char*>(allocate(sizeof kPin));
        std::memcpy(*answer, kPin, sizeof kPin);
        return 0;
    }
};

} // namespace

TEST_F(SeccosCardFactoryTest, CallbacksWithoutContextGetTheFactoryAndOthersKeepTheirs)
{
    int owner = 0;
    // Runs once with a null context, where the factory has to put itself in, and once with an
    // address that must come through unchanged.
    for (void* given : {static_cast<void*>(nullptr), static_cast<void*>(&owner)}) {
        SCOPED_TRACE(given == nullptr ? "without context" : "with context");
        card = Image::make();
        rig.insert(card);
        ContextProbe::seen().clear();
        const CallBackContainer callbacks(given, &ContextProbe::status, &ContextProbe::media,
                                          &ContextProbe::pin, nullptr);
        factory = makeFactory(rig, callbacks);
        // Putting the factory in as context must happen in the factory's own copy; the container
        // passed in still shows the original value.
        EXPECT_EQ(callbacks.getContext(), given) << "the caller's container is a copy";
        factory->getMedia()->start();
        factory->getMedia()->verify();
        // With an empty list the loop below would compare nothing and the test would pass without
        // a single callback.
        ASSERT_FALSE(ContextProbe::seen().empty());
        void* expected = given == nullptr ? static_cast<void*>(factory.get()) : given;
        for (void* context : ContextProbe::seen()) {
            EXPECT_EQ(context, expected);
        }
        // The fixture's factory would otherwise outlive this function while its callbacks still
        // point to the local variable owner.
        factory = nullptr;
    }
}

namespace {

// A factory that counts how often it is asked for its certificate manager.
class CountingFactory : public SeccosCardFactory {
public:
    CountingFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks)
        : SeccosCardFactory(std::move(reader), std::move(callbacks), true, "", "", "", "", "")
    {
    }
    // Counts the request and then passes it on, so the caller gets the usual result. The count
    // works only because the support query goes through this virtual getter.
    CertificateManager* getCertificateManager() override
    {
        ++asks;
        return SeccosCardFactory::getCertificateManager();
    }
    int asks = 0;
};

// A factory whose construction fails before step `failing`.
class FailingFactory : public SeccosCardFactory {
public:
    // Hands the base constructor a hook that is called with the number of each step and throws at
    // the chosen one. The exception leaves the base constructor, so no destructor of the factory
    // runs and only bases and members already built are destroyed. With 0 no step matches and
    // construction completes.
    FailingFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks,
                   int failing)
        : SeccosCardFactory(std::move(reader), std::move(callbacks), true, "", "", "", "", "",
                            [failing](int step) {
                                if (step == failing) {
                                    throw std::runtime_error("no memory left");
                                }
                            })
    {
    }
};

} // namespace

TEST_F(SeccosCardFactoryTest, CertificateManagerSupportIsAskedOnceAndTrue)
{
    const auto counting = makeHeapObject<CountingFactory>(rig.reader(), host.container());
    EXPECT_TRUE(counting->isCertificateManagerSupported());
    EXPECT_TRUE(counting->isCertificateManagerSupported());
    // Two queries but one request: the second answer comes from what the first one found.
    EXPECT_EQ(counting->asks, 1);
}

TEST_F(SeccosCardFactoryTest, AFailingStepReleasesWhatTheEarlierStepsMade)
{
    const HeapObjectPtr<AbstractCardReader> reader = rig.reader();
    // The baseline includes the local handle, so the checks below look at differences and not at
    // absolute counts.
    const int32_t references = reader->getReferenceCount();
    {
        // The card holds the reader while it lives.
        const auto whole = makeHeapObject<FailingFactory>(reader, host.container(), 0);
        // Shows that the count does react to a living factory; without this the equal counts after
        // the failures would prove little.
        EXPECT_EQ(reader->getReferenceCount(), references + 1);
    }
    EXPECT_EQ(reader->getReferenceCount(), references);
    // Step 1 fails before anything is made and step 13 after twelve steps have done their work, so
    // each partial state is unwound once.
    for (int step = 1; step <= 13; ++step) {
        SCOPED_TRACE(step);
        EXPECT_THROW(makeHeapObject<FailingFactory>(reader, host.container(), step),
                     std::runtime_error);
        // A reference left behind by one step would show up here as one too many, under the number
        // of that step.
        EXPECT_EQ(reader->getReferenceCount(), references);
    }
    EXPECT_TRUE(host.statuses().empty());
}
