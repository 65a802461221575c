/*
 * Defines the abstract rig's virtual destructor, which derived rigs call.
 */
#include "support/CardReaderRig.h"

namespace ZsTest {

CardReaderRig::~CardReaderRig() = default;

} // namespace ZsTest
