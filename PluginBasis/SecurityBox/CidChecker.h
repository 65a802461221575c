#pragma once

#include "Common/Objects/HeapObject.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The card a run asks for: the page's "CID" (compared upper-cased) or, when
// that is empty, its "CIDRegex", which must cover the whole identification.
// With neither every card matches.
class CidChecker : public SecurityApi::HeapObject {
public:
    CidChecker(const std::string& cid, std::string cidPattern);
    ~CidChecker() override;

    // cidHex: the medium identification in hexadecimal, any letter case.
    bool matches(const std::string& cidHex) const;

    const std::string& getCid() const noexcept { return cid_; }
    const std::string& getCidPattern() const noexcept { return cidPattern_; }

private:
    std::string cid_;
    std::string cidPattern_;
};

} // namespace ZeroradaRudazazUdozar
