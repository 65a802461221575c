/*
 * Keeps a tree of dialog elements and passes painting, mouse, wheel, key, focus and default
 * handling through it. Positions are relative to the parent: events have the child's offset
 * subtracted on the way down, and invalidated areas have it added on the way up. A parent holds
 * its children in children_, while links to the parent, the mouse, pressed and capture child and
 * the Tab neighbours are references that must be locked before use. Focus and default choices are
 * recorded from the child's parent upwards, and focus then spreads down again through setFocused.
 */
#include "GuiElement.h"

#include "GuiDrawer.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

// Compares identity alone. With an empty reference and a null element the answer is true, so
// callers pass an element they hold.
bool refersTo(const GuiElementRef& ref, const GuiElement* element)
{
    return ref.get() == element;
}

} // namespace

GuiElement::GuiElement(HeapObjectPtr<GuiCoreData> coreData) : coreData_(std::move(coreData)) {}

GuiElement::~GuiElement() = default;

// Marks this element and its ancestors dirty. A child at x_ = 20 that reports x = 3 reaches its
// parent as 23.
void GuiElement::invalidate(int32_t x, int32_t y, int32_t width, int32_t height)
{
    dirty_ = true;
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->invalidate(x + x_, y + y_, width, height);
    }
}

void GuiElement::invalidateAll()
{
    // The margins lie outside the bounds, so the area starts at negative coordinates: width 100
    // with margins 2 and 3 gives x = -2 and a width of 105.
    invalidate(-marginLeft_, -marginTop_, width_ + marginLeft_ + marginRight_,
               height_ + marginTop_ + marginBottom_);
}

void GuiElement::addChild(const HeapObjectPtr<GuiElement>& child)
{
    if (!child) {
        return;
    }
    // Leaving the old parent first keeps an element in one list at a time. Adding a child again to
    // the same parent moves it to the end, which puts it on top.
    if (const HeapObjectPtr<GuiElement> oldParent = child->parent_.lock()) {
        oldParent->removeChild(GuiElementRef(child));
    }
    children_.push_back(child);
    child->parent_ = self();
    // While another child holds the capture, a newcomer starts with its own disabled flag set.
    if (captureChild_.isValid() && !refersTo(captureChild_, child.get())) {
        child->setDisabled(true);
    }
    // This comes after parent_ is set, so that the invalidation caused by a changed zoom factor
    // climbs into the new parent.
    child->setZoomFactor(zoomFactor_);
}

void GuiElement::removeChild(const GuiElementRef& child)
{
    // The list may hold the last owning pointer, so keep holds the child alive until its parent_
    // is cleared. An element that is not in this list is left as it is.
    const HeapObjectPtr<GuiElement> keep = child.lock();
    if (!keep) {
        return;
    }
    const auto it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) {
        children_.erase(it);
        keep->parent_.reset();
    }
}

void GuiElement::removeAllChildren()
{
    while (!children_.empty()) {
        const HeapObjectPtr<GuiElement> keep = children_.front();
        children_.erase(children_.begin());
        keep->parent_.reset();
    }
}

void GuiElement::hideAllChildren()
{
    // Works on a copy, so the loop stays valid if children_ changes during the calls.
    const std::vector<HeapObjectPtr<GuiElement>> children = children_;
    for (const HeapObjectPtr<GuiElement>& child : children) {
        if (!child->hidden_) {
            child->setHidden(true);
        }
    }
}

const HeapObjectPtr<GuiCoreData>& GuiElement::getCoreData() const
{
    return coreData_;
}

void GuiElement::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    invalidateAll();
}

// Mind the order of the arguments: left, right, top, bottom.
void GuiElement::setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    marginLeft_ = left;
    marginRight_ = right;
    marginTop_ = top;
    marginBottom_ = bottom;
    invalidateAll();
}

void GuiElement::setHidden(bool hidden)
{
    if (hidden != hidden_) {
        hidden_ = hidden;
        // Hiding needs this as much as showing does, because whatever lies behind the element has
        // to be painted again.
        invalidateAll();
    }
}

void GuiElement::setDisabled(bool disabled)
{
    if (disabled != disabled_) {
        disabled_ = disabled;
        invalidateAll();
    }
}

