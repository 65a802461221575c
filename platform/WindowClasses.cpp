// Window classes and what hangs on a window besides its place: the classes
// registered, each window's procedure, instance and named properties. All of
// it lives in the window table, guarded by WindowTable::mutex.
#include "platform/WindowTable.h"

#include <utility>

namespace Platform {

using namespace WindowInternals;

bool registerWindowClass(const WindowClass& windowClass)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.classes.emplace(windowClass.name, windowClass).second) {
        lastError = WindowErrorClassExists;
        return false;
    }
    return true;
}

WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    return std::exchange(w->procedure, procedure);
}

WindowProcedure getWindowProcedure(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->procedure : nullptr;
}

void* getWindowInstance(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->instance : nullptr;
}

bool setWindowProperty(WindowHandle window, std::u16string_view name, void* value)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    w->properties.insert_or_assign(std::u16string(name), value);
    return true;
}

void* getWindowProperty(WindowHandle window, std::u16string_view name)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    const auto it = w->properties.find(name);
    return it != w->properties.end() ? it->second : nullptr;
}

void* removeWindowProperty(WindowHandle window, std::u16string_view name)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    const auto it = w->properties.find(name);
    if (it == w->properties.end()) {
        return nullptr;
    }
    void* value = it->second;
    w->properties.erase(it);
    return value;
}

} // namespace Platform
