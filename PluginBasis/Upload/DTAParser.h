#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A cursor over the bytes of a fixed-record payment file (DTAUS, DTAZV).
// Every read and skip checks the end of the data first and fails with a
// DTAParseException instead of reading past it; texts come out as UTF-8.
class DTAParser {
public:
    // Keeps a copy of the file; the position starts at 0.
    explicit DTAParser(const SecurityApi::ByteArray& file);
    virtual ~DTAParser();

    DTAParser(const DTAParser&) = delete;
    DTAParser& operator=(const DTAParser&) = delete;

    uint32_t getLength() const { return file_.size(); }
    void rewind() { position_ = 0; }
    bool hasMoreData() const { return position_ < file_.size(); }

    // The next `count` bytes as text: the national characters of DIN 66003
    // ("[\]{|}~" for "ÄÖÜäöüß") become their ISO-8859-1 letters, then the
    // whole text is taken from the ANSI code page into UTF-8.
    std::string readText(uint32_t count);
    // The next `count` bytes read as the C library's atol reads a text:
    // leading white space, an optional sign, the digits up to the first other
    // byte; 0 without digits.
    long readNumber(uint32_t count);
    // Passes over `count` bytes. The end is checked in 64 bits, so that no
    // count, however absurd the record length it came from, can move the
    // position backwards.
    void skip(uint64_t count);

protected:
    uint32_t getPosition() const { return position_; }

private:
    // Fails the read unless `count` bytes remain.
    void requireBytes(uint64_t count, const char* message) const;
    // The next `count` bytes, which the caller made sure are there.
    std::string takeBytes(uint32_t count);

    SecurityApi::ByteArray file_;
    uint32_t position_ = 0;
};

} // namespace ZeroradaRudazazUdozar
