/*
 * Wraps a view of bytes in a Xerces memory stream and passes the system id on to the base class.
 */
#include "xml/MemoryInputSource.h"

#include <xercesc/util/BinMemInputStream.hpp>

#include <memory>

namespace Paymorph {

MemoryInputSource::MemoryInputSource(std::string_view bytes, const XMLCh* systemId)
    : InputSource(systemId), bytes_(bytes)
{
}

// A new stream starts at the first byte on each call, and BufOpt_Reference leaves the buffer
// unfreed.
xercesc::BinInputStream* MemoryInputSource::makeStream() const
{
    // The reader takes ownership of the stream.
    auto stream = std::make_unique<xercesc::BinMemInputStream>(
        reinterpret_cast<const XMLByte*>(bytes_.data()), static_cast<XMLSize_t>(bytes_.size()),
        xercesc::BinMemInputStream::BufOpt_Reference);
    return stream.release();
}

} // namespace Paymorph
