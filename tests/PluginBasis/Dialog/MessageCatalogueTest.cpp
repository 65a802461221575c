/*
 * Walks the message catalogue by id and language index and checks that the translations fit
 * together. English, index 0, is the reference: the other languages must use the same placeholder
 * names. Two helpers take texts apart, one collecting placeholders and stray dollar signs, the
 * other checking the UTF-8 form. Further tests pin single texts and the fallbacks for languages
 * and ids out of range.
 */
#include "Dialog/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

// The names of the "${name}" placeholders of a text; `strayDollars` counts
// every "$" that does not open a terminated placeholder.
std::set<std::string> placeholdersOf(std::string_view text, int* strayDollars = nullptr)
{
    std::set<std::string> names;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            continue;
        }
        // In "Transport-${pinLabel}:" the dollar is at 10 and the brace at 20, so the name starts
        // at 12 and has 20 - 10 - 2 = 8 characters.
        const size_t close = text.find('}', i);
        if (i + 1 < text.size() && text[i + 1] == '{' && close != std::string_view::npos) {
            names.insert(std::string(text.substr(i + 2, close - i - 2)));
            // Continue behind the closing brace, so that a dollar inside the name is not counted
            // as a stray one.
            i = close;
        } else if (strayDollars != nullptr) {
            ++*strayDollars;
        }
    }
    return names;
}

bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, hence two bytes.
        // A continuation byte in lead position matches no case and gives 0.
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        // The length test comes before the loop below, which would otherwise read past the end of
        // a cut-off sequence.
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

} // namespace

TEST(MessageCatalogue, EveryIdHasAKeyAndTextsWithTheEnglishPlaceholdersInAllLanguages)
{
    // Holds views, not copies, so the key names have to stay valid for the whole loop.
    std::set<std::string_view> keys;
    for (int32_t id = 0; id < kMessageCount; ++id) {
        const std::string_view key = msgKeyName(id);
        ASSERT_FALSE(key.empty()) << id;
        // Id 110 lies inside the range but has no message; its key is "unknown", so it stays out
        // of the duplicate check.
        if (id != 110) {
            EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
        }
        // A set, so order and repetition of placeholders may differ between languages; only the
        // names must agree.
        const std::set<std::string> english = placeholdersOf(catalogueText(id, 0));
        for (int32_t language = 0; language <= 4; ++language) {
            const std::string_view text = catalogueText(id, language);
            // Every "$" belongs to a placeholder: no text resolves differently
            // from how it reads.
            int strayDollars = 0;
            EXPECT_EQ(placeholdersOf(text, &strayDollars), english)
                << key << " in language " << language;
            EXPECT_EQ(strayDollars, 0) << key << " in language " << language;
            EXPECT_TRUE(isValidUtf8(text)) << key << " in language " << language;
        }
    }
}

TEST(MessageCatalogue, FixedTexts)
{
    // Indexed by language: English, German, French, Spanish, Italian.
    const char* const widest[] = {"Details", "Abbrechen", "Annuler", "Detalles", "Annulla"};
    for (int32_t language = 0; language <= 4; ++language) {
        EXPECT_EQ(catalogueText(MsgId::StandardButtonWidthText, language), widest[language]);
        EXPECT_EQ(catalogueText(MsgId::FROM_STRING, language), "${STRING_VALUE}");
        // These ids have an empty text in each of the five languages.
        for (int32_t id : {1, 3, 5, 7, 9, 204}) {
            EXPECT_EQ(catalogueText(id, language), "") << id;
        }
        // These ids read the same in each language as in English.
        for (int32_t id : {6, 8, 36, 40, 265}) {
            EXPECT_EQ(catalogueText(id, language), catalogueText(id, 0)) << id;
        }
        // English and French indent by 34 blanks, the other three by 40.
        const size_t blanks = language == 0 || language == 2 ? 34 : 40;
        EXPECT_EQ(catalogueText(MsgId::DispatchNoteDTAZVIndent, language),
                  std::string(blanks, ' '));
    }
    // substr counts bytes: the first letter, a capital A with umlaut, takes two in UTF-8.
    EXPECT_EQ(catalogueText(MsgId::ButtonTextChange, 1).substr(0, 2), "\xC3\x84");
    EXPECT_EQ(catalogueText(MsgId::InputFieldTransportPinLabel, 1), "Transport-${pinLabel}:");
    EXPECT_EQ(catalogueText(MsgId::ErrorWrongPIN, 0),
              "The ${pinLabel} you have entered is incorrect. ");
}

TEST(MessageCatalogue, LanguageIndexOutsideOneToFourMeansEnglish)
{
    EXPECT_EQ(catalogueText(MsgId::ButtonTextCancel, 7), "Cancel");
    EXPECT_EQ(catalogueText(MsgId::ButtonTextCancel, -1), "Cancel");
    EXPECT_EQ(catalogueText(MsgId::ButtonTextCancel, 1), "Abbrechen");
}

TEST(MessageCatalogue, IdsOutsideTheCatalogueAreUnknown)
{
    // 266 is the first id behind the last message, 110 the gap inside the range.
    for (int32_t id : {266, -1, 110, 1000000}) {
        EXPECT_EQ(msgKeyName(id), "unknown") << id;
        for (int32_t language = 0; language <= 4; ++language) {
            EXPECT_EQ(catalogueText(id, language), "unknown") << id;
        }
    }
    EXPECT_EQ(msgKeyName(0), "InputFieldTransportPinLabel");
    EXPECT_EQ(msgKeyName(265), "FROM_STRING");
    EXPECT_EQ(
        msgKeyName(
            MsgId::ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound),
        "ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound");
}
