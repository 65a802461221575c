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
    uint32_t offset = 0;
    for (ByteArray& field : parsed.fields_) {
        if (offset >= answer.size() || answer.at(offset) > answer.size() - offset - 1) {
            throw SecoderCommandException(
                formatMessage(MessageId::AnswerSecoderTransmitHHdUCInvalid), std::nullopt, __LINE__,
                kSourceFile);
        }
        const uint32_t length = answer.at(offset);
        field = answer.subArray(offset + 1, length);
        offset += 1 + length;
    }
    return parsed;
}

std::string SecoderTransmitHhducAnswer::getTan() const
{
    std::string tan = fields_[0].toHexString();
    if (!tan.empty() && tan.back() == 'F' &&
        std::all_of(tan.begin(), tan.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
        tan.pop_back();
    }
    return tan;
}

std::string SecoderTransmitHhducAnswer::getAtc() const
{
    return BigInteger::create(BigInteger::Sign::Positive, fields_[1])->toDecimalString();
}

} // namespace SecurityApi
