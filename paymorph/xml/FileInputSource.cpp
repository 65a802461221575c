/*
 * Opens a local file for the Xerces reader and reports a failed open under the name the caller
 * gave.
 */
#include "xml/FileInputSource.h"

#include "base/FileAccessException.h"
#include "xml/XmlConversions.h"

#include <xercesc/util/BinFileInputStream.hpp>

#include <memory>

namespace Paymorph {

FileInputSource::FileInputSource(const PaymorphString& fileName)
    : FileInputSource(fileName, toXmlString(fileName.c_str(), fileName.length()))
{
}

FileInputSource::FileInputSource(const PaymorphString& fileName,
                                 const std::basic_string<XMLCh>& path)
    : LocalFileInputSource(path.c_str()), fileName_(fileName)
{
}

xercesc::BinInputStream* FileInputSource::makeStream() const
{
    auto stream = std::make_unique<xercesc::BinFileInputStream>(getSystemId());
    if (!stream->getIsOpen()) {
        PaymorphString message("Error opening file ");
        message.append(fileName_);
        throw FileAccessException(message);
    }
    // Ownership passes to the caller; until here the unique_ptr frees the stream if the exception
    // is thrown.
    return stream.release();
}

} // namespace Paymorph
