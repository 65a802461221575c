#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// What the card box tells the chip-card main while the reader, a Secoder or
// the card runs an interaction of its own: begin and end of PIN entry on the
// keypad, of key generation and of confirmations, and the prompts of a PIN
// change on a class-2 reader.
enum SecurityBoxGuiEvent : int32_t {
    GuiEventCardPinEntryBegins = 0,
    GuiEventCardPinEntryEnds = 1,
    GuiEventSignaturePinEntryBegins = 2,
    GuiEventSignaturePinEntryEnds = 3,
    GuiEventKeyGenerationBegins = 4,
    GuiEventKeyGenerationEnds = 5,
    GuiEventSecoderConfirmationBegins = 6,
    GuiEventSecoderConfirmationEnds = 7,
    GuiEventChipTanConfirmationBegins = 8,
    GuiEventChipTanConfirmationEnds = 9,
    GuiEventTanPinEntryBegins = 10,
    GuiEventTanPinEntryEnds = 11,
    GuiEventPinChangeOldPin = 12,
    GuiEventPinChangeNewPin = 13,
    GuiEventPinChangeNewPinAgain = 14,
    GuiEventPinChangeOver = 15,
};

} // namespace ZeroradaRudazazUdozar
