/*
 * Drives a Secoder reader for an HBCI chip-card box. At card start createSecoderApplication() ties
 * the reader to the SECCOS card, and the later calls work on the application that the box then
 * holds. Queries read it through getSecoderApplication() and give neutral values when it is null,
 * while acting calls go through application() or secoderCard() and raise. Two flags last between
 * calls: the kind of application selected last, which sets the padding of
 * generateSecoderSignature(), and whether a confirmation has carried data. A caller therefore
 * selects the application before it asks for the signature.
 */
#include "SecurityBox/CardSecurityBoxSecoder.h"

#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderNotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardFactory.h"
#include "SecurityBox/CidChecker.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::SecoderApplication;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardSecurityBoxSecoder"};

// The Secoder application of this box, which also names the card it works
// with: the PIN prompts are the card's, and the application's owner keeps
// that card alive exactly as long as the application.
class CardBoundSecoderApplication final : public SecoderApplication {
public:
    // The same card goes to the base as a pointer and stays here as a reference. The reference
    // owns nothing, so cardOwner must be the object that keeps the card alive.
    CardBoundSecoderApplication(HeapObjectPtr<SecurityApi::AbstractCardReader> reader,
                                HeapObjectPtr<SecurityApi::HeapObject> cardOwner,
                                SecurityApi::SeccosCard& card,
                                const SecurityApi::CallBackContainer& callbacks)
        : SecoderApplication(std::move(reader), std::move(cardOwner), &card, callbacks), card_(card)
    {
    }

    // Returns a modifiable card from a const method, since the PIN prompt setters change the card
    // through it.
    SecurityApi::SeccosCard& card() const noexcept { return card_; }

private:
    SecurityApi::SeccosCard& card_;
};

} // namespace

// Passes everything on to the HBCI box. The Secoder application comes only later, through
// createSecoderApplication(), and both flags start as false.
CardSecurityBoxSecoder::CardSecurityBoxSecoder(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind, int32_t notepadDisabled,
    HeapObjectPtr<CidChecker> cidChecker, HeapObjectPtr<InputParameters> inputParameters,
    const AbstractStatusCallback* guiEventCallback, HeapObjectPtr<Logger> logger,
    const std::string& cardTypes, int32_t minimalCardReaderClass, int32_t pinEntryLevel,
    int32_t terminalCodeFlags)
    : CardSecurityBoxHBCI(securityMethod, boxKind, notepadDisabled, std::move(cidChecker),
                          std::move(inputParameters), guiEventCallback, std::move(logger),
                          cardTypes, minimalCardReaderClass, pinEntryLevel, terminalCodeFlags)
{
}

CardSecurityBoxSecoder::~CardSecurityBoxSecoder() = default;

// The default argument is evaluated where the call stands, so the error carries the line of the
// calling method and not of this helper.
void CardSecurityBoxSecoder::requireCardReader(SecurityApi::SourceLine where) const
{
    if (getCardReader() == nullptr) {
        SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::RaiseSite(kSource, where),
                                                         "internal error: cardReader is invalid");
    }
}

// The reference is to an object that the box holds, so use it within the call and do not store it.
// As in requireCardReader(), the error carries the caller's line.
SecoderApplication& CardSecurityBoxSecoder::application(SecurityApi::SourceLine where) const
{
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    if (secoder == nullptr) {
        SecurityApi::raise<SecurityApi::SecoderNotSupportedException>(
            SecurityApi::RaiseSite(kSource, where), SecurityApi::MessageId::SecoderNotSupported);
    }
    return *secoder;
}

SecurityApi::SeccosCard& CardSecurityBoxSecoder::secoderCard() const
{
    SecoderApplication& secoder = application();
    // The box stores the application by its base type, which does not give out the card here. An
    // application of another class ends in the same error as a missing one.
    auto* bound = dynamic_cast<CardBoundSecoderApplication*>(&secoder);
    if (bound == nullptr) {
        SecurityApi::raise<SecurityApi::SecoderNotSupportedException>(
            kSource, SecurityApi::MessageId::SecoderNotSupported);
    }
    return bound->card();
}

// --- Card start

