#include "Common/Values/CardResponse.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/CardResponse"};
} // namespace

// An answer longer than 65535 bytes cannot come from a card; it is refused
// rather than silently cut to its low 16 bits of length.
CardResponse::CardResponse(const void* buffer, unsigned length, int fromTerminal, bool sensitive)
    : fromTerminal_(fromTerminal != 0)
{
    if (length > kMaxLength) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    setBytes(ByteArray(buffer, length, sensitive));
}

CardResponse::CardResponse(const ByteArray& bytes, int fromTerminal)
    : fromTerminal_(fromTerminal != 0)
{
    if (bytes.size() > kMaxLength) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    setBytes(bytes);
}

void CardResponse::setBytes(const ByteArray& bytes)
{
    bytes_ = bytes;
    const uint32_t n = bytes_.size();
    statusWord_ =
        n < 2 ? 0 : static_cast<uint16_t>(bytes_.get()[n - 2] * 256 + bytes_.get()[n - 1]);
}

ByteArray CardResponse::getData() const
{
    return bytes_.size() < 2 ? ByteArray() : bytes_.subArray(0, bytes_.size() - 2);
}

} // namespace SecurityApi
