/*
 * Constructs the exception from the common values and the reader's return code, which goes into
 * the base's code field.
 */
#include "Common/Exceptions/CardReaderCommunicationException.h"

#include <utility>

namespace SecurityApi {

CardReaderCommunicationException::CardReaderCommunicationException(std::string message,
                                                                   int32_t line,
                                                                   std::string sourceFile,
                                                                   int32_t readerReturnCode)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // Replaces the default code 0; a return code of 5, for example, makes getCode() return 5.
    setCode(readerReturnCode);
    setName(Name);
}

} // namespace SecurityApi