HeapObjectPtr<SecoderApplication> CardSecurityBoxSecoder::createSecoderApplication(
    HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader,
    SecurityApi::SeccosCardFactory& factory, const CallBackContainer& callbacks)
{
    // The pointer still belongs to the factory, which is why the factory is retained below.
    auto* card = dynamic_cast<SecurityApi::SeccosCard*>(factory.getMedia());
    if (card == nullptr) {
        // A factory without its card has nothing a Secoder could drive.
        trace("Secoder not supported");
        return nullptr;
    }
    // Retaining the factory keeps the card valid for as long as the application lives. The reader
    // is moved in, so cardReader must not be used after this statement.
    HeapObjectPtr<SecoderApplication> secoder =
        SecurityApi::makeHeapObject<CardBoundSecoderApplication>(
            std::move(cardReader), HeapObjectPtr<SecurityApi::HeapObject>::retain(&factory), *card,
            callbacks);
    // Support can only be asked of a finished application, so it is built first. On a "no" the
    // local pointer drops it again, together with its hold on the reader and the factory.
    if (!secoder->isSecoderSupported()) {
        trace("Secoder not supported");
        return nullptr;
    }
    // Without a logger the whole block is skipped, so neither the property reads nor the text
    // building take place.
    if (getLogger() != nullptr) {
        trace("Secoder: Card reader manufacturer:  " + secoder->getCardReaderManufacturer());
        trace("Secoder: Card reader id:            " + secoder->getCardReaderId().toHexString());
        trace("Secoder: Number of display lines:   " +
              std::to_string(secoder->getNumberOfDisplayLines()));
        trace("Secoder: Number of chars per line:  " +
              std::to_string(secoder->getNumberOfCharsPerLine()));
        trace("Secoder: Specification:             " + secoder->getSpecification());
        trace("Secoder: Default language:          " + secoder->getDefaultLanguage());
    }
    // Comes after the support test, so that a plain reader is never sent a selection. If it fails,
    // the exception leaves before the application is handed out.
    secoder->selectDefaultApplication();
    return secoder;
}

// getCardReaderClass() passes this answer to the reader class computation.
bool CardSecurityBoxSecoder::isSecoderBox()
{
    return true;
}

// --- Reader queries

SecurityApi::ByteArray CardSecurityBoxSecoder::getSecoderCardReaderId()
{
    // Separates two cases: no reader at all is an error, while a reader without a Secoder
    // application gives an empty id.
    requireCardReader();
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr ? secoder->getCardReaderId() : ByteArray();
}

std::string CardSecurityBoxSecoder::getSecoderSpecification()
{
    // No reader is required here, so this can be asked at any time and gives an empty text until
    // there is an application.
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr ? secoder->getSpecification() : std::string();
}

bool CardSecurityBoxSecoder::isChipTanSupported()
{
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr && secoder->isChipTanSupported();
}

std::string CardSecurityBoxSecoder::getChipTanSupportedText()
{
    // Also "false" when no Secoder application is held, so the text is never empty.
    return isChipTanSupported() ? "true" : "false";
}

int32_t CardSecurityBoxSecoder::getSecoderCharsPerLine()
{
    requireCardReader();
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr ? static_cast<int32_t>(secoder->getNumberOfCharsPerLine()) : 0;
}

bool CardSecurityBoxSecoder::isSecoderTanApplicationSupported()
{
    requireCardReader();
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr && secoder->isTanApplicationSupported();
}

bool CardSecurityBoxSecoder::isSecoder2Supported()
{
    requireCardReader();
    const HeapObjectPtr<SecoderApplication>& secoder = getSecoderApplication();
    return secoder != nullptr && secoder->isSecoder2Supported();
}

// --- Application choice

void CardSecurityBoxSecoder::selectSecoderDefaultApplication()
{
    // The reader test comes before application(), so a missing reader is reported as the internal
    // error and not as an unsupported Secoder.
    requireCardReader();
    trace("Secoder: Selecting Default-Application...");
    application().selectDefaultApplication();
    // Set only after the selection has returned. If the reader fails, the flag still describes the
    // application selected before; the other select methods keep this order too.
    sigApplicationSelected_ = false;
}

void CardSecurityBoxSecoder::selectSecoderAutApplication()
{
    requireCardReader();
    trace("Secoder: Selecting Aut-Application...");
    application().selectAutApplication();
    sigApplicationSelected_ = false;
}

void CardSecurityBoxSecoder::selectSecoderSigApplication()
{
    requireCardReader();
    trace("Secoder: Selecting Sig-Application...");
    application().selectSigApplication();
    // From here on generateSecoderSignature() takes the digital padding, until one of the other
    // three selections succeeds.
    sigApplicationSelected_ = true;
}

