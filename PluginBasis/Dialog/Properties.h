#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Optional.h"
#include "base/PaymorphString.h"

#include <map>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// Texts by name, read from an XML properties document (the page's custom
// texts, the look settings). Names are compared byte for byte; they keep
// the order in which each was first set.
class Properties : public SecurityApi::HeapObject {
public:
    Properties() = default;

    // Replaces the text of a present name in its place; a new name goes to
    // the end.
    void set(const std::string& name, const std::string& text);
    Optional<std::string> get(const std::string& name) const;

    const std::vector<std::string>& getNames() const noexcept { return names_; }
    size_t size() const noexcept { return names_.size(); }

private:
    std::vector<std::string> names_;
    std::map<std::string, std::string> texts_;
};

// Reads a properties document:
//   <properties> [<comment>...</comment>] <entry key="name">text</entry>... </properties>
// Elements and the "key" attribute are matched by local name; values are the
// character data in UTF-8, untrimmed; names are ISO-8859-1. Throws
// SecMsgToCardParseException for a document that is not well-formed, breaks
// this structure or has a key outside ISO-8859-1. Nothing of a partly read
// document is returned.
SecurityApi::HeapObjectPtr<Properties> parseProperties(const Paymorph::PaymorphString& document);

} // namespace ZeroradaRudazazUdozar
