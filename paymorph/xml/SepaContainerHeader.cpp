/*
 * Supplies the header's defaulted destructor, which leaves cleanup to the members.
 */
#include "xml/SepaContainerHeader.h"

namespace Paymorph {

SepaContainerHeader::~SepaContainerHeader() = default;

} // namespace Paymorph
