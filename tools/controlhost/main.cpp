// zs_controlhost: hosts one ActiveX control on a page, as a browser would.
//
//   zs_controlhost <library> <page URL> [NAME=VALUE ...]
//
// Registers the library for the current user, creates the control by the
// class id it registered under the key-file or the chip-card ProgID (or
// the one given as CLSID={...} or ProgID=<name>), loads the PARAM values,
// activates it and runs until the control navigates the browser (or
// "Timeout=<seconds>", default 120, has passed). "Screenshot=<file>" saves
// the page before it ends. Each navigation is printed with its answer's
// status.
#include "ControlHost.h"

#include "platform/ComRuntime.h"
#include "platform/Settings.h"
#include "platform/TextConversion.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

std::string classIdOf(const std::string& progId)
{
    Platform::SettingsKey key;
    if (Platform::openSettingsKey(Platform::SettingsHive::CurrentUser,
                                  u"Software\\Classes\\" + Platform::utf8ToUtf16(progId) +
                                      u"\\CLSID",
                                  Platform::SettingsKeyRead, key) != Platform::SettingsSuccess) {
        return {};
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (Platform::querySettingsValue(key, u"", &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return {};
    }
    std::u16string text(size / 2, u'\0');
    Platform::querySettingsValue(key, u"", &type, text.data(), &size);
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return Platform::utf16ToUtf8(text);
}

int usage()
{
    std::fprintf(stderr, "usage: zs_controlhost <library> <page URL> [NAME=VALUE ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    const std::string library = std::filesystem::absolute(argv[1]).lexically_normal();
    const std::string page = argv[2];
    std::map<std::string, std::string> params;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            return usage();
        }
        params[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    auto take = [&](const std::string& name, const std::string& fallback) {
        const auto found = params.find(name);
        if (found == params.end()) {
            return fallback;
        }
        std::string value = found->second;
        params.erase(found);
        return value;
    };
    const std::string screenshot = take("Screenshot", "");
    const int timeout = std::atoi(take("Timeout", "120").c_str());
    std::string classId = take("CLSID", "");
    const std::string progId = take("ProgID", "");

    Com::coInitialize();
    int status = 0;
    {
        Com::HRESULT result = ZsTest::ControlHost::registerLibrary(library);
        if (Com::failed(result)) {
            std::fprintf(stderr, "zs_controlhost: %s: registration failed (0x%08X)\n",
                         library.c_str(), static_cast<unsigned>(result));
            Com::coUninitialize();
            return 1;
        }
        Com::CLSID clsid;
        // The control the library registered: the one of the ProgIDs whose
        // class it serves.
        for (const std::string& name :
             {progId, std::string("KEYLOOMPLUGIN.KeyloomPluginCtrl.1"),
              std::string("EXPLORERPLUGIN.ExplorerChipcardPluginCtrl.1")}) {
            Com::CLSID candidate;
            if (classId.empty() && !name.empty() &&
                Com::guidFromString(Platform::utf8ToUtf16(classIdOf(name)), candidate) &&
                Com::inprocServerPath(candidate) == library) {
                classId = classIdOf(name);
            }
        }
        if (!Com::guidFromString(Platform::utf8ToUtf16(classId), clsid)) {
            std::fprintf(stderr, "zs_controlhost: no class id\n");
            Com::coUninitialize();
            return 1;
        }
        ZsTest::ControlHost host(page);
        result = host.open(clsid, params);
        if (Com::failed(result)) {
            std::fprintf(stderr, "zs_controlhost: the control did not open (0x%08X)\n",
                         static_cast<unsigned>(result));
            status = 1;
        } else {
            const bool navigated = host.runUntil([&] { return !host.navigations().empty(); },
                                                 std::chrono::seconds(timeout));
            if (!screenshot.empty() && !host.screenshot(screenshot)) {
                std::fprintf(stderr, "zs_controlhost: no screenshot\n");
            }
            for (const ZsTest::Navigation& navigation : host.navigations()) {
                std::printf("%s %s target \"%s\": %d\n", navigation.hasPostData ? "POST" : "GET",
                            navigation.url.c_str(), navigation.target.c_str(),
                            navigation.response ? navigation.response->status : 0);
            }
            status = navigated ? 0 : 3;
        }
    }
    Com::coUninitialize();
    return status;
}
