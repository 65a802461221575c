#pragma once

#include <string>

namespace ZeroradaRudazazUdozar {

// What a file choice asks for; texts are UTF-8.
struct FileNameSelectionRequest {
    std::string path;             // initial file name and initial folder
    std::string allFilesText;     // caption of a second filter "*.*"; empty: none
    std::string filterPattern;    // pattern list of the first filter, e.g. "*.sec;*.rdh;*.key"
    std::string filterText;       // caption of the first filter
    bool mustExist = true;        // false: a new name may be typed
    std::string defaultExtension; // appended to a typed name without one (mustExist false)
};

} // namespace ZeroradaRudazazUdozar
