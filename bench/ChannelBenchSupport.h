#pragma once

// What the channel benchmarks share: the heap accounting behind their
// memory figures and the large messages they send.

#include "EventMessage.h"

#include <json/json.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace ChannelBench {

// The program's live and highest heap use, fed by its allocation hooks.
struct HeapCounters {
    std::atomic<size_t> live{0};
    std::atomic<size_t> peak{0};
};

inline HeapCounters& heapCounters()
{
    static HeapCounters counters;
    return counters;
}

inline void noteAllocated(size_t bytes)
{
    HeapCounters& counters = heapCounters();
    const size_t now = counters.live.fetch_add(bytes) + bytes;
    size_t peak = counters.peak.load();
    while (now > peak && !counters.peak.compare_exchange_weak(peak, now)) {
    }
}

inline void noteReleased(size_t bytes)
{
    heapCounters().live.fetch_sub(bytes);
}

// The highest heap use since it was made, above what was in use then.
class HeapWatch {
public:
    HeapWatch() : before_(heapCounters().live.load()) { heapCounters().peak.store(before_); }
    size_t extra() const { return heapCounters().peak.load() - before_; }

private:
    size_t before_;
};

// The JSON library's own compact write of a value with the host's settings
// (no indentation, no comments, UTF-8 passed through), straight into a text:
// the writer made once, as a channel would keep it. The host writes with a
// writer of its own; the reference stays the library's.
class LibraryWriter {
public:
    std::string write(const Json::Value& value)
    {
        std::string text;
        TextBuffer buffer(text);
        std::ostream stream(&buffer);
        writer_->write(value, &stream);
        return text;
    }

private:
    class TextBuffer : public std::streambuf {
    public:
        explicit TextBuffer(std::string& text) : text_(&text) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                text_->push_back(traits_type::to_char_type(c));
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char_type* s, std::streamsize count) override
        {
            text_->append(s, static_cast<size_t>(count));
            return count;
        }

    private:
        std::string* text_;
    };

    static std::unique_ptr<Json::StreamWriter> makeWriter()
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }

    std::unique_ptr<Json::StreamWriter> writer_ = makeWriter();
};

// Base64-like text of that length, as an upload file's or a document's
// Base64 would be.
inline std::string base64LikeText(size_t n)
{
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data(n, 'A');
    for (size_t i = 0; i < n; ++i) {
        data[i] = alphabet[(i * 7919 + i / 64) % 64];
    }
    return data;
}

// A form post of a large upload as the host sends it (kind 0): the body in
// Base64; or (kind 1) text with umlauts, the euro sign and an emoji, quotes
// and line breaks to escape, the hardest case for cutting and escaping (no
// character is cut at the end).
inline Json::Value largeEvent(size_t n, int64_t kind)
{
    std::string data;
    if (kind == 0) {
        data = base64LikeText(n);
    } else {
        const std::string line = "Zahlung an M\xc3\xbcller GmbH \xe2\x80\x93 1.250,00 \xe2\x82\xac "
                                 "\xf0\x9f\x93\x84 \"Rechnung\" 2024-06\n";
        data.reserve(n + line.size());
        while (data.size() < n) {
            data += line;
        }
        data.resize(n);
        while (!data.empty() && (static_cast<unsigned char>(data.back()) & 0x80) != 0) {
            data.pop_back();
        }
    }
    Json::Value event =
        ZeroradaRudazazUdozar::makeEventMessage("sendHttpPostRequest", Json::objectValue);
    event["eventData"]["data"] = data;
    event["eventData"]["url"] = "https://bank.example/ebics";
    return event;
}

} // namespace ChannelBench
