/*
 * Runs a DES type-1 card through whichever reader the rig supplies and checks that the reader's
 * trace gives away no secret. One card makes a signature, encrypts a message key and decrypts
 * another; the results are compared with the applet's own MAC and triple-DES functions where an
 * expected value is known. The trace is searched only after all three operations, so it covers
 * each of them.
 */
#include "support/DesTyp1Scenarios.h"

#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/Media.h"
#include "Common/Media/Signer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "DesTyp1Card/DesTyp1CardFactory.h"

#include "desapplet/DesTyp1Applet.h"
#include "support/DesTyp1CardImage.h"
#include "support/ScriptedCallbacks.h"
#include "support/TraceSecrets.h"

#include <gtest/gtest.h>

namespace ZsTest {

namespace {

using SecurityApi::ByteArray;

CardSim::Bytes bytesOf(const ByteArray& bytes)
{
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

std::string hexOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

} // namespace

void expectDesTyp1TracesHideSecrets(CardReaderRig& rig)
{
    ScriptedCallbacks host;
    const DesTyp1Image::Options options;
    const DesTyp1Image::Card made = DesTyp1Image::make(options);
    rig.insert(made.card);
    // Declared outside the inner block, the host callbacks outlive the factory that uses them.
    host.alwaysAnswerPin(options.pin);
    {
        auto factory = SecurityApi::makeHeapObject<SecurityApi::DesTyp1CardFactory>(
            rig.reader(), host.container());
        factory->getMedia()->start();
        factory->getMedia()->verify();
        const auto key = SecurityApi::KeyIdentifier::create(SecurityApi::KeyType::UserSigning, {});
        const ByteArray hash = ByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F00112233");
        // Start and PIN verification have already sent commands. With the log cleared here, the
        // count of four covers the signature alone, and entry 0 is its first command.
        made.card->clearLog();
        const ByteArray signature = factory->getSigner()->signHashValueDefault(*key, hash);
        EXPECT_EQ(made.card->log().size(), 4u);
        EXPECT_EQ(bytesOf(signature),
                  CardSim::DesTyp1Applet::retailMac(options.signingKey, bytesOf(hash)));
        const ByteArray messageKey = ByteArray::fromHex("5A6B7C8D9EAFB0C1D2E3F40516273849");
        const ByteArray encrypted =
            factory->getHybridEncrypter()->encryptMessageKey(*key, messageKey);
        // This is an arbitrary 16-byte block, not the result of the encryption above. What the
        // card makes of it is not compared with an expected value, only searched for in the trace.
        const ByteArray cryptogram = ByteArray::fromHex("C1B2A39485766758493A2B1C0D0E0F10");
        const ByteArray decrypted =
            factory->getHybridDecrypter()->decryptMessageKeyDefault(*key, cryptogram);
        EXPECT_EQ(bytesOf(encrypted), CardSim::DesTyp1Applet::tripleDesEcb(
                                          options.cipherKey, bytesOf(messageKey), true));
        const std::vector<std::string> lines = rig.traceLines();
        // An empty trace would pass every search for a missing secret, so there must be lines to
        // look through.
        EXPECT_FALSE(lines.empty());
        // The PIN block, the PIN's digits in ASCII and every message-key half.
        EXPECT_FALSE(traceShows(lines, "2524680FFFFFFFFF"));
        // The digits 24680 would appear as 3234363830 in a hexadecimal dump.
        EXPECT_FALSE(traceShows(lines, ByteArray(options.pin).toHexString()));
        for (const ByteArray& secret : {messageKey, encrypted, cryptogram, decrypted}) {
            EXPECT_FALSE(showsAnyPart(lines, secret.toHexString())) << secret.toHexString();
        }
        // The signature's commands are no secret.
        EXPECT_TRUE(traceShows(lines, hexOf(made.card->log().at(0))));
    }
    // The factory is gone by now, as its block has ended, so no media still works with the card
    // when it leaves the reader.
    rig.remove();
}

} // namespace ZsTest
