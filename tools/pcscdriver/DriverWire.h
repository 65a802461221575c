#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PcscDriver {

// What the reader driver inside pcscd and the test that serves its readers
// say to each other over the test's Unix socket: one request, one answer,
// both in this machine's byte order. A connection is one reader; it opens
// with Hello, whose payload names the reader's profile.
enum class Op : uint8_t {
    Hello = 1,
    Presence = 2,
    // arg: IFD_POWER_UP, IFD_POWER_DOWN or IFD_RESET; the answer holds the ATR.
    Power = 3,
    Transmit = 4,
    // arg: the control code; payload: the input.
    Control = 5,
    // arg: the protocol pcscd asks for (SCARD_PROTOCOL_T0 or _T1).
    SetProtocol = 6,
};

struct RequestHeader {
    uint8_t op;
    uint32_t arg;
    uint32_t length;
};

// result is an IFD handler response code (IFD_SUCCESS, IFD_ICC_PRESENT, ...).
struct AnswerHeader {
    int32_t result;
    uint32_t length;
};

// The largest payload either side accepts.
inline constexpr uint32_t kMaxPayload = 65536;

// Blocking whole-message transfers; false once the peer is gone.
bool sendAll(int socket, const void* data, size_t size);
bool receiveAll(int socket, void* data, size_t size);

} // namespace PcscDriver
