/*
 * Checks how MsgResolver turns a message into the text shown to the user. A fixed label for the
 * message wins, then a custom text from the messages document, then the catalogue text in the
 * chosen language. Custom and catalogue texts have their placeholders filled from the message's
 * parameters in a single pass; labels are shown as they are. A document that cannot be read leaves
 * the catalogue texts in use and keeps the reason as an error text.
 */
#include "Dialog/MsgResolver.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

std::string properties(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<properties>" + entries + "</properties>";
}

std::string entry(const std::string& key, const std::string& text)
{
    // Key and text go into the XML unescaped, so callers must not pass markup characters.
    return "<entry key=\"" + key + "\">" + text + "</entry>";
}

SecurityApi::HeapObjectPtr<MsgResolver> resolverWith(const std::string& messages,
                                                     Language language = Language::English)
{
    // The three empty strings are the button labels for signing, changing the card PIN and
    // changing the signature PIN; empty means not given.
    return MsgResolver::create(language, messages, "", "", "");
}

std::string textOf(const GuiString& s)
{
    // Keeps a missing text apart from an empty one in the comparisons.
    return s.getText().value_or("<unset>");
}

// A literal text carried in the placeholder "STRING_VALUE".
Msg fromString(const std::string& text)
{
    // The catalogue text of FROM_STRING is just "${STRING_VALUE}", so the literal text enters as
    // an inserted value.
    return Msg(MsgId::FROM_STRING, MsgParams().set("STRING_VALUE", text).getArray(), false);
}

} // namespace

TEST(LanguageFromCode, KnownCodesInAnyCaseElseEnglish)
{
    struct Case {
        const char* code;
        Language language;
    };
    // The whole code must match: "deu" is not taken for "de" and falls back to English.
    const Case cases[] = {
        {"de", Language::German},  {"DE", Language::German},  {"Fr", Language::French},
        {"es", Language::Spanish}, {"IT", Language::Italian}, {"en", Language::English},
        {"nl", Language::English}, {"", Language::English},   {"deu", Language::English}};
    for (const Case& c : cases) {
        EXPECT_EQ(languageFromCode(c.code), c.language) << c.code;
    }
}

TEST(MsgResolver, PlaceholderSyntax)
{
    // Each custom text below is resolved for a message carrying name=N.
    struct Case {
        const char* text;
        const char* resolved;
    };
    // Two dollars give one, and a dollar followed by neither a dollar nor a brace stays.
    // "$$${name}$$" is read from the left as "$$", "${name}", "$$" and gives "$N$". A name without
    // a value, the empty one included, gives nothing.
    const Case cases[] = {
        {"$$5", "$5"},
        {"a${name}b", "aNb"},
        {"a${missing}b", "ab"},
        {"cost ${name", "cost N"}, // unterminated: the rest is the name
        {"cost ${nam", "cost "},
        {"$", "$"},
        {"a$b$", "a$b$"},
        {"$$${name}$$", "$N$"},
        {"${}", ""},
    };
    for (const Case& c : cases) {
        const Msg msg(MsgId::ButtonTextOk, MsgParams().set("name", "N").getArray(), false);
        EXPECT_EQ(MsgResolver::substitutePlaceholders(c.text, msg), c.resolved) << c.text;
    }
    // When a name is set twice, the first value is the one used.
    const Msg twice(MsgId::ButtonTextOk,
                    MsgParams().set("name", "first").set("name", "second").getArray(), false);
    EXPECT_EQ(MsgResolver::substitutePlaceholders("${name}", twice), "first");
    EXPECT_EQ(MsgResolver::substitutePlaceholders("${name}", Msg::forId(MsgId::ButtonTextOk)), "");
}

TEST(MsgResolver, InsertedValuesAreNotScannedAgain)
{
    auto resolver = resolverWith("");
    // The value holds both kinds of special sequence. A second pass would shorten "$$" to "$" and
    // drop the placeholder.
    EXPECT_EQ(textOf(resolver->resolve(fromString("100 $$ and ${pinLabel}"))),
              "100 $$ and ${pinLabel}");
}

TEST(MsgResolver, CatalogueTextInTheRunsLanguageWithPlaceholdersFilled)
{
    const Msg msg = Msg::forId(MsgId::CardTriesLeft, MsgParams().numTries("2"));
    EXPECT_EQ(textOf(resolverWith("", Language::German)->resolve(msg)),
              "Sie haben noch 2 Versuche, bevor die Signaturkarte gesperrt wird.");
    // "nl" is not a supported code, so this resolver works in English.
    EXPECT_EQ(textOf(resolverWith("", languageFromCode("nl"))->resolve(msg)),
              "You have 2 further attempts before the signature card will be blocked.");
    const GuiString resolved = resolverWith("")->resolve(msg);
    // The result keeps the message id, so the text can still be traced to its key.
    EXPECT_EQ(resolved.getMessageId(), MsgId::CardTriesLeft);
    EXPECT_EQ(resolverWith("")->resolve(std::nullopt), GuiString());
}

