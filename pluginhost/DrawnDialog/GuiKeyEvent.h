#pragma once

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The dialog's key codes.
namespace GuiKeyCode {
inline constexpr int32_t Left = 0;
inline constexpr int32_t ShiftLeft = 1;
inline constexpr int32_t Right = 2;
inline constexpr int32_t ShiftRight = 3;
inline constexpr int32_t Up = 4;
inline constexpr int32_t Down = 5;
inline constexpr int32_t CtrlLeft = 6;
inline constexpr int32_t CtrlShiftLeft = 7;
inline constexpr int32_t CtrlRight = 8;
inline constexpr int32_t CtrlShiftRight = 9;
inline constexpr int32_t Home = 10;
inline constexpr int32_t ShiftHome = 11;
inline constexpr int32_t End = 12;
inline constexpr int32_t ShiftEnd = 13;
inline constexpr int32_t Backspace = 14;
inline constexpr int32_t Delete = 15;
inline constexpr int32_t Escape = 16;
inline constexpr int32_t Enter = 17;
inline constexpr int32_t Tab = 18;
inline constexpr int32_t ShiftTab = 19;
inline constexpr int32_t Cut = 20;
inline constexpr int32_t Copy = 21;
inline constexpr int32_t Paste = 22;
inline constexpr int32_t Text = 23;
} // namespace GuiKeyCode

// A key of the window, in the dialog's codes; the typed text (UTF-8) only
// for GuiKeyCode::Text.
struct GuiKeyEvent {
    int32_t code = GuiKeyCode::Text;
    std::string text;
};

} // namespace ZeroradaRudazazUdozar
