#pragma once

#include "Core/ModeTable.h"
#include "Core/PluginMain.h"
#include "SecurityBox/BaseSecurityBox.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ZsTest {

// A mode for tests of the run itself. Its start shows one page (with a PIN
// field under the mode flag "TestModePinField") whose Next
// button ends the run with success (or runs what the test sets instead),
// and its failure handling maps the parameter exceptions to their return
// codes as the real modes do and shows the unclassified-error page for
// everything else. It exists only in the test build: tests reach it
// through modeTableWithTestMode(), never through the shipped table.
class TestMode : public ZeroradaRudazazUdozar::PluginMain {
public:
    TestMode(SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::SecurityBoxFactory> factory,
             SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters,
             SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger);

    // Replaces what start() does.
    std::function<void(TestMode&)> onStart;
    // Runs inside finish(), before it is counted.
    std::function<void(TestMode&)> onFinish;

    // What getSecurityBox and isKeyFileMode answer; without a box
    // getSecurityBox raises NotSupportedException.
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::BaseSecurityBox> box;
    bool keyFileMode = false;

    int prepareCount = 0;
    int startCount = 0;
    int finishCount = 0;
    int cleanupCount = 0;
    int nextCount = 0;
    // The class names of the exceptions handed to handlePendingException
    // ("other" for exceptions outside the family).
    std::vector<std::string> handledExceptions;

    void prepareStart() override;
    void start() override;
    void finish() override;
    bool isKeyFileMode() const override { return keyFileMode; }
    void handlePendingException() override;
    void cleanup() override;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::BaseSecurityBox> getSecurityBox() override;

    // Steps for the test's pages.
    void next() { ++nextCount; }
    void succeed();
    void fail();
    ZeroradaRudazazUdozar::GuiButtonCallbackPtr step(void (TestMode::*member)());
};

// The shipped mode table with the test mode in every row whose class is not
// part of the program, and in the rows of the classes `alsoFor` names; the
// rows keep their factories.
std::array<ZeroradaRudazazUdozar::ModeRow, 38>
modeTableWithTestMode(std::initializer_list<std::string_view> alsoFor = {});

// The suites that drive a run by the EBICS chip-card type's sign row without
// a card take the test mode there too, and in the rows they used while
// those modes were not part of the program.
inline std::array<ZeroradaRudazazUdozar::ModeRow, 38> modeTableForRunSuites()
{
    return modeTableWithTestMode({"SignCardMain", "ChangeCardCardMain", "LetterInitCardMain",
                                  "InitCardMain", "InitSoftMain"});
}

} // namespace ZsTest
