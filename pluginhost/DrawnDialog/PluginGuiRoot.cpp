/*
 * Holds the element tree of one dialog page: a message area above a control row with a label, an
 * input field or combo box, and up to three buttons. The elements are made once and reused;
 * building a page resets them all, fills and unhides those the page needs, then lays them out and
 * sets focus and default button. A click or Escape only stores the button's action, which the
 * owner collects afterwards with takeClickedAction. The status animation runs from a timer and
 * takes the GUI lock itself, while the other methods here take no lock.
 */
#include "PluginGuiRoot.h"

#include "Common/Threads/MutexLock.h"
#include "GuiLookParameters.h"
#include "GuiMessageSetter.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Sizes that scale with the zoom are rounded half up.
int32_t scaledRound(int32_t value, double zoom)
{
    // The cast cuts towards zero, so adding 0.5 rounds half up only for values that are not
    // negative: 7 at zoom 1.5 gives 10.5 and so 11, at zoom 1.25 it gives 8.75 and so 9.
    return static_cast<int32_t>(value * zoom + 0.5);
}

// Top of a control of height h centred in the control row.
int32_t centredIn(int32_t rowY, int32_t rowH, int32_t h)
{
    // A row at 260 with height 30 puts a control of height 24 at 263. A control as high as the row
    // or higher starts at the row's top and may reach below it.
    return h < rowH ? rowY + (rowH - h) / 2 : rowY;
}

} // namespace

// coreData is copied into the base class, not moved, because the body goes on using it for the
// children. The elements made here stay for the life of the root; later pages only change their
// state.
PluginGuiRoot::PluginGuiRoot(HeapObjectPtr<GuiCoreData> coreData,
                             HeapObjectPtr<ButtonOrder> buttonOrder, bool adjustControls,
                             InvalidateCallback invalidateCallback)
    : GuiBox(coreData), buttonOrder_(std::move(buttonOrder)), adjustControls_(adjustControls),
      invalidateCallback_(std::move(invalidateCallback))
{
    setColour(GuiColourId::Background);
    textDrawer_ = makeHeapObject<GuiTextDrawer>(coreData, coreData->createTextDrawerImpl());
    // The font comes before the two heights read below. Both are kept without zoom; layout()
    // scales them each time, so a zoom change needs no new measurement.
    textDrawer_->ensureFont();
    spacing_ = textDrawer_->getHalfLineHeight();
    minRowHeight_ = textDrawer_->getBoxHeight();

    messageText_ = makeHeapObject<GuiScrollableText>(coreData);
    addChild(messageText_);
    label_ = makeHeapObject<GuiLabel>(coreData);
    addChild(label_);
    inputField_ = makeHeapObject<GuiInputField>(coreData);
    addChild(inputField_);
    for (auto& button : buttons_) {
        button = makeHeapObject<GuiButton>(coreData);
        addChild(button);
    }
    comboBox_ = makeHeapObject<GuiComboBox>(coreData);
    addChild(comboBox_);

    buttons_[0]->setClickAction(SecurityApi::makeCallback<PluginGuiRoot, SecurityApi::NullType>(
        this, &PluginGuiRoot::button1Clicked));
    buttons_[1]->setClickAction(SecurityApi::makeCallback<PluginGuiRoot, SecurityApi::NullType>(
        this, &PluginGuiRoot::button2Clicked));
    buttons_[2]->setClickAction(SecurityApi::makeCallback<PluginGuiRoot, SecurityApi::NullType>(
        this, &PluginGuiRoot::button3Clicked));

    // Tab order runs from the field to the combo box and then through buttons 1 to 3. It is linked
    // explicitly because it differs from the order of the children, where the combo box comes
    // last.
    linkTabOrder(*inputField_, *comboBox_);
    linkTabOrder(*comboBox_, *buttons_[0]);
    linkTabOrder(*buttons_[0], *buttons_[1]);
    linkTabOrder(*buttons_[1], *buttons_[2]);

    resetPage();
}

// Children, actions, timer and texts go in reverse order of the fields.
PluginGuiRoot::~PluginGuiRoot()
{
    // The tick is bound to this object, so the repetition ends before the fields it uses go away.
    if (statusTimer_) {
        statusTimer_->stop();
    }
}

// The lock that statusTick() takes. Without one the tick runs unlocked.
void PluginGuiRoot::setGuiLock(HeapObjectPtr<SecurityApi::Mutex> guiLock)
{
    guiLock_ = std::move(guiLock);
}

