#pragma once

#include "base/PaymorphString.h"

#include <xercesc/framework/LocalFileInputSource.hpp>

#include <string>

namespace Paymorph {

// A local file as input. The ISO-8859-1 file name is widened byte by byte.
// A file that cannot be opened raises FileAccessException "Error opening
// file " and the name when the reader opens the stream.
class FileInputSource : public xercesc::LocalFileInputSource {
public:
    explicit FileInputSource(const PaymorphString& fileName);

    xercesc::BinInputStream* makeStream() const override;

private:
    FileInputSource(const PaymorphString& fileName, const std::basic_string<XMLCh>& path);

    PaymorphString fileName_;
};

} // namespace Paymorph
