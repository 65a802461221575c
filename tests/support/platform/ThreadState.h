#pragma once

#include <sys/types.h>

namespace ZsTest {

// The thread of this process sleeps in the kernel (state "S"): it has gone
// into a wait that only a wake-up or its time-out ends.
bool threadSleeps(pid_t thread);

} // namespace ZsTest
