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
    // emplace leaves an existing entry alone, so a second registration under the same name fails
    // and the first class stays in force.
    if (!t.classes.emplace(windowClass.name, windowClass).second) {
        lastError = WindowErrorClassExists;
        return false;
    }
    return true;
}

WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    return withWindow(window, WindowProcedure{}, [procedure](WindowTable&, Window& w) {
        // Reads the old procedure and stores the new one in one step under the table's lock, so a
        // caller can keep the result to put it back later.
        return std::exchange(w.procedure, procedure);
    });
}

WindowProcedure getWindowProcedure(WindowHandle window)
{
    return withWindow(window, WindowProcedure{},
                      [](WindowTable&, const Window& w) { return w.procedure; });
}

void* getWindowInstance(WindowHandle window)
{
    return withWindow(window, static_cast<void*>(nullptr),
                      [](WindowTable&, const Window& w) { return w.instance; });
}

bool setWindowProperty(WindowHandle window, std::u16string_view name, void* value)
{
    return withWindow(window, false, [&](WindowTable&, Window& w) {
        // The name is copied into the table, so the caller's view need not outlive the call. An
        // existing value is replaced without being freed; only the pointer is stored.
        w.properties.insert_or_assign(std::u16string(name), value);
        return true;
    });
}

void* getWindowProperty(WindowHandle window, std::u16string_view name)
{
    return withWindow(window, static_cast<void*>(nullptr), [name](WindowTable&, const Window& w) {
        const auto it = w.properties.find(name);
        // A missing property and one stored as null give the same result.
        return it != w.properties.end() ? it->second : nullptr;
    });
}

void* removeWindowProperty(WindowHandle window, std::u16string_view name)
{
    return withWindow(window, static_cast<void*>(nullptr), [name](WindowTable&, Window& w) {
        const auto it = w.properties.find(name);
        if (it == w.properties.end()) {
            // The cast gives both returns of the lambda the type void*, which its deduced return
            // type requires.
            return static_cast<void*>(nullptr);
        }
        // Taken out before the erase, which invalidates the iterator.
        void* value = it->second;
        w.properties.erase(it);
        return value;
    });
}

} // namespace Platform
