/*
 * Finds the pictures of the dialog's buttons in the image map's archive by entry name.
 * getButtonPartImage builds the name with buttonPartFileName and hands it to getImage, which asks
 * the map first and decodes the entry only when the map does not have it yet.
 */
#include "ButtonImages.h"

#include "Common/Exceptions/BaseException.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<PngImage> getImage(GuiParameters::ImageMap& map, const std::string& name)
{
    const SecurityApi::HeapObjectPtr<Unzipper>& unzipper = map.getUnzipper();
    if (!unzipper) {
        return nullptr;
    }
    try {
        SecurityApi::HeapObjectPtr<SecurityApi::HeapObject> cached;
        if (map.findImage(name, cached)) {
            return SecurityApi::HeapObjectPtr<PngImage>::retain(
                dynamic_cast<PngImage*>(cached.get()));
        }
        SecurityApi::HeapObjectPtr<PngImage> image;
        if (unzipper->hasEntry(name)) {
            image = PngImage::decode(unzipper->readEntry(name));
        }
        // An absent entry is stored as well, as an empty pointer. A read or decode that throws
        // never gets here, so nothing is stored for it.
        map.storeImage(name, image);
        return image;
    } catch (const SecurityApi::BaseException& e) {
        map.recordImageError(name, e.getMessage());
        return nullptr;
    }
}

std::string buttonPartFileName(const Optional<ButtonType>& type, int32_t part, bool focused,
                               bool mouseOver)
{
    // Part 1 with focus, no mouse over it and no type gives "FocusedMiddleButtonPart.png".
    std::string name;
    if (focused) {
        name += "Focused";
    }
    if (mouseOver) {
        name += "Mouseover";
    }
    name += part == 0 ? "Left" : (part == 1 ? "Middle" : "Right");
    if (type) {
        name += buttonTypeName(*type);
    }
    return name + "ButtonPart.png";
}

SecurityApi::HeapObjectPtr<PngImage> getButtonPartImage(GuiParameters& parameters,
                                                        const Optional<ButtonType>& type,
                                                        int32_t part, bool focused, bool mouseOver)
{
    return getImage(parameters.getImageMap(), buttonPartFileName(type, part, focused, mouseOver));
}

} // namespace ZeroradaRudazazUdozar
