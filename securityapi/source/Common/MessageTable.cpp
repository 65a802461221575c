/*
 * Holds the message texts, each with its id and a German and an English wording. The order of the
 * entries does not matter, since the lookup copies them into a map by id. The texts serve as
 * format templates, so a literal percent sign has to be doubled.
 */
#include "Common/MessageTable.h"

namespace SecurityApi {

namespace {
// clang-format off
const MessageEntry kMessages[] = {
    {19, "Die angegebene Bank wurde nicht auf dem Medium gefunden.", "Bank not found on medium."},
    {50, "Die Daten passen nicht in das aktuelle ByteArray.", "Data does not fit into the actual ByteArray."},
    {51, "Das ByteArray kann nicht auf die angegebene Groesse aufgefuellt werden, da es bereits laenger ist.", "ByteArray cannot be filled to reach specified size, as it is already longer."},
    {52, "Offset + Laenge groesser als das ByteArray.", "Offset + length  bigger than ByteArray."},
    {53, "Offset ausserhalb des gueltigen Bereichs.", "Offset out of bounds."},
    {54, "Position zu gross fuer das ByteArray.", "Position too high for ByteArray."},
    {55, "Der Endzeiger liegt vor dem Startzeiger.", "End pointer is less than start pointer."},
    {531, "Der Wert ist zu lang.", "The value is too long."},
};
// clang-format on
} // namespace

// The span views the static array without copying it, so it stays valid after the call.
std::span<const MessageEntry> messageTable()
{
    return kMessages;
}

} // namespace SecurityApi
