#include "Rdh1Disk/Rdh1DiskFileUserKeyRingVector.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Hands out fresh keys and remembers them in order, so a test can tell
// which new key went where.
class RecordingRings : public Rdh1DiskFileUserKeyRingVector {
public:
    mutable std::vector<RsaPrivateKey> generated;

protected:
    RsaPrivateKey generateKeyPair() const override
    {
        generated.push_back(Rdh1DiskFileUserKeyRingVector::generateKeyPair());
        return generated.back();
    }
};

Rdh1DiskFileUserKeyRing ringNumbered(const std::string& number)
{
    Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("USER")));
    ring.setKeyRingNumber(0);
    if (!number.empty()) {
        ring.setKeyRingNumber(static_cast<uint16_t>(std::stoi(number)));
    }
    return ring;
}

RsaPrivateKey signingKeyOf(const Rdh1DiskFileUserKeyRing& ring)
{
    return ring.getSigningUserKey().getKeyPair().getPrivateKey();
}

RsaPrivateKey cipherKeyOf(const Rdh1DiskFileUserKeyRing& ring)
{
    return ring.getCipherUserKey().getKeyPair().getPrivateKey();
}

uint16_t numberAt(const Rdh1DiskFileUserKeyRingVector& rings, uint16_t position)
{
    return Rdh1DiskFileUserKeyRingVector::numberOf(rings.at(position));
}

} // namespace

TEST(Rdh1DiskFileUserKeyRingVector, AnEmptyListHasNoRings)
{
    const Rdh1DiskFileUserKeyRingVector rings;
    EXPECT_EQ(rings.getNextKeyRingNumber(), 1);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.getNewestKeyRing(); }),
              formatMessage(MessageId::KeyBunchMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.getKeyRing(1); }),
              formatMessage(MessageId::KeyBunchMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.indexOf(1); }),
              formatMessage(MessageId::UserKeysMissing));
}

TEST(Rdh1DiskFileUserKeyRingVector, NumbersFindAndRemoveRings)
{
    Rdh1DiskFileUserKeyRingVector rings;
    for (const char* number : {"3", "9", "9", "4"}) {
        rings.append(ringNumbered(number));
    }
    EXPECT_EQ(rings.getNextKeyRingNumber(), 10);
    EXPECT_EQ(rings.indexOf(9), 1);
    EXPECT_EQ(&rings.getNewestKeyRing(), &rings.at(1));
    EXPECT_EQ(&rings.getKeyRing(4), &rings.at(3));
    Rdh1DiskFileBankConnection connection;
    connection.setKeyRingNumber(3);
    EXPECT_EQ(&rings.getKeyRingOf(connection), &rings.at(0));
    rings.removeKeyRing(9);
    EXPECT_EQ(rings.count(), 3u);
    EXPECT_EQ(numberAt(rings, 1), 9);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.removeKeyRing(5); }),
              formatMessage(MessageId::UserKeysMissing));
    EXPECT_EQ(rings.count(), 3u);

    // Numbers wrap at 16 bits; a text without digits counts as 0.
    rings.append(ringNumbered("65535"));
    EXPECT_EQ(rings.getNextKeyRingNumber(), 0);
    Rdh1DiskFileUserKeyRingVector zeros;
    zeros.append(Rdh1DiskFileUserKeyRing(ByteArray(std::string("A"))));
    zeros.append(ringNumbered("0"));
    EXPECT_EQ(Rdh1DiskFileUserKeyRingVector::numberOf(zeros.at(0)), 0);
    EXPECT_EQ(&zeros.getNewestKeyRing(), &zeros.at(0));
    EXPECT_EQ(zeros.getNextKeyRingNumber(), 1);
}

TEST(Rdh1DiskFileUserKeyRingVector, CreatesTheFirstRingOfAConnectionOnce)
{
    RecordingRings rings;
    Rdh1DiskFileBankConnection connection;
    EXPECT_EQ(messageOf<SequenceException>([&] { rings.createUserKeyRing(connection); }),
              formatMessage(MessageId::UserIdSetPriorKeyGeneration));
    EXPECT_TRUE(rings.generated.empty());

    rings.setKeyName(ByteArray(std::string("USERIDVV")));
    EXPECT_EQ(rings.createUserKeyRing(connection), 1);
    EXPECT_EQ(connection.getKeyRingNumber(), 1);
    ASSERT_EQ(rings.count(), 1u);
    const Rdh1DiskFileUserKeyRing& ring = rings.at(0);
    EXPECT_EQ(ring.getKeyName().toStdString(), "USERIDVV");
    EXPECT_EQ(ring.getKeyRingNumber().toStdString(), "1           ");
    ASSERT_EQ(ring.getUserKeys().count(), 2u);
    EXPECT_EQ(ring.getUserKeys().at(0).getKeyPair().getKeyType(), 0);
    EXPECT_EQ(ring.getUserKeys().at(1).getKeyPair().getKeyType(), 3);
    EXPECT_EQ(ring.getSignatureKeyVersion(), 1);
    EXPECT_EQ(ring.getCipherKeyVersion(), 1);
    EXPECT_EQ(ring.getSignatureCounter(), 0);
    ASSERT_EQ(rings.generated.size(), 2u);
    EXPECT_EQ(signingKeyOf(ring), rings.generated[0]);
    EXPECT_EQ(cipherKeyOf(ring), rings.generated[1]);
    EXPECT_EQ(rings.generated[0].getModulusBitLength(), 768u);
    EXPECT_EQ(rings.generated[0].getPublicExponent().toHexString(), "010001");

    EXPECT_EQ(messageOf<ActionNotAllowedException>([&] { rings.createUserKeyRing(connection); }),
              formatMessage(MessageId::KeysAlreadyExistCanThusNotGenerated));
    EXPECT_EQ(rings.count(), 1u);
    EXPECT_EQ(rings.generated.size(), 2u);
}

