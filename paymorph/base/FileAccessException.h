#pragma once

#include "base/BaseException.h"

namespace Paymorph {

// A file that cannot be opened, written or closed.
class FileAccessException : public BaseException {
public:
    using BaseException::BaseException;
};

} // namespace Paymorph
