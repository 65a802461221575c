/*
 * Opens a named local file for the reader and turns a failed open into an XmlEngineFailure that
 * carries the name as given.
 */
#include "xml/FileInputSource.h"

#include "xml/XmlEngine.h"

#include <xercesc/util/BinFileInputStream.hpp>

#include <memory>

namespace Paymorph {

namespace {

std::u16string widened(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // The step through unsigned char prevents sign extension where char is signed: byte 0xE9
        // becomes 0x00E9, not 0xFFE9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

} // namespace

FileInputSource::FileInputSource(const std::string& fileName)
    : FileInputSource(fileName, widened(fileName))
{
}

FileInputSource::FileInputSource(const std::string& fileName, const std::u16string& path)
    : LocalFileInputSource(path.c_str()), fileName_(fileName)
{
}

xercesc::BinInputStream* FileInputSource::makeStream() const
{
    // The system id is the path the base class keeps, while a failure reports fileName_.
    auto stream = std::make_unique<xercesc::BinFileInputStream>(getSystemId());
    if (!stream->getIsOpen()) {
        XmlEngineFailure failure;
        failure.kind = XmlEngineFailure::Kind::FileOpen;
        failure.detail = fileName_;
        throw failure;
    }
    return stream.release();
}

} // namespace Paymorph
