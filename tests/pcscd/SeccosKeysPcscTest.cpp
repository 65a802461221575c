/*
 * Signs and deciphers with a SECCOS card image that is reached through pcscd and a vpcd reader,
 * and has the openssl program confirm the results. The two tests differ only in the card
 * generation and the signature checks expected of the AUT and DS keys; one helper does the work.
 * It starts the card through its factory, signs the same data with each key, then deciphers a
 * message key. The scripted PIN answers must stand in the order in which the card will ask for
 * them.
 */
#include "VpcdRig.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/Signer.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardFactory.h"

#include "support/CardSignatureCheck.h"
#include "support/CardSignatureCli.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;

namespace {

namespace Image = ZsTest::SeccosImage;

// A signature of each key of a card through pcscd and vpcd, checked by the
// openssl program with the public key the card gives, and a message key
// that the openssl program encrypted for the card, deciphered by it.
void signAndDecipher(uint8_t generation, ZsTest::SignatureCheck autCheck,
                     ZsTest::SignatureCheck dsCheck)
{
    ZsTest::VpcdRig rig(false);
    ZsTest::ScriptedCallbacks host;
    Image::Options options;
    options.generation = generation;
    rig.insert(Image::make(options));
    const auto factory =
        makeHeapObject<SeccosCardFactory>(rig.reader(), host.container(), true, "card PIN",
                                          "signature PIN", "TAN PIN", "card PUK", "signature PUK");
    factory->getMedia()->start();
    PublicKeyStore& keys = *factory->getPublicKeyStore();
    const ByteArray data(std::string("an order through pcscd"));
    const struct {
        const char* name;
        int32_t keyType;
        ZsTest::SignatureCheck check;
    } signatures[] = {{"AUT", 0, autCheck}, {"DS", 6, dsCheck}};
    // Answered once for the whole run: neither the loop nor the deciphering at the end scripts the
    // card PIN again.
    host.answerPin("card1234");
    for (const auto& s : signatures) {
        SCOPED_TRACE(s.name);
        const auto key = KeyIdentifier::create(s.keyType, BankingAccount());
        // Key type 6, the DS key, also needs the signature PIN. It is queued just before its
        // signature, so the AUT round cannot use it up.
        if (s.keyType == 6) {
            host.answerPin("246810");
        }
        Signer& signer = *factory->getSigner();
        const ByteArray signature = signer.signDataDefault(*key, data);
        // What the card signed: the DigestInfo and the hash, the data (PSS
        // hashes them itself) or the hash value.
        ByteArray message;
        // The openssl check needs the same input the card had. Pkcs1Raw, for example, gets the
        // DigestInfo prefix followed by the 20 bytes of SHA-1, while the default case gets the
        // bare 32 bytes of SHA-256.
        switch (s.check) {
        case ZsTest::SignatureCheck::Pkcs1Raw:
            message = SeccosCard::getDigestInfoPrefix(1, 0);
            message.append(sha1(data));
            break;
        case ZsTest::SignatureCheck::PssOverData:
            message = signer.hashData(*key, data);
            break;
        case ZsTest::SignatureCheck::Iso9796Ripemd:
            message = ripemd160(data);
            break;
        default:
            message = sha256(data);
            break;
        }
        const RsaPublicKey publicKey = keys.getRsaPublicKey(*key);
        EXPECT_TRUE(ZsTest::signatureVerifiesByCli(publicKey, s.check, message, signature));
        // One flipped bit in the last byte must make the check fail; otherwise a checker that
        // accepts everything would pass the test.
        ByteArray forged = signature;
        forged.at(forged.size() - 1) ^= 0x01;
        EXPECT_FALSE(ZsTest::signatureVerifiesByCli(publicKey, s.check, message, forged));
    }
    const auto decryption = KeyIdentifier::create(3, BankingAccount());
    const ByteArray messageKey = ByteArray::fromHex("8899AABBCCDDEEFF0011223344556677");
    // Encrypting with the public key the card gave shows that it belongs to the private key the
    // card deciphers with.
    const ByteArray encrypted =
        ZsTest::encryptedByCli(keys.getRsaPublicKey(*decryption), messageKey);
    EXPECT_EQ(factory->getHybridDecrypter()->decryptMessageKeyDefault(*decryption, encrypted),
              messageKey);
}

} // namespace

TEST(SeccosKeysPcsc, Seccos7SignsWithPssAndDeciphersOnVpcd)
{
    signAndDecipher(7, ZsTest::SignatureCheck::PssOverData, ZsTest::SignatureCheck::PssOverHash);
}

TEST(SeccosKeysPcsc, Seccos5SignsWithPkcs1And9796AndDeciphersOnVpcd)
{
    signAndDecipher(5, ZsTest::SignatureCheck::Pkcs1Raw, ZsTest::SignatureCheck::Iso9796Ripemd);
}
