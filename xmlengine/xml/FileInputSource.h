#pragma once

#include <xercesc/framework/LocalFileInputSource.hpp>

#include <string>

namespace Paymorph {

// A local file as input. The ISO-8859-1 file name is widened byte by byte.
// A file that cannot be opened raises XmlEngineFailure (FileOpen, with the
// name) when the reader opens the stream.
class FileInputSource : public xercesc::LocalFileInputSource {
public:
    explicit FileInputSource(const std::string& fileName);

    xercesc::BinInputStream* makeStream() const override;

private:
    FileInputSource(const std::string& fileName, const std::u16string& path);

    std::string fileName_;
};

} // namespace Paymorph