void CardSecurityBoxSecoder::selectSecoderTanApplication()
{
    requireCardReader();
    trace("Secoder: Selecting TAN-Application...");
    application().selectTanApplication();
    sigApplicationSelected_ = false;
}

// --- PIN prompts

void CardSecurityBoxSecoder::setSecoderCardPinMessageIndex(uint8_t index)
{
    // The index is stored as given, without a range check here. With no Secoder application held,
    // secoderCard() raises before anything is stored.
    secoderCard().setCardPinMessageIndex(index);
}

void CardSecurityBoxSecoder::setSecoderSignaturePinMessageIndex(uint8_t index)
{
    secoderCard().setSignaturePinMessageIndex(index);
}

void CardSecurityBoxSecoder::setSecoderTanPinMessageIndex(uint8_t index)
{
    secoderCard().setTanPinMessageIndex(index);
}

// --- Confirmation and the reader's results

void CardSecurityBoxSecoder::confirmSecoderData(const std::string& text1, const std::string& text2,
                                                int32_t mode, const ByteArray& data)
{
    trace("Secoder: Data confirmation...");
    SecoderApplication& secoder = application();
    // Empty data fails the first test, so the specification is not even asked about.
    if (data.size() != 0 && secoder.isSpecificationAtLeast112()) {
        secoder.dataConfirmation(text1, text2, mode, data);
        // Set only after the confirmation has returned, so one that ends in an exception does not
        // count.
        confirmedWithData_ = true;
        return;
    }
    // Here the data is left out without an error, and the flag keeps its value. After an earlier
    // confirmation with data, isSecoderDataConfirmed() therefore still answers true.
    secoder.dataConfirmation(text1, text2, mode, ByteArray());
}

bool CardSecurityBoxSecoder::isSecoderDataConfirmed()
{
    return confirmedWithData_;
}

SecoderAcResult CardSecurityBoxSecoder::generateSecoderAC()
{
    trace("Secoder: Generating AC...");
    // The fields sit at fixed offsets, counted from 0: byte 5, bytes 9 to 10, bytes 14 to 21 and
    // bytes 25 to 31. The bytes in between are not used.
    const ByteArray answer = application().computeVisualAckEmvMacForCard();
    // Every read is bounds-checked: a short answer fails in the first one
    // past its end.
    SecoderAcResult result;
    result.cryptogramInformationData = answer.subArray(5, 1);
    // The high byte comes first: 0x01 at offset 9 and 0x2C at offset 10 give 0x012C, which is 300.
    result.applicationTransactionCounter = (answer.at(9) << 8) | answer.at(10);
    result.applicationCryptogram = answer.subArray(14, 8);
    // The last read sets the required length, 25 + 7 = 32. An answer of 30 bytes passes the reads
    // above and fails here, and the caller gets no partly filled result.
    result.issuerApplicationData = answer.subArray(25, 7);
    return result;
}

SecurityApi::ByteArray CardSecurityBoxSecoder::generateSecoderACSignature()
{
    trace("Secoder: Generating AC-Sig...");
    // Takes the padding of the signature type whichever application is selected, unlike
    // generateSecoderSignature().
    return application().computeVisualAckSignature(getPaddingKind(), false);
}

// The caller feeds this hasher and then hands it to generateSecoderSignature(). It suits a
// signature made while the signature application is not selected, as that one uses
// getPaddingKind().
CardSecurityBoxSecoder::HasherPtr CardSecurityBoxSecoder::createAutHasher()
{
    return SecurityApi::HasherFactory::createHasher(getHashKind());
}

// Goes with the digital padding, so selectSecoderSigApplication() has to be the last selection
// before signing. Nothing in the hasher records this; the caller must keep the two in step.
CardSecurityBoxSecoder::HasherPtr CardSecurityBoxSecoder::createDigHasher()
{
    return SecurityApi::HasherFactory::createHasher(getDigitalHashKind());
}

SecurityApi::ByteArray CardSecurityBoxSecoder::generateSecoderSignature(HasherPtr hasher)
{
    trace("Secoder: Generating Signature...");
    // Fetched before the hasher is moved on, so a missing application raises before the reader's
    // signing call is reached.
    SecoderApplication& secoder = application();
    // The last successful selection decides: after the signature application the digital padding
    // is used, and if the Aut application is selected afterwards it is getPaddingKind() again.
    const int32_t paddingKind =
        sigApplicationSelected_ ? getDigitalPaddingKind() : getPaddingKind();
    return secoder.computeSignature(paddingKind, std::move(hasher));
}

} // namespace ZeroradaRudazazUdozar
