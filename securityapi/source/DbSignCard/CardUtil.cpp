/*
 * Turns readable hexadecimal text into bytes and assembles command APDUs and TLV elements from
 * them, with the text overloads converting through hexToBytes first.
 */
#include "DbSignCard/CardUtil.h"

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/CardUtil"};
constexpr uint32_t kMaxShortLc = 255;

} // namespace

ByteArray CardUtil::hexToBytes(std::string_view text)
{
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    return ByteArray::fromHex(digits);
}

ByteArray CardUtil::buildApdu(const ByteArray& header, const ByteArray& data)
{
    if (data.size() > kMaxShortLc) {
        raise<ParameterException>(kSource, MessageId::ByteArrayAlreadyLongerThanSize);
    }
    ByteArray command(header);
    command.append(static_cast<unsigned char>(data.size()));
    command.append(data);
    // The command starts as a copy of the header, so the sensitive mark of the data, such as a PIN
    // field, is set on it explicitly.
    if (data.isSensitive()) {
        command.setSensitive();
    }
    return command;
}

ByteArray CardUtil::buildApdu(std::string_view header, const ByteArray& data)
{
    return buildApdu(hexToBytes(header), data);
}

void CardUtil::appendTlv(ByteArray& target, std::string_view tag, const ByteArray& value)
{
    // Encapsulation works in place and therefore gets a copy; tag 20 with value 08 00 is appended
    // as 20 02 08 00.
    ByteArray element(value);
    TlvParserAndGenerator::encapsulate(element, hexToBytes(tag));
    target.append(element);
}

} // namespace SecurityApi
