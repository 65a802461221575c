/*
 * Brings up a SECCOS card through its medium factory and accepts it only if the started medium
 * reports a type that belongs to the generation asked for. Failures leave start as exceptions.
 * tryStart wraps the virtual start, so card types added by derived starters get the same handling:
 * an empty result lets the caller go on with another type, while a pure TAN generator ends the
 * attempt with an exception.
 */
#include "SecurityBox/CardStarter.h"

#include "Common/Exceptions/CardReaderIsTanGeneratorException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardFactory.h"
#include "SeccosCard/SecoderBaseApplication.h"
#include "SecurityBox/CardMediumTypes.h"
#include "SecurityBox/SecurityApiUtil.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardStarter"};

// One row per SECCOS generation. mediumType is the code a caller asks for; mediaTypes holds the
// two values that getMediaType may report for such a card, which is a separate numbering.
struct SeccosTexts {
    int32_t mediumType;
    int32_t mediaTypes[2];
    const char* initializing;
    const char* wrongCard;
    const char* initialized;
};

constexpr SeccosTexts kSeccos[] = {
    {CardMediumType::Seccos5,
     {3, 8},
     "Initializing SECCOS5 card...",
     "This card is not a SECCOS5-card.",
     "SECCOS5-card initialized successfully."},
    {CardMediumType::Seccos6,
     {12, 13},
     "Initializing SECCOS6 card...",
     "This card is not a SECCOS6-card.",
     "SECCOS6-card initialized successfully."},
    {CardMediumType::Seccos7,
     {18, 19},
     "Initializing SECCOS7 card...",
     "This card is not a SECCOS7-card.",
     "SECCOS7-card initialized successfully."},
};

// Null means that the code is not a SECCOS type; start turns that into an empty result.
const SeccosTexts* seccosTexts(int32_t mediumType)
{
    for (const SeccosTexts& texts : kSeccos) {
        if (texts.mediumType == mediumType) {
            return &texts;
        }
    }
    return nullptr;
}

} // namespace

CardStarter::CardStarter(HeapObjectPtr<Logger> logger,
                         const SecurityApi::CallBackContainer& callbacks,
                         HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader)
    : logger_(std::move(logger)), callbacks_(callbacks), cardReader_(std::move(cardReader))
{
}

CardStarter::~CardStarter()
{
    cardReader_.release();
    logger_.release();
}

void CardStarter::trace(const std::string& text) const
{
    if (logger_ != nullptr) {
        logger_->info(text);
    }
}

CardStartResult CardStarter::start(int32_t mediumType)
{
    if (seccosTexts(mediumType) == nullptr) {
        return {};
    }
    return startSeccos(mediumType);
}

CardStartResult CardStarter::startSeccos(int32_t mediumType)
{
    // Dereferenced without a test because start, the only caller, has already found the row.
    const SeccosTexts& texts = *seccosTexts(mediumType);
    trace(texts.initializing);
    auto factory = SecurityApi::makeHeapObject<SecurityApi::SeccosCardFactory>(
        cardReader_, callbacks_, true, "Bitte Karten-\nPIN eingeben ",
        "Bitte Signatur-\nPIN eingeben ", "Bitte TAN-PIN\neingeben ",
        "Bitte Karten-\nPUK eingeben ", "Bitte Signatur-\nPUK eingeben ");
    SecurityApi::Media* medium = factory->getMedia();
    medium->start();
    const int32_t mediaType = medium->getMediaType();
    // The type is read after the medium has started. If SECCOS 5 is asked for and the card reports
    // 12, neither 3 nor 8 matches and the start fails; the status word 0 keeps tryStart from
    // taking this for a TAN generator.
    if (mediaType != texts.mediaTypes[0] && mediaType != texts.mediaTypes[1]) {
        throw SecurityApi::SelectCardApplicationException(
            texts.wrongCard, 0, SecurityApi::SourceLine::current().line(), kSource.text());
    }
    // A medium that is not a SeccosCard counts as having no DF_TAN.
    auto* card = dynamic_cast<SecurityApi::SeccosCard*>(medium);
    const bool dfTan = card != nullptr && card->DfTanExists();
    trace(texts.initialized);
    return {std::move(factory), mediumType, !dfTan};
}

CardStartResult CardStarter::tryStart(int32_t mediumType)
{
    try {
        return start(mediumType);
    } catch (const SecurityApi::SelectCardApplicationException& e) {
        trace("Card could not be initialized.");
        // The shift leaves SW1: 0x6E00 gives 0x6E, while 0x6D00 gives 0x6D and ends in the empty
        // result. The reader is questioned only after SW1 has matched.
        if ((e.getStatusWord() >> 8) == 0x6E && isTanGenerator()) {
            // Thrown inside a handler, so the BaseException handler below cannot catch it and it
            // reaches the caller.
            SecurityApi::raise<CardReaderIsTanGeneratorException>(
                kSource, "card reader is only tan generator");
        }
        return {};
    } catch (const SecurityApi::BaseException& e) {
        if (logger_ != nullptr) {
            logger_->logErrorException("", e);
        }
        return {};
    }
}

bool CardStarter::isTanGenerator() const
{
    try {
        // The question runs with a callback container of its own instead of the starter's
        // callbacks, and the local pointer keeps it alive until the answer is there.
        const auto silent =
            SecurityApi::makeHeapObject<SecurityApiUtil::CallBackContainer>(logger_);
        return SecurityApi::SecoderBaseApplication::create(cardReader_, silent->callbacks())
            ->isTanGenerator();
    } catch (const SecurityApi::BaseException&) {
        return false;
    }
}

} // namespace ZeroradaRudazazUdozar
