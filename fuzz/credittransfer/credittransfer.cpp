// The SEPA library's readers over any bytes: the pre-parse that tells the
// document type, then both document readers over every candidate variant of
// the namespace, without schema validation as the upload mode reads, and for
// every other input once more with validation. A file either reads to a
// document with its mandatory parts or is refused with the library's own
// exceptions.

#include "support/FuzzCheck.h"

#include "base/BaseException.h"
#include "base/OutOfMemoryException.h"
#include "base/SepaParseException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "xml/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

using namespace Paymorph;

namespace {

// Runs one library call; true when it returned, false when the library
// refused the input with one of its own exceptions.
template <class Call> bool returns(const char* what, Call&& call)
{
    try {
        call();
        return true;
    } catch (const SepaParseException& e) {
        ZsFuzz::check(!e.getMessage().isEmpty(), "a refused file says why");
    } catch (const BaseException&) {
    } catch (const OutOfMemoryException&) {
    } catch (const std::exception& e) {
        ZsFuzz::fail(std::string(what) + " let a foreign exception escape: " + e.what());
    } catch (...) {
        ZsFuzz::fail(std::string(what) + " let a foreign exception escape");
    }
    return false;
}

template <class Document> void checkDocument(const PaymorphObjectPtr<Document>& document)
{
    ZsFuzz::check(document.get() != nullptr, "a read file gives a document");
    ZsFuzz::check(document->getPaymentInformationCount() > 0,
                  "a read document has a payment information block");
    for (int i = 0; i < document->getPaymentInformationCount(); ++i) {
        ZsFuzz::check(document->getPaymentInformation(i)->getTransactionInformationCount() > 0,
                      "every block of a read document has a transaction");
    }
    // The group header is mandatory in every grammar.
    document->getGroupHeader();
}

void readBoth(const PaymorphObjectPtr<XmlParser>& parser)
{
    PaymorphObjectPtr<CreditTransferDocument> transfer;
    if (returns("reading a credit transfer",
                [&] { transfer = CreditTransferDocument::parse(parser); })) {
        checkDocument(transfer);
    }
    PaymorphObjectPtr<DirectDebitDocument> debit;
    if (returns("reading a direct debit", [&] { debit = DirectDebitDocument::parse(parser); })) {
        checkDocument(debit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(
        PaymorphString::create(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));
    parser->setValidation(false);
    returns("the pre-parse", [&] { parser->getDocumentInfo(); });
    readBoth(parser);
    if (size % 2 == 1) {
        parser->setValidation(true);
        readBoth(parser);
    }
    return 0;
}
