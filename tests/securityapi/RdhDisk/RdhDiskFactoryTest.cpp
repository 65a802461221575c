/*
 * Checks how the three disk factories build their objects and tie lifetimes together. A factory
 * takes a key file path and a callback container, enters itself as the container's context if none
 * is set, and hands out a medium with companions that work on it, such as signers, encrypters and
 * managers. Creation succeeds without the file; a missing one shows when the medium starts. Two
 * small subclasses look in from the inside: one counts calls, the other plants a companion that
 * touches its medium while being destroyed.
 */
#include "RdhFactoryFixture.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskHybridDecrypter.h"
#include "Rdh10Disk/Rdh10DiskHybridEncrypter.h"
#include "Rdh10Disk/Rdh10DiskSignatureVerifier.h"
#include "Rdh10Disk/Rdh10DiskSigner.h"
#include "Rdh2Disk/Rdh2DiskBankManager.h"
#include "Rdh2Disk/Rdh2DiskHybridDecrypter.h"
#include "Rdh2Disk/Rdh2DiskHybridEncrypter.h"
#include "Rdh2Disk/Rdh2DiskSignatureVerifier.h"
#include "Rdh2Disk/Rdh2DiskSigner.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyStateManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureCountManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureVerifier.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSigner.h"
#include "support/ExceptionMessage.h"

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Callbacks that never look at their context, for containers whose
// context the factories set.
void ignoreStatus(void*, int32_t) {}
int32_t cancelMedia(void*, int32_t)
{
    return 1;
}
// Returns without calling the allocator or writing the output pointer, so a caller must not expect
// a PIN after this result.
int32_t cancelPin(void*, int32_t, CallBackContainer::PinAllocator, char**)
{
    return 1;
}

// The null context is what lets a factory enter itself; a container with a context already set
// would hide that step.
CallBackContainer withoutContext()
{
    return CallBackContainer(nullptr, &ignoreStatus, &cancelMedia, &cancelPin, nullptr);
}

class RdhDiskFactoryTest : public RdhFactoryTest {};

// All three factories share one container, so the order of creation matters: the first fills the
// empty context, and the later two must leave it alone.
TEST_F(RdhDiskFactoryTest, TheFirstFactoryBecomesTheContextOfCallbacksWithoutOne)
{
    CallBackContainer callbacks = withoutContext();
    const std::u16string path = (dir_.path() / "user.key").u16string();
    const auto first = Rdh2DiskFactory::create(path, callbacks, 1, false);
    EXPECT_EQ(callbacks.getContext(), static_cast<void*>(first.get()));
    const auto second = Rdh10DiskFactory::create(path, callbacks, 0, false);
    const auto third = Rdh2DiskEbicsFactory::create(DiskFile(path), callbacks, 128, 96);
    EXPECT_EQ(callbacks.getContext(), static_cast<void*>(first.get()));

    CallBackContainer own = withoutContext();
    int marker = 0;
    // Only the address of the marker counts: it is a pointer that no factory could have put there.
    own.setContext(&marker);
    const auto kept = Rdh2DiskEbicsFactory::create(DiskFile(path), own, 128, 96);
    EXPECT_EQ(own.getContext(), &marker);
}

TEST_F(RdhDiskFactoryTest, AMissingFileShowsOnlyWhenTheMediumStarts)
{
    CallBackContainer callbacks = withoutContext();
    const auto factory =
        Rdh2DiskFactory::create((dir_.path() / "missing.key").u16string(), callbacks, 1, false);
    ASSERT_NE(factory->getMedia(), nullptr);
    EXPECT_EQ(factory->getMedia()->getMediaType(), 7);
    // The failed start must also leave the directory as it was, so the next check makes sure that
    // no empty key file was created.
    EXPECT_THROW(factory->getMedia()->start(), BaseException);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing.key"));
}

