#pragma once

#include "Common/Media/Media.h"

namespace ZeroradaRudazazUdozar {

// A batch of changes to a medium, from beginUpdate to endUpdate. The batch
// ends also when an exception leaves it: a medium that defers its writes
// must not hold back every later write. What the batch changed until then is
// written; a failure of that write gives way to the exception already on its
// way.
class MediumUpdate {
public:
    explicit MediumUpdate(SecurityApi::Media& medium);
    ~MediumUpdate();
    MediumUpdate(const MediumUpdate&) = delete;
    MediumUpdate& operator=(const MediumUpdate&) = delete;

    // Ends the batch; the medium's failures pass through.
    void end();

private:
    SecurityApi::Media& medium_;
    bool ended_ = false;
};

} // namespace ZeroradaRudazazUdozar
