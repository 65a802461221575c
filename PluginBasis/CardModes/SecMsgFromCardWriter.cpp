/*
 * Builds the answer document as one growing string. The constructor opens the root and writes the
 * two leading elements, each appendResponse adds one finished response element, and finish closes
 * the root. The parts land in call order, so responses must be appended in the order of the
 * commands and before finish.
 */
#include "CardModes/SecMsgFromCardWriter.h"

#include "Core/Tools.h"
#include "Signing/XmlStringUtils.h"
#include "platform/TextConversion.h"

namespace ZeroradaRudazazUdozar {

using Paymorph::PaymorphString;

namespace {

// A text of the server's document goes back as it came: UTF-8 stays as it
// is; anything else is taken as ISO-8859-1.
void appendEchoed(PaymorphString& out, const std::string& value)
{
    if (Platform::isValidUtf8(value)) {
        XmlStringUtils::appendEscapedUtf8(out, value);
    } else {
        XmlStringUtils::appendEscaped(out, PaymorphString::create(value));
    }
}

} // namespace

SecMsgFromCardWriter::SecMsgFromCardWriter(const std::string& additionalPostData,
                                           const std::string& modeText)
{
    text_.append("<?xml version=\"1.0\" encoding=\"utf-8\"?><secMsgFromCard>");
    XmlStringUtils::appendElement(text_, "additionalPostData",
                                  PaymorphString::create(additionalPostData));
    XmlStringUtils::appendElement(text_, "mode", PaymorphString::create(modeText));
}

void SecMsgFromCardWriter::appendResponse(const std::string& ref, const std::string& message,
                                          const SecurityApi::ByteArray& cardResponse)
{
    // The reference and message come from outside, so both go through appendEchoed: a raw
    // ampersand or less-than sign would leave the document malformed.
    text_.append("<response ref=\"");
    appendEchoed(text_, ref);
    text_.append("\"><message>");
    appendEchoed(text_, message);
    text_.append("</message>");
    XmlStringUtils::appendElement(text_, "body",
                                  PaymorphString::create(Tools::byteArrayToBase64(cardResponse)));
    text_.append("</response>");
}

// Call it once: a second call would append a second closing tag to the same text.
std::string SecMsgFromCardWriter::finish()
{
    text_.append("</secMsgFromCard>");
    return std::string(text_.view());
}

} // namespace ZeroradaRudazazUdozar
