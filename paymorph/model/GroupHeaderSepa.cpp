/*
 * Creates group header nodes, with the initiating party left for later filling.
 */
#include "model/GroupHeaderSepa.h"

namespace Paymorph {

PaymorphObjectPtr<GroupHeaderSepa> GroupHeaderSepa::create()
{
    return PaymorphObjectPtr<GroupHeaderSepa>(new GroupHeaderSepa());
}

GroupHeaderSepa::~GroupHeaderSepa() = default;

} // namespace Paymorph