void GuiElement::setZoomFactor(double zoomFactor)
{
    // An unchanged factor ends the walk here, so a subtree is passed over when its top already has
    // the factor.
    if (zoomFactor == zoomFactor_) {
        return;
    }
    zoomFactor_ = zoomFactor;
    const std::vector<HeapObjectPtr<GuiElement>> children = children_;
    for (const HeapObjectPtr<GuiElement>& child : children) {
        child->setZoomFactor(zoomFactor);
    }
    invalidateAll();
}

bool GuiElement::isHidden() const
{
    if (hidden_) {
        return true;
    }
    const HeapObjectPtr<GuiElement> parent = parent_.lock();
    return parent && parent->isHidden();
}

// An element also counts as disabled when a capture excludes it. If the parent's capture child is
// A, its sibling B is disabled and A is not; the parent then asks the same of its own parent, so
// the rule covers elements outside the captured path.
bool GuiElement::isDisabled() const
{
    if (disabled_) {
        return true;
    }
    const HeapObjectPtr<GuiElement> parent = parent_.lock();
    return parent && (parent->isCapturedByOther(this) || parent->isDisabled());
}

bool GuiElement::isCapturedByOther(const GuiElement* child) const
{
    const GuiElement* capture = captureChild_.get();
    return capture != nullptr && capture != child;
}

// Takes coordinates relative to this element, margins included, with the right and bottom limits
// left out. Width 100 with a right margin of 3 accepts x up to 102.
bool GuiElement::containsPoint(int32_t x, int32_t y) const
{
    return -marginLeft_ <= x && x < width_ + marginRight_ && -marginTop_ <= y &&
           y < height_ + marginBottom_;
}

bool GuiElement::canBeDefault() const
{
    return false;
}

void GuiElement::paint(GuiDrawer& /*drawer*/) {}

void GuiElement::paintTree(GuiDrawer& drawer)
{
    // The clip is given in the parent's coordinates, so it has to come before translate. Children
    // are painted inside it and cannot draw beyond this element and its margins.
    drawer.pushClip(x_ - marginLeft_, y_ - marginTop_, width_ + marginLeft_ + marginRight_,
                    height_ + marginTop_ + marginBottom_);
    drawer.translate(x_, y_);
    try {
        paint(drawer);
        // Painted in list order after the element itself, so later children cover earlier ones.
        const std::vector<HeapObjectPtr<GuiElement>> children = children_;
        for (const HeapObjectPtr<GuiElement>& child : children) {
            if (!child->hidden_) {
                child->paintTree(drawer);
            }
        }
    } catch (...) {
        // An exception must not leave the drawer shifted or clipped for the elements painted next.
        // dirty_ stays set, as this painting was not completed.
        drawer.translate(-x_, -y_);
        drawer.popClip();
        throw;
    }
    dirty_ = false;
    drawer.translate(-x_, -y_);
    drawer.popClip();
}

// Mouse.

HeapObjectPtr<GuiElement> GuiElement::hitChild(int32_t x, int32_t y) const
{
    // Searches from the back because the last child is painted on top. Disabled children are found
    // as well.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const HeapObjectPtr<GuiElement>& child = *it;
        if (!child->hidden_ && child->containsPoint(x - child->x_, y - child->y_)) {
            return child;
        }
    }
    return nullptr;
}

// Takes coordinates of this element, not of the child. The old child is told of the exit before
// the new one is told of the entry.
void GuiElement::enterChild(const HeapObjectPtr<GuiElement>& child, int32_t x, int32_t y)
{
    if (refersTo(mouseChild_, child.get())) {
        return;
    }
    if (const HeapObjectPtr<GuiElement> old = mouseChild_.lock()) {
        // Cleared before the call, so that code run by mouseExited no longer finds the old child
        // recorded.
        mouseChild_.reset();
        old->mouseExited(x - old->x_, y - old->y_);
    }
    mouseChild_ = GuiElementRef(child);
    child->mouseEntered(x - child->x_, y - child->y_);
}

void GuiElement::exitChild(const HeapObjectPtr<GuiElement>& child, int32_t x, int32_t y)
{
    if (refersTo(mouseChild_, child.get())) {
        mouseChild_.reset();
        child->mouseExited(x - child->x_, y - child->y_);
    }
}

