#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/SepaContainerId.h"

namespace Paymorph {

// The header of a container: its optional id and its creation time.
class SepaContainerHeader : public HeapObject {
public:
    SepaContainerHeader() = default;
    ~SepaContainerHeader() override;

    // Empty until an id is set.
    PaymorphObjectPtr<SepaContainerId> getContainerId() const { return containerId_; }
    void setContainerId(const PaymorphObjectPtr<SepaContainerId>& id) { containerId_ = id; }
    PaymorphString getCreationDateTime() const { return creationDateTime_; }
    void setCreationDateTime(const PaymorphString& value) { creationDateTime_ = value; }

private:
    PaymorphObjectPtr<SepaContainerId> containerId_;
    PaymorphString creationDateTime_;
};

} // namespace Paymorph
