#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {
class FileReplacement;
}

namespace Paymorph {

// Turns the library's ISO-8859-1 texts into the UTF-8 text of an XML
// document. The output collects in one buffer: without a file it ends up
// holding the whole document; with a file the buffer is handed over in
// pieces once more than FLUSH_THRESHOLD bytes are pending after a write
// operation. The writer adds no whitespace of its own: its callers decide
// every element, attribute and character.
//
// A file is written beside its target and takes the target's place only in
// closeFile(), so that a document that fails half-way never leaves a
// truncated file behind: a writer released with its file still open drops
// what it wrote and leaves the target as it was. A link at the name stays
// and the file it names is replaced, with its mode. Only where the folder
// takes no new file but the file itself may be written is the file emptied
// and written in place; a failure then leaves what was written before it.
class XmlWriter final : public HeapObject {
    enum class Escaping { None, Text, Attribute };

public:
    static constexpr uint32_t FLUSH_THRESHOLD = 61440;

    static PaymorphObjectPtr<XmlWriter> create();
    ~XmlWriter() override;

    // The name is ISO-8859-1; the file system gets its UTF-8 form.
    void openFile(const PaymorphString& fileName);
    void flush();
    void closeFile();
    bool isFileOpen() const noexcept;
    PaymorphString getBuffer() const { return buffer_; }

    // Names and the XML declaration: transcoded, never escaped.
    void writeName(const char* text) { write(text, Escaping::None); }
    void writeName(const PaymorphString& text) { write(text, Escaping::None); }
    // Character data and attribute values: transcoded and escaped. A byte
    // below 0x20 other than tab, line feed and carriage return cannot be
    // written in XML 1.0 at all; such a text raises
    // Paymorph::ParameterException and appends nothing.
    void writeText(const char* text) { write(text, Escaping::Text); }
    void writeText(const PaymorphString& text) { write(text, Escaping::Text); }
    void writeAttributeText(const char* text) { write(text, Escaping::Attribute); }
    void writeAttributeText(const PaymorphString& text) { write(text, Escaping::Attribute); }

    void writeStartTag(const char* name);
    // "<" and the name; attributes and the closing ">" follow.
    void beginStartTag(const char* name);
    void writeEndTag(const char* name);
    void writeEndTag(const PaymorphString& name);
    void writeTextElement(const char* name, const char* text);
    void writeAttribute(const char* name, const char* value);
    void writeAttribute(const char* name, const PaymorphString& value);
    // Markup characters as they are: no transcoding, no escaping and no
    // flush check.
    void appendMarkup(char c) { buffer_.appendChar(c); }
    void appendMarkup(const char* text) { buffer_.append(text); }

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

private:
    XmlWriter();

    template <class Text> void endTag(const Text& name);
    template <class Text> void attribute(const char* name, const Text& value);
    void write(const char* text, Escaping escaping);
    void write(const PaymorphString& text, Escaping escaping);
    void transcode(const char* bytes, size_t length, Escaping escaping);
    void flushIfFull();

    PaymorphString buffer_;
    std::unique_ptr<Platform::FileReplacement> file_;
};

} // namespace Paymorph
