#pragma once

#include "BrowserIoStream.h"

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <json/json.h>

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// One JSON value per frame over a BrowserIoStream, traced in both
// directions at debug level. Incoming texts may hold comments and any JSON
// value at the top level; outgoing values are written in the compact form of
// serialize().
//
// The host itself uses ChunkedMessageService, which splits and joins long
// messages on top of this.
class MessageService : public SecurityApi::HeapObject, public SecurityApi::Logger::Invoker {
public:
    // Without a logger nothing is traced.
    MessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                   SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger);
    ~MessageService() override;

    // The next incoming value; raises BrowserCommunicationException.
    virtual Json::Value receive();
    // One outgoing value in one frame.
    virtual void send(const Json::Value& message);
    // Whether the stream has input within the time (BrowserIoStream).
    bool waitForInput(int32_t timeoutMilliseconds);
    // The same, traced as `traced` instead: a copy of the value whose
    // secrets are masked.
    virtual void sendMasked(const Json::Value& message, const Json::Value& traced);

    // The compact text of a value: no blanks or line breaks between tokens,
    // object members in ascending byte order of their names, no final line
    // feed; in texts only the quotation mark, the backslash and control
    // characters are escaped, every byte of 128 and above is written as it
    // is (the extension reads the frame as UTF-8).
    static std::string serialize(const Json::Value& value);
    // Reads a JSON text (comments allowed, any value at the top level; an
    // escaped surrogate without its partner reads as U+FFFD); raises
    // BrowserCommunicationException "... Parse error" when it is none.
    static Json::Value parse(std::string_view text);
    // The same without raising: false when the text is no JSON or nests its
    // values deeper than the reader goes.
    static bool tryParse(std::string_view text, Json::Value& value);
    // True when the text may carry what the user typed into the dialog, so
    // it must not reach a trace.
    static bool carriesTypedInput(std::string_view text);
    // True when the message has a member of typed input at any depth, by
    // its name as the reader decoded it (a text may escape its letters).
    static bool carriesTypedInputMember(const Json::Value& message);
    // Overwrites the text's bytes with zeros (what the user typed must not
    // stay behind in freed memory).
    static void wipeText(std::string& text) noexcept;
    // The same for text that a parsed value keeps (the reading interface
    // is const; the storage belongs to the value).
    static void wipeText(const char* begin, const char* end) noexcept;

protected:
    // Reads one frame, untraced.
    std::string readText();
    // Whether the lines of whole messages are written: with a logger that
    // wants them (the host's wants them only for a trace file).
    bool tracesMessages() const;
    // The trace line of an incoming message of that length: the message as
    // the reader read it, in the compact form, with the value of every
    // member of a hidden name (by the name the reader decoded, at any
    // depth) masked. By its length alone when there is no message to show
    // (`message` null: the text is no JSON, or must stay out of the trace,
    // as a message that carries typed input; the callers have looked for
    // that already). Every received message is traced through here.
    // `room` is a text no longer needed (never one with typed input) whose
    // storage, in memory already, the line is written into: a joined
    // message of megabytes would otherwise take as much fresh memory again.
    // Its storage holds the line when it has kTraceLineRoom bytes beyond
    // the message's length.
    void traceIncoming(size_t length, const Json::Value* message,
                       std::string room = std::string()) const;
    // Enough for the words that the trace line of a message puts before
    // it.
    static constexpr size_t kTraceLineRoom = 128;
    // The trace line of an outgoing message's text, shown as `traced` with
    // the posted data masked.
    void traceOutgoing(const std::string& text, const std::string& traced) const;
    // The trace line of one chunk frame of that length, received or sent:
    // the chunk with its piece by its length alone. A piece may hold any
    // part of a secret without the name that would mask it.
    void traceIncomingChunk(size_t frameLength, int32_t number, bool last,
                            size_t pieceLength) const;
    void traceOutgoingChunk(size_t frameLength, int32_t number, bool last,
                            size_t pieceLength) const;
    // Traces and writes one outgoing text.
    void sendText(const std::string& text);
    // Writes one outgoing text, traced as `traced`.
    void sendText(const std::string& text, const std::string& traced);
    // Writes one outgoing text, untraced.
    void writeText(const std::string& text);

private:
    SecurityApi::HeapObjectPtr<BrowserIoStream> stream_;
};

} // namespace ZeroradaRudazazUdozar
