/*
 * Tells whether a card's hexadecimal identification is the one a run asks for. The wanted value is
 * upper-cased once on construction and the card's value at each comparison.
 */
#include "SecurityBox/CidChecker.h"

#include "Core/Tools.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

std::string upperCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

CidChecker::CidChecker(const std::string& cid, std::string cidPattern)
    : cid_(upperCased(cid)), cidPattern_(std::move(cidPattern))
{
}

CidChecker::~CidChecker() = default;

bool CidChecker::matches(const std::string& cidHex) const
{
    // A given CID settles the answer alone; the pattern is then not consulted, even if the CID
    // differs.
    if (!cid_.empty()) {
        return upperCased(cidHex) == cid_;
    }
    if (!cidPattern_.empty()) {
        // Only the card's value is upper-cased; the pattern is used as it was given.
        return Tools::regexMatch(cidPattern_, upperCased(cidHex));
    }
    return true;
}

} // namespace ZeroradaRudazazUdozar
