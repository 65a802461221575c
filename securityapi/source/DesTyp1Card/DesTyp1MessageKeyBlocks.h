#pragma once

#include "Common/Messages/MessageId.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

class DesTyp1Card;

// Passes a message key through the card's cipher key, 8 bytes per INTERNAL
// AUTHENTICATE: the one card operation behind both directions. A length
// that is not a multiple of 8 is refused (ParameterException 266) before
// any command; a refused block raises CardCommandException `refused` and
// nothing of the blocks done is returned. Commands and result are
// sensitive.
ByteArray passThroughCipherKey(DesTyp1Card& card, const ByteArray& key, const char* operation,
                               MessageId refused);

} // namespace SecurityApi
