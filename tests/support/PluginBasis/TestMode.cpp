/*
 * Runs a mode whose steps are counted and whose start and finish a test can replace, so that the
 * run around it can be observed. Each lifecycle method bumps its own counter, and failures are
 * noted by class name before they are turned into a return code or an error page. The mode gets
 * into a run through a changed copy of the mode table.
 */
#include "support/TestMode.h"

#include <algorithm>

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Dialog/InputField.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace ZsTest {

TestMode::TestMode(HeapObjectPtr<SecurityBoxFactory> factory,
                   HeapObjectPtr<InputParameters> parameters, HeapObjectPtr<Logger> logger)
    : PluginMain(std::move(factory), std::move(parameters), std::move(logger))
{
}

// Binds a member function to this object, so the page's button calls it on the same mode whose
// counters the test reads.
GuiButtonCallbackPtr TestMode::step(void (TestMode::*member)())
{
    return TemplateGuiButtonCallback<TestMode>::create(this, member);
}

void TestMode::prepareStart()
{
    ++prepareCount;
}

void TestMode::start()
{
    // Counted before the hook runs, so a start whose hook throws still counts. finish() does the
    // reverse: a throwing onFinish leaves finishCount unchanged.
    ++startCount;
    if (onStart) {
        onStart(*this);
        return;
    }
    // The mode flag "TestModePinField" adds a PIN field to the page, for
    // tests of what happens to typed text.
    Optional<InputField> field;
    if (getInputParameters()->hasModeFlag("TestModePinField")) {
        field = makePinField(MsgParams(), MsgParams(), InputFieldKind::Pin);
    }
    displayPage(Msg::forId(MsgId::SigningOrder), std::nullopt, field, GuiString(), ButtonType::Next,
                step(&TestMode::succeed), std::nullopt, GuiButtonCallbackPtr(), 0);
}

void TestMode::finish()
{
    if (onFinish) {
        onFinish(*this);
    }
    ++finishCount;
}

void TestMode::cleanup()
{
    ++cleanupCount;
}

void TestMode::handlePendingException()
{
    try {
        // Rethrows the current exception to sort it by type. Call this only from within a catch
        // handler; without a current exception the bare throw ends the program.
        throw;
    } catch (const SecurityApi::BaseException& e) {
        handledExceptions.push_back(e.getName());
        if (const Optional<int32_t> code = parameterErrorCode(e)) {
            returnError(*code, e.getMessage(), std::nullopt);
        } else {
            showUnclassifiedError();
        }
    } catch (...) {
        handledExceptions.push_back("other");
        showUnclassifiedError();
    }
}

HeapObjectPtr<BaseSecurityBox> TestMode::getSecurityBox()
{
    if (box) {
        return box;
    }
    throw SecurityApi::NotSupportedException("The test mode has no security box", __LINE__,
                                             __FILE__);
}

void TestMode::succeed()
{
    returnSuccess(Msg::forId(MsgId::SendingData), std::nullopt);
}

void TestMode::fail()
{
    throw SecurityApi::SimpleException("step failed", __LINE__, __FILE__);
}

std::array<ModeRow, 38> modeTableWithTestMode(std::initializer_list<std::string_view> alsoFor)
{
    // Works on a copy, so the shared table stays unchanged for other tests.
    std::array<ModeRow, 38> rows = kModeTable;
    for (ModeRow& row : rows) {
        // Fills rows without a factory and replaces those whose class name is listed exactly; a
        // misspelt name is silently ignored.
        if (row.createMode == nullptr ||
            std::find(alsoFor.begin(), alsoFor.end(), row.modeClass) != alsoFor.end()) {
            row.createMode = &makeMode<TestMode>;
        }
    }
    return rows;
}

} // namespace ZsTest
