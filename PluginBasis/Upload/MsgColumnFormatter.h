#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZeroradaRudazazUdozar {

// A two-column text of labels and values whose separators stand in one
// column: every label is padded with blanks to the longest one (counted in
// characters, so that umlauts line up in a fixed-width font), followed by
// the separator, one blank and the value. Lives for one text.
class MsgColumnFormatter : public SecurityApi::HeapObject {
public:
    // `trimCharacters` are removed from both ends of every label and value,
    // so that a label that brings its own separator does not show two.
    static SecurityApi::HeapObjectPtr<MsgColumnFormatter> create(std::string separator,
                                                                 std::string trimCharacters);
    ~MsgColumnFormatter() override;

    void addRow(std::string_view label, std::string_view value);
    // The rows joined by line feeds, none after the last; empty without
    // rows.
    std::string format() const;

private:
    MsgColumnFormatter(std::string separator, std::string trimCharacters);

    std::string separator_;
    std::string trimCharacters_;
    std::vector<std::string> labels_;
    std::vector<std::string> values_;
};

} // namespace ZeroradaRudazazUdozar
