// The incoming and the blocking side of the browser dialog: events of the
// run ("guiStatus", "buttonClick"), steps, and system dialogs run as modal
// operations.
#include "BrowserGui.h"

#include "Common/Exceptions/UserBreakException.h"
#include "Common/Threads/MutexLock.h"
#include "Dialog/FileNameSelectionOperation.h"
#include "Dialog/WinCertSelectionOperation.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// The member as an optional text. Numbers and booleans count in their text
// form; an object or an array raises the JSON library's error.
Optional<std::string> optionalText(const Json::Value& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.asString();
}

} // namespace

void BrowserGui::handleEvent(const std::string& name, const Json::Value& eventData,
                             const Json::Value& guiStatus)
{
    try {
        applyGuiStatus(guiStatus);
        if (name == "buttonClick") {
            handleButtonClick(eventData);
        }
    } catch (...) {
        // The handler runs while the exception is still the current one, so
        // that it can rethrow it to find out what failed.
        const auto handler = exceptionHandler_;
        if (!handler) {
            throw;
        }
        handler->invoke();
    }
}

void BrowserGui::applyGuiStatus(const Json::Value& guiStatus)
{
    if (guiStatus.isNull()) {
        return;
    }
    // isInt() also takes a real without a fraction; anything beyond the
    // signed 32-bit range, a text or a boolean leaves the size as it is.
    const Json::Value& height = guiStatus["height"];
    if (height.isInt()) {
        height_ = height.asInt();
    }
    const Json::Value& width = guiStatus["width"];
    if (width.isInt()) {
        width_ = width.asInt();
    }
}

void BrowserGui::setEnteredText(const Json::Value& value)
{
    if (value.isNull()) {
        enteredText_.set = false;
        enteredText_.bytes.clear();
        return;
    }
    SecurityApi::ByteArray bytes;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (value.isString() && value.getString(&begin, &end)) {
        // Straight from the parsed message: no unwiped copy on the way.
        bytes = SecurityApi::ByteArray(begin, static_cast<uint32_t>(end - begin), true);
    } else {
        std::string text = value.asString();
        bytes = SecurityApi::ByteArray(text.data(), static_cast<uint32_t>(text.size()), true);
        SecurityApi::wipeMemory(text.data(), text.size());
    }
    bytes.setSensitive();
    // The move wipes the text kept before.
    enteredText_.bytes = std::move(bytes);
    enteredText_.set = true;
}

void BrowserGui::handleButtonClick(const Json::Value& eventData)
{
    setEnteredText(eventData["editBoxText"]);

    const Optional<std::string> comboBoxText = optionalText(eventData["comboBoxText"]);
    selectedText_ = comboBoxText ? GuiString(*comboBoxText) : GuiString();

    const Json::Value& comboBoxIndex = eventData["comboBoxIndex"];
    selectedIndex_ = comboBoxIndex.isInt() ? comboBoxIndex.asInt() : -1;

    const std::string clicked = eventData["buttonName"].asString();
    for (int32_t position = 1; position <= 3; ++position) {
        if (clicked == buttonName(position)) {
            if (buttonCallbacks_[position]) {
                invokeAction(buttonCallbacks_[position]);
            }
            return;
        }
    }
}

void BrowserGui::invokeAction(const GuiButtonCallbackPtr& callback)
{
    // The step runs on its own copy: a step that hands over the next one
    // replaces pendingAction_ while it is still running.
    const GuiButtonCallbackPtr running = callback;
    pendingAction_ = callback;
    running.invoke();
}

void BrowserGui::runModalOperation(const SecurityApi::HeapObjectPtr<ModalOperation>& operation)
{
    {
        const SecurityApi::MutexLock lock(monitor_);
        pendingOperation_ = operation;
        const auto task = Task::create(SecurityApi::makeCallback<BrowserGui, SecurityApi::NullType>(
            this, &BrowserGui::startPendingOperation));
        try {
            taskRunner_->invoke(task);
        } catch (...) {
            pendingOperation_ = nullptr;
            runningOperation_ = nullptr;
            throw;
        }
    }
    try {
        operation->waitForCompletion();
    } catch (...) {
        runningOperation_ = nullptr;
        throw;
    }
    runningOperation_ = nullptr;
}

void BrowserGui::startPendingOperation()
{
    const SecurityApi::MutexLock lock(monitor_);
    if (!pendingOperation_) {
        return;
    }
    runningOperation_ = std::move(pendingOperation_);
    pendingOperation_ = nullptr;
    const auto operation = runningOperation_;
    operation->start(SecurityApi::makeCallback<BrowserGui, SecurityApi::NullType>(
                         this, &BrowserGui::disableAllButtons),
                     SecurityApi::makeCallback<BrowserGui, SecurityApi::NullType>(
                         this, &BrowserGui::enableCallbackButtons));
}

void BrowserGui::runTask(SecurityApi::HeapObjectPtr<Task> task)
{
    if (task) {
        task->run();
    }
}

void BrowserGui::disableAllButtons()
{
    Json::Value controls(Json::objectValue);
    for (const int32_t position : {okPosition_, cancelPosition_, thirdPosition_}) {
        controls[buttonName(position)]["enable"] = false;
    }
    sendEvent("setControls", std::move(controls));
}

void BrowserGui::enableCallbackButtons()
{
    Json::Value controls(Json::objectValue);
    for (const int32_t position : {okPosition_, cancelPosition_, thirdPosition_}) {
        if (buttonCallbacks_[position]) {
            controls[buttonName(position)]["enable"] = true;
        }
    }
    if (!controls.empty()) {
        sendEvent("setControls", std::move(controls));
    }
}

void BrowserGui::runPrintOperation(SecurityApi::HeapObjectPtr<PrintOperation> operation)
{
    runModalOperation(operation);
}

std::string BrowserGui::selectFileName(const std::string& path, const std::string& allFilesText,
                                       const std::string& filterPattern,
                                       const std::string& filterText, bool mustExist,
                                       const std::string& defaultExtension)
{
    const FileNameSelectionRequest request{path,       allFilesText, filterPattern,
                                           filterText, mustExist,    defaultExtension};
    const auto operation = operationFactory_->createFileNameSelectionOperation(request);
    try {
        runModalOperation(operation);
    } catch (const SecurityApi::UserBreakException&) {
        return std::string();
    }
    return operation->getFileName();
}

std::string BrowserGui::selectCertificate()
{
    const auto operation = operationFactory_->createCertificateSelectionOperation(logger_);
    operation->start(SecurityApi::makeCallback<BrowserGui, SecurityApi::NullType>(
                         this, &BrowserGui::disableAllButtons),
                     SecurityApi::makeCallback<BrowserGui, SecurityApi::NullType>(
                         this, &BrowserGui::enableCallbackButtons));
    operation->waitForCompletion();
    return operation->getResult();
}

} // namespace ZeroradaRudazazUdozar