void PluginGuiRoot::invalidate(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GuiBox::invalidate(x, y, width, height);
    if (invalidateCallback_) {
        // The callback takes corners, not sizes: x 10 with width 50 becomes left 10 and right 60.
        invalidateCallback_->invoke(Platform::DeviceRect{x, y, x + width, y + height});
    }
}

void PluginGuiRoot::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The base class stores the size first, since layout() reads it back through getWidth() and
    // getHeight().
    GuiBox::setBounds(x, y, width, height);
    layout();
}

// Leaves every child hidden and every button enabled and without an action, so that nothing of the
// last page carries over. A click that was stored but not yet taken is dropped too.
void PluginGuiRoot::resetPage()
{
    hideAllChildren();
    for (auto& action : buttonActions_) {
        action.reset();
    }
    clickedAction_.reset();
    for (int32_t number = 1; number <= 3; ++number) {
        enableButtonNumber(number);
    }
    labelText_.clear();
}

void PluginGuiRoot::buildPage(const Page& page)
{
    // Stopped before the label changes, or the old page's animation would write over the new text.
    if (statusTimer_) {
        statusTimer_->stop();
    }
    cancelMouse();
    resetPage();

    // Places among the three used entries of the button order.
    if (page.buttonArrangement == 1) {
        // In both arrangements markedButton_, secondButton_ and thirdButton_ are the places of the
        // page's entries 0, 1 and 2. Only the order in which the button order fills the last two
        // differs.
        buttonOrder_->getTwoOkButtonPositions(&markedButton_, &thirdButton_, &secondButton_);
    } else {
        buttonOrder_->getButtonPositions(&markedButton_, &secondButton_, &thirdButton_);
    }
    Optional<ButtonType> slotType[3];
    GuiButtonCallbackPtr slotAction[3];
    const int32_t slotOf[3] = {markedButton_, secondButton_, thirdButton_};
    for (int32_t entry = 0; entry < 3; ++entry) {
        const int32_t slot = slotOf[entry];
        // With places 2, 3 and 1, entry 0 goes to button 2, entry 1 to button 3 and entry 2 to
        // button 1. An entry whose place is outside 1 to 3 gets no button.
        if (slot >= 1 && slot <= 3) {
            slotType[slot - 1] = page.buttonTypes[entry];
            slotAction[slot - 1] = page.buttonActions[entry];
        }
    }
    for (int32_t slot = 3; slot >= 1; --slot) {
        // A slot without a type stays as resetPage() left it, hidden and with no action, even if
        // the page gave an action for it.
        if (slotType[slot - 1]) {
            buttons_[slot - 1]->setButtonType(*slotType[slot - 1]);
            buttonActions_[slot - 1] = slotAction[slot - 1];
            buttons_[slot - 1]->setHidden(false);
        }
    }

    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    // The label serves either the input field or the status message. On a page with a field the
    // status message is not shown, even when the field has no label text.
    if (page.inputField) {
        const InputField& field = *page.inputField;
        const GuiString label = core->getMsgResolver()->resolve(field.label);
        const GuiString placeholder = core->getMsgResolver()->resolve(field.placeholder);
        const std::string labelText = label.getText().value_or(std::string());
        if (!labelText.empty()) {
            labelText_ = labelText;
            label_->setText(labelText);
            label_->setHidden(false);
            label_->setFont(
                FontSpec{core->getFontName(), 0, core->getFontSize(), core->getFontAttributes()});
        }
        const HeapObjectPtr<GuiInputFieldContent>& content = inputField_->getContent();
        const std::string placeholderText = placeholder.getText().value_or(std::string());
        if (!placeholderText.empty()) {
            Optional<GuiColour> colour =
                getInputFieldPlaceholderColour(*core->getGuiParameters(), field.name);
            // Without a colour of its own for this field name, the placeholder is drawn in the
            // normal field text colour.
            if (!colour) {
                colour = core->getColour(GuiColourId::FieldText);
            }
            content->setPlaceholder(placeholderText, colour);
        } else {
            content->clearPlaceholder();
        }
        // The content object is kept from page to page, so each branch sets mask, width and text
        // anew; otherwise a clear field could stay masked after a secret one.
        if (field.kind == InputFieldKind::Clear) {
            content->setMasked(false);
            content->setColumns(35);
            content->setText(page.inputText.getText().value_or(std::string()));
        } else {
            // A secret field never starts with a text: it would be a PIN.
            content->setMasked(true);
            content->setColumns(20);
            content->setText(std::string());
        }
        inputField_->setHidden(false);
    } else if (page.statusMessage.getText() && !page.statusMessage.getText()->empty()) {
        labelText_ = *page.statusMessage.getText();
        label_->setText(labelText_);
        label_->setHidden(false);
        // Font name and attributes fall back to the defaults separately, so a page may give just
        // one of them.
        label_->setFont(FontSpec{page.statusFontName.value_or(core->getFontName()), 0,
                                 core->getFontSize(),
                                 page.statusFontAttributes.value_or(core->getFontAttributes())});
    }
    if (page.comboEntries) {
        comboBox_->setEntries(page.comboEntries);
        comboBox_->setHidden(false);
    }
    if (page.message.getText() && !page.message.getText()->empty()) {
        messageText_->setFontKind(page.messageFontKind);
        messageText_->setText(*page.message.getText());
        messageText_->setHidden(false);
    }
    // The text view keeps its colour between pages, so it has to be cleared on a normal page, and
    // also on an error page for which no error colour is set.
    if (page.isError) {
        if (const Optional<GuiColour> colour = getErrorTextColour(*core->getGuiParameters())) {
            messageText_->getTextView().setTextColour(*colour);
        } else {
            messageText_->getTextView().clearTextColour();
        }
    } else {
        messageText_->getTextView().clearTextColour();
    }

    // Comes after all texts and hidden flags are set, because the layout depends on which elements
    // are shown and on their preferred widths.
    layout();
    setInitialFocus();
    markDefaultButton();
}

