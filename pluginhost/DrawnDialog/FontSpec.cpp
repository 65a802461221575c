/*
 * Turns a font request into the font selected in a drawing context, trying the requested faces in
 * order and asking the context after each one which face it really got.
 */
#include "FontSpec.h"

#include "Common/Text/StringTokenizer.h"

namespace ZeroradaRudazazUdozar {

int32_t fontWeight(const FontAttributes& attributes)
{
    if (attributes.bold) {
        return 700;
    }
    if (attributes.semibold) {
        return 600;
    }
    return attributes.medium ? 500 : 0;
}

void selectFontList(DrawingContext& context, const FontSpec& spec)
{
    const int32_t weight = fontWeight(spec.attributes);
    SecurityApi::StringTokenizer names(spec.faceNames, ';');
    while (names.hasMoreTokens()) {
        const std::string name = names.nextToken();
        if (name.empty()) {
            continue;
        }
        // The context can only name the face it got once the font is selected, so a rejected
        // candidate stays selected until the next one replaces it.
        context.selectFont(SecurityApi::makeHeapObject<Font>(name, spec.kind, spec.height, weight));
        // Case matters: a face given in other letters is not the one asked for.
        if (context.getTextFace() == name) {
            return;
        }
    }
    context.selectFont(SecurityApi::makeHeapObject<Font>("", spec.kind, spec.height, weight));
}

} // namespace ZeroradaRudazazUdozar
