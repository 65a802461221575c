/*
 * Converts between the numeric reader class codes and their one-character texts. The two
 * directions mirror each other for the four codes, and whatever either does not know becomes class
 * "1" rather than an error.
 */
#include "SecurityBox/CardReaderClass.h"

namespace ZeroradaRudazazUdozar {

std::string CardReaderClass::toString() const
{
    switch (code_) {
    case Class2:
        return "2";
    case Class3:
        return "3";
    case Secoder:
        return "S";
    default:
        return "1";
    }
}

CardReaderClass CardReaderClass::fromMinimalCardReaderClass(std::string_view text)
{
    if (text == "2") {
        return CardReaderClass(Class2);
    }
    if (text == "3") {
        return CardReaderClass(Class3);
    }
    if (text == "S") {
        return CardReaderClass(Secoder);
    }
    return CardReaderClass(Class1);
}

} // namespace ZeroradaRudazazUdozar
