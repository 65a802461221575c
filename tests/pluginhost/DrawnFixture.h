#pragma once

#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiColourMap.h"
#include "DrawnDialog/GuiCoreData.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "WindowThreadRig.h"
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"
#include "support/DejaVuFonts.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// A PNG file of width x height pixels of one colour, the top left pixel
// transparent when asked.
inline std::string pngFile(int32_t width, int32_t height, unsigned char r, unsigned char g,
                           unsigned char b, bool transparentCorner = false)
{
    std::vector<unsigned char> rgba;
    for (int32_t i = 0; i < width * height; ++i) {
        rgba.insert(rgba.end(),
                    {r, g, b, static_cast<unsigned char>(transparentCorner && i == 0 ? 0 : 255)});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string file(size, '\0');
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

// The archive entry of a button part image: the prefix ("", "Focused"),
// the part ("Left", "Middle", "Right") and the button type's name. The name
// is built by appending, which g++ 12 at -O2 does not take for an
// out-of-bounds copy.
inline ZipEntry buttonPart(const char* prefix, const char* part, const char* type, std::string data)
{
    std::string name(prefix);
    name.append(part).append(type).append("ButtonPart.png");
    return ZipEntry(std::move(name), std::move(data));
}

// The "PluginGui" parameter of an archive of these entries.
inline std::string lookArchive(const std::vector<ZipEntry>& entries)
{
    return ZeroradaRudazazUdozar::base64Encode(makeZip(entries));
}

// A dialog's core data on the window of a window-thread rig (DejaVu
// fonts, 16 pixels, timers on the manual clock), a root box and a memory
// canvas that paints of the root go to.
class DrawnFixture : public ::testing::Test {
protected:
    static constexpr int32_t Width = 240;
    static constexpr int32_t Height = 200;

    static void SetUpTestSuite() { useDejaVuFontsOnly(); }

    void SetUp() override { makeCore({}); }

    // Core data over these plug-in parameters and the DejaVu faces.
    void makeCore(const std::vector<std::pair<std::string, std::string>>& given)
    {
        using namespace ZeroradaRudazazUdozar;
        root_ = nullptr;
        core_ = nullptr;
        rig_.reset();
        rig_ = std::make_unique<WindowThreadRig>();
        auto parameters = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : given) {
            parameters->set(name, value);
        }
        parameters->set("GuiFontName", "DejaVu Sans");
        parameters->set("GuiFixedFontName", "DejaVu Sans Mono");
        parameters->set("FontSize", "16");
        core_ = SecurityApi::makeHeapObject<GuiCoreData>(
            parameters, SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(rig_->window()),
            nullptr, rig_->timerFactory());
        root_ = SecurityApi::makeHeapObject<GuiBox>(core_);
        root_->setBounds(0, 0, Width, Height);
        root_->setColour(GuiColourId::Background);
        if (dc_ == nullptr) {
            dc_ = Platform::createCompatibleDc(nullptr);
            bitmap_ = Platform::createCompatibleBitmap(dc_, Width, Height);
            previous_ = Platform::selectObject(dc_, bitmap_);
        }
    }

    void TearDown() override
    {
        root_ = nullptr;
        core_ = nullptr;
        rig_ = nullptr;
        Platform::selectObject(dc_, previous_);
        Platform::deleteObject(bitmap_);
        Platform::deleteDc(dc_);
    }

    void paint()
    {
        using namespace ZeroradaRudazazUdozar;
        GuiDrawer drawer(SecurityApi::makeHeapObject<GuiDrawerImpl>(
            SecurityApi::makeHeapObject<DrawingContext>(nullptr, dc_)));
        drawer.setCoreData(core_);
        root_->paintTree(drawer);
    }

    // Pixels of the colour of the id within the rectangle.
    int32_t count(int32_t colourId, int32_t x0 = 0, int32_t y0 = 0, int32_t w = Width,
                  int32_t h = Height) const
    {
        const Platform::ColourRef colour = core_->getColour(colourId).toColourRef();
        int32_t n = 0;
        for (int32_t y = y0; y < y0 + h; ++y) {
            for (int32_t x = x0; x < x0 + w; ++x) {
                n += Platform::getPixel(dc_, x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }

    std::unique_ptr<WindowThreadRig> rig_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::GuiCoreData> core_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::GuiBox> root_;
    Platform::DeviceContext* dc_ = nullptr;
    Platform::GdiObject bitmap_ = nullptr;
    Platform::GdiObject previous_ = nullptr;
};

} // namespace ZsTest
