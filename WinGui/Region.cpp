/*
 * Owns one GDI region handle from its creation to its deletion.
 */
#include "Region.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "platform/WindowSystem.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"WinGui/Region"};
} // namespace

// The rectangle with all edges 0 covers nothing, yet yields a real handle that GDI can copy
// another region into.
Region::Region() : region_(Platform::createRectRegion(0, 0, 0, 0))
{
    if (region_ == nullptr) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in CreateRectRgn (errorCode=" +
                         std::to_string(Platform::getLastWindowError()) + ")");
    }
}

Region::~Region()
{
    Platform::deleteObject(region_);
}

} // namespace ZeroradaRudazazUdozar
