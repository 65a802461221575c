/*
 * Forwards window, text and settings calls to the platform layer and runs the open-file dialog.
 * The forwarding functions hand back the platform's result, so checking it is the caller's task.
 * getOpenFileName does more: it builds a request, shows the dialog through the function it was
 * given, and decides from the reply whether to return, retry or raise. The functions share no
 * changing state.
 */
#include "UnicodeWrapper.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "platform/GdiAnsiText.h"
#include "platform/TextConversion.h"

namespace ZeroradaRudazazUdozar::UnicodeWrapper {

namespace {

constexpr SecurityApi::ErrorSource kSource{"WinGui/UnicodeWrapper"};

// Counts the closing NUL, so an initial name may have at most 260 characters.
constexpr uint32_t kNameBufferSize = 261;

// Caption "Text" with pattern "*.txt" and all-files caption "All" gives Text, *.txt, All and *.*,
// each followed by a NUL, then the final NUL. The specific pair comes first, so filter index 1
// preselects it.
std::u16string buildFilter(std::u16string_view allFilesCaption, std::u16string_view pattern,
                           std::u16string_view caption)
{
    std::u16string filter;
    // Half a pair would shift the alternation of caption and pattern for everything after it, so
    // it is dropped as a whole.
    if (!caption.empty() && !pattern.empty()) {
        filter.append(caption).push_back(u'\0');
        filter.append(pattern).push_back(u'\0');
    }
    if (!allFilesCaption.empty()) {
        filter.append(allFilesCaption).push_back(u'\0');
        filter.append(u"*.*").push_back(u'\0');
    }
    filter.push_back(u'\0');
    return filter;
}

// A typed name without an extension gets the default one. A dot in a folder
// name does not count; both '\' and '/' separate folders.
std::u16string completeExtension(std::u16string path, std::u16string_view extension)
{
    // With extension "txt", "C:\a.b\pay" has its last dot at 4 and its last separator at 6, so it
    // becomes "C:\a.b\pay.txt". "pay." reuses its dot and becomes "pay.txt", while "pay.xml" stays
    // as it is. An empty path would turn into ".txt"; the caller excludes that case.
    const size_t lastDot = path.rfind(u'.');
    const size_t lastSeparator = path.find_last_of(u"\\/");
    const bool endsWithDot = !path.empty() && path.back() == u'.';
    const bool hasExtension = lastDot != std::u16string::npos &&
                              (lastSeparator == std::u16string::npos || lastDot > lastSeparator);
    if (!hasExtension || endsWithDot) {
        if (!endsWithDot) {
            path.push_back(u'.');
        }
        path.append(extension);
    }
    return path;
}

} // namespace

// createWindowEx, getTextExtentPoint32 and textOut branch on this answer. True keeps their texts
// in UTF-16, so characters outside the ANSI code page survive.
bool isUnicodeAvailable()
{
    return true;
}

std::string toAnsi(const char16_t* text)
{
    // The null check comes first because converting the pointer to a string would read through it.
    return text == nullptr ? std::string() : Platform::utf16ToAnsi(text);
}

// Like the other three settings wrappers, this returns the platform's status code and does not
// turn a failure into an exception.
int32_t regOpenKeyEx(Platform::SettingsHive root, std::u16string_view subKey, uint32_t options,
                     uint32_t access, Platform::SettingsKey& result)
{
    return Platform::openSettingsKey(root, subKey, access, result);
}

int32_t regQueryValueEx(const Platform::SettingsKey& key, std::u16string_view valueName,
                        uint32_t* type, void* data, uint32_t* dataSize)
{
    return Platform::querySettingsValue(key, valueName, type, data, dataSize);
}

int32_t regCreateKeyEx(Platform::SettingsHive root, std::u16string_view subKey, uint32_t options,
                       uint32_t access, Platform::SettingsKey& result, uint32_t* disposition)
{
    return Platform::createSettingsKey(root, subKey, access, result, disposition);
}

int32_t regSetValueEx(const Platform::SettingsKey& key, std::u16string_view valueName,
                      uint32_t type, const void* data, uint32_t dataSize)
{
    return Platform::setSettingsValue(key, valueName, type, data, dataSize);
}

std::u16string getOpenFileName(const OpenFileNameDialog& dialog, void* owner,
                               std::u16string initialFileName, std::u16string initialDirectory,
                               std::u16string_view allFilesCaption,
                               std::u16string_view filterPattern, std::u16string_view filterCaption,
                               bool fileMustExist, std::u16string_view defaultExtension)
{
    OpenFileNameRequest request;
    request.owner = owner;
    request.flags = OfnEnableSizing | OfnPathMustExist | OfnExtensionDifferent | OfnHideReadOnly;
    if (fileMustExist) {
        request.flags |= OfnFileMustExist;
    }
    request.filter = buildFilter(allFilesCaption, filterPattern, filterCaption);
    request.filterIndex = 1;
    request.maxFileName = kNameBufferSize;

    // Runs at most twice: a first failure clears the initial name and folder, and a second one
    // then finds both empty and raises.
    for (;;) {
        // Name and folder are copied in on each round, so the retry picks up the cleared values.
        // The cut leaves room for the NUL.
        request.fileName = initialFileName.substr(0, kNameBufferSize - 1);
        request.initialDirectory = initialDirectory;
        const OpenFileNameReply reply = dialog(request);
        if (reply.result == 1) {
            std::u16string path = reply.fileName;
            // With fileMustExist the dialog was told to accept existing files only, so the path is
            // returned as chosen; adding an extension could make it name another file.
            if (!path.empty() && !defaultExtension.empty() && !fileMustExist) {
                path = completeExtension(std::move(path), defaultExtension);
            }
            return path;
        }
        // An extended error of 0 separates a cancel from a failure. After a retry the initial name
        // is already cleared, so a cancel then returns an empty string.
        if (reply.extendedError == 0) {
            return initialFileName; // cancelled
        }
        if (initialFileName.empty() && initialDirectory.empty()) {
            SecurityApi::raise<SecurityApi::SimpleException>(
                kSource, "Error in GetOpenFileNameW (errorCode=" +
                             std::to_string(reply.extendedError) + ")");
        }
        // A bad initial name or folder gets one more try without them.
        initialFileName.clear();
        initialDirectory.clear();
    }
}

Platform::WindowHandle createWindowEx(std::u16string_view className, std::u16string_view windowName,
                                      uint32_t style, int32_t x, int32_t y, int32_t width,
                                      int32_t height, Platform::WindowHandle parent, void* menu,
                                      void* instance, void* parameter)
{
    if (isUnicodeAvailable()) {
        return Platform::createWindowEx(className, windowName, style, x, y, width, height, parent,
                                        instance, parameter);
    }
    // The narrow call sees the texts as ANSI, losing what the code page lacks.
    return Platform::createWindowEx(Platform::ansiToUtf16(Platform::utf16ToAnsi(className)),
                                    Platform::ansiToUtf16(Platform::utf16ToAnsi(windowName)), style,
                                    x, y, width, height, parent, instance, parameter);
}

// False means the measurement failed; DrawingContext::getTextExtent raises its exception on that.
bool getTextExtentPoint32(Platform::DeviceContext* deviceContext, std::u16string_view text,
                          Platform::DeviceSize& size)
{
    if (isUnicodeAvailable()) {
        return Platform::getTextExtentPoint32(deviceContext, text, size);
    }
    return Platform::getTextExtentPoint32A(deviceContext, Platform::utf16ToAnsi(text), size);
}

bool textOut(Platform::DeviceContext* deviceContext, int32_t x, int32_t y, std::u16string_view text)
{
    if (isUnicodeAvailable()) {
        return Platform::textOut(deviceContext, x, y, text);
    }
    return Platform::textOutA(deviceContext, x, y, Platform::utf16ToAnsi(text));
}

} // namespace ZeroradaRudazazUdozar::UnicodeWrapper
