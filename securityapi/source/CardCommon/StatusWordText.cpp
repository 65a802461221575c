/*
 * Turns the two status bytes of a card or terminal response into one line of English text for
 * messages. getStatusWordText splits the word, explanation picks a sentence by the high byte, and
 * for some high bytes a table lookup adds the meaning of the low byte. The tables are constant and
 * no state is kept, so calls don't depend on each other. A separate check tests the high byte for
 * an unsupported class.
 */
#include "CardCommon/StatusWordText.h"

#include <cstdio>

namespace SecurityApi {

namespace {

// Stands for a low byte of 00, while the next text stands for a low byte that the table doesn't
// list.
constexpr const char* kNoInformation = "No information given";
constexpr const char* kNoFurtherText = "no further return text found";

struct Sw2Text {
    uint8_t sw2;
    const char* text;
};

// Looks SW2 up in one of the tables; 00 is "No information given" in every
// table but the Secoder one, which passes withZero = false.
template <size_t N>
std::string sw2Text(const Sw2Text (&table)[N], uint8_t sw2, bool withZero = true)
{
    // Handled ahead of the search, so the tables that use this default need no row for 00.
    if (withZero && sw2 == 0x00) {
        return kNoInformation;
    }
    // The array is taken by reference with its size deduced, so a row can be added without
    // changing a count. The first matching row wins.
    for (const Sw2Text& entry : table) {
        if (entry.sw2 == sw2) {
            return entry.text;
        }
    }
    return kNoFurtherText;
}

constexpr Sw2Text kTable62[] = {
    {0x81, "Part of returned data may be corrupted"},
    {0x82, "End of file/record reached before reading Le bytes"},
    {0x83, "Selected file invalidated"},
    {0x84, "FCI not formatted according to 5.1.5"},
};

// The counter values of this high byte aren't rows here; table63Text deals with them before it
// searches.
constexpr Sw2Text kTable63[] = {
    {0x81, "File filled up by the last write"},
};

constexpr Sw2Text kTable65[] = {
    {0x81, "Memory failure"},
};

constexpr Sw2Text kTable68[] = {
    {0x81, "Logical channel not supported"},
    {0x82, "Secure messaging not supported"},
};

constexpr Sw2Text kTable69[] = {
    {0x81, "Command incompatible with file structure"},
    {0x82, "Security status not satisfied"},
    {0x83, "Authentication method blocked"},
    {0x84, "Referenced data invalidated"},
    {0x85, "Conditions of use not satisfied"},
    {0x86, "Command not allowed (no current EF)"},
    {0x87, "Expected SM data objects missing"},
    {0x88, "SM data objects incorrect"},
};

constexpr Sw2Text kTable6A[] = {
    {0x80, "Incorrect parameters in the data field"},
    {0x81, "Function not supported"},
    {0x82, "File not found"},
    {0x83, "Record not found"},
    {0x84, "Not enough memory space in the file"},
    {0x85, "Lc inconsistent with TLV structure"},
    {0x86, "Incorrect parameters P1-P2"},
    {0x87, "Lc inconsistent with P1-P2"},
    {0x88, "Referenced data not found"},
};

// Return codes of Secoder readers and of the TAN-generating card applications.
constexpr Sw2Text kTable6F[] = {
    {0x01, "The user pressed the cancel key"},
    {0x02, "Number of VisData entries exceeds 255"},
    {0x03,
     "Size of VisData content exceeds 246 bytes or entry length exceeds entry length field size"},
    {0x04, "VisData structure does not comply with Secoder command parameters"},
    {0x05, "VisData value does not comply with Secoder command parameters"},
    {0x06,
     "Length at position 4, POF or Controlbyte error (HHdUC) OR Invalid Secoder command input (unspecific)"},
    {0x07, "Data block exceeds display size (Secoder command input)"},
    {0x0A, "IC card error (unspecific), communication with ICC not possible"},
    {0x0B, "Invalid IC card response"},
    {0x0C, "Timeout of Cardholder Interaction"},
    {0x0D, "The Secoder state does not allow the execution"},
    {0xE0, "Communication error"},
    {0xE1, "Selection of application not possible"},
    {0xE2, "error with GET PROCESSING OPTIONS"},
    {0xE3, "error reading EF_ID"},
    {0xE4, "error reading IPB"},
    {0xE5, "data error or cardreader doesn't fit to generate TAN with this card"},
    {0xE6, "error with VERIFY (auto-PIN), auto-PIN blocked"},
    {0xE7, "error with VERIFY (auto-PIN), no further information"},
    {0xE8, "error GENERATE AC"},
    {0xE9, "error counter user PIN decremented"},
    {0xEA, "no further information"},
    {0xEB, "user-PIN, creditcard PIN or PUK blocked"},
    {0xEC, "error with user-PIN, creditcard PIN, no further information"},
    {0xED, "set user-PIN initial, user-PIN is initial set"},
    {0xEE, "set user-PIN, user-PIN is blocked"},
    {0xEF, "error user-PIN, no further information"},
    {0xF0, "change/free user-PIN with PUK: user-PIN or PUK are blocked"},
    {0xF1, "change/free user-PIN with PUK: no further information"},
    {0xF2, "auto-PIN blocking: no further information"},
    {0xF3, "auto-PIN reactivation: no further information"},
    {0xF5, "illegal Startcode or illegal HHdUC Data"},
    {0xF6, "error building hashvalue to check input data"},
    {0xF7, "user-PIN not yet set"},
    {0xF9, "illegal character for interface"},
};

std::string table63Text(uint8_t sw2)
{
    // The counter is the low half of the byte, written in decimal: 63C3 ends in "3", and 63C0 ends
    // in "0".
    if (sw2 >= 0xC0 && sw2 <= 0xDF) {
        return "Counter provided by 'X' (valued from 0 to 15) (exact meaning depending on the command) :: " +
               std::to_string(sw2 & 0x0F);
    }
    return sw2Text(kTable63, sw2);
}

std::string explanation(uint8_t sw1, uint8_t sw2)
{
    switch (sw1) {
    // The low byte is a length here, not a code, so no table is searched. Its value can still be
    // read in hex from the prefix that getStatusWordText puts in front.
    case 0x61:
        return "SW2 indicates the number of response bytes still available (see text below) ";
    case 0x62:
        return "State of non-volatile memory unchanged (further qualification in SW2, see table 13) ::" +
               sw2Text(kTable62, sw2);
    case 0x63:
        return "State of non-volatile memory changed (further qualification in SW2, see table 14) ::" +
               table63Text(sw2);
    case 0x64:
        return "State of non-volatile memory unchanged (SW2=:00:, other values are RFU) ";
    case 0x65:
        return "State of non-volatile memory changed (further qualification in SW2, see table 15) ::" +
               sw2Text(kTable65, sw2);
    case 0x66:
        return "Reserved for security-related issues (not defined in this part of ISO/IEC 7816) ";
    case 0x67:
        return "Wrong length ";
    case 0x68:
        return "Functions in CLA not supported (further qualification in SW2, see table 16) ::" +
               sw2Text(kTable68, sw2);
    case 0x69:
        return "Command not allowed (further qualification in SW2, see table 17) ::" +
               sw2Text(kTable69, sw2);
    case 0x6A:
        // For 6A82 the whole result is "RetCode:[6A82] :" followed by this sentence and "File not
        // found".
        return "Wrong parameter(s) P1-P2 (further qualification in SW2, see table 18) ::" +
               sw2Text(kTable6A, sw2);
    case 0x6B:
        return "Wrong parameter(s) P1-P2 ";
    case 0x6C:
        // As with 61, the low byte is a length: 6C10 names 16 bytes, shown as 10 in the prefix.
        return "Wrong length Le: SW2 indicates the exact length (see text below) ";
    case 0x6D:
        return "Instruction code not supported or invalid ";
    case 0x6E:
        return "Class not supported ";
    case 0x6F:
        // With withZero false, 6F00 gets the "no further return text found" ending, as do codes in
        // the gaps of the table such as 08 or F4.
        return "Commad error: " + sw2Text(kTable6F, sw2, false);
    // The low byte isn't looked at, so 9000 and 9001 differ in the prefix alone.
    case 0x90:
        return "No further qualification ";
    default:
        return "no return text found";
    }
}

} // namespace

std::string getStatusWordText(uint16_t statusWord)
{
    // A 16-bit value prints as at most four hex digits, so the prefix needs 16 characters and the
    // terminator. %X doesn't pad: 0x0061 appears as "61".
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "RetCode:[%X] :", static_cast<unsigned>(statusWord));
    // explanation returns a std::string, which is what lets the char array be joined with +.
    return prefix + explanation(static_cast<uint8_t>(statusWord >> 8),
                                static_cast<uint8_t>(statusWord & 0xFF));
}

bool isClassNotSupportedStatus(uint16_t statusWord) noexcept
{
    // The low byte is ignored, so 6E00 and 6E01 both count.
    return (statusWord >> 8) == 0x6E;
}

} // namespace SecurityApi
