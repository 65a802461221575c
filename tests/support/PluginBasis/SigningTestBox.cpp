/*
 * Plays a signing medium in tests: it makes real RSA signatures with fixed test keys and takes its
 * other answers from the medium value given at construction. Many methods first append their name
 * and arguments to calls, so a test can check which operations ran and in what order. The setters
 * and the account selection by codes write to medium, while the getters return what it holds at
 * that moment. The two functions at the end build accounts and public keys to fill such a medium
 * with.
 */
#include "support/SigningTestBox.h"

#include "Common/Crypto/HashFunctions.h"
#include "Core/InvalidSignatureException.h"

#include <openssl/evp.h>

#include <algorithm>
#include <utility>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

// An unset type shows as "-", so a call without one is logged as "signAut(-)".
std::string typeName(const std::optional<ZeroradaRudazazUdozar::AuthSignatureType>& type)
{
    return type.has_value() ? type->getName() : "-";
}
std::string typeName(const std::optional<ZeroradaRudazazUdozar::DigitalSignatureType>& type)
{
    return type.has_value() ? type->getName() : "-";
}

std::string bytesOf(const ByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

// The medium and the security method are taken over by value, so the box works on its own copy and
// later changes to the caller's objects do not reach it.
SigningTestBox::SigningTestBox(
    ZeroradaRudazazUdozar::SignatureKind kind, SecurityMethod securityMethod, Medium answers,
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters,
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger)
    : BaseSecurityBox(kind, std::move(parameters), std::move(logger)), medium(std::move(answers)),
      method(std::move(securityMethod))
{
}

// The three roles use different key lengths, 1024, 1536 and 2048 bits, so their signatures are
// 128, 192 and 256 bytes long and a mix-up of keys shows at once.
const TestRsaKey& SigningTestBox::userSignKey()
{
    return rsaTestKey(1024);
}

const TestRsaKey& SigningTestBox::userDigSignKey()
{
    return rsaTestKey(1536);
}

// Stands for the bank's side: verifySignature accepts only signatures made with this key, so a
// test has to sign its bank data with it.
const TestRsaKey& SigningTestBox::bankSignKey()
{
    return rsaTestKey(2048);
}

// The type affects only the log entry; key and hash stay the same whatever is passed.
ByteArray SigningTestBox::signAut(const ByteArray& data, const Optional<AuthSignatureType>& type)
{
    calls.push_back("signAut(" + typeName(type) + ")");
    return opensslSign(userSignKey(), data, EVP_sha256(), false);
}

// Uses the same key and hash as signAut, so only the entry in calls tells the two operations
// apart.
ByteArray SigningTestBox::signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type)
{
    calls.push_back("signDig(" + typeName(type) + ")");
    return opensslSign(userSignKey(), data, EVP_sha256(), false);
}

// Expects a finished SHA-256 digest of 32 bytes, such as computeHashValueAut returns, not the data
// itself.
ByteArray SigningTestBox::signHashValueAut(const ByteArray& hashValue,
                                           const Optional<AuthSignatureType>& type)
{
    calls.push_back("signHashValueAut(" + typeName(type) + ")");
    return opensslSignDigest(userSignKey(), hashValue, EVP_sha256());
}

ByteArray SigningTestBox::signHashValueDig(const ByteArray& hashValue,
                                           const Optional<DigitalSignatureType>& type)
{
    calls.push_back("signHashValueDig(" + typeName(type) + ")");
    return opensslSignDigest(userSignKey(), hashValue, EVP_sha256());
}

// Has to stay with SHA-256 as long as signHashValueAut signs with EVP_sha256, because the digest
// computed here is what a caller passes on to it.
ByteArray SigningTestBox::computeHashValueAut(const ByteArray& data,
                                              const Optional<AuthSignatureType>& type)
{
    calls.push_back("computeHashValueAut(" + typeName(type) + ")");
    return SecurityApi::sha256(data);
}

ByteArray SigningTestBox::computeHashValueDig(const ByteArray& data,
                                              const Optional<DigitalSignatureType>& type)
{
    calls.push_back("computeHashValueDig(" + typeName(type) + ")");
    return SecurityApi::sha256(data);
}

