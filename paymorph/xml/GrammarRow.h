#pragma once

#include <cstdint>

namespace Paymorph {

// What an element of a grammar row is and when its rule runs.
enum GrammarRowKind : int32_t {
    Complex = 0,            // children; rule at the start; id 0 skips it with its content
    ComplexWithEnd = 1,     // children; rule at the start and again at the end
    Text = 2,               // character content; rule at the end with the text
    TextWithAttributes = 3, // rule at the start (attributes) and at the end (text)
    EndOfList = 4,          // ends a table
};

// One child element of a grammar table. Tables are constant arrays in
// schema order, ended by an EndOfList row.
struct GrammarRow {
    int32_t kind;
    int32_t minOccurs;
    int32_t maxOccurs; // -1: unbounded
    const char* name;  // local name, ASCII
    int32_t elementId; // rule number in the document handler; 0: none
};

} // namespace Paymorph
