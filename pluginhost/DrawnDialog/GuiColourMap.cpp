/*
 * Keeps the colours in a vector indexed directly by id, where an empty slot means that the id has
 * no colour, and builds the default table on it.
 */
#include "GuiColourMap.h"

namespace ZeroradaRudazazUdozar {

GuiColourMap::GuiColourMap() = default;

GuiColourMap::~GuiColourMap() = default;

void GuiColourMap::set(int32_t id, GuiColour colour)
{
    if (id < 0) {
        return;
    }
    // Grows just far enough for the id, leaving the skipped slots empty: id 5 in an empty map
    // makes six slots, of which 0 to 4 have no colour.
    if (colours_.size() <= static_cast<size_t>(id)) {
        colours_.resize(static_cast<size_t>(id) + 1);
    }
    colours_[static_cast<size_t>(id)] = colour;
}

Optional<GuiColour> GuiColourMap::get(int32_t id) const
{
    // An id past the end gives the same answer as an empty slot.
    if (id < 0 || static_cast<size_t>(id) >= colours_.size()) {
        return std::nullopt;
    }
    return colours_[static_cast<size_t>(id)];
}

// Makes a new map on each call, so changing one leaves the others alone.
SecurityApi::HeapObjectPtr<GuiColourMap> createDefaultColourMap()
{
    auto map = SecurityApi::makeHeapObject<GuiColourMap>();
    map->set(GuiColourId::Background, {218, 218, 218});
    map->set(GuiColourId::Text, {0, 0, 0});
    map->set(GuiColourId::DarkEdge, {0, 0, 0});
    map->set(GuiColourId::BrightEdge, {255, 255, 255});
    map->set(GuiColourId::SliderFace, {218, 218, 218});
    map->set(GuiColourId::ScrollTrack, {195, 195, 195});
    map->set(GuiColourId::FieldBackground, {255, 255, 255});
    map->set(GuiColourId::FieldText, {0, 0, 0});
    map->set(GuiColourId::SelectionBackground, {166, 201, 255});
    map->set(GuiColourId::SelectionText, {0, 0, 0});
    map->set(GuiColourId::Disabled, {112, 112, 112});
    map->set(GuiColourId::ButtonFace, {218, 218, 218});
    map->set(GuiColourId::ButtonText, {0, 0, 0});
    return map;
}

} // namespace ZeroradaRudazazUdozar