// Places the control row first, then the buttons from the right, then label and field or combo box
// in the space left of them, and the message last, when the final row position is known.
void PluginGuiRoot::layout()
{
    const int32_t W = getWidth();
    const int32_t H = getHeight();
    const double z = getZoomFactor();
    const int32_t m = scaledRound(spacing_, z);
    const int32_t minH = scaledRound(minRowHeight_, z);
    int32_t rowH = scaledRound(getCoreData()->getButtonImageComposer()->getMaxSize(0).second, z);
    if (rowH < minH) {
        rowH = minH;
    }
    int32_t rowY = H - (m + rowH);
    const int32_t lh = messageText_->getTextView().getLineHeight();

    // Moves the control row up under a short message instead of keeping it at the bottom. With H
    // 300, m 10 and rowH 30 the row starts at 260 and avail is 240; a content height of 96 moves
    // it to 96 + 20 = 116. With no message it goes to the top margin.
    if (adjustControls_) {
        const int32_t avail = rowY - 2 * m;
        int32_t c = 0;
        if (!messageText_->getHiddenFlag()) {
            // Provisional bounds with the greatest height, so that the content height is read for
            // the real width. The last step of the layout sets the final height.
            messageText_->setBounds(m, m, W - 2 * m, (avail / lh) * lh);
            c = messageText_->getContentHeight();
        }
        if (c < avail) {
            rowY = c < 1 ? m : c + 2 * m;
        }
    }

    // x is the left edge of the last button placed. Hidden buttons take no space, so the shown
    // ones close up to the right edge, each with a margin m on its right.
    int32_t x = W;
    for (int32_t k = 3; k >= 1; --k) {
        GuiButton& button = *buttons_[k - 1];
        if (button.getHiddenFlag()) {
            continue;
        }
        const int32_t w = button.getPreferredWidth();
        const int32_t h = button.getPreferredHeight();
        x -= w + m;
        button.setBounds(x, centredIn(rowY, rowH, h), w, h);
    }

    int32_t left = m;
    // The right end for label and field. If the buttons leave too little room it is set to 5 * m,
    // so that a width of 4 * m remains from the left margin, even though the controls may then
    // overlap the buttons.
    const int32_t limit = x - m < m ? 5 * m : x - m;
    const bool fieldShown = !inputField_->getHiddenFlag();
    const bool comboShown = !comboBox_->getHiddenFlag();
    if (!label_->getHiddenFlag()) {
        int32_t lw = limit - left;
        const int32_t preferred = label_->getPreferredWidth();
        // The label shrinks to its preferred width only if a control follows it. A status label
        // alone keeps the whole space, which leaves room for the characters the animation adds.
        if (preferred < lw && (fieldShown || comboShown)) {
            lw = preferred;
        }
        label_->setBounds(left, centredIn(rowY, rowH, minH), lw, minH);
        left += lw + m;
        // A long label cannot push the control out: at least 4 * m stays between left and limit,
        // and the control may then cover the label's end.
        if (left > limit - 4 * m) {
            left = limit - 4 * m;
        }
    }
    if (fieldShown) {
        GuiInputFieldContent& content = *inputField_->getContent();
        int32_t w = limit - left;
        const int32_t preferred = content.getPreferredWidth();
        if (preferred < w) {
            w = preferred;
        }
        const int32_t h = content.getBoxHeight();
        inputField_->setBounds(left, centredIn(rowY, rowH, h), w, h);
    }
    if (comboShown) {
        int32_t w = limit - left;
        const int32_t preferred = comboBox_->getPreferredWidth();
        if (preferred < w) {
            w = preferred;
        }
        const int32_t h = comboBox_->getPreferredHeight();
        const int32_t y = centredIn(rowY, rowH, h);
        comboBox_->setBounds(left, y, w, h);
        // The drop area runs from m / 2 below the window top to the lower edge of the box. With m
        // 10, y 120 and h 24 it starts at 5 and is 139 high, so it ends at 144.
        comboBox_->setDropArea(left, m / 2, W - m / 2 - left, y + h - m / 2);
    }
    if (!messageText_->getHiddenFlag()) {
        // The height is cut to whole lines so that no line is shown in part: 100 free pixels with
        // a line height of 16 give 96.
        messageText_->setBounds(m, m, W - 2 * m, ((rowY - 2 * m) / lh) * lh);
    }
}

