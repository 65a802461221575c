#include "SecurityBox/CardStarterHBCI.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/Media.h"
#include "DesTyp1Card/DesTyp1CardFactory.h"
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
        auto factory = SecurityApi::makeHeapObject<SecurityApi::DesTyp1CardFactory>(getCardReader(),
                                                                                    callbacks());
        factory->getMedia()->start();
        trace("DES1-card initialized successfully.");
        return {std::move(factory), mediumType, true};
    }
    if (mediumType == CardMediumType::Bdb) {
        trace("Initializing BDB card...");
        SecurityApi::raise<SecurityApi::NotSupportedException>(kSource,
                                                               "BDB cards are not supported.");
    }
    return CardStarter::start(mediumType);
}

} // namespace ZeroradaRudazazUdozar
