#pragma once

#include "platform/ComBase.h"

#include <new>
#include <utility>

namespace ZeroradaRudazazUdozar {

// Runs the body of a COM entry point: nothing thrown reaches the caller,
// which is the container or the system's loader. Running out of memory
// gives E_OUTOFMEMORY, any other failure E_FAIL.
template <class Body> Com::HRESULT comEntryBarrier(Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return Com::E_OUTOFMEMORY;
    } catch (...) {
        return Com::E_FAIL;
    }
}

} // namespace ZeroradaRudazazUdozar
