/*
 * Walks through candidate card types until one starts, and translates between type names and
 * codes. Each candidate passes the security method check before the starter is asked to start it,
 * so an unsuitable type costs no card access. An empty result means that no candidate started; a
 * user abort or an exception that tryStart lets through ends the walk at once.
 */
#include "SecurityBox/CardStarterUtil.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Text/StringTokenizer.h"
#include "SecurityBox/CardStarter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardStarterUtil"};

struct CardTypeName {
    std::string_view name;
    int32_t code;
};

// The codes are handed to the starters, which compare them with the CardMediumType constants, so
// both must agree. Code 4 has two names, and cardTypeName has to skip the alias.
constexpr std::array<CardTypeName, 12> kCardTypes{{
    {"DES0", 1},
    {"DES1", 2},
    {"BDB", 3},
    {"SECCOS", 4},
    {"SECCOS5", 4},
    {"SECCOS6", 5},
    {"SECCOS7", 6},
    {"RDH1DISK", 7},
    {"RDH2DISK", 8},
    {"RDH10DISK", 9},
    {"PKCS12FILE", 10},
    {"DBSIGN", 11},
}};

} // namespace

// logger_ is taken from the member checker_, since the parameter has been moved from by then. This
// works because checker_ is declared before logger_ and so is initialised first.
CardStarterUtil::CardStarterUtil(SecurityApi::HeapObjectPtr<SecurityMethodChecker> checker,
                                 SecurityMethod securityMethod, int32_t firstMediumType,
                                 std::string cardTypes, const std::atomic<bool>* aborted)
    : checker_(std::move(checker)), securityMethod_(std::move(securityMethod)),
      firstMediumType_(firstMediumType), cardTypes_(std::move(cardTypes)),
      logger_(checker_ != nullptr ? checker_->getLogger() : nullptr), aborted_(aborted)
{
}

CardStarterUtil::~CardStarterUtil() = default;

int32_t CardStarterUtil::cardTypeFromName(const std::string& name)
{
    std::string upper = name;
    // The lambda takes unsigned char because toupper is undefined for negative values. Nothing is
    // trimmed: "bdb" gives 3, but " bdb" gives 0.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const CardTypeName& entry : kCardTypes) {
        if (entry.name == upper) {
            return entry.code;
        }
    }
    return 0;
}

std::string CardStarterUtil::cardTypeName(int32_t mediumType)
{
    // "SECCOS5" is the name of code 4, not "SECCOS".
    for (const CardTypeName& entry : kCardTypes) {
        if (entry.code == mediumType && entry.name != "SECCOS") {
            return std::string(entry.name);
        }
    }
    return "UNKNOWN";
}

void CardStarterUtil::checkAborted() const
{
    // The flag belongs to the caller and must outlive this object. It is looked at between card
    // types, so a start already under way is not interrupted from here.
    if (aborted_ != nullptr && aborted_->load()) {
        SecurityApi::raise<SecurityApi::UserBreakException>(
            kSource, SecurityApi::MessageId::UserCancelledTransaction);
    }
}

void CardStarterUtil::trace(const std::string& text) const
{
    if (logger_ != nullptr) {
        logger_->info(text);
    }
}

void CardStarterUtil::traceError(const std::string& text) const
{
    if (logger_ != nullptr) {
        logger_->error(text);
    }
}

CardStartResult CardStarterUtil::startCard(CardStarter& cardStarter)
{
    CardStartResult result;
    if (firstMediumType_ != 0) {
        checkAborted();
        result = tryCardType(firstMediumType_, cardStarter);
    }
    SecurityApi::StringTokenizer tokens(cardTypes_, ',');
    // With first type 5 and the list "SECCOS5,SECCOS6,FOO,BDB", the order is 5, 4, 3: SECCOS6 was
    // tried already and FOO has no code. The loop ends with the first card that starts.
    while (!result.isStarted() && tokens.hasMoreTokens()) {
        const int32_t code = cardTypeFromName(tokens.nextToken());
        if (code == 0 || code == firstMediumType_) {
            continue;
        }
        checkAborted();
        result = tryCardType(code, cardStarter);
    }
    return result;
}

CardStartResult CardStarterUtil::tryCardType(int32_t mediumType, CardStarter& cardStarter)
{
    if (mediumType == 0 || !checkSecurityMethodSupport(mediumType)) {
        return {};
    }
    return cardStarter.tryStart(mediumType);
}

bool CardStarterUtil::checkSecurityMethodSupport(int32_t mediumType)
{
    // Without a valid security method there is nothing to restrict, so each card type passes and
    // the checker is not used. With a valid one, checker_ must not be null.
    if (!securityMethod_.isValid()) {
        return true;
    }
    trace("Checking security method '" + securityMethod_.toString() + "' for card type '" +
          cardTypeName(mediumType) + "'...");
    if (!checker_->isSupported(mediumType, securityMethod_)) {
        traceError("Security method NOT supported");
        return false;
    }
    trace("Security method supported");
    return true;
}

} // namespace ZeroradaRudazazUdozar
