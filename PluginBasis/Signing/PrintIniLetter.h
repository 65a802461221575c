#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/Printer.h"
#include "Dialog/Printing.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class IniLetter;

// Prints the letter as one page of one print job with that title: heading,
// date, time, (for HBCI) recipient, user id, (for HBCI) key number and
// version, exponent and modulus as 256 bytes each and the key's hash value
// in hexadecimal lines, the confirmation text and three fields to sign.
// The texts are the German ones the banks expect. False when the printer
// refuses to begin the document; failures of the print run (the print
// dialog cancelled, the job refused) reach the caller.
bool printIniLetter(const IniLetter& letter, const std::string& title,
                    const SecurityApi::HeapObjectPtr<Printer>& printer);

// Prints the bytes as lines of upper-case hexadecimal pairs, each followed
// by a blank ("0A 1B "), `bytesPerLine` pairs to a line; a last, shorter
// line when bytes are left. Nothing for no bytes.
void printHexLines(Printer& printer, const SecurityApi::ByteArray& bytes, uint16_t bytesPerLine,
                   Printing::Rect& cursor, float spacing, int32_t font, int32_t size,
                   int32_t align);

// A bold label, the bytes in narrow hexadecimal lines of `bytesPerLine`
// pairs and an empty line, as the letter and the slips show key and file
// bytes.
void printHexBlock(Printer& printer, const std::string& label, const SecurityApi::ByteArray& bytes,
                   uint16_t bytesPerLine, Printing::Rect& cursor);

// Begins a print job of that title, has `pages(Printer&)` print its pages
// and prints it. False when the printer refuses to begin the document.
template <class Pages>
bool printDocument(const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer,
                   const Pages& pages)
{
    if (!printer->startDocument(title)) {
        return false;
    }
    pages(*printer);
    printer->print();
    return true;
}

} // namespace ZeroradaRudazazUdozar
