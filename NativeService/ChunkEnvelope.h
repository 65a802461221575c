#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The members of an incoming chunk that the channel reads, taken from the
// frame's text without a JSON value being built of it: the piece is
// unescaped once, straight into its own text.
//
// Only a chunk of the plain form is read so: one object of members whose
// names hold no escape and whose values are texts, integers of up to ten
// digits, true, false or null, with nothing but blanks around it, no member
// of the four below twice, and "transferMethod" the text "chunked". Every
// other text (comments, nested values, numbers with a fraction, escaped
// surrogates, any text that is no JSON) is left to the JSON reader, so
// both give the same answers.
struct ChunkEnvelope {
    // "msgNo" is an integer of 32 bits.
    bool hasNumber = false;
    int32_t number = 0;
    // "lastChunk" is true or false.
    bool hasLast = false;
    bool last = false;
    // "content" is a text (neither missing nor null).
    bool hasContent = false;
    std::string content;

    // False, with the envelope undefined, when the text is no chunk of the
    // plain form.
    static bool read(std::string_view text, ChunkEnvelope& envelope);

    // The frame of an outgoing chunk, written around its piece into `frame`
    // byte for byte as the channel's JSON writer writes the chunk object
    // {"content", "lastChunk", "msgNo", "transferMethod"}: the piece is
    // quoted once, with no JSON value built of it.
    static void writeFrame(std::string& frame, std::string_view piece, bool last, int32_t number);
    // A piece in quotation marks, escaped as the channel's JSON writer
    // escapes a text.
    static void appendQuoted(std::string& out, std::string_view piece);
    // How many bytes the piece takes once quoted, quotation marks included.
    static size_t quotedLength(std::string_view piece);
    // How many bytes each byte of a piece takes once quoted.
    static const std::array<uint8_t, 256>& quotedWidths();
};

} // namespace ZeroradaRudazazUdozar
