/*
 * Produces the card's MAC signatures. Forms taking data hash it first, forms with kinds test them
 * first, and all of them meet in signHashValueWithoutSettingSignatureCounter, which sends two
 * commands: one stores the right part of the hash, the next hands over the left part and fetches
 * the MAC. The default forms then raise the counter before they return.
 */
#include "DesTyp1Card/DesTyp1Signer.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "DesCardCommon/DesCardSignatureCountManager.h"
#include "DesTyp1Card/DesTyp1Card.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1Signer"};
constexpr const char* kOperation = "DesTyp1Signer::signHashValueWithoutSettingSignatureCounter";
constexpr uint32_t kLeftPart = 8;
constexpr uint32_t kSignatureOffset = 16;
constexpr uint32_t kSignatureLength = 8;

// READ RECORD of the hash input record with secure messaging: a control
// reference template for the cryptographic checksum over the left part,
// and the expected-length object.
ByteArray macCommand(const ByteArray& left)
{
    // The lengths are fixed for a left part of 8 bytes: 87 holds 8, B4 holds 2 + 8 = 10 (0A), BA
    // holds 2 + 10 = 12 (0C), and with the 3 bytes of object 96 the data field has 2 + 12 + 3 = 17
    // (11). DC is the short file identifier 1B shifted left by three, plus 4 for access by record
    // number.
    ByteArray command = ByteArray::fromHex("08B201DC11BA0CB40A8708");
    command.append(left);
    command.append(ByteArray::fromHex("96010000"));
    return command;
}

void checkProcedure(int32_t padding, int32_t hash)
{
    if (!DesTyp1Signer::isOwnProcedure(padding, hash)) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
}

} // namespace

DesTyp1Signer::~DesTyp1Signer() = default;

ByteArray DesTyp1Signer::signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                                  int32_t hash)
{
    checkProcedure(padding, hash);
    return signDataDefault(key, data);
}

ByteArray DesTyp1Signer::signDataDefault(const KeyIdentifier& key, const ByteArray& data)
{
    ByteArray signature = signDataWithoutSettingSignatureCounter(key, data);
    // An exception here leaves the function before the return, so the computed signature never
    // reaches the caller.
    incrementSignatureCounter(key);
    return signature;
}

ByteArray DesTyp1Signer::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                       int32_t padding, int32_t hash)
{
    checkProcedure(padding, hash);
    return signHashValueDefault(key, hashValue);
}

ByteArray DesTyp1Signer::signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue)
{
    ByteArray signature = signHashValueWithoutSettingSignatureCounter(key, hashValue);
    incrementSignatureCounter(key);
    return signature;
}

ByteArray DesTyp1Signer::signDataWithoutSettingSignatureCounter(const KeyIdentifier& key,
                                                                const ByteArray& data)
{
    return signHashValueWithoutSettingSignatureCounter(key, hashData(key, data));
}

ByteArray DesTyp1Signer::signHashValueWithoutSettingSignatureCounter(const KeyIdentifier&,
                                                                     const ByteArray& hashValue)
{
    // The byte access refuses a hash without a right part (message 54).
    static_cast<void>(hashValue.at(kLeftPart));
    // A 20-byte RIPEMD-160 value splits into 8 bytes on the left and 12 on the right.
    const ByteArray left = hashValue.subArray(0, kLeftPart);
    const ByteArray right = hashValue.subArray(kLeftPart, hashValue.size() - kLeftPart);
    // The right part must be in the record before the MAC command, which reads that same record.
    const CardResponse stored = card_->sendCommand(
        CardBaseFunctions::updateRecordApdu(DesTyp1Card::kHashInputFile, 1, right), kOperation);
    if (stored.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::UpdatingFieldFailed, stored.getStatusWord()),
            stored, __LINE__, kSource.text());
    }
    const CardResponse response = card_->sendCommand(macCommand(left), kOperation);
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::SigningFailed, response.getStatusWord()),
            response, __LINE__, kSource.text());
    }
    const ByteArray data = response.getData();
    // Touching byte 16 + 8 - 1 = 23 makes the byte access refuse an answer too short to hold the
    // whole signature, which is bytes 16 to 23.
    static_cast<void>(data.at(kSignatureOffset + kSignatureLength - 1));
    return data.subArray(kSignatureOffset, kSignatureLength);
}

void DesTyp1Signer::incrementSignatureCounter(const KeyIdentifier& key)
{
    DesCardSignatureCountManager counter(card_);
    // The new value is derived from the card's own counter and not from a copy kept here: a stored
    // 41 is written back as 42.
    counter.setSignatureCounter(key, counter.getSignatureCounter(key) + 1);
}

} // namespace SecurityApi
