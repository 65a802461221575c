#pragma once

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// True for the parameter and result names whose values are secrets and
// never reach a trace: the PKCS#12 upload file and its salt, the TANs
// ("HhdTan", "SecoderTanAc") and the page's "AdditionalPostData", which may
// carry session tokens. Compared exactly, before any lower-casing.
// "HhdRawAnswer", the whole answer of a chipTAN reader, holds the TAN too.
bool isHiddenInTrace(std::string_view name);

// True for the results that carry a card's medium id ("CID", "NewCID"):
// its bytes 3 to 8 (counted from 0) give the card's automatic TAN PIN.
bool isMediumIdInTrace(std::string_view name);

// The medium id in hexadecimal with the digits of bytes 3 to 8 as "*".
std::string maskMediumId(std::string_view hex);

// Appends one trace line: the name, " = ", the value in double quotes and a
// line feed; for a hidden value "(hidden, <n> characters)" without quotes
// instead of the value.
void appendTraceLine(std::string& text, std::string_view name, std::string_view value, bool hidden);

// The text with the content of every element "<name>...</name>" replaced by
// "(hidden, <n> characters)", for traced documents that carry a hidden
// value (the secure-messaging documents' "additionalPostData"). An element
// without its end tag is hidden up to the end of the text.
std::string maskXmlElement(std::string_view text, std::string_view elementName);

// The JSON text with the value of every text member of that name (compared
// without regard to ASCII case, as the host reads parameter names) replaced
// by "(hidden, <n> characters)", counted as written with its escapes: for
// traced messages that carry "AdditionalPostData".
std::string maskJsonTextMember(std::string_view json, std::string_view memberName);

// True for a member name of an incoming message whose value is hidden: one
// of the names isHiddenInTrace hides, compared without regard to ASCII case
// (the extension hands the page's parameter names over in lower case).
bool isHiddenMemberInTrace(std::string_view name);

// What a trace shows in place of a secret text of that many bytes:
// "(hidden, <n> characters)".
std::string hiddenTraceText(size_t length);

} // namespace ZeroradaRudazazUdozar
