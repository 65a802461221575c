#pragma once

#include "base/BaseException.h"

namespace Paymorph {

// Text that does not fit ISO-8859-1.
class EncodingException : public BaseException {
public:
    using BaseException::BaseException;
};

} // namespace Paymorph
