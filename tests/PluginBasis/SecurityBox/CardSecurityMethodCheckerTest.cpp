/*
 * Checks which security methods the HBCI and EBICS checkers accept for a card type, and which
 * method they propose by default. Each test builds a checker with a null argument and puts card
 * numbers and methods to isSupported or getDefaultSecurityMethod, mostly from a table of rows. The
 * helpers turn method text into a SecurityMethod and an optional result back into text, so that
 * expectations read as plain strings. The tests share no state and can run in any order. Both
 * checkers are also held to one rule between their two calls: a proposed default has to be
 * accepted by isSupported.
 */
#include "SecurityBox/CardSecurityMethodCheckerEBICS.h"
#include "SecurityBox/CardSecurityMethodCheckerHBCI.h"

#include "Common/Exceptions/NotSupportedException.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

namespace {

// Card type numbers, passed as the first argument of both checker calls. DES1 names a card type
// here, while the text "DES1" further down names a security method.
constexpr int32_t DES1 = 2, BDB = 3, SECCOS5 = 4, SECCOS6 = 5, SECCOS7 = 6, DBSIGN = 11;

SecurityMethod hbci(const char* text)
{
    return SecurityMethod::parseHbci(text);
}

SecurityMethod ebics(const char* text)
{
    return SecurityMethod::parseEbics(text);
}

std::string text(const Optional<SecurityMethod>& method)
{
    return method ? method->toString() : "<none>";
}

TEST(CardSecurityMethodCheckerHBCI, SupportedProfilesPerCardType)
{
    const CardSecurityMethodCheckerHBCI checker(nullptr);
    struct Row {
        int32_t card;
        const char* method;
        bool supported;
    };
    // Acceptance is no simple range: SECCOS5 takes RDH3 and RDH5 but not RDH6, and SECCOS6 takes
    // RDH6 and RDH9 but not RDH2.
    const Row rows[] = {
        {BDB, "RDH1", true},      {BDB, "RDH2", false},     {SECCOS5, "RDH3", true},
        {SECCOS5, "RDH5", true},  {SECCOS5, "RDH6", false}, {SECCOS6, "RDH6", true},
        {SECCOS6, "RDH9", true},  {SECCOS7, "RDH7", true},  {SECCOS7, "RDH10", false},
        {SECCOS6, "RDH2", false}, {DBSIGN, "RDH9", false},  {DES1, "RDH1", false},
    };
    // The expectation is the same source line for all rows, so the card and method are streamed
    // into the message to tell which row failed.
    for (const Row& row : rows) {
        EXPECT_EQ(checker.isSupported(row.card, hbci(row.method)), row.supported)
            << row.card << " " << row.method;
    }
    // Without a digital part no card serves a method.
    EXPECT_FALSE(
        checker.isSupported(SECCOS5, SecurityMethod(AuthSignatureType(AuthSignatureType::RDH5))));
    // SECCOS5 accepts RDH3 and RDH5 above, so a refusal here is due to the empty method and not to
    // the card.
    EXPECT_FALSE(checker.isSupported(SECCOS5, SecurityMethod()));
}

TEST(CardSecurityMethodCheckerHBCI, Defaults)
{
    const CardSecurityMethodCheckerHBCI checker(nullptr);
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(BDB, false)), "RDH1");
    // The flag decides between two methods for this card: true gives RDH3, false gives RDH5. Both
    // are accepted for SECCOS5 in the table above.
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS5, true)), "RDH3");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS5, false)), "RDH5");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS6, true)), "RDH7");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS7, false)), "RDH9");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(DBSIGN, true)), "<none>");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(DES1, false)), "DES1");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(DES1, true)), "DES1");
    // The DES1 card refuses RDH1 but must accept its own default. The ASSERT ends the test before
    // an empty optional could be dereferenced.
    const auto des1 = checker.getDefaultSecurityMethod(DES1, false);
    ASSERT_TRUE(des1.has_value());
    EXPECT_TRUE(checker.isSupported(DES1, *des1));
}

TEST(CardSecurityMethodCheckerEBICS, SupportedMethodsPerCardType)
{
    const CardSecurityMethodCheckerEBICS checker(nullptr);
    struct Row {
        int32_t card;
        const char* method;
        bool supported;
    };
    // Both parts of the pair count: SECCOS5 takes X001/A005, but changing either part, to
    // X002/A005 or X001/A006, makes it refuse.
    const Row rows[] = {
        {SECCOS5, "X001/A004", true},  {SECCOS5, "X001/A005", true},  {SECCOS5, "X002/A005", false},
        {SECCOS5, "X001/A006", false}, {SECCOS6, "X002/A004", false}, {SECCOS6, "X002/A006", true},
        {SECCOS7, "X001/A005", true},  {DBSIGN, "X002/A004", true},   {BDB, "X001/A005", false},
        {DES1, "X001/A005", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(checker.isSupported(row.card, ebics(row.method)), row.supported)
            << row.card << " " << row.method;
    }
    EXPECT_FALSE(checker.isSupported(SECCOS5, SecurityMethod()));
}

TEST(CardSecurityMethodCheckerEBICS, AMethodWithoutDigitalPartIsJudgedByBothCompletions)
{
    // The box completes X001 alone with A004 or A005 by the key length: a
    // card type is supported when it takes both, so the SECCOS 5 card is
    // never refused by its own default.
    const CardSecurityMethodCheckerEBICS checker(nullptr);
    const SecurityMethod x001(AuthSignatureType(AuthSignatureType::X001));
    const SecurityMethod x002(AuthSignatureType(AuthSignatureType::X002));
    // The rows refer to x001 and x002 without copying them, so both must be declared before the
    // table and outlive it.
    struct Row {
        int32_t card;
        const SecurityMethod& method;
        bool supported;
    };
    // One fitting completion is not enough: SECCOS6 accepts its default X001/A005, as the loop
    // below and the next test show, yet refuses X001 alone.
    const Row rows[] = {
        {SECCOS5, x001, true},  {SECCOS5, x002, false}, {SECCOS6, x001, false},
        {SECCOS7, x001, false}, {DBSIGN, x001, true},   {BDB, x001, false},
        {DES1, x001, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(checker.isSupported(row.card, row.method), row.supported)
            << row.card << " " << row.method.toString();
    }
    // Whatever the checker proposes it must also accept. BDB and DES1 are left out because they
    // have no EBICS default.
    for (const int32_t card : {SECCOS5, SECCOS6, SECCOS7, DBSIGN}) {
        const Optional<SecurityMethod> method = checker.getDefaultSecurityMethod(card, false);
        ASSERT_TRUE(method) << card;
        EXPECT_TRUE(checker.isSupported(card, *method)) << card;
    }
}

TEST(CardSecurityMethodCheckerEBICS, Defaults)
{
    const CardSecurityMethodCheckerEBICS checker(nullptr);
    const Optional<SecurityMethod> seccos5 = checker.getDefaultSecurityMethod(SECCOS5, true);
    ASSERT_TRUE(seccos5);
    // This default has an authentication part only, so its parts are checked one by one rather
    // than as a pair in text form.
    EXPECT_EQ(seccos5->getAuthSignatureType().getCode(), AuthSignatureType::X001);
    EXPECT_FALSE(seccos5->hasDigitalSignatureType());
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS6, false)), "X001/A005");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(SECCOS7, true)), "X001/A005");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(DBSIGN, false)), "X001/A006");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(BDB, false)), "<none>");
    EXPECT_EQ(text(checker.getDefaultSecurityMethod(DES1, false)), "<none>");
}

} // namespace
