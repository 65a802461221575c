/*
 * Splits the reader's answer into length-prefixed fields and renders the first two as text.
 * Parsing marks its copy of the answer and each field as sensitive. The getters read only those
 * fields, so parsing must come first.
 */
#include "SeccosCard/SecoderTransmitHhducAnswer.h"

#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/BigInteger.h"

#include <algorithm>

namespace SecurityApi {

namespace {
constexpr const char* kSourceFile = "../securityapi/source/SeccosCard/SecoderTransmitHhducAnswer";
} // namespace

SecoderTransmitHhducAnswer SecoderTransmitHhducAnswer::parse(const ByteArray& answer)
{
    SecoderTransmitHhducAnswer parsed;
    parsed.rawAnswer_ = answer;
    parsed.rawAnswer_.setSensitive();
    uint32_t offset = 0;
    for (ByteArray& field : parsed.fields_) {
        // A missing length byte also throws. The subtraction cannot wrap, as the offset is already
        // below the size: with 5 bytes and offset 3, length 1 passes and 2 throws.
        if (offset >= answer.size() || answer.at(offset) > answer.size() - offset - 1) {
            throw SecoderCommandException(
                formatMessage(MessageId::AnswerSecoderTransmitHHdUCInvalid), std::nullopt, __LINE__,
                kSourceFile);
        }
        const uint32_t length = answer.at(offset);
        field = parsed.rawAnswer_.subArray(offset + 1, length);
        field.setSensitive();
        // A zero length moves on by one byte and leaves an empty field.
        offset += 1 + length;
    }
    return parsed;
}

ByteArray SecoderTransmitHhducAnswer::getTan() const
{
    const ByteArray& field = fields_[0];
    ByteArray digits(field.size() * 2, static_cast<unsigned char>(0));
    digits.setSensitive();
    for (uint32_t i = 0; i < field.size(); ++i) {
        digits.at(2 * i) = static_cast<unsigned char>(hexDigitChar(field.at(i) >> 4));
        digits.at(2 * i + 1) = static_cast<unsigned char>(hexDigitChar(field.at(i) & 0x0F));
    }
    const auto isDecimal = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const uint32_t length = digits.size();
    // F counts as filler only after nothing but decimal digits: bytes 12 34 5F give 12345, while
    // 1A 5F stays 1A5F.
    if (length > 0 && digits.at(length - 1) == 'F' &&
        std::all_of(digits.get(), digits.get() + length - 1, isDecimal)) {
        return digits.subArray(0, length - 1);
    }
    return digits;
}

std::string SecoderTransmitHhducAnswer::getAtc() const
{
    // The explicit sign keeps a counter with its top bit set from turning negative.
    return BigInteger::create(BigInteger::Sign::Positive, fields_[1])->toDecimalString();
}

} // namespace SecurityApi
