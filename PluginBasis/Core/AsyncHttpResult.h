#pragma once

#include "Common/Objects/HeapObject.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The result of one asynchronous XML POST, filled by the host when the
// request ends; the mode that made the request reads it in its completion
// step.
class AsyncHttpResult : public SecurityApi::HeapObject {
public:
    // The request ended with an answer or a failure; false when the
    // completion runs without either (a time-out in hosts that watch one).
    bool finished = false;
    // The request ended with an answer: responseText holds its body.
    bool successful = false;
    // Why the request failed, when finished and not successful.
    std::string errorText;
    std::string responseText;
};

} // namespace ZeroradaRudazazUdozar
