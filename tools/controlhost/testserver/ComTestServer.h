#pragma once

#include "platform/ComBase.h"

// The test server's one class: a counter behind an interface of its own.
namespace ComTestServer {

inline constexpr Com::CLSID CLSID_Counter = {
    0x5A7E0C01, 0x3B1D, 0x4C6E, {0x9A, 0x11, 0x20, 0x26, 0x12, 0x19, 0x00, 0x01}};
inline constexpr Com::IID IID_ICounter = {
    0x5A7E0C02, 0x3B1D, 0x4C6E, {0x9A, 0x11, 0x20, 0x26, 0x12, 0x19, 0x00, 0x02}};

class ICounter : public Com::IUnknown {
public:
    virtual Com::HRESULT Add(int32_t amount) = 0;
    virtual Com::HRESULT Get(int32_t* value) = 0;

protected:
    ~ICounter() = default;
};

} // namespace ComTestServer
