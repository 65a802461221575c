#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Optional.h"
#include "GuiColour.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The ids of the dialog's colour table; 0 is no colour.
namespace GuiColourId {
inline constexpr int32_t Background = 1;
inline constexpr int32_t Text = 2;
inline constexpr int32_t DarkEdge = 3;
inline constexpr int32_t BrightEdge = 4;
inline constexpr int32_t SliderFace = 5;
inline constexpr int32_t ScrollTrack = 6;
inline constexpr int32_t FieldBackground = 7;
inline constexpr int32_t FieldText = 8;
inline constexpr int32_t SelectionBackground = 9;
inline constexpr int32_t SelectionText = 10;
inline constexpr int32_t Disabled = 11;
inline constexpr int32_t ButtonFace = 12;
inline constexpr int32_t ButtonText = 13;
} // namespace GuiColourId

// The colours of a dialog by id; an id may have no colour.
class GuiColourMap : public SecurityApi::HeapObject {
public:
    GuiColourMap();
    ~GuiColourMap() override;

    // A negative id is ignored.
    void set(int32_t id, GuiColour colour);
    Optional<GuiColour> get(int32_t id) const;

private:
    std::vector<Optional<GuiColour>> colours_;
};

// A map of the thirteen default colours.
SecurityApi::HeapObjectPtr<GuiColourMap> createDefaultColourMap();

} // namespace ZeroradaRudazazUdozar
