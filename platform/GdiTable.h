#pragma once

#include "platform/Gdi.h"
#include "platform/RasterDeviceContext.h"

#include <memory>

// What the GDI calls and the window system share inside this library.
namespace Platform {

inline constexpr int32_t ScreenWidth = 1280;
inline constexpr int32_t ScreenHeight = 1024;

// The process-wide screen that window contexts draw into.
const std::shared_ptr<RasterSurface>& screenSurface();

// Keeps the context; it lives until removed.
DeviceContext* addDeviceContext(std::unique_ptr<RasterDeviceContext> context);
// Null (error WindowErrorInvalidHandle) when it is no living raster context.
RasterDeviceContext* findRasterDeviceContext(DeviceContext* deviceContext);
bool removeDeviceContext(DeviceContext* deviceContext, bool memory);

} // namespace Platform
