/*
 * Lets the Xerces reader parse a string held in memory.
 */
#include "xml/MemoryInputSource.h"

#include <xercesc/util/BinMemInputStream.hpp>

#include <memory>

namespace Paymorph {

MemoryInputSource::MemoryInputSource(const PaymorphString& bytes, const XMLCh* systemId)
    : InputSource(systemId), bytes_(bytes)
{
}

// The stream only points at the bytes of bytes_, so this source must outlive each stream it makes.
xercesc::BinInputStream* MemoryInputSource::makeStream() const
{
    // The reader takes ownership of the stream.
    auto stream = std::make_unique<xercesc::BinMemInputStream>(
        reinterpret_cast<const XMLByte*>(bytes_.c_str()), static_cast<XMLSize_t>(bytes_.length()),
        xercesc::BinMemInputStream::BufOpt_Reference);
    return stream.release();
}

} // namespace Paymorph