TEST(MsgResolver, StandardButtonWidthTextInAllLanguages)
{
    const char* const expected[] = {"Details", "Abbrechen", "Annuler", "Detalles", "Annulla"};
    const char* const codes[] = {"EN", "DE", "FR", "ES", "IT"};
    for (int i = 0; i < 5; ++i) {
        auto resolver = resolverWith("", languageFromCode(codes[i]));
        EXPECT_EQ(textOf(resolver->resolve(Msg::forId(MsgId::StandardButtonWidthText))),
                  expected[i]);
    }
}

TEST(MsgResolver, ErrorTextMayBeGivenWithoutItsPrefixButTheFullKeyWins)
{
    const Msg wrongPin = Msg::forId(MsgId::ErrorWrongPIN, MsgParams().pinLabel("PIN"));
    EXPECT_TRUE(wrongPin.isError());
    // The key is "ErrorWrongPIN"; without its first five letters it matches the entry "WrongPIN".
    // The custom text has its placeholder filled like a catalogue text.
    auto shortOnly = resolverWith(properties(entry("WrongPIN", "Falsche ${pinLabel}!")));
    EXPECT_EQ(textOf(shortOnly->resolve(wrongPin)), "Falsche PIN!");
    auto both =
        resolverWith(properties(entry("WrongPIN", "short") + entry("ErrorWrongPIN", "full")));
    EXPECT_EQ(textOf(both->resolve(wrongPin)), "full");
    // Only keys that begin with "Error" lose their prefix.
    auto notAnError = resolverWith(properties(entry("Ok", "nope")));
    EXPECT_EQ(textOf(notAnError->resolve(Msg::forId(MsgId::ButtonTextOk))), "OK");
}

TEST(MsgResolver, LabelsWinOverCustomTextsAndAreShownUnchanged)
{
    const std::string messages = properties(entry("ButtonTextSign", "custom") +
                                            entry("ButtonTextChangeCardPin", "custom card"));
    // The card PIN label is left empty, so that button falls through to its custom text, while the
    // other two labels are used.
    auto resolver = MsgResolver::create(Language::English, messages, "Sign ${now}", "", "Sig-PIN");
    const GuiString sign = resolver->resolve(Msg::forId(MsgId::ButtonTextSign));
    // The placeholder stays in the text, since labels are not run through the substitution.
    EXPECT_EQ(textOf(sign), "Sign ${now}");
    EXPECT_EQ(sign.getMessageId(), MsgId::ButtonTextSign);
    EXPECT_EQ(textOf(resolver->resolve(Msg::forId(MsgId::ButtonTextChangeCardPin))), "custom card");
    EXPECT_EQ(textOf(resolver->resolve(Msg::forId(MsgId::ButtonTextChangeSignaturePin))),
              "Sig-PIN");
}

TEST(MsgResolver, IdsOutsideTheCatalogueResolveThroughTheKeyUnknown)
{
    // Such an id has "unknown" both as key and as catalogue text, so a custom entry under that key
    // applies to it.
    for (int32_t id : {266, -1}) {
        const Msg msg(id, Msg::Parameters(), false);
        EXPECT_EQ(textOf(resolverWith("")->resolve(msg)), "unknown") << id;
        EXPECT_EQ(textOf(resolverWith(properties(entry("unknown", "?")))->resolve(msg)), "?") << id;
    }
}

TEST(MsgResolver, UnreadableMessagesLeaveNoCustomTextsAndKeepTheReason)
{
    // Unclosed, and two bytes that are no UTF-8: both keep their position.
    for (const char* document : {"<properties><entry key='ButtonTextOk'>x</entry>", "\xC4\xE0"}) {
        auto resolver = resolverWith(document);
        EXPECT_FALSE(resolver->getCustomTexts());
        // Matches at the start only, which fixes the line number but leaves the column open.
        EXPECT_EQ(resolver->getErrorText().rfind("ERR:Parse error on line 1 column ", 0), 0u)
            << resolver->getErrorText();
        // Resolving goes on with the catalogue text in spite of the unreadable document.
        EXPECT_EQ(textOf(resolver->resolve(Msg::forId(MsgId::ButtonTextOk))), "OK");
    }

    // Well-formed XML, but element names are case-sensitive, so the capital letter makes it a
    // different root.
    auto wrongRoot = resolverWith("<Properties/>");
    EXPECT_EQ(wrongRoot->getErrorText(),
              "ERR:Wrong element 'Properties' was found instead of 'properties'");
    // An empty document means that no custom texts were given and is not a parse error.
    EXPECT_EQ(resolverWith("")->getErrorText(), "");
}
