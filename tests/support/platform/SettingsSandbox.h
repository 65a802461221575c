#pragma once

#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <string>

namespace ZsTest {

// Points the settings store at files in a fresh temporary folder for the
// lifetime of the object: the current user's file (not created yet) and the
// machine-wide file, which a test writes by hand.
class SettingsSandbox {
public:
    SettingsSandbox();

    const std::filesystem::path& userFile() const { return userFile_; }
    const std::filesystem::path& machineFile() const { return machineFile_; }
    const std::filesystem::path& folder() const { return temp_.path(); }

    // Replaces the machine-wide file (format of platform/SettingsDocument.h).
    void writeMachineFile(const std::string& text) const;

private:
    TempDir temp_;
    std::filesystem::path userFile_;
    std::filesystem::path machineFile_;
    ScopedEnvironment user_;
    ScopedEnvironment machine_;
};

} // namespace ZsTest
