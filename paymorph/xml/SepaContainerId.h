#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphString.h"

namespace Paymorph {

// The id of a container: who sent it, the kind of id and when.
class SepaContainerId : public HeapObject {
public:
    SepaContainerId() = default;
    ~SepaContainerId() override;

    PaymorphString getSenderId() const { return senderId_; }
    PaymorphString getIdType() const { return idType_; }
    PaymorphString getTimeStamp() const { return timeStamp_; }
    void setSenderId(const PaymorphString& value) { senderId_ = value; }
    void setIdType(const PaymorphString& value) { idType_ = value; }
    void setTimeStamp(const PaymorphString& value) { timeStamp_ = value; }

private:
    PaymorphString senderId_;
    PaymorphString idType_;
    PaymorphString timeStamp_;
};

} // namespace Paymorph