// Only prepares the text and starts the timer; the label is first written by the tick, with one
// character already added. The base text is kept apart so that the animation can start again from
// it.
void PluginGuiRoot::showStatusMessage(const GuiString& message, char character, int32_t interval)
{
    statusBaseText_ = message.getText().value_or(std::string());
    statusText_ = statusBaseText_;
    statusCharacter_ = character;
    if (!statusTimer_) {
        statusTimer_ = getCoreData()->getTimerFactory()->createTimer();
    }
    statusTimer_->startRepeating(interval, interval,
                                 SecurityApi::makeCallback<PluginGuiRoot, SecurityApi::NullType>(
                                     this, &PluginGuiRoot::statusTick));
}

void PluginGuiRoot::statusTick()
{
    // The worker may be building the next page meanwhile; a tick that
    // waited for it finds the animation stopped and leaves the new page.
    HeapObjectPtr<SecurityApi::Mutex> guiLock = guiLock_;
    if (guiLock) {
        guiLock->lock();
    }
    // Declared after the local guiLock, so it is destroyed first: the mutex is released on every
    // return while the local pointer still holds it.
    struct Unlock {
        SecurityApi::Mutex* lock;
        ~Unlock()
        {
            if (lock != nullptr) {
                lock->unlock();
            }
        }
    } unlock{guiLock.get()};
    if (!statusTimer_ || !statusTimer_->isRunning()) {
        return;
    }
    statusText_.push_back(statusCharacter_);
    GuiMessageSetter setter(label_);
    setter.set(GuiString(statusText_));
    // The text grows by one character with each tick, as in "Wait.", "Wait..", and falls back to
    // the base text once the setter reports the label full.
    if (setter.isFull()) {
        statusText_ = statusBaseText_;
        setter.set(GuiString(statusText_));
    }
}

void PluginGuiRoot::setStandardButtonWidthText(const std::string& text)
{
    for (auto& button : buttons_) {
        button->setStandardWidthText(text);
    }
}

std::string PluginGuiRoot::getInputText() const
{
    return inputField_->getContent()->getText();
}

int32_t PluginGuiRoot::getSelectedIndex() const
{
    return comboBox_->getSelectedIndex();
}

// Numbers count from 1. Null for a number outside 1 to 3, which the enable, disable and initial
// focus methods rely on to do nothing.
HeapObjectPtr<GuiButton> PluginGuiRoot::getButton(int32_t number) const
{
    if (number < 1 || number > 3) {
        return nullptr;
    }
    return buttons_[number - 1];
}

void PluginGuiRoot::enableButtonNumber(int32_t number)
{
    if (const HeapObjectPtr<GuiButton> button = getButton(number)) {
        button->setDisabled(false);
        button->clearMouseOver();
    }
}