// Signs with the separate 1536-bit key, unlike signDig, which shares the key of signAut.
ByteArray SigningTestBox::signDigitally(const ByteArray& data,
                                        const Optional<DigitalSignatureType>& type)
{
    calls.push_back("signDigitally(" + typeName(type) + ")");
    return opensslSign(userDigSignKey(), data, EVP_sha256(), false);
}

ByteArray SigningTestBox::signHashValueDigitally(const ByteArray& hashValue,
                                                 const Optional<DigitalSignatureType>& type)
{
    calls.push_back("signHashValueDigitally(" + typeName(type) + ")");
    return opensslSignDigest(userDigSignKey(), hashValue, EVP_sha256());
}

// Hashes like the other two compute methods, but the digest is meant for signHashValueDigitally
// and its separate key.
ByteArray SigningTestBox::computeHashValueDigitally(const ByteArray& data,
                                                    const Optional<DigitalSignatureType>& type)
{
    calls.push_back("computeHashValueDigitally(" + typeName(type) + ")");
    return SecurityApi::sha256(data);
}

// Reports a bad signature by throwing, so false is never returned. The unchecked flag changes only
// the log entry; the signature is verified either way. The entry is written first, so a failed
// check also appears in calls.
bool SigningTestBox::verifySignature(const ByteArray& data, const ByteArray& signature,
                                     bool unchecked)
{
    calls.push_back(std::string("verifySignature(") + (unchecked ? "unchecked" : "checked") + ")");
    if (!opensslVerify(bankSignKey(), data, signature, EVP_sha256(), false)) {
        throw ZeroradaRudazazUdozar::InvalidSignatureException("Invalid bank signature", 0,
                                                               "PluginBasis/SecurityBox");
    }
    return true;
}

SigningTestBox::SecurityMethod SigningTestBox::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseEbics(text);
}

// A text must first be an EBICS method at all; only then is it parsed. An empty knownMethods list
// places no further limit, so every EBICS method passes.
bool SigningTestBox::isValidSecurityMethod(const std::string& text)
{
    if (!SecurityMethod::isEbicsSecurityMethod(text)) {
        return false;
    }
    // The comparison uses the parsed method's own spelling, so knownMethods must hold names in the
    // form toString returns.
    const std::string name = SecurityMethod::parseEbics(text).toString();
    return medium.knownMethods.empty() ||
           std::find(medium.knownMethods.begin(), medium.knownMethods.end(), name) !=
               medium.knownMethods.end();
}

// Like the three setters after it, this logs the value and also stores it in medium, so later
// reads of medium see the change.
void SigningTestBox::setCountryCode(const std::string& value)
{
    calls.push_back("setCountryCode(" + value + ")");
    medium.countryCode = value;
}

void SigningTestBox::setBankCode(const std::string& value)
{
    calls.push_back("setBankCode(" + value + ")");
    medium.bankCode = value;
}

void SigningTestBox::setUserId(const std::string& value)
{
    calls.push_back("setUserId(" + value + ")");
    medium.userId = value;
}

void SigningTestBox::setCommunicationAddress(const std::string& value)
{
    calls.push_back("setCommunicationAddress(" + value + ")");
    medium.communicationAddress = value;
}

// Returns the preset number. Signing does not raise it, so a test that expects a rising counter
// has to change medium itself.
int32_t SigningTestBox::getSignatureCounter()
{
    calls.push_back("getSignatureCounter");
    return medium.counter;
}

int32_t SigningTestBox::getDigitalSignatureCounter()
{
    calls.push_back("getDigitalSignatureCounter");
    return medium.digitalCounter;
}

// No key is generated: repeated calls return the same preset key, and medium.signKey is not
// replaced by it. The other two new-key getters work alike.
SigningTestBox::PublicKeyRSA SigningTestBox::getNewPublicUserSignKey()
{
    calls.push_back("getNewPublicUserSignKey");
    return medium.newSignKey;
}

SigningTestBox::PublicKeyRSA SigningTestBox::getNewPublicUserCiphKey()
{
    calls.push_back("getNewPublicUserCiphKey");
    return medium.newCiphKey;
}

