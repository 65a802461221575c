#pragma once

#include "base/PaymorphString.h"

namespace Paymorph {

// Root of the library's own exception tree, separate from the plug-in
// code's exceptions. Exceptions are values: raised by value, caught by
// reference; copies share the message.
class BaseException {
public:
    explicit BaseException(const PaymorphString& message) : message_(message) {}
    BaseException(const BaseException&) = default;
    BaseException& operator=(const BaseException&) = default;
    virtual ~BaseException();

    PaymorphString getMessage() const { return message_; }

private:
    PaymorphString message_;
};

} // namespace Paymorph
