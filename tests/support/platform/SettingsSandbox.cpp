/*
 * Builds paths in a temporary folder and points two environment variables at them; reverse member
 * destruction restores the variables before the folder goes.
 */
#include "support/SettingsSandbox.h"

#include <fstream>

namespace ZsTest {

SettingsSandbox::SettingsSandbox()
    : userFile_(temp_.path() / "user" / "zantrel" / "settings"),
      machineFile_(temp_.path() / "machine" / "settings"),
      user_("ZANTREL_SIGN_USER_SETTINGS", userFile_.string()),
      machine_("ZANTREL_SIGN_MACHINE_SETTINGS", machineFile_.string())
{
}

void SettingsSandbox::writeMachineFile(const std::string& text) const
{
    // The constructor only names the path, so its folder may not exist yet.
    std::filesystem::create_directories(machineFile_.parent_path());
    std::ofstream(machineFile_, std::ios::binary) << text;
}

} // namespace ZsTest
