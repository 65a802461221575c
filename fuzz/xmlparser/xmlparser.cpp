// The plug-in code's XML reader (bank server answers, custom texts) with a
// handler that only watches the events: a document either parses into
// properly nested elements or fails with the reader's parse error.

#include "Signing/XmlParser.h"
#include "Signing/SecMsgToCardParseException.h"

#include "support/FuzzCheck.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// Keeps the open elements; an end must close the innermost one.
class NestingWatcher : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh* const qname,
                      const xercesc::Attributes&) override
    {
        open_.emplace_back(qname);
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh* const qname) override
    {
        ZsFuzz::check(!open_.empty() && open_.back() == qname,
                      "every element end closes the innermost open element");
        open_.pop_back();
        ++closed_;
    }

    bool allClosed() const noexcept { return open_.empty(); }
    size_t closed() const noexcept { return closed_; }

private:
    std::vector<std::u16string> open_;
    size_t closed_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parser = XmlParser::create();
    parser->setDocument(Paymorph::PaymorphString::create(reinterpret_cast<const char*>(data),
                                                         static_cast<int32_t>(size)));
    NestingWatcher watcher;
    const auto failure =
        ZsFuzz::ownFailureOf("parsing an XML document", [&] { parser->parse(watcher); });
    if (failure) {
        ZsFuzz::check(failure->is(SecMsgToCardParseException::Name),
                      "a refused document fails with the parse error, not " + failure->getName());
        ZsFuzz::check(failure->getMessage().starts_with("Parse error on line "),
                      "the parse error names the line");
        return 0;
    }
    ZsFuzz::check(watcher.allClosed() && watcher.closed() > 0,
                  "a parsed document has a root element and closes every element");
    return 0;
}
