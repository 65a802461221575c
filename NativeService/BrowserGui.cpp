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
// Applies to every kind of field other than InputFieldKind::Clear.
constexpr int kPinFieldWidth = 8;

// Names and fixed texts of a page stay where they are: the value refers to
// them instead of copying each, which is most of what building a page costs.
using Key = Json::StaticString;

// The static counterpart of buttonName: Json::StaticString keeps only the pointer, so the name has
// to be a literal and not a temporary string. Both functions must yield the same names, because
// showPage sends these and handleButtonClick compares the click with buttonName. The position must
// be 1 to 3; the empty entry at 0 lets it serve as the index.
Key buttonKey(int32_t position)
{
    static constexpr const char* kNames[] = {"", "button1", "button2", "button3"};
    return Key(kNames[position]);
}

} // namespace

// The null factory makes the other constructor create the standard one.
BrowserGui::BrowserGui(SecurityApi::HeapObjectPtr<MessageService> messageService,
                       const SecurityApi::HeapObjectPtr<InputParameters>& parameters)
    : BrowserGui(std::move(messageService), parameters, nullptr)
{
}

// The parameters are read right here for the button order, so they must not be null. The helper
// thread invoker gets the id of the constructing thread, which ties the place of construction to
// the thread that is to serve it.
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

// Every outgoing event passes through here except a page with a secret text, which showPage hands
// to sendMasked together with a second version for the trace.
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
    // showPage holds the same monitor, so a status update cannot go out while a page is half
    // built.
    const SecurityApi::MutexLock lock(monitor_);
    Json::Value statusMessage(Json::objectValue);
    statusMessage["text"] = status.getText().value_or(std::string());
    // Made a one-character text on purpose: a bare char would become a JSON number, 46 instead of
    // ".".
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
    // Marked on both paths, so that the caller's array is sensitive even when no text was reported
    // and it is still empty.
    bytes.setSensitive();
    return bytes;
}

// Empty both when the last click reported no text and when the field was left blank; the caller
// cannot tell the two apart.
std::string BrowserGui::getInputText()
{
    return enteredText_.set ? enteredText_.bytes.toStdString() : std::string();
}

std::string BrowserGui::getSelectedText()
{
    return selectedText_.getText().value_or(std::string());
}

// Copies what setClipboardText stored last, through a clipboard object created for this one call.
void BrowserGui::copyToClipboard()
{
    operationFactory_->createClipboard()->copyText(clipboardText_);
}

// Position 2 with "focus" and true, for example, sends {"button2":{"focus":true}}, so the event
// names no other control.
void BrowserGui::sendButtonProperty(int32_t position, std::string_view property, bool value)
{
    Json::Value controls(Json::objectValue);
    controls[buttonName(position)][std::string(property)] = value;
    sendEvent("setControls", std::move(controls));
}

// The target is the cancel position as the last showPage assigned it; before the first page that
// is button 2.
void BrowserGui::focusButton()
{
    sendButtonProperty(cancelPosition_, "focus", true);
}

// The ok position is where showPage puts its firstButton, so this and disableButton follow that
// button wherever the button order placed it.
void BrowserGui::enableButton()
{
    sendButtonProperty(okPosition_, "enable", true);
}

void BrowserGui::disableButton()
{
    sendButtonProperty(okPosition_, "enable", false);
}

// The printer receives runPrintOperation as its way to run a job, which leads print dialogs
// through runModalOperation like the file choice.
SecurityApi::HeapObjectPtr<Printer> BrowserGui::createPrinter()
{
    return SecurityApi::makeHeapObject<Printer>(
        operationFactory_,
        SecurityApi::makeCallback<BrowserGui, SecurityApi::HeapObjectPtr<PrintOperation>>(
            this, &BrowserGui::runPrintOperation));
}

