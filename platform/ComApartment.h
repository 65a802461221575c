#pragma once

// The calling thread's apartment as a count of its entries, below both the
// runtime (which enters and leaves it) and the URL bindings (which run only
// inside one): a thread is in its apartment from its first coInitialize to
// its last coUninitialize.
namespace Com {

bool isApartmentThread();

// True for the thread's first entry.
bool enterApartment();
// True when this ends the thread's apartment; a thread outside one stays
// outside.
bool leaveApartment();

} // namespace Com