TEST(Rdh1DiskFileUserKeyRingVector, RenewingBothKeysAddsRingsTwoThreeAndFour)
{
    RecordingRings rings;
    rings.setKeyName(ByteArray(std::string("USER")));
    Rdh1DiskFileBankConnection connection;
    rings.createUserKeyRing(connection);
    Rdh1DiskFileUserKeyRing first = rings.at(0);
    first.setSignatureCounter(17);
    rings.replace(rings.at(0), first);

    EXPECT_EQ(rings.generateSigningKey(connection), 2);
    EXPECT_EQ(rings.count(), 2u);
    EXPECT_EQ(rings.generateCipherKey(connection), 3);
    EXPECT_EQ(connection.getKeyRingNumber(), 1);
    ASSERT_EQ(rings.count(), 4u);
    const RsaPrivateKey& oldSigning = rings.generated[0];
    const RsaPrivateKey& oldCipher = rings.generated[1];
    const RsaPrivateKey& newSigning = rings.generated[2];
    const RsaPrivateKey& newCipher = rings.generated[3];

    const Rdh1DiskFileUserKeyRing& two = rings.getKeyRing(2);
    EXPECT_EQ(signingKeyOf(two), newSigning);
    EXPECT_EQ(cipherKeyOf(two), oldCipher);
    EXPECT_EQ(two.getSignatureKeyVersion(), 2);
    EXPECT_EQ(two.getCipherKeyVersion(), 1);
    EXPECT_EQ(two.getSignatureCounter(), 17);
    const Rdh1DiskFileUserKeyRing& three = rings.getKeyRing(3);
    EXPECT_EQ(signingKeyOf(three), oldSigning);
    EXPECT_EQ(cipherKeyOf(three), newCipher);
    EXPECT_EQ(three.getSignatureKeyVersion(), 1);
    EXPECT_EQ(three.getCipherKeyVersion(), 2);
    const Rdh1DiskFileUserKeyRing& four = rings.getNewestKeyRing();
    EXPECT_EQ(Rdh1DiskFileUserKeyRingVector::numberOf(four), 4);
    EXPECT_EQ(signingKeyOf(four), newSigning);
    EXPECT_EQ(cipherKeyOf(four), newCipher);
    EXPECT_EQ(four.getSignatureKeyVersion(), 2);
    EXPECT_EQ(four.getCipherKeyVersion(), 2);
    // The entries keep their places: signing key first.
    EXPECT_EQ(four.getUserKeys().at(0).getKeyPair().getKeyType(), 0);
    EXPECT_EQ(four.getUserKeys().at(1).getKeyPair().getKeyType(), 3);
}

TEST(Rdh1DiskFileUserKeyRingVector, RenewingTheSigningKeyTwiceJoinsTheUnchangedCipherKey)
{
    RecordingRings rings;
    rings.setKeyName(ByteArray(std::string("USER")));
    Rdh1DiskFileBankConnection connection;
    rings.createUserKeyRing(connection);
    EXPECT_EQ(rings.generateSigningKey(connection), 2);
    EXPECT_EQ(rings.generateSigningKey(connection), 3);
    ASSERT_EQ(rings.count(), 4u);
    const RsaPrivateKey& oldCipher = rings.generated[1];
    EXPECT_EQ(signingKeyOf(rings.getKeyRing(2)), rings.generated[2]);
    EXPECT_EQ(signingKeyOf(rings.getKeyRing(3)), rings.generated[3]);
    EXPECT_EQ(rings.getKeyRing(2).getSignatureKeyVersion(), 2);
    EXPECT_EQ(rings.getKeyRing(3).getSignatureKeyVersion(), 2);
    const Rdh1DiskFileUserKeyRing& four = rings.getKeyRing(4);
    EXPECT_EQ(signingKeyOf(four), rings.generated[3]);
    EXPECT_EQ(cipherKeyOf(four), oldCipher);
    EXPECT_EQ(four.getCipherKeyVersion(), 1);
    EXPECT_EQ(four.getSignatureKeyVersion(), 2);
}

TEST(Rdh1DiskFileUserKeyRingVector, AddNewestKeyRingTakesOnlySigningOrCipherKeys)
{
    RecordingRings rings;
    rings.setKeyName(ByteArray(std::string("USER")));
    Rdh1DiskFileBankConnection connection;
    rings.createUserKeyRing(connection);
    rings.generateSigningKey(connection);
    // Nothing lies between 1 and 2: nothing to join, whatever the kind.
    rings.addNewestKeyRing(1, 2, 7);
    EXPECT_EQ(rings.count(), 2u);
    rings.append(ringNumbered("3"));
    EXPECT_EQ(messageOf<ParameterException>([&] { rings.addNewestKeyRing(1, 3, 7); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.addNewestKeyRing(1, 9, 0); }),
              formatMessage(MessageId::KeyBunchMissing));
    Rdh1DiskFileBankConnection unknown;
    unknown.setKeyRingNumber(8);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { rings.generateCipherKey(unknown); }),
              formatMessage(MessageId::KeyBunchMissing));
}