TEST_F(RdhDiskFactoryTest, EachFactoryMakesItsMediumAndCompanions)
{
    CallBackContainer callbacks = withoutContext();
    const std::u16string path = (dir_.path() / "user.key").u16string();

    const auto rdh2 = Rdh2DiskFactory::create(path, callbacks, 0, true);
    EXPECT_EQ(rdh2->getMedia()->getMediaType(), 7);
    EXPECT_EQ(rdh2->getMedia()->getMinPinLength(), 4);
    // A cast to a reference throws std::bad_cast on a wrong type and so fails the test before the
    // value is read. The pointer casts further down give null instead, which EXPECT_NE reports.
    EXPECT_EQ(dynamic_cast<Rdh2DiskSigner&>(*rdh2->getSigner()).getRawSignatureValue(), 0);
    EXPECT_EQ(dynamic_cast<Rdh2DiskSignatureVerifier&>(*rdh2->getSignatureVerifier())
                  .getRawSignatureValue(),
              0);
    EXPECT_NE(dynamic_cast<Rdh2DiskHybridEncrypter*>(rdh2->getHybridEncrypter()), nullptr);
    EXPECT_NE(dynamic_cast<Rdh2DiskHybridDecrypter*>(rdh2->getHybridDecrypter()), nullptr);

    const auto rdh10 = Rdh10DiskFactory::create(path, callbacks, 1, false);
    EXPECT_EQ(rdh10->getMedia()->getMediaType(), 14);
    EXPECT_EQ(rdh10->getMedia()->getMinPinLength(), 8);
    // The raw signature value follows the third argument of create: 0 for the factory above, 1
    // here.
    EXPECT_EQ(dynamic_cast<Rdh10DiskSigner&>(*rdh10->getSigner()).getRawSignatureValue(), 1);
    EXPECT_EQ(dynamic_cast<Rdh10DiskSignatureVerifier&>(*rdh10->getSignatureVerifier())
                  .getRawSignatureValue(),
              1);
    EXPECT_NE(dynamic_cast<Rdh10DiskHybridEncrypter*>(rdh10->getHybridEncrypter()), nullptr);
    EXPECT_NE(dynamic_cast<Rdh10DiskHybridDecrypter*>(rdh10->getHybridDecrypter()), nullptr);

    const auto ebics = Rdh2DiskEbicsFactory::create(DiskFile(path), callbacks, 128, 96);
    EXPECT_EQ(ebics->getMedia()->getMediaType(), 15);
    EXPECT_EQ(dynamic_cast<Rdh2DiskEbicsSigner&>(*ebics->getSigner()).getRawSignatureValue(), 1);
    EXPECT_EQ(dynamic_cast<Rdh2DiskEbicsSignatureVerifier&>(*ebics->getSignatureVerifier())
                  .getRawSignatureValue(),
              1);
    EXPECT_NE(dynamic_cast<Rdh2DiskEbicsKeyStateManager*>(ebics->getKeyStateManager()), nullptr);
    EXPECT_NE(dynamic_cast<Rdh2DiskEbicsSignatureCountManager*>(ebics->getSignatureCountManager()),
              nullptr);
    // The EBICS factory reuses the RDH-2 bank manager and encrypter, while its signer, verifier,
    // key state and signature count managers are classes of its own.
    EXPECT_NE(dynamic_cast<Rdh2DiskBankManager*>(ebics->getBankManager()), nullptr);
    EXPECT_NE(dynamic_cast<Rdh2DiskHybridEncrypter*>(ebics->getHybridEncrypter()), nullptr);

    // The casts give the braced list one common element type; three different pointer types would
    // not compile in a range-based for.
    for (MediaFactory* factory :
         {static_cast<MediaFactory*>(rdh2.get()), static_cast<MediaFactory*>(rdh10.get()),
          static_cast<MediaFactory*>(ebics.get())}) {
        EXPECT_NE(factory->getKeyManager(), nullptr);
        EXPECT_NE(factory->getKeyGenerator(), nullptr);
        EXPECT_NE(factory->getPublicKeyStore(), nullptr);
        EXPECT_NE(factory->getKeyInfoManager(), nullptr);
        EXPECT_NE(factory->getBankManager(), nullptr);
    }
}

// Counts the questions for the certificate manager.
class CountingFactory : public Rdh2DiskFactory {
public:
    using Rdh2DiskFactory::Rdh2DiskFactory;

    // Counts before delegating, because the base method throws and an increment after the call
    // would not be reached.
    CertificateManager* getCertificateManager() override
    {
        ++asked;
        return Rdh2DiskFactory::getCertificateManager();
    }

    int asked = 0;
};

TEST_F(RdhDiskFactoryTest, TheCertificateManagerIsRefusedAndAskedForOnce)
{
    CallBackContainer callbacks = withoutContext();
    const auto factory = makeHeapObject<CountingFactory>((dir_.path() / "user.key").u16string(),
                                                         callbacks, 1, false);
    EXPECT_EQ(messageOf<NotSupportedException>([&] { factory->getCertificateManager(); }),
              formatMessage(MessageId::CertificateManagerNotSupportedMedium));
    // The direct call above has already counted one question, so the counter starts again here. Of
    // the two support queries that follow, only the first may ask; the second has to use the
    // remembered answer.
    factory->asked = 0;
    EXPECT_FALSE(factory->isCertificateManagerSupported());
    EXPECT_FALSE(factory->isCertificateManagerSupported());
    EXPECT_EQ(factory->asked, 1);
}

// A companion that still uses its medium while it is destroyed: under the
// address sanitizer this fails unless the medium outlives it.
class MediumProbe : public KeyInfoManager {
public:
    explicit MediumProbe(Media* medium) : medium_(medium) {}
    ~MediumProbe() override { EXPECT_EQ(medium_->getMediaType(), 7); }
    KeyInfo getKeyInfo(const KeyIdentifier&) override { return KeyInfo(); }

private:
    Media* medium_;
};

class ProbedFactory : public Rdh2DiskFactory {
public:
    // The medium must already exist when this body runs, since the probe keeps the bare pointer
    // that getMedia returns and does not own it.
    ProbedFactory(const std::u16string& path, CallBackContainer& callbacks)
        : Rdh2DiskFactory(path, callbacks, 1, false)
    {
        keyInfoManager_ = std::make_unique<MediumProbe>(getMedia());
    }
};

TEST_F(RdhDiskFactoryTest, CompanionsGoBeforeTheirMedium)
{
    CallBackContainer callbacks = withoutContext();
    auto factory = makeHeapObject<ProbedFactory>((dir_.path() / "user.key").u16string(), callbacks);
    // Dropping the factory here runs the probe's destructor while the callback container is still
    // alive, so the order inside the factory is the only thing under test.
    factory = nullptr;
}

} // namespace
