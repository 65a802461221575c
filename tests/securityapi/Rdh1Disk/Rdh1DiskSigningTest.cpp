#include "../RdhDisk/RdhOpensslPeer.h"
#include "Rdh1MediumFixture.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/Signer.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

class Rdh1Signing : public Rdh1MediumTest {
protected:
    int32_t counter(int32_t type = KeyType::UserSigning)
    {
        return factory_->getSignatureCountManager()->getSignatureCounter(*keyOf(type));
    }

    // The file with two rings: ring 1 in use, ring 2 holding a renewed
    // signing key (version 2) with counter 7.
    ZsTest::Rdh1KeyFileOptions withBufferedRing() const
    {
        const ByteArray name = userIdToKeyNameOf();
        ZsTest::Rdh1KeyFileOptions options;
        options.rings = std::vector<Rdh1DiskFileUserKeyRing>{
            ZsTest::makeRdh1Ring(name, 1, ZsTest::rdh1UserSigningKey().privateKey,
                                 ZsTest::rdh1UserCipherKey().privateKey, 1, 1, 3),
            ZsTest::makeRdh1Ring(name, 2, ZsTest::rsaTestKey(784).privateKey,
                                 ZsTest::rdh1UserCipherKey().privateKey, 2, 1, 7)};
        return options;
    }

    static ByteArray userIdToKeyNameOf() { return ByteArray(std::string_view("USERIDVV")); }
};

// A signing key of the test's own, so that the texts below land on either
// side of n / 2 in every run.
constexpr std::string_view kFixedSigningKey = R"(-----BEGIN RSA PRIVATE KEY-----
MIIBzAIBAAJhAOlMS/JjwTlQLMT2/XDAtXfSevUREfmIdyzL1VwmRGVmVRcluAAS
a+2GzUFWI14cNzIFE0SOGnTCYyYcJDiB+FZjlIKVBF1WeSz83QZG7RzXfs5sQMhL
z+jucVUvSrVdzwIDAQABAmEAq0PecRe4LonkA8hJ768YyNjUePnKF0SOMG2GuPpC
tam1B6Qh+rOLVbjjD3bbyeetWog8DWgVosUf5doGnxTmNEbVPIv1cXYTOUNiFFBE
HC8PrzSdFTMTNs2hcRnnD9NZAjEA+EAeup/92jmdTVJlMu3XedrCowpPPhpl7bQe
1llsFfvd0rikaD4BLCOE1VtvdX7zAjEA8JSvYMK2lDrpeKMyuL7azcooyO0pnPDz
AreL00ayumYvDaHDOD8ZcKZK5VMIkfS1AjAX/ip6Iwhn1PWtCW+acn5G2qvBEjgC
ao67YJMyaEYYAdW4jfvlz0hRucUW0dV9550CMQDlHsWT4nzd2OlnYg25UtKxcJm9
GdkqxXK6oLGC6m7nBNBFLEzu8XE6DrV/h7++uY0CMQCOnIoFMXib0fX/a2FAggYF
5Kuh+VOtHDx9xuspXaDoZ9c26zj25f/j59nF3zQ5FKw=
-----END RSA PRIVATE KEY-----
)";

