// The key pair of the DbSign card: finding it, reading its public key,
// generating a new one and signing with it.

#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/MediaCodes.h"
#include "DbSignCard/DbSignCard.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignCardKeys"};

constexpr uint16_t kNoSuchKey = 0x6A88;
constexpr uint16_t kNoSuchFile = 0x6A82;
constexpr uint32_t kFullKeyBits = 2048;
constexpr uint32_t kPiece = 255;
constexpr unsigned char kModulusLe = 0x00;
constexpr unsigned char kExponentLe = 0x03;

// Only these answers say that the key is not there. Anything else (a card
// in trouble, a refused query) must not look like a missing key, or the
// user's registered key would be deleted and replaced.
bool isMissingKey(const CardCommandException& e) noexcept
{
    const uint16_t statusWord = e.getCardResponse().getStatusWord();
    return statusWord == kNoSuchKey || statusWord == kNoSuchFile;
}

ByteArray withKeyId(const char* header, unsigned char keyId)
{
    ByteArray command = CardUtil::hexToBytes(header);
    command.append(keyId);
    return command;
}

} // namespace

void DbSignCard::clearKeyCache() noexcept
{
    modulus_.reset();
    exponent_.reset();
}

bool DbSignCard::queryCurrentKey()
{
    // The command names of the trace, by key.
    const bool second = currentKeyId_ != 0;
    ByteArray modulusQuery = withKeyId("803A", currentKeyId_);
    modulusQuery.append(0x01);
    ByteArray exponentQuery = withKeyId("803A", currentKeyId_);
    exponentQuery.append(0x02);
    try {
        ByteArray modulus = exchange(
            modulusQuery, second ? "QUERY PUBLIC KEY 1 MOD" : "QUERY PUBLIC KEY 0 MOD", kModulusLe);
        ByteArray exponent =
            exchange(exponentQuery, second ? "QUERY PUBLIC KEY 1 EXP" : "QUERY PUBLIC KEY 0 EXP",
                     kExponentLe);
        modulus_ = std::move(modulus);
        exponent_ = std::move(exponent);
        return true;
    } catch (const CardCommandException& e) {
        clearKeyCache();
        if (isMissingKey(e)) {
            return false;
        }
        throw;
    }
}

bool DbSignCard::findKey()
{
    selectStdApplication();
    currentKeyId_ = 0;
    clearKeyCache();
    if (!queryCurrentKey()) {
        return false;
    }
    if (RsaPublicKey(*modulus_, *exponent_).getModulusBitLength() < kFullKeyBits) {
        currentKeyId_ = 1;
        return queryCurrentKey();
    }
    return true;
}

bool DbSignCard::queryPublicKey()
{
    selectStdApplication();
    return queryCurrentKey();
}

RsaPublicKey DbSignCard::getPublicKey(bool mayGenerate)
{
    if (!modulus_ || !exponent_) {
        if (!findKey() && mayGenerate && pinVerified_) {
            generateKeyPair();
            queryPublicKey();
        }
    }
    if (modulus_ && exponent_) {
        return RsaPublicKey(*modulus_, *exponent_);
    }
    return RsaPublicKey();
}

void DbSignCard::generateKeyPair()
{
    selectStdApplication();
    clearKeyCache();
    const std::string id = std::to_string(currentKeyId_);
    try {
        exchange(withKeyId("8039 00", currentKeyId_), "DELETE KEY " + id);
    } catch (const CardCommandException&) {
        // No key pair to delete, as on a new card.
    }
    ByteArray templateData;
    appendTlv(templateData, "20", hexToBytes("0800"));
    appendTlv(templateData, "21", hexToBytes("0F"));
    appendTlv(templateData, "06", hexToBytes("01 03 02 01 03"));
    appendTlv(templateData, "07", hexToBytes("01 03 02 01 03"));
    exchange(buildApdu("8038 0000", templateData), "CREATE KEY-PAIR " + id);
    setStatus(MediaStatus::KeyGenerationBegin);
    try {
        exchange(withKeyId("0046 00", currentKeyId_), "GENERATE ASYMMETRIC KEY-PAIR " + id);
    } catch (...) {
        setStatus(MediaStatus::KeyGenerationEnd);
        throw;
    }
    setStatus(MediaStatus::KeyGenerationEnd);
}

ByteArray DbSignCard::computeSignature(const ByteArray& block)
{
    if (!modulus_ || !exponent_) {
        raise<SimpleException>(kSource, "internal error: no key data");
    }
    // The buffer's offset is one byte: a third piece could not be placed,
    // and a block cut short must not reach the card at all.
    if (block.size() > kMaxBlock) {
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
    selectStdApplication();
    const std::string id = std::to_string(currentKeyId_);
    ByteArray environment = hexToBytes("0022 41B6 06 8401");
    environment.append(currentKeyId_);
    environment.append(hexToBytes("8001 00"));
    exchange(environment, "MANAGE SECURITY ENVIRONMENT for keyID=" + id);
    for (uint32_t offset = 0; offset < block.size(); offset += kPiece) {
        ByteArray header = hexToBytes("00D6 FF");
        header.append(static_cast<unsigned char>(offset));
        const uint32_t count = std::min(kPiece, block.size() - offset);
        exchange(buildApdu(header, block.subArray(offset, count)),
                 "UPDATE BINARY cryptographic input buffer");
    }
    ByteArray length(static_cast<int32_t>(block.size()), 4, false);
    return exchange(buildApdu("802A 9E9A", length), "COMPUTE DIGITAL SIGNATURE");
}

} // namespace SecurityApi