void GuiElement::mousePressed(int32_t x, int32_t y, int32_t clickCount)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    // A capture goes before any hit test, so the captured child gets the press even when the mouse
    // is outside it.
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mousePressed(x - capture->x_, y - capture->y_, clickCount);
        return;
    }
    if (const HeapObjectPtr<GuiElement> pressed = pressedChild_.lock()) {
        // The release of the earlier press never came: it ends outside.
        pressedChild_.reset();
        // The point lies five pixels beyond the margins: with a left margin of 2 it is x = -7,
        // which containsPoint refuses. The child can thus tell that the release was not over it.
        pressed->mouseReleased(-pressed->marginLeft_ - 5, -pressed->marginTop_ - 5, clickCount);
    }
    if (const HeapObjectPtr<GuiElement> hit = hitChild(x, y)) {
        // Recorded before the press is passed on, so that a release or move during that call
        // already finds its child.
        pressedChild_ = GuiElementRef(hit);
        hit->mousePressed(x - hit->x_, y - hit->y_, clickCount);
    }
}

void GuiElement::mouseReleased(int32_t x, int32_t y, int32_t clickCount)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mouseReleased(x - capture->x_, y - capture->y_, clickCount);
        return;
    }
    // The release goes to the child that got the press, wherever the mouse is now. The reference
    // is cleared afterwards, and only if the handler has not put another child there.
    if (const HeapObjectPtr<GuiElement> pressed = pressedChild_.lock()) {
        pressed->mouseReleased(x - pressed->x_, y - pressed->y_, clickCount);
        if (refersTo(pressedChild_, pressed.get())) {
            pressedChild_.reset();
        }
    }
}

void GuiElement::mouseEntered(int32_t x, int32_t y)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mouseEntered(x - capture->x_, y - capture->y_);
        return;
    }
    // Passing the entry on to the child under the mouse repeats this one level down, until no
    // child is hit.
    if (const HeapObjectPtr<GuiElement> hit = hitChild(x, y)) {
        enterChild(hit, x, y);
    }
}

void GuiElement::mouseExited(int32_t x, int32_t y)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mouseExited(x - capture->x_, y - capture->y_);
        return;
    }
    if (const HeapObjectPtr<GuiElement> inside = mouseChild_.lock()) {
        exitChild(inside, x, y);
    }
}

void GuiElement::mouseMoved(int32_t x, int32_t y)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mouseMoved(x - capture->x_, y - capture->y_);
        return;
    }
    if (const HeapObjectPtr<GuiElement> pressed = pressedChild_.lock()) {
        // While a press lasts only its child follows the mouse.
        const bool inside = pressed->containsPoint(x - pressed->x_, y - pressed->y_);
        const bool isMouseChild = refersTo(mouseChild_, pressed.get());
        // A crossing of the border is reported as an entry or exit in place of the move. Otherwise
        // the pressed child gets the move, also while the mouse stays outside it, so a drag can go
        // on there.
        if (inside && !isMouseChild) {
            enterChild(pressed, x, y);
        } else if (!inside && isMouseChild) {
            exitChild(pressed, x, y);
        } else {
            pressed->mouseMoved(x - pressed->x_, y - pressed->y_);
        }
        return;
    }
    if (const HeapObjectPtr<GuiElement> hit = hitChild(x, y)) {
        // The first move onto a child reaches it as mouseEntered; plain moves follow from the next
        // event on.
        if (refersTo(mouseChild_, hit.get())) {
            hit->mouseMoved(x - hit->x_, y - hit->y_);
        } else {
            enterChild(hit, x, y);
        }
    } else if (const HeapObjectPtr<GuiElement> inside = mouseChild_.lock()) {
        exitChild(inside, x, y);
    }
}

// Ends a mouse action from outside: the child under the mouse sees an exit, then the pressed child
// a release, both at points outside their margins. The capture is dropped last and on this element
// alone.
void GuiElement::cancelMouse()
{
    if (const HeapObjectPtr<GuiElement> inside = mouseChild_.lock()) {
        mouseChild_.reset();
        inside->mouseExited(-inside->marginLeft_ - 5, -inside->marginTop_ - 5);
    }
    if (const HeapObjectPtr<GuiElement> pressed = pressedChild_.lock()) {
        pressedChild_.reset();
        pressed->mouseReleased(-pressed->marginLeft_ - 5, -pressed->marginTop_ - 5, 1);
    }
    captureChild_.reset();
}