// HBCI4Java's ISO9796p1 signature with RIPEMD-160 is deterministic and the
// smaller of s and n - s; ours must be the same bytes, for data whose s lies
// on either side of n / 2. Which side is told by openssl: the signature
// raised to e is the padded block itself (ending in the nibble 6) when s
// was the smaller, else n minus it (odd).
TEST_F(Rdh1Signing, EqualsHbci4JavaByteForByteAndCountsEachSignatureOnce)
{
    const std::unique_ptr<ZsTest::TestRsaKey> fixed = ZsTest::rsaTestKeyFromPem(kFixedSigningKey);
    const RsaPrivateKey& key = fixed->privateKey;
    ZsTest::Rdh1KeyFileOptions options;
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{
        ZsTest::makeRdh1Ring(userIdToKeyNameOf(), 1, key, ZsTest::rdh1UserCipherKey().privateKey)};
    open(options);
    const auto publicKey = RdhOpensslPeer::writePublicKey(dir_.path(), fixed->publicKey);
    const std::vector<std::string> texts{"order 1", "order 2", "order 3", "order 4"};
    std::vector<bool> smallerWasS;
    int32_t expected = 0;
    for (const std::string& text : texts) {
        const ByteArray data(text);
        const std::string before = fileBytes();
        const ByteArray ours =
            factory_->getSigner()->signDataDefault(*keyOf(KeyType::UserSigning), data);
        EXPECT_EQ(ours.size(), key.getModulus().size());
        ByteArray theirs = HbciPeer::iso9796p1Sign(key, data);
        theirs.padLeft(ours.size(), 0x00);
        EXPECT_EQ(ours.toHexString(), theirs.toHexString()) << text;
        EXPECT_TRUE(
            HbciPeer::iso9796p1Verify(key.getModulus(), key.getPublicExponent(), data, ours));
        const ByteArray recovered = RdhOpensslPeer::recover(dir_.path(), publicKey, ours);
        smallerWasS.push_back((recovered.at(recovered.size() - 1) & 0x0F) == 0x06);
        EXPECT_NE(fileBytes(), before);
        EXPECT_EQ(counter(), ++expected);
    }
    EXPECT_EQ(smallerWasS, (std::vector<bool>{false, true, true, false}));
    reopen();
    EXPECT_EQ(counter(), expected);
}

// A key file is replaced by renaming a new file over it: the folder's
// rename events count the replacements. The creations of the new files are
// watched too, so that two renames in a row are not merged into one event.
class Replacements {
public:
    explicit Replacements(const std::filesystem::path& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
    }
    Replacements(const Replacements&) = delete;
    Replacements& operator=(const Replacements&) = delete;
    ~Replacements() { close(fd_); }

