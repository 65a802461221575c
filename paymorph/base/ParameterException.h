#pragma once

#include "base/BaseException.h"

namespace Paymorph {

// A bad argument: an invalid parser instance, mismatched lists, an index out
// of range in a model getter.
class ParameterException : public BaseException {
public:
    using BaseException::BaseException;
};

} // namespace Paymorph
