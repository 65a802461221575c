#include "CompactJsonWriter.h"

#include "JsonTextScan.h"

#include <array>
#include <cstdint>

namespace ZeroradaRudazazUdozar {

namespace {

const Json::StreamWriterBuilder& libraryWriter()
{
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        // Bytes of 128 and above pass unchanged; without this the writer
        // would turn them into \u escapes and mangle bytes that are not
        // UTF-8.
        b["emitUTF8"] = true;
        return b;
    }();
    return builder;
}

// What the library's writer puts for each byte inside a text; with bytes
// of 128 and above unchanged it escapes every byte on its own, so the
// table taken from the writer itself is the whole rule.
struct EscapeTable {
    std::array<std::string, 256> escapes;
    std::array<uint8_t, 256> widths{};
    std::array<bool, 256> plain{};

    EscapeTable()
    {
        for (size_t byte = 0; byte < escapes.size(); ++byte) {
            const std::string quoted = CompactJsonWriter::writeWithLibrary(
                Json::Value(std::string(1, static_cast<char>(byte))));
            escapes[byte] = quoted.substr(1, quoted.size() - 2);
            widths[byte] = static_cast<uint8_t>(escapes[byte].size());
            plain[byte] = escapes[byte].size() == 1 && escapes[byte][0] == static_cast<char>(byte);
        }
    }
};

const EscapeTable& escapeTable()
{
    static const EscapeTable table;
    return table;
}

bool isPlain(const EscapeTable& table, char c)
{
    return table.plain[static_cast<unsigned char>(c)];
}

std::string_view textOf(const Json::Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return begin != nullptr ? std::string_view(begin, static_cast<size_t>(end - begin))
                            : std::string_view();
}

// Numbers as the library writes them: its own text for each.
std::string numberText(const Json::Value& value)
{
    return CompactJsonWriter::writeWithLibrary(value);
}

size_t lengthOf(const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue:
        return 4;
    case Json::booleanValue:
        return value.asBool() ? 4 : 5;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return numberText(value).size();
    case Json::stringValue:
        return CompactJsonWriter::quotedLength(textOf(value));
    case Json::arrayValue: {
        size_t length = 2;
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            length += (i > 0 ? 1 : 0) + lengthOf(value[i]);
        }
        return length;
    }
    case Json::objectValue: {
        size_t length = 2;
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            const char* end = nullptr;
            const char* name = member.memberName(&end);
            length += (first ? 0 : 1) +
                      CompactJsonWriter::quotedLength(
                          std::string_view(name, static_cast<size_t>(end - name))) +
                      1 + lengthOf(*member);
            first = false;
        }
        return length;
    }
    }
    return 0;
}

void writeValue(std::string& out, const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue:
        out += "null";
        return;
    case Json::booleanValue:
        out += value.asBool() ? "true" : "false";
        return;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        out += numberText(value);
        return;
    case Json::stringValue:
        CompactJsonWriter::appendQuoted(out, textOf(value));
        return;
    case Json::arrayValue:
        out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            writeValue(out, value[i]);
        }
        out += ']';
        return;
    case Json::objectValue: {
        // The library's members are kept in ascending byte order of names.
        out += '{';
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!first) {
                out += ',';
            }
            first = false;
            const char* end = nullptr;
            const char* name = member.memberName(&end);
            CompactJsonWriter::appendQuoted(
                out, std::string_view(name, static_cast<size_t>(end - name)));
            out += ':';
            writeValue(out, *member);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

std::string CompactJsonWriter::writeWithLibrary(const Json::Value& value)
{
    return Json::writeString(libraryWriter(), value);
}

const std::array<uint8_t, 256>& CompactJsonWriter::escapedWidths()
{
    return escapeTable().widths;
}

size_t CompactJsonWriter::quotedLength(std::string_view text)
{
    const std::array<uint8_t, 256>& widths = escapeTable().widths;
    size_t length = 2;
    size_t at = 0;
    while (at < text.size()) {
        const size_t run = JsonTextScan::plainTextRun(text.data() + at, text.size() - at);
        length += run;
        at += run;
        if (at < text.size()) {
            length += widths[static_cast<unsigned char>(text[at])];
            ++at;
        }
    }
    return length;
}

void CompactJsonWriter::appendQuoted(std::string& out, std::string_view text)
{
    const EscapeTable& table = escapeTable();
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        size_t run = at + JsonTextScan::plainTextRun(text.data() + at, text.size() - at);
        while (run < text.size() && isPlain(table, text[run])) {
            ++run;
        }
        out.append(text.data() + at, run - at);
        if (run < text.size()) {
            out += table.escapes[static_cast<unsigned char>(text[run])];
            ++run;
        }
        at = run;
    }
    out += '"';
}

std::string CompactJsonWriter::write(const Json::Value& value)
{
    std::string out;
    out.reserve(lengthOf(value));
    writeValue(out, value);
    return out;
}

} // namespace ZeroradaRudazazUdozar
