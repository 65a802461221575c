#pragma once

#include "base/BaseException.h"

namespace Paymorph {

// A model getter was asked for a mandatory child that the document lacks.
class InvalidDocumentException : public BaseException {
public:
    using BaseException::BaseException;
};

} // namespace Paymorph
