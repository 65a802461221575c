/*
 * Writes text to the system clipboard and reads it back through the system dialogs object, on
 * behalf of an owner window that may be absent. Both ways of writing convert line ends to CR LF
 * first and pass through setData; reading asks for the Unicode format only.
 */
#include "Dialog/Clipboard.h"

#include "Core/Tools.h"
#include "platform/TextConversion.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

Clipboard::Clipboard(SecurityApi::HeapObjectPtr<WinHandle> owner,
                     std::shared_ptr<Platform::SystemDialogs> dialogs)
    : owner_(std::move(owner)), dialogs_(std::move(dialogs))
{
}

void Clipboard::copyText(const std::string& text)
{
    const std::string crLf = Tools::toCrLf(text);
    // c_str() carries the terminating zero byte.
    setData(Platform::ClipboardFormatText, crLf.c_str(), static_cast<uint32_t>(crLf.size() + 1));
}

// The block is taken by its count, not up to a zero byte, because UTF-16 text contains zero bytes
// within it.
void Clipboard::setData(uint32_t format, const void* bytes, uint32_t count)
{
    dialogs_->setClipboardData(owner_ ? owner_->get() : nullptr, format,
                               std::string(static_cast<const char*>(bytes), count));
}

void Clipboard::setText(const std::string& text)
{
    const std::string block =
        Platform::unicodeClipboardBlock(Platform::utf8ToUtf16(Tools::toCrLf(text)));
    setData(Platform::ClipboardFormatUnicodeText, block.data(),
            static_cast<uint32_t>(block.size()));
}

std::string Clipboard::getText() const
{
    const std::optional<std::string> block = dialogs_->getClipboardData(
        owner_ ? owner_->get() : nullptr, Platform::ClipboardFormatUnicodeText);
    // No Unicode text on the clipboard gives the empty string, which callers cannot tell from an
    // empty text.
    return block ? Platform::utf16ToUtf8(Platform::unicodeClipboardText(*block)) : std::string();
}

std::string Clipboard::getSelectionText() const
{
    return {};
}

} // namespace ZeroradaRudazazUdozar
