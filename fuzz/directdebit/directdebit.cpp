// The SEPA library's direct-debit reader as the upload mode runs it: the
// payment file's bytes, no schema validation, every candidate variant of
// its namespace. A file either reads to a document with its mandatory parts
// or is refused with the library's own exceptions.

#include "support/FuzzCheck.h"

#include "base/BaseException.h"
#include "base/OutOfMemoryException.h"
#include "base/SepaParseException.h"
#include "model/DirectDebitDocument.h"
#include "xml/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

using namespace Paymorph;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(
        PaymorphString::create(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));
    parser->setValidation(false);
    PaymorphObjectPtr<DirectDebitDocument> document;
    try {
        document = DirectDebitDocument::parse(parser);
    } catch (const SepaParseException& e) {
        ZsFuzz::check(!e.getMessage().isEmpty(), "a refused file says why");
        return 0;
    } catch (const BaseException&) {
        return 0;
    } catch (const OutOfMemoryException&) {
        return 0;
    } catch (const std::exception& e) {
        ZsFuzz::fail(std::string("reading a direct debit let a foreign exception escape: ") +
                     e.what());
    } catch (...) {
        ZsFuzz::fail("reading a direct debit let a foreign exception escape");
    }
    ZsFuzz::check(document.get() != nullptr, "a read file gives a document");
    ZsFuzz::check(document->getPaymentInformationCount() > 0,
                  "a read document has a payment information block");
    for (int i = 0; i < document->getPaymentInformationCount(); ++i) {
        ZsFuzz::check(document->getPaymentInformation(i)->getTransactionInformationCount() > 0,
                      "every block of a read document has a transaction");
    }
    // The group header is mandatory in every grammar.
    document->getGroupHeader();
    return 0;
}
