#include "SecurityBox/CardStarterHBCI.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "SecurityBox/CardMediumTypes.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardStarterHBCI"};
} // namespace

CardStarterHBCI::CardStarterHBCI(
    SecurityApi::HeapObjectPtr<Logger> logger, const SecurityApi::CallBackContainer& callbacks,
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader,
    int32_t terminalCodeFlags)
    : CardStarter(std::move(logger), callbacks, std::move(cardReader)),
      terminalCodeFlags_(terminalCodeFlags)
{
}

CardStarterHBCI::~CardStarterHBCI() = default;

CardStartResult CardStarterHBCI::start(int32_t mediumType)
{
    if (mediumType == CardMediumType::Des1) {
        trace("Initializing DES1 card...");
        SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                               "DES1 cards are not supported.");
    }
    if (mediumType == CardMediumType::Bdb) {
        trace("Initializing BDB card...");
        SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                               "BDB cards are not supported.");
    }
    return CardStarter::start(mediumType);
}

} // namespace ZeroradaRudazazUdozar
