#pragma once

#include <xercesc/sax/InputSource.hpp>

#include <string_view>

namespace Paymorph {

// Serves bytes to the reader in place, without copying them; the bytes must
// outlive every stream the source makes.
class MemoryInputSource : public xercesc::InputSource {
public:
    MemoryInputSource(std::string_view bytes, const XMLCh* systemId);

    xercesc::BinInputStream* makeStream() const override;

private:
    std::string_view bytes_;
};

} // namespace Paymorph
