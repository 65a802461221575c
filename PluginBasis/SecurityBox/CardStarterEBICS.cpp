#include "SecurityBox/CardStarterEBICS.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "SecurityBox/CardMediumTypes.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardStarterEBICS"};
} // namespace

CardStarterEBICS::CardStarterEBICS(
    SecurityApi::HeapObjectPtr<Logger> logger,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    const SecurityApi::CallBackContainer& callbacks,
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader)
    : CardStarter(std::move(logger), callbacks, std::move(cardReader)),
      inputParameters_(std::move(inputParameters))
{
}

CardStarterEBICS::~CardStarterEBICS()
{
    inputParameters_.release();
}

CardStartResult CardStarterEBICS::start(int32_t mediumType)
{
    if (mediumType == CardMediumType::DbSign) {
        trace("Initializing db signature card...");
        SecurityApi::raise<SecurityApi::NotSupportedException>(
            kSource, "db signature cards are not supported.");
    }
    return CardStarter::start(mediumType);
}

} // namespace ZeroradaRudazazUdozar
