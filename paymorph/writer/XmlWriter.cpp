/*
 * Turns names, texts and attribute values into UTF-8 markup in one growing buffer and passes that
 * buffer to a file when one is open. Names and texts go through transcode(), which looks each byte
 * up in a table built at compile time, copies runs of plain bytes whole and treats the special
 * ones singly. The flush check comes after a piece is complete, never inside transcode(), which
 * relies on that to take back a refused text. A caller finishing a file calls flush() and then
 * closeFile(), since closing commits only what has already been handed over.
 */
#include "writer/XmlWriter.h"

#include "base/Allocation.h"
#include "base/FileAccessException.h"
#include "base/OutOfMemoryException.h"
#include "base/ParameterException.h"
#include "platform/FileReplacement.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

namespace Paymorph {

namespace {

enum class ByteClass : unsigned char { Plain, Special };

constexpr bool isForbiddenControl(unsigned byte)
{
    return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

// Which bytes each escaping copies unchanged; runs of them go to the buffer
// in one append.
template <bool Text, bool Attribute> constexpr std::array<ByteClass, 256> byteClasses()
{
    std::array<ByteClass, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // Bytes from 0x80 up are special in all three tables because each becomes two bytes in
        // UTF-8.
        bool special = byte >= 0x80;
        if constexpr (Text) {
            // A bare carriage return would be read back as a line feed, and ">" must not complete
            // a "]]>" in character data, so both are escaped along with the two markup characters.
            special = special || isForbiddenControl(byte) || byte == 0x0D || byte == '&' ||
                      byte == '<' || byte == '>';
        }
        if constexpr (Attribute) {
            // Tab, line feed and carriage return count as special here because an XML reader turns
            // them into spaces inside an attribute value unless they are character references.
            special = special || byte < 0x20 || byte == '"' || byte == '&' || byte == '<';
        }
        classes[byte] = special ? ByteClass::Special : ByteClass::Plain;
    }
    return classes;
}

constexpr std::array<ByteClass, 256> kNameClasses = byteClasses<false, false>();
constexpr std::array<ByteClass, 256> kTextClasses = byteClasses<true, false>();
constexpr std::array<ByteClass, 256> kAttributeClasses = byteClasses<false, true>();

// Each special byte of the Text table that is below 0x80 and passes the control check has a case
// here, so transcode() does not meet the null result. A byte added to that table needs a case too;
// the same holds for the Attribute pair.
const char* escapeTextChar(unsigned char byte)
{
    switch (byte) {
    case 0x0D:
        return "&#xD;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

const char* escapeAttributeChar(unsigned char byte)
{
    switch (byte) {
    case 0x09:
        return "&#x9;";
    case 0x0A:
        return "&#xA;";
    case 0x0D:
        return "&#xD;";
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    default:
        return nullptr;
    }
}

size_t cStringLength(const char* text)
{
    // Null counts as empty text: transcode() then gets length 0 and never reads the pointer.
    return text == nullptr ? 0 : std::strlen(text);
}

PaymorphString systemMessage(const char* prefix, int error)
{
    PaymorphString message(prefix);
    message.append(std::system_category().message(error));
    return message;
}

// The file system takes UTF-8 names; the library's names are ISO-8859-1.
// A name with a zero byte cannot be passed on at all: empty result.
std::string fileSystemName(const PaymorphString& name)
{
    std::string path;
    path.reserve(static_cast<size_t>(name.length()));
    for (const char c : name.view()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) {
            return {};
        }
        if (byte < 0x80) {
            path.push_back(c);
        } else {
            path.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            path.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return path;
}

} // namespace

PaymorphObjectPtr<XmlWriter> XmlWriter::create()
{
    return PaymorphObjectPtr<XmlWriter>(new XmlWriter());
}

XmlWriter::XmlWriter() = default;

// Only a failed write leaves the file open here; its partial content is
// dropped (written in place, it stays as far as it got), so nothing
// remains to be flushed or reported.
XmlWriter::~XmlWriter() = default;

void* XmlWriter::operator new(std::size_t size)
{
    return reallocate(nullptr, size);
}

void XmlWriter::operator delete(void* block) noexcept
{
    deallocate(block);
}

void XmlWriter::openFile(const PaymorphString& fileName)
{
    auto file = std::make_unique<Platform::FileReplacement>(
        fileSystemName(fileName), std::nullopt, Platform::FileReplacement::Fallback::InPlace);
    if (!file->open().succeeded()) {
        PaymorphString message("Error opening file for writing: ");
        message.append(fileName);
        throw FileAccessException(message);
    }
    // Set only after a successful open, so a failure leaves the writer's earlier state as it was.
    file_ = std::move(file);
}

bool XmlWriter::isFileOpen() const noexcept
{
    return file_ != nullptr && file_->isOpen();
}

void XmlWriter::flush()
{
    // Without an open file the text stays in the buffer, where getBuffer() can fetch it.
    if (buffer_.isEmpty() || !isFileOpen()) {
        return;
    }
    const Platform::FileReplaceResult written =
        file_->write(std::string_view(buffer_.c_str(), static_cast<size_t>(buffer_.length())));
    if (!written.succeeded()) {
        throw FileAccessException(systemMessage("Error writing file. ", written.error));
    }
    // Reached only after a successful write; a failed one throws above and keeps the text pending.
    buffer_.release();
}

void XmlWriter::closeFile()
{
    if (!isFileOpen()) {
        return;
    }
    // The writer counts the file as closed even when the commit fails.
    const std::unique_ptr<Platform::FileReplacement> file = std::move(file_);
    const Platform::FileReplaceResult committed = file->commit();
    if (!committed.succeeded()) {
        throw FileAccessException(systemMessage("Error closing file. ", committed.error));
    }
}

void XmlWriter::flushIfFull()
{
    // 61440 pending bytes stay in the buffer, 61441 are flushed. The limit is a trigger and not a
    // cap, as one long text can go far beyond it.
    if (isFileOpen() && static_cast<uint32_t>(buffer_.length()) > FLUSH_THRESHOLD) {
        flush();
    }
}

void XmlWriter::transcode(const char* bytes, size_t length, Escaping escaping)
{
    // append() takes 32-bit lengths, so a longer text is refused before the casts below could cut
    // it.
    if (length > static_cast<size_t>(INT32_MAX)) {
        throw OutOfMemoryException();
    }
    const std::array<ByteClass, 256>& classes = escaping == Escaping::Text ? kTextClasses
                                                : escaping == Escaping::Attribute
                                                    ? kAttributeClasses
                                                    : kNameClasses;
    // Marks where this text begins, so that a refused byte can undo just this call's output.
    const int32_t start = buffer_.length();
    size_t done = 0;
    while (done < length) {
        size_t end = done;
        while (end < length &&
               classes[static_cast<unsigned char>(bytes[end])] == ByteClass::Plain) {
            ++end;
        }
        buffer_.append(bytes + done, static_cast<int32_t>(end - done));
        if (end == length) {
            break;
        }
        const auto byte = static_cast<unsigned char>(bytes[end]);
        done = end + 1;
        // Example: 0xE4 has the top bits 3 and the low six bits 0x24, which gives 0xC3 0xA4.
        if (byte >= 0x80) {
            const char pair[2] = {static_cast<char>(0xC0 | (byte >> 6)),
                                  static_cast<char>(0x80 | (byte & 0x3F))};
            buffer_.append(pair, 2);
            continue;
        }
        // Reached for Text and Attribute only: the name table marks no byte below 0x80 as special,
        // so names skip this check.
        if (isForbiddenControl(byte)) {
            // Strings handed out by getBuffer() may share the storage, so the writer takes its own
            // before shortening it.
            buffer_.unshare();
            buffer_.setLength(start);
            throw ParameterException(
                PaymorphString("Text mit Steuerzeichen kann nicht als XML geschrieben werden."));
        }
        buffer_.append(escaping == Escaping::Text ? escapeTextChar(byte)
                                                  : escapeAttributeChar(byte));
    }
}

void XmlWriter::write(const char* text, Escaping escaping)
{
    transcode(text, cStringLength(text), escaping);
    flushIfFull();
}

void XmlWriter::write(const PaymorphString& text, Escaping escaping)
{
    // A counted copy keeps the bytes alive should they share the buffer.
    const PaymorphString source(text);
    transcode(source.c_str(), static_cast<size_t>(source.length()), escaping);
    flushIfFull();
}

void XmlWriter::writeStartTag(const char* name)
{
    appendMarkup('<');
    writeName(name);
    appendMarkup('>');
    flushIfFull();
}

void XmlWriter::beginStartTag(const char* name)
{
    appendMarkup('<');
    writeName(name);
}

template <class Text> void XmlWriter::endTag(const Text& name)
{
    appendMarkup("</");
    writeName(name);
    appendMarkup('>');
    flushIfFull();
}

void XmlWriter::writeEndTag(const char* name)
{
    endTag(name);
}

void XmlWriter::writeEndTag(const PaymorphString& name)
{
    endTag(name);
}

void XmlWriter::writeTextElement(const char* name, const char* text)
{
    writeStartTag(name);
    writeText(text);
    writeEndTag(name);
}

// Belongs between beginStartTag() and the closing ">", which the caller appends itself. The value
// goes through the attribute table, so a quote in it cannot end it early.
template <class Text> void XmlWriter::attribute(const char* name, const Text& value)
{
    appendMarkup(' ');
    writeName(name);
    appendMarkup("=\"");
    writeAttributeText(value);
    appendMarkup('"');
    flushIfFull();
}

void XmlWriter::writeAttribute(const char* name, const char* value)
{
    attribute(name, value);
}

void XmlWriter::writeAttribute(const char* name, const PaymorphString& value)
{
    attribute(name, value);
}

} // namespace Paymorph
