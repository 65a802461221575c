#pragma once

#include "Common/Values/ByteArray.h"
#include "base/PaymorphString.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Writes the secMsgFromCard document that answers one server document: the
// declaration, the page's additional post data, the mode, one response per
// command (the server's reference and message, Base64 of the card's whole
// answer), without white space between the parts.
//
// The post data and the mode are 8-bit plug-in texts and go out as UTF-8.
// A command's reference and message are echoed as the server sent them: a
// text that is well-formed UTF-8 (what the reader keeps) stays as it is, so
// that non-ASCII messages come back unchanged; any other text is taken as
// ISO-8859-1.
class SecMsgFromCardWriter {
public:
    SecMsgFromCardWriter(const std::string& additionalPostData, const std::string& modeText);

    void appendResponse(const std::string& ref, const std::string& message,
                        const SecurityApi::ByteArray& cardResponse);
    // The whole document; the writer is done with it.
    std::string finish();

private:
    Paymorph::PaymorphString text_;
};

} // namespace ZeroradaRudazazUdozar
