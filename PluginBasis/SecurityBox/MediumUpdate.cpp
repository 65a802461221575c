#include "SecurityBox/MediumUpdate.h"

namespace ZeroradaRudazazUdozar {

MediumUpdate::MediumUpdate(SecurityApi::Media& medium) : medium_(medium)
{
    medium_.beginUpdate();
}

MediumUpdate::~MediumUpdate()
{
    if (ended_) {
        return;
    }
    try {
        medium_.endUpdate();
    } catch (...) {
        // The exception that ended the batch early is the one to report.
    }
}

void MediumUpdate::end()
{
    ended_ = true;
    medium_.endUpdate();
}

} // namespace ZeroradaRudazazUdozar
