/*
 * Passes the error data to SecurityApi::BaseException and sets the class name, from a different
 * namespace than the base.
 */
#include "Common/Exceptions/CardReaderIsTanGeneratorException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

CardReaderIsTanGeneratorException::CardReaderIsTanGeneratorException(std::string message,
                                                                     int32_t line,
                                                                     std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // setName() is protected in the base and found through inheritance, so it needs no namespace
    // prefix.
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