// Asks whether something below would scroll. The mouse position is not tested here, which lets
// mouseWheel find a scrolling child that the mouse is not over.
bool GuiElement::acceptsWheel(int32_t x, int32_t y)
{
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        return capture->acceptsWheel(x - capture->x_, y - capture->y_);
    }
    const std::vector<HeapObjectPtr<GuiElement>> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const HeapObjectPtr<GuiElement>& child = *it;
        if (!child->hidden_ && child->acceptsWheel(x - child->x_, y - child->y_)) {
            return true;
        }
    }
    return false;
}

void GuiElement::mouseWheel(int32_t x, int32_t y, int32_t delta)
{
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (const HeapObjectPtr<GuiElement> capture = captureChild_.lock()) {
        capture->mouseWheel(x - capture->x_, y - capture->y_, delta);
        return;
    }
    std::vector<HeapObjectPtr<GuiElement>> accepting;
    const std::vector<HeapObjectPtr<GuiElement>> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const HeapObjectPtr<GuiElement>& child = *it;
        if (!child->hidden_ && child->acceptsWheel(x - child->x_, y - child->y_)) {
            accepting.push_back(child);
        }
    }
    HeapObjectPtr<GuiElement> chosen;
    if (accepting.size() == 1) {
        // The only scrolling child scrolls wherever the mouse is.
        chosen = accepting.front();
    } else {
        // With several candidates the topmost one under the mouse gets the wheel. If none is under
        // it, or none accepts, the event is dropped.
        for (const HeapObjectPtr<GuiElement>& child : accepting) {
            if (child->containsPoint(x - child->x_, y - child->y_)) {
                chosen = child;
                break;
            }
        }
    }
    if (chosen) {
        chosen->mouseWheel(x - chosen->x_, y - chosen->y_, delta);
    }
}

// Called on the parent of the capturing child and repeated up to the root. For a button in a
// panel, the panel records the button and the root records the panel, so events entering at the
// root find their way down.
void GuiElement::setMouseCapture(const GuiElementRef& child, bool take)
{
    const HeapObjectPtr<GuiElement> target = child.lock();
    if (!target) {
        return;
    }
    if (take) {
        captureChild_ = child;
    } else if (refersTo(captureChild_, target.get())) {
        captureChild_.reset();
    }
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->setMouseCapture(self(), take);
    }
}

// Focus and default element: one mechanism, two tracks.

bool GuiElement::flagOf(Track track, const GuiElement& child)
{
    return track == Track::Focus ? child.focused_ : child.defaultFlag_;
}

// Focus goes through setFocused and so reaches the elements below. The default flag changes on
// this child alone, and a repaint follows only where canBeDefault says it can show.
void GuiElement::setFlag(Track track, GuiElement& child, bool value)
{
    if (track == Track::Focus) {
        child.setFocused(value);
        return;
    }
    const bool changed = child.defaultFlag_ != value;
    child.defaultFlag_ = value;
    if (changed && child.canBeDefault()) {
        child.invalidateAll();
    }
}

// Drops requests whose element is gone, so that they do not count as the newest one.
void GuiElement::purge(Track track)
{
    std::vector<GuiElementRef>& entries = requests(track).entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const GuiElementRef& entry) { return !entry.isValid(); }),
                  entries.end());
}

// The newest request wins; with no requests left, the child chosen by setChild applies.
HeapObjectPtr<GuiElement> GuiElement::current(Track track)
{
    purge(track);
    const Requests& r = requests(track);
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it) {
        if (HeapObjectPtr<GuiElement> entry = it->lock()) {
            return entry;
        }
    }
    return r.set.lock();
}

void GuiElement::addRequest(Track track, const HeapObjectPtr<GuiElement>& child)
{
    purge(track);
    if (const HeapObjectPtr<GuiElement> set = requests(track).set.lock()) {
        if (set != child && flagOf(track, *set)) {
            setFlag(track, *set, false);
        }
    }
    // A copy, because setFlag can run code that changes the list. The others lose their flag
    // before the new child gains it, so two are not flagged at once.
    const std::vector<GuiElementRef> entries = requests(track).entries;
    for (const GuiElementRef& entry : entries) {
        const HeapObjectPtr<GuiElement> other = entry.lock();
        if (other && other != child && flagOf(track, *other)) {
            setFlag(track, *other, false);
        }
    }
    // A child asking twice gets two entries and needs two removals.
    requests(track).entries.push_back(GuiElementRef(child));
    // The flag follows this element's own focus: in an unfocused parent the request is recorded
    // but the child stays unflagged until focus arrives.
    if (flagOf(track, *child) != focused_) {
        setFlag(track, *child, focused_);
    }
}