    // The renames onto `name` since the last call.
    int of(const std::string& name)
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(fd_, buffer, sizeof buffer);
            if (length <= 0) {
                return count;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name) {
                    ++count;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

TEST_F(Rdh1Signing, EachSignatureReplacesTheFileOnce)
{
    open();
    Replacements replacements(dir_.path());
    for (int i = 1; i <= 3; ++i) {
        factory_->getSigner()->signHashValueDefault(*keyOf(KeyType::UserSigning), ByteArray(20, 7));
        EXPECT_EQ(replacements.of(path().filename().string()), 1) << i;
    }
    EXPECT_EQ(counter(), 3);
}

TEST_F(Rdh1Signing, TheHashValueFormSignsTheSameAsTheDataForm)
{
    open();
    const ByteArray data(std::string_view("payment"));
    Signer& signer = *factory_->getSigner();
    EXPECT_EQ(signer.signDataDefault(*keyOf(KeyType::UserSigning), data),
              signer.signHashValue(*keyOf(KeyType::UserSigning), ripemd160(data),
                                   SignaturePaddingIso9796V1, HashAlgorithmRipemd160));
}

struct ProcedureCase {
    int32_t padding;
    int32_t hash;
};

class Rdh1Procedures : public Rdh1Signing, public testing::WithParamInterface<ProcedureCase> {};

// Only ISO/IEC 9796-1 with RIPEMD-160; the others fail before a key is
// read, so even an account without a bank reference gets 207.
TEST_P(Rdh1Procedures, OtherThanIso9796V1WithRipemdFailBeforeAnyKey)
{
    open();
    const auto key = KeyIdentifier::create(KeyType::UserSigning, BankingAccount());
    const ByteArray hash(20, 1);
    for (const bool dataForm : {true, false}) {
        EXPECT_EQ(messageOf<NotSupportedException>([&] {
                      if (dataForm) {
                          factory_->getSigner()->signData(*key, hash, GetParam().padding,
                                                          GetParam().hash);
                      } else {
                          factory_->getSigner()->signHashValue(*key, hash, GetParam().padding,
                                                               GetParam().hash);
                      }
                  }),
                  formatMessage(MessageId::FunctionNotSupportedMedium));
    }
    EXPECT_EQ(counter(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Rdh1Procedures,
                         testing::Values(ProcedureCase{SignaturePaddingIso9796V2, 2},
                                         ProcedureCase{SignaturePaddingIso9796V1, 0},
                                         ProcedureCase{SignaturePaddingIso9796V1, 1},
                                         ProcedureCase{1, 2}));

TEST_F(Rdh1Signing, TheBufferedKeySignsWithTheNewestRingAndCountsThere)
{
    open(withBufferedRing());
    const ByteArray data(std::string_view("renewal"));
    const ByteArray signature =
        factory_->getSigner()->signDataDefault(*keyOf(KeyType::UserSigningBuffer), data);
    const RsaPrivateKey& renewed = ZsTest::rsaTestKey(784).privateKey;
    EXPECT_TRUE(
        SoftVerifier::verify(RsaPublicKey(renewed.getModulus(), renewed.getPublicExponent()), data,
                             signature, SignaturePaddingIso9796V1, HashAlgorithmRipemd160, true));
    EXPECT_EQ(counter(KeyType::UserSigningBuffer), 8);
    EXPECT_EQ(counter(KeyType::UserSigning), 3);
}

TEST_F(Rdh1Signing, TheBufferedKeyWithoutABufferFailsAndCountsNothing)
{
    open();
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] {
                  factory_->getSigner()->signHashValueDefault(*keyOf(KeyType::UserSigningBuffer),
                                                              ByteArray(20, 1));
              }),
              formatMessage(MessageId::ThereNoBufferedKeyActualKeyAlready));
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  factory_->getSigner()->signHashValueDefault(*keyOf(KeyType::BankSignature),
                                                              ByteArray(20, 1));
              }),
              formatMessage(MessageId::InvalidKeyTypePassed));
    EXPECT_EQ(counter(), 0);
}

// A counter of 65535 cannot go up in the file: no signature comes back and
// the file stays as it was.
TEST_F(Rdh1Signing, NoSignatureWhenTheCounterCannotBeRaised)
{
    ZsTest::Rdh1KeyFileOptions options;
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{
        ZsTest::makeRdh1Ring(userIdToKeyNameOf(), 1, ZsTest::rdh1UserSigningKey().privateKey,
                             ZsTest::rdh1UserCipherKey().privateKey, 1, 1, 65535)};
    open(options);
    const std::string before = fileBytes();
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  factory_->getSigner()->signDataDefault(*keyOf(KeyType::UserSigning),
                                                         ByteArray(std::string_view("x")));
              }),
              formatMessage(MessageId::ChangingSignatureCounterFailed));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Rdh1Signing, TheCounterOfTheRingInUseAndOfTheBuffer)
{
    open();
    SignatureCountManager& counts = *factory_->getSignatureCountManager();
    EXPECT_EQ(counts.getSignatureCounter(*keyOf(KeyType::UserSigningBuffer)), counter());
    EXPECT_EQ(messageOf<KeyNotFoundException>(
                  [&] { counts.setSignatureCounter(*keyOf(KeyType::UserSigningBuffer), 4); }),
              formatMessage(MessageId::ThereNoBufferedKeyActualKeyAlready));
    for (const bool set : {false, true}) {
        EXPECT_EQ(messageOf<ParameterException>([&] {
                      if (set) {
                          counts.setSignatureCounter(*keyOf(KeyType::BankSignature), 1);
                      } else {
                          counts.getSignatureCounter(*keyOf(KeyType::BankSignature));
                      }
                  }),
                  formatMessage(MessageId::InvalidKeyTypePassed));
    }
    // The file holds 16 bits: a counter it cannot hold is refused with the
    // same text on either side.
    const std::string before = fileBytes();
    for (const int32_t refused : {65536, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { counts.setSignatureCounter(*keyOf(KeyType::UserSigning), refused); }),
                  formatMessage(MessageId::ChangingSignatureCounterFailed))
            << refused;
    }
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(counter(), 0);
    counts.setSignatureCounter(*keyOf(KeyType::UserSigning), 65535);
    reopen();
    EXPECT_EQ(counter(), 65535);
}

