/*
 * Supplies the id's defaulted destructor, which leaves cleanup to the strings.
 */
#include "xml/SepaContainerId.h"

namespace Paymorph {

SepaContainerId::~SepaContainerId() = default;

} // namespace Paymorph
