/*
 * Reads text properties from the container's bag and converts them to UTF-8, with a default or
 * without.
 */
#include "CPropExchange.h"

#include "platform/TextConversion.h"

namespace ZeroradaRudazazUdozar {

using namespace Com;

void CPropExchange::ExchangeVersion(uint32_t version, bool)
{
    version_ = version;
}

bool CPropExchange::PX_String(std::string_view name, std::string& value)
{
    if (bag_ == nullptr) {
        return false;
    }
    const std::u16string wideName = Platform::utf8ToUtf16(name);
    VARIANT read;
    // The type set before the call tells the bag which type is wanted; an answer of another type
    // counts as missing.
    read.vt = VT_BSTR;
    read.bstrVal = nullptr;
    const HRESULT result = bag_->Read(wideName.c_str(), &read, errorLog_);
    bool found = false;
    if (succeeded(result) && read.vt == VT_BSTR) {
        value = Platform::utf16ToUtf8(bstrView(read.bstrVal));
        found = true;
    }
    // Frees the string the bag allocated, after its text was copied into value.
    variantClear(&read);
    return found;
}

bool CPropExchange::PX_String(std::string_view name, std::string& value,
                              std::string_view defaultValue)
{
    // Relies on the other overload to report absence; a text that is present but empty is kept,
    // not replaced.
    if (!PX_String(name, value)) {
        value = std::string(defaultValue);
    }
    return true;
}

} // namespace ZeroradaRudazazUdozar
