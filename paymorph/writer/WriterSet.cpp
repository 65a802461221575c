/*
 * Decides which form of the document a variant calls for and supplies the element helpers that the
 * other writers build on. The helpers stack up: writeCodeChild uses writeWrappedText, which uses
 * writeTextChild, which uses writeTextContent. Those named Content finish an element the caller
 * began, while the others write whole elements, end tag included.
 */
#include "writer/WriterSet.h"

#include "base/ParameterException.h"
#include "xml/SepaVariant.h"

namespace Paymorph {

bool WriterSet::isNewForm() const noexcept
{
    switch (variant_) {
    case VARIANT_ZKA007:
        return !isDirectDebit();
    case VARIANT_ZKA006:
    case VARIANT_ZKA005:
    case VARIANT_ZKA004:
    case VARIANT_ZKA003:
    case VARIANT_UNIFI002:
        return true;
    default:
        return false;
    }
}

// Not the opposite of isNewForm(): a direct debit in VARIANT_ZKA007 is in neither form, so a false
// from one says nothing about the other.
bool WriterSet::isOldForm() const noexcept
{
    return variant_ == VARIANT_ZKA002 || variant_ == VARIANT_DSGV || variant_ == VARIANT_ZKA ||
           variant_ == VARIANT_UNIFI;
}

void WriterSet::requireAccepted() const
{
    if (!isRefused()) {
        return;
    }
    // Credit transfers share one message for every refused variant; only direct debits get a
    // separate text for VARIANT_ZKA007.
    if (!isDirectDebit()) {
        throw ParameterException(PaymorphString(
            "Dokument CreditTransferDocument kann in der geforderten Variante nicht erzeugt werden."));
    }
    if (variant_ == VARIANT_ZKA007) {
        throw ParameterException(PaymorphString(
            "Dokument DirectDebitDocument kann in der Variante SepaDocument::VARIANT_ZKA007 nicht erzeugt werden."));
    }
    throw ParameterException(PaymorphString(
        "Dokument DirectDebitDocument kann in der geforderten Variante nicht erzeugt werden."));
}

void writeTextContent(XmlWriter& writer, const PaymorphString& text)
{
    // Ends the start tag, so attributes of the element have to be written before this call.
    writer.appendMarkup('>');
    writer.writeText(text);
}

void writeCodeContent(XmlWriter& writer, const PaymorphString& text)
{
    writer.appendMarkup('>');
    writeTextChild(writer, "Cd", text);
}

void writeTextChild(XmlWriter& writer, const char* tag, const PaymorphString& text)
{
    writer.beginStartTag(tag);
    writeTextContent(writer, text);
    writer.writeEndTag(tag);
}

void writeCodeChild(XmlWriter& writer, const char* tag, const PaymorphString& text)
{
    writeWrappedText(writer, tag, "Cd", text);
}

void writeWrappedText(XmlWriter& writer, const char* outer, const char* inner,
                      const PaymorphString& text)
{
    writer.beginStartTag(outer);
    writer.appendMarkup('>');
    writeTextChild(writer, inner, text);
    writer.writeEndTag(outer);
}

void writeIdentifierPair(XmlWriter& writer, const IdentifierPair& pair,
                         const std::function<void()>& beforeOther)
{
    writer.beginStartTag(pair.outer);
    writer.appendMarkup('>');
    if (pair.hasFirst) {
        writeTextChild(writer, pair.firstTag, pair.first);
    }
    // Runs whether or not either identifier is present, which lets a caller place extra children
    // between the two. An empty function is skipped, as calling it would throw.
    if (beforeOther) {
        beforeOther();
    }
    if (pair.hasOther) {
        writeWrappedText(writer, pair.otherTag, "Id", pair.other);
    }
    writer.writeEndTag(pair.outer);
}

} // namespace Paymorph