void PluginGuiRoot::disableButtonNumber(int32_t number)
{
    if (const HeapObjectPtr<GuiButton> button = getButton(number)) {
        button->setDisabled(true);
    }
}

// Follows the focus children down to the innermost element; null if no child has the focus.
HeapObjectPtr<GuiElement> PluginGuiRoot::focusedLeaf()
{
    HeapObjectPtr<GuiElement> element = getFocusChild();
    while (element) {
        HeapObjectPtr<GuiElement> next = element->getFocusChild();
        if (!next) {
            break;
        }
        element = std::move(next);
    }
    return element;
}

void PluginGuiRoot::focusButtonNumber(int32_t number)
{
    if (number < 1 || number > 3 || number == markedButton_) {
        return;
    }
    markedButton_ = number;
    const HeapObjectPtr<GuiElement> leaf = focusedLeaf();
    for (const auto& button : buttons_) {
        // The focus moves only if it is on one of the buttons now. A user in the input field or
        // combo box stays there, and only the default mark changes.
        if (leaf.get() == button.get()) {
            buttons_[number - 1]->takeFocus(true);
            break;
        }
    }
    markDefaultButton();
}

// Sets the flag on all three buttons, so at most one is the default; none is if markedButton_ is
// outside 1 to 3.
void PluginGuiRoot::markDefaultButton()
{
    for (int32_t k = 1; k <= 3; ++k) {
        buttons_[k - 1]->makeDefault(k == markedButton_);
    }
}

// The first shown of input field and combo box gets the focus, else the marked button.
void PluginGuiRoot::setInitialFocus()
{
    if (!inputField_->getHiddenFlag()) {
        inputField_->takeFocus(true);
    } else if (!comboBox_->getHiddenFlag()) {
        comboBox_->takeFocus(true);
    } else if (const HeapObjectPtr<GuiButton> button = getButton(markedButton_)) {
        button->takeFocus(true);
    }
}

void PluginGuiRoot::button1Clicked()
{
    buttonClicked(1);
}

void PluginGuiRoot::button2Clicked()
{
    buttonClicked(2);
}

void PluginGuiRoot::button3Clicked()
{
    buttonClicked(3);
}

// The number must be 1 to 3, as it is used as an index unchecked. The action is only stored, not
// run; a second click before it is taken replaces the first.
void PluginGuiRoot::buttonClicked(int32_t number)
{
    static const char* const prefixes[3] = {
        "Button1 clicked: ", "Button2 clicked: ", "Button3 clicked: "};
    logInfo(prefixes[number - 1] + buttons_[number - 1]->describe());
    clickedAction_ = buttonActions_[number - 1];
}

GuiButtonCallbackPtr PluginGuiRoot::takeClickedAction()
{
    // Empties the stored action as it returns it, so one click is handed out once; null if there
    // was none.
    return std::exchange(clickedAction_, GuiButtonCallbackPtr());
}

void PluginGuiRoot::setFocused(bool focused)
{
    // Acts only on a change. Each time the root gains the focus, it starts again at the page's
    // initial element, not at the one that had it before.
    if (focused && !isFocused()) {
        setInitialFocus();
        markDefaultButton();
        GuiBox::setFocused(true);
    } else if (!focused && isFocused()) {
        GuiBox::setFocused(false);
    }
}

bool PluginGuiRoot::handleKey(const GuiKeyEvent& event)
{
    // Handled before the children see it. Escape stands for the page's second entry, wherever the
    // button order placed it, and counts as used even when that entry has no place.
    if (event.code == GuiKeyCode::Escape) {
        if (secondButton_ >= 1 && secondButton_ <= 3) {
            buttonClicked(secondButton_);
        }
        return true;
    }
    if (GuiBox::handleKey(event)) {
        return true;
    }
    // Arrow keys that no child used act as one wheel step at the last mouse position, -1 for up
    // and 1 for down.
    if (event.code == GuiKeyCode::Up) {
        mouseWheel(getLastMouseX(), getLastMouseY(), -1);
        return true;
    }
    if (event.code == GuiKeyCode::Down) {
        mouseWheel(getLastMouseX(), getLastMouseY(), 1);
        return true;
    }
    if (event.code == GuiKeyCode::Text && event.text == " ") {
        activate();
        return true;
    }
    return false;
}

} // namespace ZeroradaRudazazUdozar
