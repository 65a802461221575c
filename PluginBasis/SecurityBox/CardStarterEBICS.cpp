/*
 * Adds the DbSign card to the types the base can start and passes other codes on to it. A DbSign
 * start reads the transport PIN source from the registry, builds the factory with it, starts the
 * card and then, if the mode flag asks for it, has the PUK blocked. Exceptions are not handled on
 * this path; the base's tryStart sorts them when the start came through it.
 */
#include "SecurityBox/CardStarterEBICS.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/ParameterNames.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "DbSignCard/DbSignCard.h"
#include "DbSignCard/DbSignCardFactory.h"
#include "SeccosCard/SecoderBaseApplication.h"
#include "SecurityBox/CardMediumTypes.h"

#include <string_view>

#include <utility>

namespace ZeroradaRudazazUdozar {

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

SecurityApi::DbSignTransportPinSource CardStarterEBICS::readTransportPinSource()
{
    const SecurityApi::ByteArray value =
        readRegistrySecret(Platform::SettingsHive::LocalMachine,
                           std::string(RegistryHolder::ProductKey), TransportPinSourceSetting);
    // The view points into value, so value has to live until parse has returned.
    auto parsed = SecurityApi::DbSignTransportPinSource::parse(
        std::string_view(reinterpret_cast<const char*>(value.get()), value.size()));
    return parsed ? std::move(*parsed) : SecurityApi::DbSignTransportPinSource();
}

CardStartResult CardStarterEBICS::start(int32_t mediumType)
{
    if (mediumType == CardMediumType::DbSign) {
        return startDbSign(mediumType);
    }
    return CardStarter::start(mediumType);
}

CardStartResult CardStarterEBICS::startDbSign(int32_t mediumType)
{
    trace("Initializing db signature card...");
    auto factory = SecurityApi::makeHeapObject<SecurityApi::DbSignCardFactory>(
        getCardReader(), callbacks(), readTransportPinSource());
    // The reference is used only while the local factory still holds its object; the factory is
    // moved into the result last.
    SecurityApi::DbSignCard& card = *factory->getCard();
    card.start();
    trace("db signature card initialized successfully.");
    // Missing input parameters count as the flag not being set. The card is already started here,
    // yet an exception while blocking the PUK still makes the whole start fail.
    if (inputParameters_ != nullptr && inputParameters_->hasModeFlag(ModeFlag::InvalidatePuk)) {
        if (isSecoderReader()) {
            trace(
                "Ignoring ModeFlag 'InvalidatePuk', because CardReader will block Class1-Verify-Commands.");
        } else {
            card.clearSelection();
            trace("Considerung ModeFlag 'InvalidatePuk'.");
            card.assurePukIsBlocked();
        }
    }
    // The true says that there is no DF_TAN application; it is fixed for this card type and not
    // asked of the card.
    return {std::move(factory), mediumType, true};
}

bool CardStarterEBICS::isSecoderReader() const
{
    try {
        return SecurityApi::SecoderBaseApplication::create(getCardReader(), callbacks())
            ->isSecoderSupported();
    } catch (const SecurityApi::BaseException&) {
        // A reader that cannot answer is treated as an ordinary one, so the caller goes on to
        // block the PUK.
        return false;
    }
}

} // namespace ZeroradaRudazazUdozar
