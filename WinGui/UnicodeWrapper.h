#pragma once

#include "platform/GdiText.h"
#include "platform/Settings.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The one place where the plug-in code calls platform functions that take or
// return texts for dialogs and settings. On this platform the wide (UTF-16)
// interface is always there, so every wrapper takes the wide path.
namespace ZeroradaRudazazUdozar::UnicodeWrapper {

bool isUnicodeAvailable();

// The text in the ANSI code page (Windows-1252); the empty text for null.
std::string toAnsi(const char16_t* text);

// Settings store (in place of the registry functions).
int32_t regOpenKeyEx(Platform::SettingsHive root, std::u16string_view subKey, uint32_t options,
                     uint32_t access, Platform::SettingsKey& result);
int32_t regQueryValueEx(const Platform::SettingsKey& key, std::u16string_view valueName,
                        uint32_t* type, void* data, uint32_t* dataSize);
int32_t regCreateKeyEx(Platform::SettingsHive root, std::u16string_view subKey, uint32_t options,
                       uint32_t access, Platform::SettingsKey& result, uint32_t* disposition);
int32_t regSetValueEx(const Platform::SettingsKey& key, std::u16string_view valueName,
                      uint32_t type, const void* data, uint32_t dataSize);

// A window of the class with extended style 0. The menu is a child
// window's id, which nothing here asks for again; it is not kept.
Platform::WindowHandle createWindowEx(std::u16string_view className, std::u16string_view windowName,
                                      uint32_t style, int32_t x, int32_t y, int32_t width,
                                      int32_t height, Platform::WindowHandle parent, void* menu,
                                      void* instance, void* parameter);

// Text measuring and output on a device context.
bool getTextExtentPoint32(Platform::DeviceContext* deviceContext, std::u16string_view text,
                          Platform::DeviceSize& size);
bool textOut(Platform::DeviceContext* deviceContext, int32_t x, int32_t y,
             std::u16string_view text);

// Flags of the open-file dialog.
inline constexpr uint32_t OfnHideReadOnly = 0x00000004;
inline constexpr uint32_t OfnExtensionDifferent = 0x00000400;
inline constexpr uint32_t OfnPathMustExist = 0x00000800;
inline constexpr uint32_t OfnFileMustExist = 0x00001000;
inline constexpr uint32_t OfnEnableSizing = 0x00800000;

// What one showing of the open-file dialog is given.
struct OpenFileNameRequest {
    void* owner = nullptr;
    uint32_t flags = 0;
    // Pairs of caption and pattern, each text followed by a NUL, and one
    // more NUL at the end.
    std::u16string filter;
    uint32_t filterIndex = 0; // 1 = the first pair
    std::u16string fileName;  // initial content of the name buffer
    uint32_t maxFileName = 0; // size of the name buffer in characters, NUL included
    std::u16string initialDirectory;
};

// What it gives back.
struct OpenFileNameReply {
    int32_t result = 0;         // 1 when a file was chosen
    std::u16string fileName;    // the chosen path
    uint32_t extendedError = 0; // 0 when the user cancelled
};

// The platform's open-file dialog; the dialog stand-in provides it.
using OpenFileNameDialog = std::function<OpenFileNameReply(const OpenFileNameRequest&)>;

// Shows the open-file dialog with the system's rules: filter list, name
// buffer of 261 characters, completion of a typed name with the default
// extension, one retry without initial name and folder after a failure.
// Returns the chosen path, or the initial file name when the user cancelled.
// A failure without initial name and folder raises SimpleException.
std::u16string getOpenFileName(const OpenFileNameDialog& dialog, void* owner,
                               std::u16string initialFileName, std::u16string initialDirectory,
                               std::u16string_view allFilesCaption,
                               std::u16string_view filterPattern, std::u16string_view filterCaption,
                               bool fileMustExist, std::u16string_view defaultExtension);

} // namespace ZeroradaRudazazUdozar::UnicodeWrapper
