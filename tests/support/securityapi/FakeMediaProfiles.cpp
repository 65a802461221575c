/*
 * Builds the settings, refusals and certificates that make one fake medium factory behave like a
 * chosen kind of card or key file, and keeps signature counters in memory. settingsOf takes its
 * type code from mediumTypeOf, while equip changes the factory's key and certificate managers, so
 * a caller needs both for a complete profile. The counter manager stands apart from them and
 * passes through check before it touches its map.
 */
#include "support/FakeMediaProfiles.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "support/CertificateMaker.h"

#include <openssl/objects.h>

namespace ZsTest {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a profile is added. The 0 is reached only by a value outside the enumeration.
int32_t mediumTypeOf(FakeProfile profile)
{
    switch (profile) {
    case FakeProfile::Seccos:
        return 4;
    case FakeProfile::Des0:
        return 1;
    case FakeProfile::Des1:
        return 2;
    case FakeProfile::Rdh2:
        return 8;
    case FakeProfile::Pkcs12:
        return 10;
    }
    return 0;
}

// Fields a case does not set keep the defaults of FakeMediumSettings. The file names are only
// strings here; no file is created.
FakeMediumSettings settingsOf(FakeProfile profile)
{
    FakeMediumSettings settings;
    settings.mediaType = mediumTypeOf(profile);
    switch (profile) {
    case FakeProfile::Seccos:
        settings.pinNumeric = true;
        settings.minPinLength = 5;
        settings.maxPinLength = 8;
        settings.minPukLength = 8;
        settings.maxPukLength = 8;
        settings.minDigitalPukLength = 6;
        settings.maxDigitalPukLength = 8;
        settings.minDigitalPinLength = 6;
        settings.maxDigitalPinLength = 12;
        settings.digitalPinNumeric = true;
        settings.transportPin = true;
        settings.digitalSignatureKey = true;
        settings.userKeyInfo = true;
        break;
    case FakeProfile::Des0:
    case FakeProfile::Des1:
        settings.pinNumeric = true;
        break;
    case FakeProfile::Rdh2:
        settings.fileName = "/tmp/fake-rdh2.key";
        settings.bankCount = 1;
        break;
    case FakeProfile::Pkcs12:
        settings.fileName = "/tmp/fake-user.p12";
        settings.bankCount = 1;
        break;
    }
    return settings;
}

// Only adds refusals and lifts none, so a factory equipped for one profile should not be reused
// for another.
void equip(FakeMediaFactory& factory, FakeProfile profile)
{
    using namespace SecurityApi::KeyType;
    switch (profile) {
    case FakeProfile::Seccos:
        factory.setCertificateManagerMode(FakeMediaFactory::CertificateManagerMode::Refused);
        return;
    case FakeProfile::Des0:
    case FakeProfile::Des1:
        factory.keyManager().refuse(UserDigitalSigning);
        factory.keyManager().refuse(UserDigitalSigningBuffer);
        factory.setCertificateManagerMode(FakeMediaFactory::CertificateManagerMode::Refused);
        return;
    case FakeProfile::Rdh2:
        // A certificate manager without certificates: the digital key is
        // refused by the key manager.
        factory.keyManager().refuse(UserDigitalSigning);
        factory.keyManager().refuse(UserDigitalSigningBuffer);
        return;
    case FakeProfile::Pkcs12:
        factory.keyManager().refuse(UserDigitalSigning);
        factory.keyManager().refuse(UserDigitalSigningBuffer);
        // Only the signing key gets a certificate. It holds the 2048-bit test key, so a signer
        // must use that same key for its signatures to fit it.
        factory.certificateManager().putCertificate(
            UserSigning,
            makeSelfSignedCertificate(rsaTestKey(2048).openssl.get(), {{NID_commonName, "user"}}));
        return;
    }
}

int32_t FakeSignatureCountManager::getSignatureCounter(const SecurityApi::KeyIdentifier& key)
{
    check("getSignatureCounter");
    // Reading an unknown key type through operator[] also inserts it with 0.
    return counters_[key.getKeyType()];
}

void FakeSignatureCountManager::setSignatureCounter(const SecurityApi::KeyIdentifier& key,
                                                    int32_t value)
{
    check("setSignatureCounter");
    counters_[key.getKeyType()] = value;
}

// Runs before the map is touched, so a refused call leaves the counters as they were. The
// operation name goes into the message.
void FakeSignatureCountManager::check(const char* operation) const
{
    if (refused_) {
        throw SecurityApi::NotSupportedException(SecurityApi::formatMessage(208, operation),
                                                 __LINE__, "tests/support/FakeMediaProfiles");
    }
}

} // namespace ZsTest
