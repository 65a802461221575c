#pragma once

#include "Common/Objects/HeapArray.h"
#include "Dialog/ModalOperation.h"
#include "Dialog/Printing.h"
#include "platform/SystemDialogs.h"

#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

class DrawingContext;

// Prints one document: the user chooses the printer in the print dialog,
// then each page is scaled into the printable area within margins of 0.8
// inch at the sides and 0.7 inch at top and bottom, and the texts are drawn
// in Courier New, Times or Times bold. Cancelling the print dialog aborts
// the operation.
class PrintOperation : public ModalOperation {
public:
    using Entries = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<Printing::Entry>>;

    PrintOperation(SecurityApi::HeapObjectPtr<WinHandle> owner,
                   std::shared_ptr<Platform::SystemDialogs> dialogs);

    void setTitle(const std::string& title) { title_ = title; }
    const std::string& getTitle() const noexcept { return title_; }
    void setEntries(Entries entries) { entries_ = std::move(entries); }
    const Entries& getEntries() const noexcept { return entries_; }

protected:
    void execute() override;

private:
    void printDocument(Platform::PrintDevice& device);

    std::string title_;
    Entries entries_;
    SecurityApi::HeapObjectPtr<WinHandle> owner_;
    std::shared_ptr<Platform::SystemDialogs> dialogs_;
};

} // namespace ZeroradaRudazazUdozar
