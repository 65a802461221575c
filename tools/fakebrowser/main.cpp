// zs_fakebrowser: loads one NPAPI plug-in library, embeds it in a page with
// the given attributes, shows it in a window and keeps the page for a while,
// serving its requests; then the page goes and the library is unloaded.
//
//   zs_fakebrowser --library <file> [--windows-order | --macos-order] [--version <n>]
//                  [--attr <name>=<value>]... [--width <n>] [--height <n>]
//                  [--frame-loads <n>] [--wait-ms <n>] [--screenshot <png>]
//                  [--until-trace <file> <text>] [--enter-at-trace <text>]
//                  [--exit-with-page-up | --unload-with-page-up]
//
// It waits until that many frames were loaded (default 0), the file holds
// the text, or the time is up, prints one line per request of the plug-in,
// and exits 0 once the library is unloaded; 2 for bad arguments, 3 when
// loading fails. --enter-at-trace has the user press Enter each time the
// text comes again in the trace file of --until-trace (a page that asks
// for it). With --exit-with-page-up it ends the process right after
// the wait, the page still up: no NPP_Destroy, no NP_Shutdown, as a browser
// that exits. With --unload-with-page-up it unloads the library right after
// the wait without NPP_Destroy (NP_Shutdown, dlclose), then closes its window
// and returns from main: the instance left is torn down as the process ends.
#include "FakeBrowser.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace ZsFakeBrowser;

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    BrowserOptions options;
    std::string library;
    std::vector<std::pair<std::string, std::string>> attributes;
    int32_t width = 400;
    int32_t height = 300;
    size_t frameLoads = 0;
    long waitMs = 2000;
    std::string screenshot;
    std::string traceFile;
    std::string traceText;
    std::string enterText;
    bool exitWithPageUp = false;
    bool unloadWithPageUp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--windows-order") {
            options.entryOrder = EntryOrder::Windows;
        } else if (arg == "--macos-order") {
            options.entryOrder = EntryOrder::MacOs;
        } else if (arg == "--library" && hasValue) {
            library = argv[++i];
        } else if (arg == "--version" && hasValue) {
            options.version = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--attr" && hasValue) {
            const std::string pair = argv[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                std::cerr << "--attr takes name=value\n";
                return 2;
            }
            attributes.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (arg == "--width" && hasValue) {
            width = std::atoi(argv[++i]);
        } else if (arg == "--height" && hasValue) {
            height = std::atoi(argv[++i]);
        } else if (arg == "--frame-loads" && hasValue) {
            frameLoads = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--wait-ms" && hasValue) {
            waitMs = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--screenshot" && hasValue) {
            screenshot = argv[++i];
        } else if (arg == "--until-trace" && i + 2 < argc) {
            traceFile = argv[++i];
            traceText = argv[++i];
        } else if (arg == "--enter-at-trace" && hasValue) {
            enterText = argv[++i];
        } else if (arg == "--exit-with-page-up") {
            exitWithPageUp = true;
        } else if (arg == "--unload-with-page-up") {
            unloadWithPageUp = true;
        } else {
            std::cerr << "unknown argument " << arg << "\n";
            return 2;
        }
    }
    if (library.empty()) {
        std::cerr << "--library is required\n";
        return 2;
    }

    std::string type;
    for (const auto& [name, value] : attributes) {
        if (name == "type") {
            type = value;
        }
    }
    {
        FakeBrowser browser(options);
        if (const NPError error = browser.load(library); error != NPERR_NO_ERROR) {
            std::cerr << "loading " << library << " failed: " << error << "\n";
            return 3;
        }
        std::cout << "new " << browser.create(type, attributes) << "\n";
        std::cout << "setwindow " << browser.setWindow(width, height) << "\n";
        size_t entered = 0;
        browser.pumpUntil(
            [&] {
                if (browser.frameLoads().size() >= frameLoads && frameLoads > 0) {
                    return true;
                }
                if (traceFile.empty()) {
                    return false;
                }
                const std::string trace = fileText(traceFile);
                if (const size_t asked = occurrences(trace, enterText); asked > entered) {
                    entered = asked;
                    browser.pressKey(Platform::KeyReturn);
                }
                return trace.find(traceText) != std::string::npos;
            },
            std::chrono::milliseconds(waitMs));
        if (!screenshot.empty()) {
            browser.screenshot(screenshot);
        }
        for (const PluginRequest& request : browser.requests()) {
            std::cout << (request.kind == PluginRequest::Kind::Get ? "GET " : "POST ")
                      << request.url << " " << request.target.value_or("(stream)") << " "
                      << request.buffer.size() << "\n";
        }
        if (exitWithPageUp) {
            std::cout << "exit with the page up" << std::endl;
            std::exit(0);
        }
        if (unloadWithPageUp) {
            std::cout << "unload with the page up " << browser.unload() << std::endl;
            return 0;
        }
        std::cout << "destroy " << browser.destroy() << "\n";
        std::cout << "unload " << browser.unload() << "\n";
    }
    std::cout.flush();
    return 0;
}
