#pragma once

#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// What a card start gives: empty when no card was started, else the factory
// of the started card medium, the medium type code that was asked for and
// whether the card lacks a DF_TAN application. A plain value: a copy shares
// the factory.
struct CardStartResult {
    SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory> mediaFactory;
    int32_t mediumType = 0;
    bool noTanApplication = true;

    bool isStarted() const noexcept { return mediaFactory != nullptr; }
};

} // namespace ZeroradaRudazazUdozar
