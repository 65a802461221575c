/*
 * Defines the virtual destructor through which dropReference() destroys the complete derived
 * object.
 */
#include "base/HeapObject.h"

namespace Paymorph {

HeapObject::~HeapObject() = default;

} // namespace Paymorph
