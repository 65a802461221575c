/*
 * Declares an exception that needs no field for the reader's return code, because handlers read it
 * through the inherited getCode().
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CardReaderCommunicationException : public BaseException {
public:
    static constexpr std::string_view Name = "CardReaderCommunicationException";

    CardReaderCommunicationException(std::string message, int32_t line, std::string sourceFile,
                                     int32_t readerReturnCode);
};

} // namespace SecurityApi
