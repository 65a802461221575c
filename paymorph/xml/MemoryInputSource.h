#pragma once

#include "base/PaymorphString.h"

#include <xercesc/sax/InputSource.hpp>

namespace Paymorph {

// Serves the bytes of a string to the reader in place, without copying
// them; the string is shared for as long as the source lives.
class MemoryInputSource : public xercesc::InputSource {
public:
    MemoryInputSource(const PaymorphString& bytes, const XMLCh* systemId);

    xercesc::BinInputStream* makeStream() const override;

private:
    PaymorphString bytes_;
};

} // namespace Paymorph
