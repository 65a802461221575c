// The page's "Messages" parameter: a properties document of custom texts.
// The input is the document as it arrives after Base64 decoding. A document
// is either read whole or refused with the XML reader's parse error, and the
// resolver built from it shows every catalogue message with the custom
// texts filled in.

#include "Dialog/Properties.h"
#include "Dialog/GuiString.h"
#include "Dialog/Language.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/Msg.h"
#include "Dialog/MsgResolver.h"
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
    const std::string document(reinterpret_cast<const char*>(data), size);

    HeapObjectPtr<Properties> texts;
    const auto failure = ZsFuzz::ownFailureOf("reading a properties document", [&] {
        texts = parseProperties(Paymorph::PaymorphString::create(document));
    });
    if (failure) {
        ZsFuzz::check(failure->is(SecMsgToCardParseException::Name),
                      "a refused properties document fails with the parse error, not " +
                          failure->getName() + ": " + failure->getMessage());
    } else {
        ZsFuzz::check(static_cast<bool>(texts), "a read properties document gives its texts");
        for (const std::string& name : texts->getNames()) {
            ZsFuzz::check(texts->get(name).has_value(), "every listed name has its text");
        }
    }

    HeapObjectPtr<MsgResolver> resolver;
    ZsFuzz::check(!ZsFuzz::ownFailureOf("building the message resolver",
                                        [&] {
                                            resolver = MsgResolver::create(Language::German,
                                                                           document, {}, {}, {});
                                        }),
                  "the message resolver is built from any document");
    if (failure) {
        // An empty parameter means no custom texts, not a broken document.
        ZsFuzz::check(resolver->getErrorText() ==
                          (document.empty() ? std::string() : "ERR:" + failure->getMessage()),
                      "the resolver keeps the reason the document was refused");
        return 0;
    }
    ZsFuzz::check(resolver->getErrorText().empty(), "a document that reads has no error text");
    for (int32_t id = 0; id < kMessageCount; ++id) {
        GuiString shown;
        ZsFuzz::check(!ZsFuzz::ownFailureOf("resolving a message",
                                            [&] { shown = resolver->resolve(Msg::forId(id)); }),
                      "every message resolves with the custom texts");
        // A custom text without placeholders is shown as written.
        const Optional<std::string> custom = texts->get(std::string(msgKeyName(id)));
        if (custom && custom->find('$') == std::string::npos) {
            ZsFuzz::check(shown.getText() == custom, "a custom text is shown as written");
        }
    }
    return 0;
}
