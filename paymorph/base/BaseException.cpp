/*
 * Defines the exception root's virtual destructor out of line, which anchors its vtable here.
 */
#include "base/BaseException.h"

namespace Paymorph {

BaseException::~BaseException() = default;

} // namespace Paymorph
