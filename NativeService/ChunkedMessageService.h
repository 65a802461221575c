#pragma once

#include "MessageNumbers.h"
#include "MessageService.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The channel the host uses: a MessageService that joins messages the
// extension sent in pieces and cuts long outgoing messages into pieces.
//
// A piece travels as a chunk object
//   {"content": piece, "lastChunk": bool, "msgNo": number, "transferMethod": "chunked"}
// and the pieces of one message, joined in arrival order, give its
// serialized text. Outgoing messages are numbered by one counter for the
// whole process, starting at 1.
class ChunkedMessageService : public MessageService {
public:
    // The longest serialized message that goes out in one frame, and the
    // longest piece of a longer one.
    static constexpr size_t kMaximumPieceLength = 819200;
    // The longest frame the browser takes from a host; it closes the port
    // on a longer one.
    static constexpr size_t kMaximumFrameLength = 1048576;

    ChunkedMessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                          SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger);
    ~ChunkedMessageService() override;

    // The next whole message, chunks joined. A message that is no chunk
    // ends a half-gathered chunked message, which is dropped. A character
    // that a cut split into its two UTF-16 halves (each then an escape of
    // its own in its chunk) is joined again; a half that stays without its
    // partner makes the joined text no JSON.
    //
    // A chunk is traced by its number, whether it is the last and the
    // length of its piece; the joined message is traced once, as a whole
    // one would be, unless its first chunk came with a number seen before
    // (then by its length alone).
    Json::Value receive() override;
    // The message in one frame, or in chunks when its text is longer than
    // kMaximumPieceLength bytes; a message in chunks is traced once whole,
    // and each chunk as one received is.
    void send(const Json::Value& message) override;
    // The same, traced as `traced`.
    void sendMasked(const Json::Value& message, const Json::Value& traced) override;

    // The length of the next piece of an outgoing text: as much of it as
    // fits both kMaximumPieceLength bytes and, escaped again as the content
    // of a chunk, a chunk frame of kMaximumFrameLength bytes. A piece never
    // ends inside a UTF-8 character, so that every chunk frame is valid
    // UTF-8, nor inside an escape of the text; bytes that are no UTF-8 are
    // cut where they fall. Where nothing needs escaping the piece is
    // kMaximumPieceLength bytes, less the part of a character it would cut.
    static size_t pieceLength(std::string_view rest);

private:
    // `traced` is null when the message's own text is traced.
    void sendWhole(const std::string& text, const std::string* traced);

    // Every number that a chunk carried, refused ones too. A chunked
    // message cut off (by a whole message, a failure or a refused chunk)
    // leaves its rest to come under its number, and a rest may go on with a
    // secret or typed text whose member's name stood in a chunk before the
    // cut; a chunk after a last one is no part of any message either. Such
    // chunks are joined as any are, and the joined text is traced by its
    // length alone. The extension numbers its messages one after the other,
    // so a number comes again only so.
    MessageNumbers begun_;
};

} // namespace ZeroradaRudazazUdozar