// Assigns the buttons to their positions, stores their callbacks and then describes all controls
// in a single event, the unused ones as invisible, so that nothing depends on the page before. The
// integer flags count as set only when they are exactly 1. The two status font arguments have no
// effect here.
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

    // The two calls take their results in a different order: with two ok buttons the third
    // position comes before the cancel position.
    if (thirdButtonIsOk == 1) {
        buttonOrder_->getTwoOkButtonPositions(&okPosition_, &thirdPosition_, &cancelPosition_);
    } else {
        buttonOrder_->getButtonPositions(&okPosition_, &cancelPosition_, &thirdPosition_);
    }

    // Indexed by position, with index 0 left empty. The three positions must be distinct and lie
    // within 1 to 3; if two were equal, one button would overwrite the other here and in
    // buttonCallbacks_. With ok at 2, cancel at 3 and third at 1, the first button's type lands in
    // typeAt[2].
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

    Json::Value& messageControl = controls[Key("message")];
    messageControl[Key("text")] = message.getText().value_or(std::string());
    messageControl[Key("fontFamily")] = Key(monospaceMessage == 1 ? "monospace" : "sans-serif");
    messageControl[Key("error")] = messageIsError == 1;

    // Sets the text alone; the animation is described only by showStatusMessage.
    controls[Key("statusMessage")][Key("text")] = status.getText().value_or(std::string());

    Json::Value& editBox = controls[Key("editBox")];
    if (inputField) {
        editBox[Key("name")] = inputField->name;
        editBox[Key("label")] = resolveText(inputField->label);
        editBox[Key("placeholder")] = resolveText(inputField->placeholder);
        editBox[Key("visible")] = true;
        editBox[Key("focus")] = true;
        if (inputField->kind == InputFieldKind::Clear) {
            editBox[Key("type")] = Key("clear");
            editBox[Key("charWidth")] = kClearFieldWidth;
            // Only a clear field is prefilled with the caller's inputText.
            editBox[Key("text")] = inputText.getText().value_or(std::string());
        } else {
            // A masked field never carries a text: it would be a PIN.
            editBox[Key("type")] = Key("pin");
            editBox[Key("charWidth")] = kPinFieldWidth;
            editBox[Key("text")] = Key("");
        }
    } else {
        editBox[Key("visible")] = false;
        // Hiding says nothing about the text, so it is emptied explicitly.
        editBox[Key("text")] = Key("");
    }

    Json::Value& comboBox = controls[Key("comboBox")];
    if (comboBoxEntries) {
        comboBox[Key("visible")] = true;
        comboBox[Key("focus")] = true;
        // Starts as null and becomes an array with the first append, so a list without entries is
        // sent as null and not as [].
        Json::Value entries(Json::nullValue);
        for (uint32_t i = 0; i < comboBoxEntries->getCount(); ++i) {
            Json::Value entry(Json::objectValue);
            entry[Key("text")] = (*comboBoxEntries)[i].getText().value_or(std::string());
            // No value is needed: a click is evaluated by the entry's text and index (comboBoxText
            // and comboBoxIndex).
            entry[Key("value")] = Key("");
            entries.append(std::move(entry));
        }
        comboBox[Key("entries")] = std::move(entries);
    } else {
        comboBox[Key("visible")] = false;
    }

    // A field or a list takes the focus; the ok button gets it only on a page that has neither.
    const bool focusOnField = inputField.has_value() || static_cast<bool>(comboBoxEntries);
    for (int32_t position = 1; position <= 3; ++position) {
        Json::Value& button = controls[buttonKey(position)];
        const Optional<ButtonType>& type = typeAt[position];
        if (type) {
            button[Key("text")] = resolveText(buttonTypeText(*type));
            button[Key("name")] = std::string(buttonTypeName(*type));
            button[Key("visible")] = true;
            button[Key("enable")] = true;
            if (position == okPosition_) {
                button[Key("default")] = true;
                if (!focusOnField) {
                    button[Key("focus")] = true;
                }
            }
        } else {
            // A position without a button is blanked as well as hidden, so no caption of an
            // earlier page stays in the description.
            button[Key("text")] = Key("");
            button[Key("name")] = Key("");
            button[Key("visible")] = false;
        }
    }

    // Without a secret the same message can serve for sending and for the trace.
    if (!message.isSecret() && !status.isSecret()) {
        sendEvent("setControls", std::move(controls));
        return;
    }
    // The page shows a secret (a TAN): the trace gets its length alone.
    Json::Value traced = controls;
    // Only the texts marked secret are replaced in the copy; a harmless status beside a secret
    // message stays readable. The length is that of the text in bytes, read from the untouched
    // controls, which therefore may be moved only after this loop.
    for (const auto& [text, control] :
         {std::pair(&message, "message"), std::pair(&status, "statusMessage")}) {
        if (text->isSecret()) {
            traced[control]["text"] = hiddenTraceText(controls[control]["text"].asString().size());
        }
    }
    // The first message carries the real page, the second its masked twin.
    messageService_->sendMasked(makeEventMessage("setControls", std::move(controls)),
                                makeEventMessage("setControls", std::move(traced)));
}

} // namespace ZeroradaRudazazUdozar
