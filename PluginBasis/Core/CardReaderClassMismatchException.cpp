/*
 * Builds the exception from message and source position and keeps the blockedReadersFound value
 * beside them.
 */
#include "Core/CardReaderClassMismatchException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

CardReaderClassMismatchException::CardReaderClassMismatchException(std::string message,
                                                                   int32_t line,
                                                                   std::string sourceFile,
                                                                   int32_t blockedReadersFound)
    : BaseException(std::move(message), line, std::move(sourceFile)),
      blockedReadersFound_(blockedReadersFound)
{
    // Handlers may tell exceptions apart by getName(), as UploadCardMain does, so the name must be
    // set here.
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