TEST_F(Rdh1Signing, AfterARenewalTheBufferedCounterIsTheNewRings)
{
    open(withBufferedRing());
    factory_->getSignatureCountManager()->setSignatureCounter(*keyOf(KeyType::UserSigningBuffer),
                                                              20);
    reopen();
    EXPECT_EQ(counter(KeyType::UserSigningBuffer), 20);
    EXPECT_EQ(counter(KeyType::UserSigning), 3);
}

class Rdh1Decrypting : public Rdh1MediumTest {
protected:
    ByteArray encryptForUser(const ByteArray& block)
    {
        const auto publicKey =
            RdhOpensslPeer::writePublicKey(dir_.path(), ZsTest::rdh1UserCipherKey().publicKey);
        return RdhOpensslPeer::encryptRaw(dir_.path(), publicKey, block);
    }
    static uint32_t modulusLength()
    {
        return ZsTest::rdh1UserCipherKey().privateKey.getModulus().size();
    }
};

TEST_F(Rdh1Decrypting, OpensARawMessageKeyOfTheBank)
{
    open();
    const ByteArray messageKey = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    ByteArray block = messageKey;
    block.padLeft(modulusLength(), 0x00);
    EXPECT_EQ(factory_->getHybridDecrypter()->decryptMessageKeyDefault(
                  *keyOf(KeyType::UserDecryption), encryptForUser(block)),
              messageKey);
}

TEST_F(Rdh1Decrypting, RefusesWhatIsNotAZeroPaddedKeyOfTheModulusLength)
{
    open();
    HybridDecrypter& decrypter = *factory_->getHybridDecrypter();
    ByteArray block(modulusLength(), 0x00);
    block.at(0) = 0x01;
    EXPECT_EQ(messageOf<PaddingException>([&] {
                  decrypter.decryptMessageKeyDefault(*keyOf(KeyType::UserDecryption),
                                                     encryptForUser(block));
              }),
              formatMessage(MessageId::RevocationKeyPaddingNotPossible));
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  decrypter.decryptMessageKeyDefault(*keyOf(KeyType::UserDecryption),
                                                     ByteArray(modulusLength() - 1, 0x01));
              }),
              formatMessage(MessageId::EncryptedMessageOderMessageKeyMustPadded));
}

// The user-key state is checked before the key type.
TEST_F(Rdh1Decrypting, TheUserKeysMustBeActiveBeforeTheKeyTypeIsLookedAt)
{
    open();
    const auto decrypt = [&] {
        factory_->getHybridDecrypter()->decryptMessageKeyDefault(*keyOf(KeyType::UserSigning),
                                                                 ByteArray(modulusLength(), 1));
    };
    EXPECT_EQ(messageOf<ParameterException>(decrypt),
              formatMessage(MessageId::InvalidDecryptionKey));
    Rdh1DiskFileBankConnection inactive = ZsTest::rdh1TestConnection();
    inactive.setKeyState(KeyState(false, false, true, true, false, false, false, false));
    ZsTest::Rdh1KeyFileOptions options;
    options.connections = std::vector<Rdh1DiskFileBankConnection>{inactive};
    open(options);
    EXPECT_EQ(messageOf<KeyNotValidatedException>(decrypt),
              formatMessage(MessageId::NotBothUserKeysValidated));
}

} // namespace
