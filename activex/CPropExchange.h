#pragma once

#include "platform/ComOle.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Loading a control's properties from the container's property bag (the
// object element's PARAM values). Texts arrive as UTF-16 and are kept as
// UTF-8.
class CPropExchange {
public:
    CPropExchange(Com::IPropertyBag* bag, Com::IErrorLog* errorLog) : bag_(bag), errorLog_(errorLog)
    {
    }

    // Version of the properties; defaults are allowed.
    void ExchangeVersion(uint32_t version, bool useDefault);
    uint32_t version() const noexcept { return version_; }

    // Without default: false when the bag has no text of that name, and
    // the value keeps what it was.
    bool PX_String(std::string_view name, std::string& value);
    // With default: a missing text gives the default.
    bool PX_String(std::string_view name, std::string& value, std::string_view defaultValue);

private:
    Com::IPropertyBag* bag_;
    Com::IErrorLog* errorLog_;
    uint32_t version_ = 0;
};

} // namespace ZeroradaRudazazUdozar