void GuiElement::removeRequest(Track track, const HeapObjectPtr<GuiElement>& child)
{
    purge(track);
    std::vector<GuiElementRef>& entries = requests(track).entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (refersTo(*it, child.get())) {
            // Turns the reverse iterator into the forward one for the same entry. Just the newest
            // match goes: from A, B, A, removing A leaves A, B, and B becomes current.
            entries.erase(std::next(it).base());
            break;
        }
    }
    const HeapObjectPtr<GuiElement> now = current(track);
    // The child keeps its flag if an older request or the set choice still makes it the current
    // one.
    if (now != child && flagOf(track, *child)) {
        setFlag(track, *child, false);
    }
    if (now && flagOf(track, *now) != focused_) {
        setFlag(track, *now, focused_);
    }
}

// Changes the lasting choice, which applies when no request is open. If A is set and B has
// requested, setting C leaves B current, and C follows once B's request is removed.
void GuiElement::setChild(Track track, const HeapObjectPtr<GuiElement>& child, bool on)
{
    purge(track);
    Requests& r = requests(track);
    const HeapObjectPtr<GuiElement> set = r.set.lock();
    if (on) {
        if (set != child) {
            if (set && flagOf(track, *set)) {
                setFlag(track, *set, false);
            }
            requests(track).set = GuiElementRef(child);
        }
    } else if (set == child) {
        // set is not null here: it equals child, and the callers have already returned for a null
        // child.
        if (flagOf(track, *set)) {
            setFlag(track, *set, false);
        }
        requests(track).set.reset();
    }
    // Also needed when switching on: it uses up one open request of this child and then gives the
    // flag to whichever child is now current.
    removeRequest(track, child);
}

void GuiElement::requestFocus(const GuiElementRef& child, bool on)
{
    const HeapObjectPtr<GuiElement> target = child.lock();
    if (!target) {
        return;
    }
    // Recorded here before the parent is asked. When a focused ancestor then passes focus down,
    // setFocused finds the new child already in place.
    on ? addRequest(Track::Focus, target) : removeRequest(Track::Focus, target);
    askFocus(on);
}

void GuiElement::requestDefault(const GuiElementRef& child, bool on)
{
    const HeapObjectPtr<GuiElement> target = child.lock();
    if (!target) {
        return;
    }
    on ? addRequest(Track::Default, target) : removeRequest(Track::Default, target);
    askDefault(on);
}

void GuiElement::setFocusChild(const GuiElementRef& child, bool on)
{
    const HeapObjectPtr<GuiElement> target = child.lock();
    if (!target) {
        return;
    }
    // The same order as in requestFocus: this level first, then the ancestors, so that focus
    // coming down follows the new path.
    setChild(Track::Focus, target, on);
    takeFocus(on);
}

void GuiElement::setDefaultChild(const GuiElementRef& child, bool on)
{
    const HeapObjectPtr<GuiElement> target = child.lock();
    if (!target) {
        return;
    }
    setChild(Track::Default, target, on);
    makeDefault(on);
}

HeapObjectPtr<GuiElement> GuiElement::getFocusChild()
{
    return current(Track::Focus);
}

HeapObjectPtr<GuiElement> GuiElement::getDefaultChild()
{
    return current(Track::Default);
}

void GuiElement::setFocused(bool focused)
{
    purge(Track::Focus);
    purge(Track::Default);
    // Stops the walk where nothing changes. Below this point focused_ is set before the children
    // are told.
    if (focused == focused_) {
        return;
    }
    focused_ = focused;
    if (const HeapObjectPtr<GuiElement> focusChild = getFocusChild()) {
        focusChild->setFocused(focused);
    }
    // The default child is flagged while this element has focus and loses the flag together with
    // it.
    if (const HeapObjectPtr<GuiElement> defaultChild = getDefaultChild()) {
        if (defaultChild->defaultFlag_ != focused) {
            setFlag(Track::Default, *defaultChild, focused);
        }
    }
}

