/*
 * Wraps bare text as a display line, leaving kind, attribute, alignment and indent at their
 * defaults.
 */
#include "SeccosCard/SecoderDisplayData.h"

#include <utility>

namespace SecurityApi {

SecoderDisplayData SecoderDisplayData::ofText(std::string text)
{
    SecoderDisplayData data;
    data.displayText = std::move(text);
    return data;
}

} // namespace SecurityApi
