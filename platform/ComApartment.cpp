// The apartment count of each thread; it is the thread's own, so no lock
// guards it.
#include "platform/ComApartment.h"

namespace Com {

namespace {

thread_local int apartmentDepth = 0;

} // namespace

bool isApartmentThread()
{
    return apartmentDepth > 0;
}

bool enterApartment()
{
    return apartmentDepth++ == 0;
}

bool leaveApartment()
{
    return apartmentDepth > 0 && --apartmentDepth == 0;
}

} // namespace Com