SigningTestBox::PublicKeyRSA SigningTestBox::getNewPublicUserDigSignKey()
{
    calls.push_back("getNewPublicUserDigSignKey");
    return medium.newDigSignKey;
}

// The key parts come from medium.signKey, not from userSignKey(), so a test that verifies
// signatures against the reported key must fill medium to match. These modulus and exponent
// getters leave no entry in calls.
std::string SigningTestBox::getPublicUserSignKeyModulus()
{
    return bytesOf(medium.signKey.getModulus());
}

std::string SigningTestBox::getPublicUserSignKeyExponent()
{
    return bytesOf(medium.signKey.getExponent());
}

std::string SigningTestBox::getPublicUserCiphKeyModulus()
{
    return bytesOf(medium.ciphKey.getModulus());
}

std::string SigningTestBox::getPublicUserCiphKeyExponent()
{
    return bytesOf(medium.ciphKey.getExponent());
}

std::string SigningTestBox::getPublicUserDigSignKeyModulus()
{
    return bytesOf(medium.digSignKey.getModulus());
}

std::string SigningTestBox::getPublicUserDigSignKeyExponent()
{
    return bytesOf(medium.digSignKey.getExponent());
}

// Selecting by codes overwrites the three values in medium without looking them up in the account
// lists, so an unknown account is accepted too.
void SigningTestBox::selectBankAccount(const std::string& countryCode, const std::string& bankCode,
                                       const std::string& userId)
{
    calls.push_back("selectBankAccount(" + countryCode + "," + bankCode + "," + userId + ")");
    medium.countryCode = countryCode;
    medium.bankCode = bankCode;
    medium.userId = userId;
}

// Only logs: medium keeps its codes and user id, whatever the position.
void SigningTestBox::selectBankAccount(int32_t position)
{
    calls.push_back("selectBankAccount(" + std::to_string(position) + ")");
}

// The account is logged but not added to a list, so the account getters return the same as before.
void SigningTestBox::addBankAccount(const std::string& countryCode, const std::string& bankCode,
                                    const std::string& communicationAddress)
{
    calls.push_back("addBankAccount(" + countryCode + "," + bankCode + "," + communicationAddress +
                    ")");
}

// The criteria are logged, not applied: the answer is matchingAccounts as the test prepared it,
// even if its entries do not fit the arguments.
std::vector<SigningTestBox::BankingAccount>
SigningTestBox::getBankAccounts(const std::string& countryCode, const std::string& bankCode,
                                const std::string& userId, const std::string& bankCodeList,
                                const std::string& bankCodePattern)
{
    calls.push_back("getBankAccounts(" + countryCode + "," + bankCode + "," + userId + "," +
                    bankCodeList + "," + bankCodePattern + ")");
    return medium.matchingAccounts;
}

// Returns its own prepared list and logs nothing. The three account lists are independent, so a
// test must keep them consistent where that matters.
std::vector<SigningTestBox::BankingAccount> SigningTestBox::getBankAccounts()
{
    return medium.nonEmptyAccounts;
}

std::vector<SigningTestBox::BankingAccount> SigningTestBox::getAllBankAccounts()
{
    return medium.allAccounts;
}

// Sets just these four values; the account's other fields stay as its default constructor leaves
// them.
SecurityApi::BankingAccount testAccount(int16_t reference, const std::string& bankCode,
                                        const std::string& userId, const std::string& countryCode)
{
    SecurityApi::BankingAccount account;
    account.setBankReference(reference);
    account.setCountryCode(countryCode);
    account.setBankCode(bankCode);
    account.setUserId(userId);
    return account;
}

// Takes only the public half of the test key. Number and version come from the caller, so one RSA
// key can appear under several key numbers or versions.
SecurityApi::PublicKeyRSA testPublicKey(const TestRsaKey& key, uint16_t number, uint16_t version)
{
    return SecurityApi::PublicKeyRSA(key.publicKey.getModulus(), key.publicKey.getExponent(),
                                     number, version, "");
}

} // namespace ZsTest
