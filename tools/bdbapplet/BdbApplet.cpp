#include "bdbapplet/BdbApplet.h"

#include <algorithm>

namespace CardSim {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kEndOfFile = 0x6282;
constexpr uint32_t kWholeFile = 256;
constexpr uint16_t kPinSet = 0x6700;
constexpr uint16_t kInitial = 0x6985;
constexpr uint16_t kBlocked = 0x6983;
constexpr uint16_t kSecurityNotSatisfied = 0x6982;
constexpr uint16_t kReferenceNotFound = 0x6A88;
constexpr uint16_t kInsNotSupported = 0x6D00;
constexpr size_t kRecordLength = 121;
constexpr size_t kKeyNumberOffset = 19;
constexpr size_t kCodeField = 8;

Response status(uint16_t sw)
{
    return Response{{}, sw};
}

bool ownsPin(uint8_t reference)
{
    return reference == BdbApplet::kPin || reference == BdbApplet::kEgPin;
}

} // namespace

void BdbApplet::install(SimulatedCard& card, const std::shared_ptr<BdbApplet>& applet)
{
    const auto hook = [applet](SimulatedCard& target, const CommandApdu& apdu) {
        return applet->answer(target, apdu);
    };
    for (const uint8_t ins : {0xA4, 0xB0, 0x20, 0x24, 0xD6, 0xDC, 0x22, 0x2A, 0x46}) {
        card.setCommandHook(0x00, ins, hook);
    }
    card.setCommandHook(0x80, 0xF6, hook);
    card.setCommandHook(0x80, 0xF0, hook);
    card.setCommandHook(0xF0, 0x47, hook);
}

Response BdbApplet::answer(SimulatedCard& card, const CommandApdu& apdu)
{
    if (apdu.cla == 0x80 && apdu.ins == 0xF6) {
        return Response{{0xC2, 0x01, static_cast<uint8_t>(0x20 + variant_), 0x00}, kOk};
    }
    if (apdu.cla == 0x80 && apdu.ins == 0xF0) {
        return ipfRecord(card, apdu);
    }
    if (apdu.cla == 0xF0) {
        return card.isVerified(kPin) ? status(kOk) : status(kSecurityNotSatisfied);
    }
    switch (apdu.ins) {
    case 0xA4:
        return select(card, apdu);
    case 0x20:
        return verify(card, apdu);
    case 0x24:
        return change(card, apdu);
    case 0xB0: {
        // Le 00 asks for the rest of the file, however short.
        Response response = card.executeOwn(apdu);
        if (response.statusWord == kEndOfFile && apdu.le == kWholeFile) {
            response.statusWord = kOk;
        }
        return response;
    }
    case 0xD6:
    case 0xDC:
        return card.isVerified(kEgPin) ? card.executeOwn(apdu) : status(kSecurityNotSatisfied);
    default:
        return card.isVerified(kPin) ? status(kOk) : status(kSecurityNotSatisfied);
    }
}

Response BdbApplet::verify(SimulatedCard& card, const CommandApdu& apdu)
{
    if (!ownsPin(apdu.p2) || card.currentDedicatedFile() != kDfBanking) {
        return card.executeOwn(apdu);
    }
    if (card.triesLeft(apdu.p2, kDfBanking) == 0) {
        return status(kBlocked);
    }
    const bool initial = card.isTransport(apdu.p2, kDfBanking);
    if (apdu.p2 == kPin && apdu.data.empty()) {
        return status(initial ? kInitial : kPinSet);
    }
    if (apdu.p2 == kEgPin && initial) {
        return status(kInitial);
    }
    return card.executeOwn(apdu);
}

Response BdbApplet::change(SimulatedCard& card, const CommandApdu& apdu)
{
    if (!ownsPin(apdu.p2) || card.currentDedicatedFile() != kDfBanking) {
        return card.executeOwn(apdu);
    }
    const Response response = card.executeOwn(apdu);
    if (response.statusWord != kOk || apdu.data.size() < kCodeField) {
        return response;
    }
    // The card takes the code it was changed with as presented.
    CommandApdu verify;
    verify.ins = 0x20;
    verify.p2 = apdu.p2;
    verify.data.assign(apdu.data.end() - static_cast<std::ptrdiff_t>(kCodeField), apdu.data.end());
    card.executeOwn(verify);
    return response;
}

Response BdbApplet::select(SimulatedCard& card, const CommandApdu& apdu)
{
    const Response response = card.executeOwn(apdu);
    const Bytes kdId{static_cast<uint8_t>(kKdId >> 8), static_cast<uint8_t>(kKdId & 0xFF)};
    if (response.statusWord != kOk || apdu.p1 != 0x00 || apdu.p2 != 0x00 || apdu.data != kdId) {
        return response;
    }
    const size_t length = card.transparentContent(kKdId).size();
    return Response{{0x62, 0x04, 0x80, 0x02, static_cast<uint8_t>(length >> 8),
                     static_cast<uint8_t>(length & 0xFF)},
                    kOk};
}

Response BdbApplet::ipfRecord(SimulatedCard& card, const CommandApdu& apdu) const
{
    if (variant_ != 3 || apdu.p1 != 0x9C || apdu.data.size() != 1) {
        return status(kInsNotSupported);
    }
    const Bytes ipf = card.transparentContent(kIpf);
    for (size_t at = 1; at + kRecordLength <= ipf.size(); at += kRecordLength) {
        if (ipf[at + kKeyNumberOffset] == apdu.data[0]) {
            const auto first = ipf.begin() + static_cast<std::ptrdiff_t>(at);
            return Response{Bytes(first, first + static_cast<std::ptrdiff_t>(kRecordLength)), kOk};
        }
    }
    return status(kReferenceNotFound);
}

} // namespace CardSim
