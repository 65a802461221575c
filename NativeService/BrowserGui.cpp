// The outgoing side of the browser dialog: "guiSetup" and the "setControls"
// descriptions of pages and of single controls.
#include "BrowserGui.h"

#include "EventMessage.h"

#include "Common/Threads/MutexLock.h"
#include "Common/Threads/Thread.h"
#include "Core/ParameterNames.h"
#include "Core/TraceMasking.h"
#include "Dialog/Clipboard.h"
#include "Dialog/Printer.h"
#include "SecurityBox/HelperThreadInvoker.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Width of the input field in characters, by its kind.
constexpr int kClearFieldWidth = 35;
constexpr int kPinFieldWidth = 8;

} // namespace

BrowserGui::BrowserGui(SecurityApi::HeapObjectPtr<MessageService> messageService,
                       const SecurityApi::HeapObjectPtr<InputParameters>& parameters)
    : BrowserGui(std::move(messageService), parameters, nullptr)
{
}

BrowserGui::BrowserGui(SecurityApi::HeapObjectPtr<MessageService> messageService,
                       const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                       SecurityApi::HeapObjectPtr<GuiOperationFactory> operationFactory)
    : AbstractPluginGui(parameters), messageService_(std::move(messageService)),
      monitor_(SecurityApi::Mutex::create()),
      operationFactory_(operationFactory ? std::move(operationFactory)
                                         : SecurityApi::makeHeapObject<GuiOperationFactory>()),
      buttonOrder_(ButtonOrder::fromParameter(parameters->get(ParamName::ButtonOrder))),
      helperThreadInvoker_(SecurityApi::makeHeapObject<HelperThreadInvoker>(
          SecurityApi::Thread::getCurrentThreadId())),
      taskRunner_(SecurityApi::makeCallback<BrowserGui, SecurityApi::HeapObjectPtr<Task>>(
          this, &BrowserGui::runTask))
{
}

BrowserGui::~BrowserGui() = default;

std::string BrowserGui::buttonName(int32_t position)
{
    return "button" + std::to_string(position);
}

void BrowserGui::sendEvent(const std::string& name, Json::Value data)
{
    messageService_->send(makeEventMessage(name, std::move(data)));
}

std::string BrowserGui::resolveText(const Msg& message) const
{
    return getMsgResolver()->resolve(message).getText().value_or(std::string());
}

SecurityApi::HeapObjectPtr<HelperThreadInvoker> BrowserGui::getHelperThreadInvoker()
{
    return helperThreadInvoker_;
}

void BrowserGui::setStandardButtonWidthText(const std::string& text)
{
    Json::Value data(Json::objectValue);
    data["standardButtonWidthText"] = text;
    sendEvent("guiSetup", std::move(data));
}

void BrowserGui::showStatusMessage(const GuiString& status, char animation, int interval)
{
    const SecurityApi::MutexLock lock(monitor_);
    Json::Value statusMessage(Json::objectValue);
    statusMessage["text"] = status.getText().value_or(std::string());
    statusMessage["animation"]["character"] = std::string(1, animation);
    statusMessage["animation"]["interval"] = interval;
    Json::Value controls(Json::objectValue);
    controls["statusMessage"] = std::move(statusMessage);
    sendEvent("setControls", std::move(controls));
}

SecurityApi::ByteArray BrowserGui::getInputBytes()
{
    SecurityApi::ByteArray bytes;
    if (enteredText_.set) {
        bytes = enteredText_.bytes;
    }
    bytes.setSensitive();
    return bytes;
}

std::string BrowserGui::getInputText()
{
    return enteredText_.set ? enteredText_.bytes.toStdString() : std::string();
}

std::string BrowserGui::getSelectedText()
{
    return selectedText_.getText().value_or(std::string());
}

void BrowserGui::copyToClipboard()
{
    operationFactory_->createClipboard()->copyText(clipboardText_);
}

void BrowserGui::sendButtonProperty(int32_t position, std::string_view property, bool value)
{
    Json::Value controls(Json::objectValue);
    controls[buttonName(position)][std::string(property)] = value;
    sendEvent("setControls", std::move(controls));
}

void BrowserGui::focusButton()
{
    sendButtonProperty(cancelPosition_, "focus", true);
}

void BrowserGui::enableButton()
{
    sendButtonProperty(okPosition_, "enable", true);
}

void BrowserGui::disableButton()
{
    sendButtonProperty(okPosition_, "enable", false);
}

SecurityApi::HeapObjectPtr<Printer> BrowserGui::createPrinter()
{
    return SecurityApi::makeHeapObject<Printer>(
        operationFactory_,
        SecurityApi::makeCallback<BrowserGui, SecurityApi::HeapObjectPtr<PrintOperation>>(
            this, &BrowserGui::runPrintOperation));
}

