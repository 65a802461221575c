#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
#include "GuiCoreData.h"
#include "GuiElementParent.h"
#include "GuiKeyEvent.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

class GuiDrawer;

// A node of the drawn dialog's element tree: bounds in the parent's
// coordinates, margins that belong to it for hit tests, clipping and
// repaints, a zoom factor, hidden and disabled flags, and the routing of
// repaints, mouse input and capture, keyboard focus, the default element
// and painting. Children are owned; every other link is weak, so no cycle
// keeps an element alive. Not thread-safe: the dialog's lock guards the
// whole tree.
class GuiElement : public SecurityApi::HeapObject, public GuiElementParent {
public:
    explicit GuiElement(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiElement() override;

    // Of the parent interface.
    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setMouseCapture(const GuiElementRef& child, bool take) override;
    void requestDefault(const GuiElementRef& child, bool on) override;
    void setDefaultChild(const GuiElementRef& child, bool on) override;
    void requestFocus(const GuiElementRef& child, bool on) override;
    void setFocusChild(const GuiElementRef& child, bool on) override;
    void removeChild(const GuiElementRef& child) override;
    // A child of another parent is taken from it first; the new child is
    // the top-most, disabled when another child holds the capture, and
    // gets this element's zoom factor.
    void addChild(const SecurityApi::HeapObjectPtr<GuiElement>& child) override;
    const SecurityApi::HeapObjectPtr<GuiCoreData>& getCoreData() const override;
    bool isHidden() const override;
    bool isDisabled() const override;
    bool isCapturedByOther(const GuiElement* child) const override;

    // Draws the element itself; the drawer's origin is its (0, 0).
    virtual void paint(GuiDrawer& drawer);
    virtual void mousePressed(int32_t x, int32_t y, int32_t clickCount);
    virtual void mouseReleased(int32_t x, int32_t y, int32_t clickCount);
    virtual void mouseEntered(int32_t x, int32_t y);
    virtual void mouseExited(int32_t x, int32_t y);
    virtual void mouseMoved(int32_t x, int32_t y);
    virtual bool acceptsWheel(int32_t x, int32_t y);
    virtual void mouseWheel(int32_t x, int32_t y, int32_t delta);
    virtual void setZoomFactor(double zoomFactor);
    virtual void setBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void setMargins(int32_t left, int32_t right, int32_t top, int32_t bottom);
    virtual void cancelMouse();
    virtual void setHidden(bool hidden);
    virtual void setDisabled(bool disabled);
    // The newest live request, else the set child; may be null.
    virtual SecurityApi::HeapObjectPtr<GuiElement> getFocusChild();
    virtual SecurityApi::HeapObjectPtr<GuiElement> getDefaultChild();
    virtual bool canBeDefault() const;
    // Enter: runs down the default path.
    virtual void activate();
    virtual void setFocused(bool focused);
    // Whether the key was used.
    virtual bool handleKey(const GuiKeyEvent& event);
    virtual void removeAllChildren();
    virtual bool isFocusNextKey(const GuiKeyEvent& event) const;
    virtual bool isFocusPreviousKey(const GuiKeyEvent& event) const;
    virtual bool containsPoint(int32_t x, int32_t y) const;

    void hideAllChildren();
    // Repaints the bounds with the margins.
    void invalidateAll();
    // Clipped to the bounds with the margins, at the element's origin:
    // the element, then its visible children bottom to top.
    void paintTree(GuiDrawer& drawer);
    void takeFocus(bool on);
    void makeDefault(bool on);
    void askFocus(bool on);
    void askDefault(bool on);
    static void linkTabOrder(GuiElement& first, GuiElement& second);
    // The element at the end of the focus-child path below this one; null
    // when this one has no focus child.
    SecurityApi::HeapObjectPtr<GuiElement> deepestFocusElement();
    // The element after (before) this one in Tab order, past elements whose
    // own hidden flag is set; null at the end of the chain or at a link to an
    // element that is gone.
    SecurityApi::HeapObjectPtr<GuiElement> findNextInTabOrder() const;
    SecurityApi::HeapObjectPtr<GuiElement> findPreviousInTabOrder() const;

    SecurityApi::HeapObjectPtr<GuiElement> getParent() const { return parent_.lock(); }
    const std::vector<SecurityApi::HeapObjectPtr<GuiElement>>& getChildren() const noexcept
    {
        return children_;
    }
    int32_t getX() const noexcept { return x_; }
    int32_t getY() const noexcept { return y_; }
    int32_t getWidth() const noexcept { return width_; }
    int32_t getHeight() const noexcept { return height_; }
    double getZoomFactor() const noexcept { return zoomFactor_; }
    bool isDirty() const noexcept { return dirty_; }
    bool getHiddenFlag() const noexcept { return hidden_; }
    bool getDisabledFlag() const noexcept { return disabled_; }
    bool getDefaultFlag() const noexcept { return defaultFlag_; }
    bool isFocused() const noexcept { return focused_; }
    int32_t getLastMouseX() const noexcept { return lastMouseX_; }
    int32_t getLastMouseY() const noexcept { return lastMouseY_; }

protected:
    // This element as a weak reference, for the parent calls.
    GuiElementRef self() { return GuiElementRef(this); }

private:
    enum class Track { Focus, Default };

    struct Requests {
        std::vector<GuiElementRef> entries;
        GuiElementRef set;
    };

    Requests& requests(Track track) { return track == Track::Focus ? focus_ : default_; }
    SecurityApi::HeapObjectPtr<GuiElement> current(Track track);
    static bool flagOf(Track track, const GuiElement& child);
    static void setFlag(Track track, GuiElement& child, bool value);
    void addRequest(Track track, const SecurityApi::HeapObjectPtr<GuiElement>& child);
    void removeRequest(Track track, const SecurityApi::HeapObjectPtr<GuiElement>& child);
    void setChild(Track track, const SecurityApi::HeapObjectPtr<GuiElement>& child, bool on);
    void purge(Track track);
    SecurityApi::HeapObjectPtr<GuiElement> hitChild(int32_t x, int32_t y) const;
    void enterChild(const SecurityApi::HeapObjectPtr<GuiElement>& child, int32_t x, int32_t y);
    void exitChild(const SecurityApi::HeapObjectPtr<GuiElement>& child, int32_t x, int32_t y);
    bool moveFocusAlong(bool next);

    GuiElementRef parent_;
    std::vector<SecurityApi::HeapObjectPtr<GuiElement>> children_;
    SecurityApi::HeapObjectPtr<GuiCoreData> coreData_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t marginLeft_ = 0;
    int32_t marginRight_ = 0;
    int32_t marginTop_ = 0;
    int32_t marginBottom_ = 0;
    double zoomFactor_ = 1.0;
    bool dirty_ = true;
    bool hidden_ = false;
    bool disabled_ = false;
    bool defaultFlag_ = false;
    bool focused_ = false;
    int32_t lastMouseX_ = 0;
    int32_t lastMouseY_ = 0;
    GuiElementRef pressedChild_;
    GuiElementRef mouseChild_;
    GuiElementRef captureChild_;
    Requests default_;
    Requests focus_;
    GuiElementRef nextInTabOrder_;
    GuiElementRef previousInTabOrder_;
};

} // namespace ZeroradaRudazazUdozar
