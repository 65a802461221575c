#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "WinHandle.h"
#include "platform/SystemDialogs.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// Puts data on the clipboard for the owner window and reads its text.
// Nothing fails loudly: when the clipboard cannot be opened (another
// program holds it), it stays as it is and reads as empty.
class Clipboard : public SecurityApi::HeapObject {
public:
    Clipboard(SecurityApi::HeapObjectPtr<WinHandle> owner,
              std::shared_ptr<Platform::SystemDialogs> dialogs);

    // The text with every line end as CR LF, as plain text with its
    // terminating zero byte; the bytes are not converted.
    void copyText(const std::string& text);
    void setData(uint32_t format, const void* bytes, uint32_t count);
    // The UTF-8 text with every line end as CR LF, as Unicode text.
    void setText(const std::string& text);
    // The clipboard's Unicode text in UTF-8, up to its terminating zero;
    // empty when there is none.
    std::string getText() const;
    // The text of the platform's selection buffer, which Windows does not
    // have: always empty.
    std::string getSelectionText() const;

private:
    SecurityApi::HeapObjectPtr<WinHandle> owner_;
    std::shared_ptr<Platform::SystemDialogs> dialogs_;
};

} // namespace ZeroradaRudazazUdozar
