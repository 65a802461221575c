#pragma once

#include "Common/Objects/HeapObject.h"
#include "Core/SecurityMethod.h"

#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The protocol families of the security boxes: which signature formats a
// plug-in type uses and which parameter rules apply to it.
namespace ProtocolFamily {
inline constexpr int32_t HBCI = 0;
inline constexpr int32_t EBICS = 1;
inline constexpr int32_t Secoder = 2;
} // namespace ProtocolFamily

// The factory of a mode's security box. The main factory creates one with
// each mode object, chosen by the plug-in type; the mode asks it how to read
// the page's "SecurityMethod" and finally to create the box. Each factory
// class fixes its protocol family; factories hold no other state.
class SecurityBoxFactory : public SecurityApi::HeapObject {
public:
    ~SecurityBoxFactory() override;

    // The security method of a text by the plug-in type's syntax;
    // NotSupportedException "Security method not supported: " and the text
    // when the text does not follow it.
    virtual SecurityMethod parseSecurityMethod(std::string_view text) const = 0;
    // Whether the plug-in type can use the text as its security method.
    // Never throws: a text it cannot parse gives false.
    virtual bool isValidSecurityMethod(std::string_view text) const = 0;
    // Whether the plug-in type can create digital signatures (EBICS A00x).
    virtual bool supportsDigitalSignature() const = 0;

    // 0 HBCI, 1 EBICS, 2 Secoder (ProtocolFamily).
    const int32_t protocolFamily;

protected:
    explicit SecurityBoxFactory(int32_t family) : protocolFamily(family) {}
};

} // namespace ZeroradaRudazazUdozar
