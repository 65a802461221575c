/*
 * Writes a fontconfig configuration into a temporary folder and points FONTCONFIG_FILE at it, with
 * the font cache in the same folder.
 */
#include "DejaVuFonts.h"

#include "TestPaths.h"

#include <cstdlib>
#include <fstream>

namespace ZsTest {

void useDejaVuFontsOnly()
{
    // The configuration stays for the life of the process.
    static const TempDir folder;
    const std::filesystem::path file = folder.path() / "fonts.conf";
    // The file exists from the first call on, so later calls change nothing and do not set the
    // variable again.
    if (std::filesystem::exists(file)) {
        return;
    }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the variable names it.
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                           "  <cachedir>"
                        << (folder.path() / "cache").string()
                        << "</cachedir>\n"
                           "  <alias><family>sans-serif</family>"
                           "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
                           "  <alias><family>monospace</family>"
                           "<prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
                           "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
}

} // namespace ZsTest
