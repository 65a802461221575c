// The look parameters "PluginGui": a zip archive with "parameters.xml" and
// images. The input is the archive (the page sends it Base64-encoded). The
// archive reader either refuses it with its own exception or hands out the
// same bounded entry on every read, and building the look parameters from
// it never fails.

#include "Dialog/GuiParameters.h"
#include "Core/Tools.h"
#include "Core/Unzipper.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/Msg.h"

#include "support/FuzzCheck.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

void checkSettingsEntry(std::string_view archive)
{
    HeapObjectPtr<Unzipper> unzipper;
    if (ZsFuzz::ownFailureOf("opening a zip archive",
                             [&] { unzipper = makeHeapObject<Unzipper>(ByteArray(archive)); })) {
        return;
    }
    bool present = false;
    ByteArray first;
    if (ZsFuzz::ownFailureOf("reading the settings entry", [&] {
            present = unzipper->hasEntry(GuiParameters::SettingsEntry);
            first = unzipper->readEntry(GuiParameters::SettingsEntry);
        })) {
        return;
    }
    ZsFuzz::check(first.size() <= Unzipper::MaxEntrySize, "no entry unpacks beyond the limit");
    ZsFuzz::check(present || first.size() == 0, "a missing entry reads as empty");
    ByteArray second;
    ZsFuzz::check(
        !ZsFuzz::ownFailureOf("reading the settings entry again",
                              [&] { second = unzipper->readEntry(GuiParameters::SettingsEntry); }),
        "an entry that was read once reads again");
    ZsFuzz::check(second.toStdString() == first.toStdString(), "an entry reads the same twice");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    checkSettingsEntry(archive);

    HeapObjectPtr<GuiParameters> parameters;
    try {
        parameters = createGuiParameters(Tools::base64Encode(archive), false);
    } catch (...) {
        ZsFuzz::fail("the look parameters are built from any value");
    }
    ZsFuzz::check(static_cast<bool>(parameters), "the look parameters are built from any value");
    for (int32_t id = 0; id < kMessageCount; ++id) {
        const Optional<Msg> msg = Msg::forId(id);
        try {
            (void)parameters->getFontAttributes(msg);
            (void)parameters->getFontName(msg);
        } catch (...) {
            ZsFuzz::fail("every message's look is read from any parameters");
        }
    }
    return 0;
}