// Follows the default children downwards and stops at an element that is disabled or without
// focus.
void GuiElement::activate()
{
    purge(Track::Default);
    if (disabled_ || !focused_) {
        return;
    }
    const HeapObjectPtr<GuiElement> defaultChild = getDefaultChild();
    if (defaultChild && !defaultChild->disabled_) {
        defaultChild->activate();
    }
}

void GuiElement::takeFocus(bool on)
{
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->setFocusChild(self(), on);
    }
}

void GuiElement::makeDefault(bool on)
{
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->setDefaultChild(self(), on);
    }
}

void GuiElement::askFocus(bool on)
{
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->requestFocus(self(), on);
    }
}

void GuiElement::askDefault(bool on)
{
    if (const HeapObjectPtr<GuiElement> parent = parent_.lock()) {
        parent->requestDefault(self(), on);
    }
}

// Sets one pair of links and leaves other neighbours alone. Linking A to C after A to B still
// leaves B pointing back to A. Linking the last element to the first makes a ring.
void GuiElement::linkTabOrder(GuiElement& first, GuiElement& second)
{
    first.nextInTabOrder_ = GuiElementRef(&second);
    second.previousInTabOrder_ = GuiElementRef(&first);
}

// Follows the current focus child of each level down to the last. The result is null when this
// element has none.
HeapObjectPtr<GuiElement> GuiElement::deepestFocusElement()
{
    HeapObjectPtr<GuiElement> deepest;
    for (HeapObjectPtr<GuiElement> next = getFocusChild(); next; next = next->getFocusChild()) {
        deepest = next;
    }
    return deepest;
}

namespace {

// Follows one of the Tab links past hidden elements; a chain that comes back
// on itself ends where it would repeat.
HeapObjectPtr<GuiElement> followTabOrder(const GuiElement& start, const GuiElementRef& first,
                                         const GuiElementRef GuiElement::*link)
{
    // The start counts as seen, so a hidden start ends the search with null when the chain returns
    // to it. A visible start can itself be the result. The test uses an element's own hidden flag,
    // not its ancestors'.
    std::vector<const GuiElement*> seen{&start};
    HeapObjectPtr<GuiElement> element = first.lock();
    while (element && element->getHiddenFlag()) {
        if (std::find(seen.begin(), seen.end(), element.get()) != seen.end()) {
            return nullptr;
        }
        seen.push_back(element.get());
        element = ((*element).*link).lock();
    }
    return element;
}

} // namespace

HeapObjectPtr<GuiElement> GuiElement::findNextInTabOrder() const
{
    return followTabOrder(*this, nextInTabOrder_, &GuiElement::nextInTabOrder_);
}

HeapObjectPtr<GuiElement> GuiElement::findPreviousInTabOrder() const
{
    return followTabOrder(*this, previousInTabOrder_, &GuiElement::previousInTabOrder_);
}

// Keyboard.

bool GuiElement::isFocusNextKey(const GuiKeyEvent& event) const
{
    // Shift with Tab has a key code of its own, so no modifier has to be checked.
    return event.code == GuiKeyCode::Tab;
}

bool GuiElement::isFocusPreviousKey(const GuiKeyEvent& event) const
{
    return event.code == GuiKeyCode::ShiftTab;
}

bool GuiElement::moveFocusAlong(bool next)
{
    const auto step = [next](const GuiElement& element) {
        return (next ? element.nextInTabOrder_ : element.previousInTabOrder_).lock();
    };
    HeapObjectPtr<GuiElement> target = step(*this);
    // Hidden elements are passed over; a chain that runs back here ends.
    while (target && target.get() != this && target->isHidden()) {
        target = step(*target);
    }
    // Coming back to this element means there is nowhere to go; the false result tells the caller
    // that the key was not used.
    if (!target || target.get() == this) {
        return false;
    }
    target->takeFocus(true);
    return true;
}

bool GuiElement::handleKey(const GuiKeyEvent& event)
{
    // The key goes straight to the innermost focused element, and its answer is final: if it
    // returns false, the elements above do not try the key themselves. Tab therefore starts from
    // that innermost element.
    if (const HeapObjectPtr<GuiElement> focusChild = getFocusChild()) {
        return focusChild->handleKey(event);
    }
    if (isFocusNextKey(event)) {
        return moveFocusAlong(true);
    }
    if (isFocusPreviousKey(event)) {
        return moveFocusAlong(false);
    }
    return false;
}

} // namespace ZeroradaRudazazUdozar
