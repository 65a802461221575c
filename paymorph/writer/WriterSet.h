#pragma once

#include "base/PaymorphString.h"
#include "writer/XmlWriter.h"

#include <functional>

namespace Paymorph {

// The set of component writers one document is written with: its document
// type and its variant, which decide element forms and refusals below the
// document element.
class WriterSet {
public:
    enum class Document { DirectDebit, CreditTransfer };

    WriterSet(Document document, int variant) noexcept : document_(document), variant_(variant) {}

    bool isDirectDebit() const noexcept { return document_ == Document::DirectDebit; }
    int variant() const noexcept { return variant_; }
    // Root elements "CstmrDrctDbtInitn" and "CstmrCdtTrfInitn".
    bool isNewForm() const noexcept;
    // Root elements "pain.008.001.01" and "pain.001.001.02".
    bool isOldForm() const noexcept;
    bool isRefused() const noexcept { return !isNewForm() && !isOldForm(); }
    // Raises the set's refusal when the variant is refused.
    void requireAccepted() const;

private:
    Document document_;
    int variant_;
};

// ">" and the escaped text: the content of a text element.
void writeTextContent(XmlWriter& writer, const PaymorphString& text);
// ">" and a child "Cd" holding the text.
void writeCodeContent(XmlWriter& writer, const PaymorphString& text);
// A whole text element: start tag, escaped text, end tag.
void writeTextChild(XmlWriter& writer, const char* tag, const PaymorphString& text);
void writeCodeChild(XmlWriter& writer, const char* tag, const PaymorphString& text);
// An element `outer` holding one text element `inner`.
void writeWrappedText(XmlWriter& writer, const char* outer, const char* inner,
                      const PaymorphString& text);

// An identification held either as its first form or as another one: `outer`
// holding `firstTag` with the first text when present, then `otherTag`
// holding "Id" with the other text when present. `outer` is written even
// when both are absent; `beforeOther` runs between the two.
struct IdentifierPair {
    const char* outer;
    const char* firstTag;
    bool hasFirst;
    PaymorphString first;
    const char* otherTag;
    bool hasOther;
    PaymorphString other;
};
void writeIdentifierPair(XmlWriter& writer, const IdentifierPair& pair,
                         const std::function<void()>& beforeOther = {});

// A child element whose content `content` writes, starting with its ">".
template <class Content> void writeChild(XmlWriter& writer, const char* tag, Content&& content)
{
    writer.beginStartTag(tag);
    content();
    writer.writeEndTag(tag);
}

} // namespace Paymorph
