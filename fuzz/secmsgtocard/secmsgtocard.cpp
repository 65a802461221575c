// The bank server's secure-messaging answer (secMsgToCard) as the host
// hands it over. A document is either read whole or refused with the
// reader's own parse error; a read document passes the command checks
// without a failure, and its answer document reads back as XML.

#include "CardModes/SecMsgFromCardWriter.h"
#include "CardModes/SecMsgToCardCommandSequenceChecker.h"
#include "CardModes/SecMsgToCardDocument.h"
#include "CardModes/SecMsgToCardXmlHandler.h"
#include "Signing/SecMsgToCardParseException.h"

#include "support/FuzzCheck.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    HeapObjectPtr<SecMsgToCardDocument> document;
    const auto failure = ZsFuzz::ownFailureOf("reading a secMsgToCard document", [&] {
        document = SecMsgToCardXmlHandler::parse(Paymorph::PaymorphString::create(text));
    });
    if (failure) {
        ZsFuzz::check(failure->is(SecMsgToCardParseException::Name),
                      "a refused document fails with the parse error, not " + failure->getName() +
                          ": " + failure->getMessage());
        return 0;
    }
    ZsFuzz::check(static_cast<bool>(document), "a read document is there");

    SecMsgToCardCommandSequenceChecker checker(nullptr);
    ZsFuzz::check(
        !ZsFuzz::ownFailureOf("checking the document", [&] { checker.checkDocument(*document); }),
        "the checks never fail on a read document");
    const int32_t code = checker.getErrorCode();
    ZsFuzz::check(checker.hasError() == (code != 0) &&
                      (code == 0 || code == 803 || code == 804 || code == 805),
                  "the first error is one of 803, 804 and 805");

    SecMsgFromCardWriter writer("", document->getModeText());
    for (int32_t i = 0; i < document->getNumberOfCommands(); ++i) {
        const auto command = document->getCommand(i);
        writer.appendResponse(command->getRef(), command->getMessage(), command->getCommand());
    }
    const std::string answer = writer.finish();
    // The answer is no secMsgToCard document, so the reader refuses it, but
    // only for its root, never as malformed XML.
    const auto echoed = ZsFuzz::ownFailureOf("reading the answer back", [&] {
        SecMsgToCardXmlHandler::parse(Paymorph::PaymorphString::create(answer));
    });
    ZsFuzz::check(echoed &&
                      echoed->getMessage() ==
                          "Wrong element 'secMsgFromCard' was found instead of 'secMsgToCard'",
                  "the answer document is well-formed XML");
    return 0;
}
