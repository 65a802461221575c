// The chip-card sign and login modes through the shipped host on simulated
// SECCOS cards behind a private pcscd; OpenSSL checks what the card signed.
#include "SigningCardRun.h"

#include "support/RsaKeyMaker.h"

#include <openssl/evp.h>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

std::string tlv(const std::string& tag, const std::string& value)
{
    return std::string(1, static_cast<char>(std::stoi(tag, nullptr, 16))) +
           std::string(1, static_cast<char>(value.size())) + value;
}

CardSim::Bytes bytesOf(const std::string& raw)
{
    return CardSim::Bytes(raw.begin(), raw.end());
}

std::string rawOf(const SecurityApi::ByteArray& bytes)
{
    return bytes.toStdString();
}

// The bank's signing key: number 3, version 1.
const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

// The hash value a SECCOS card keeps of a bank key: SHA-256 over the
// exponent padded to the modulus length, then the modulus.
std::string bankKeyHash(const ZsTest::TestRsaKey& key)
{
    const std::string modulus = rawOf(key.publicKey.getModulus());
    std::string exponent = rawOf(key.publicKey.getExponent());
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    return digest(EVP_sha256(), exponent + modulus);
}

// A notepad record "002" of the page's account with the hash value of the
// bank key (number, version), user id `userId` (none when empty).
CardSim::Bytes bankEntry(const std::string& userId, const std::string& keyHash,
                         const std::string& number = "003", const std::string& version = "001")
{
    const std::string hashInfo = number + version + "\x03" + keyHash;
    const std::string bank = tlv("E1", tlv("C2", "280") + tlv("C3", "12345678") +
                                           tlv("C4", hashInfo) + tlv("C5", "\x07"));
    const std::string communication = tlv("E2", tlv("C6", "\x02") + tlv("C7", "hbci.example"));
    const std::string user = tlv("E3", (userId.empty() ? std::string() : tlv("C8", userId)) +
                                           tlv("CA", "009002009002009002"));
    return bytesOf(tlv("F0", tlv("C0", "002") + bank + communication + user));
}

std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return shown;
}

class SignCardHostTest : public CardHostTest {
protected:
    SignCardHostTest()
    {
        for (const auto& [name, value] : bankPage(kEbics, "")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        bankPem = writePrivateKeyPem(dir.path() / "bank.pem", bankKey());
        parameters["BankSignKeyModulus"] = b64(bankKey().publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey().publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
    }

    Image::Options card(uint8_t generation, const std::string& userId = "USER1")
    {
        Image::Options options;
        options.generation = generation;
        options.notepadContent = {{1, bankEntry(userId, bankKeyHash(bankKey()))}};
        return options;
    }

    // The bank's X002 signature over the page as it stands.
    void signAsBank()
    {
        parameters["BankSignature"] = b64(x002Signature(bankPem, signedParameterText(parameters)));
    }

    bool verifies(const ZsTest::TestRsaKey& key, const std::string& hash,
                  const std::string& signature, bool pss)
    {
        return opensslVerifies(writePublicKeyPem(dir.path() / "user.pem", key), hash, signature,
                               pss, dir.path());
    }

    std::string bankPem;
};

TEST_F(SignCardHostTest, EbicsSignsOnASeccos6CardAndOpensslVerifies)
{
    const Image::Options options = card(6);
    front.insert(0, Image::make(options));
    const std::string hash = digest(EVP_sha256(), "order data");
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigHashValue"] = b64(hash);
    signAsBank();
    const CardRunEnd end = run(kEbics, "", "", typing({options.cardPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(
        verifies(*Image::keys(options).aut, hash, unb64(end.result.at("SignatureValue")), false));
}

} // namespace