void BrowserGui::showPage(
    const GuiString& message, int messageIsError, const GuiString& status,
    const Optional<std::string>& /*statusFontName*/,
    const Optional<FontAttributes>& /*statusFontAttributes*/,
    const Optional<InputField>& inputField, const GuiString& inputText,
    const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBoxEntries,
    const Optional<ButtonType>& firstButton, const GuiButtonCallbackPtr& firstButtonCallback,
    const Optional<ButtonType>& secondButton, const GuiButtonCallbackPtr& secondButtonCallback,
    const Optional<ButtonType>& thirdButton, const GuiButtonCallbackPtr& thirdButtonCallback,
    int monospaceMessage, int thirdButtonIsOk)
{
    const SecurityApi::MutexLock lock(monitor_);

    if (thirdButtonIsOk == 1) {
        buttonOrder_->getTwoOkButtonPositions(&okPosition_, &thirdPosition_, &cancelPosition_);
    } else {
        buttonOrder_->getButtonPositions(&okPosition_, &cancelPosition_, &thirdPosition_);
    }

    std::array<Optional<ButtonType>, 4> typeAt;
    typeAt[okPosition_] = firstButton;
    typeAt[cancelPosition_] = secondButton;
    typeAt[thirdPosition_] = thirdButton;

    // Every slot is replaced, also by an empty step: a click always acts on
    // the page shown last.
    buttonCallbacks_[okPosition_] = firstButtonCallback;
    buttonCallbacks_[cancelPosition_] = secondButtonCallback;
    buttonCallbacks_[thirdPosition_] = thirdButtonCallback;

    Json::Value controls(Json::objectValue);

    Json::Value& messageControl = controls["message"];
    messageControl["text"] = message.getText().value_or(std::string());
    messageControl["fontFamily"] = monospaceMessage == 1 ? "monospace" : "sans-serif";
    messageControl["error"] = messageIsError == 1;

    controls["statusMessage"]["text"] = status.getText().value_or(std::string());

    Json::Value& editBox = controls["editBox"];
    if (inputField) {
        editBox["name"] = inputField->name;
        editBox["label"] = resolveText(inputField->label);
        editBox["placeholder"] = resolveText(inputField->placeholder);
        editBox["visible"] = true;
        editBox["focus"] = true;
        if (inputField->kind == InputFieldKind::Clear) {
            editBox["type"] = "clear";
            editBox["charWidth"] = kClearFieldWidth;
            editBox["text"] = inputText.getText().value_or(std::string());
        } else {
            // A masked field never carries a text: it would be a PIN.
            editBox["type"] = "pin";
            editBox["charWidth"] = kPinFieldWidth;
            editBox["text"] = "";
        }
    } else {
        editBox["visible"] = false;
        editBox["text"] = "";
    }

    Json::Value& comboBox = controls["comboBox"];
    if (comboBoxEntries) {
        comboBox["visible"] = true;
        comboBox["focus"] = true;
        Json::Value entries(Json::nullValue);
        for (uint32_t i = 0; i < comboBoxEntries->getCount(); ++i) {
            Json::Value entry(Json::objectValue);
            entry["text"] = (*comboBoxEntries)[i].getText().value_or(std::string());
            entry["value"] = "";
            entries.append(std::move(entry));
        }
        comboBox["entries"] = std::move(entries);
    } else {
        comboBox["visible"] = false;
    }

    const bool focusOnField = inputField.has_value() || static_cast<bool>(comboBoxEntries);
    for (int32_t position = 1; position <= 3; ++position) {
        Json::Value& button = controls[buttonName(position)];
        const Optional<ButtonType>& type = typeAt[position];
        if (type) {
            button["text"] = resolveText(buttonTypeText(*type));
            button["name"] = std::string(buttonTypeName(*type));
            button["visible"] = true;
            button["enable"] = true;
            if (position == okPosition_) {
                button["default"] = true;
                if (!focusOnField) {
                    button["focus"] = true;
                }
            }
        } else {
            button["text"] = "";
            button["name"] = "";
            button["visible"] = false;
        }
    }

    if (!message.isSecret() && !status.isSecret()) {
        sendEvent("setControls", std::move(controls));
        return;
    }
    // The page shows a secret (a TAN): the trace gets its length alone.
    Json::Value traced = controls;
    for (const auto& [text, control] :
         {std::pair(&message, "message"), std::pair(&status, "statusMessage")}) {
        if (text->isSecret()) {
            traced[control]["text"] = hiddenTraceText(controls[control]["text"].asString().size());
        }
    }
    messageService_->sendMasked(makeEventMessage("setControls", std::move(controls)),
                                makeEventMessage("setControls", std::move(traced)));
}

} // namespace ZeroradaRudazazUdozar
