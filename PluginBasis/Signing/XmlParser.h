#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/XmlEngine.h"

#include <xercesc/sax2/ContentHandler.hpp>

#include <cstddef>
#include <memory>

namespace ZeroradaRudazazUdozar {

// Parses one XML document held in memory into a caller's SAX content
// handler: the secure-messaging answers of the bank server and the custom
// texts of the page. Namespaces on, no validation. The documents come from
// outside, so nothing outside the document is ever loaded (no external DTD,
// no external entities) and entity expansion is limited: a document that
// expands entities beyond the limit fails like any malformed document.
// Every parse failure leaves as SecMsgToCardParseException "Parse error on
// line <l> column <c>: <parser message>"; so does a reader that cannot be
// loaded, with the reason.
class XmlParser : public SecurityApi::HeapObject {
public:
    // More entity expansions than this end the parse. Custom texts and
    // server answers need a handful at most (the predefined entities and
    // character references do not count).
    static constexpr size_t kEntityExpansionLimit = 100;

    static SecurityApi::HeapObjectPtr<XmlParser> create();
    ~XmlParser() override;

    // Keeps a counted reference to the document bytes (encoding as the
    // document declares).
    void setDocument(const Paymorph::PaymorphString& document);
    // Parses the document into the handler; the handler is installed only
    // for the duration of the call. The reader stays for the next document.
    void parse(xercesc::ContentHandler& handler);
    // Makes the reader now (loading the XML engine and starting Xerces),
    // so that the first parse does not wait for it; may run on another
    // thread while nothing else uses the parser. A failure is left for the
    // first parse to report.
    void prepare() noexcept;

private:
    XmlParser();
    void makeReader();

    Paymorph::PaymorphString document_;
    // Made at the first parse or by prepare, so that a parser that never
    // parses needs no reader.
    std::unique_ptr<Paymorph::XmlReader> reader_;
};

} // namespace ZeroradaRudazazUdozar
