#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The stage of a secure-messaging exchange a document belongs to.
enum class SecMsgMode : int32_t {
    InitSecMsg = 0,      // the first document, built from the page's parameters
    SecMsg = 1,          // server document with card commands to run
    EndSecMsg = 2,       // the server ends the exchange, maybe with an error
    EndSecMsgWithSig = 3 // the server ends it with one command, then a signature
};

} // namespace ZeroradaRudazazUdozar
