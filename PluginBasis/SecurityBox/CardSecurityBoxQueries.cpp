// The card, reader and PIN queries of the chip-card box. None takes the box
// lock; those that need the medium start it when none is held.
#include "SecurityBox/CardSecurityBox.h"

#include "BdbCard/BdbCard.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "SeccosCard/SeccosCard.h"
#include "SecurityBox/CardMediumTypes.h"
#include "SecurityBox/CardReaderChecker.h"
#include "SecurityBox/CardStarterUtil.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

namespace {

// Source name that errors raised from these queries carry.
constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardSecurityBox"};

// Goes by the medium type code alone. Callers that go on to use SeccosCard methods also need a
// successful dynamic_cast, so both tests have to agree before the card is treated as a SECCOS
// card.
bool isSeccosCode(int32_t mediumType)
{
    return mediumType == CardMediumType::Seccos5 || mediumType == CardMediumType::Seccos6 ||
           mediumType == CardMediumType::Seccos7;
}

// Gives the length as a signed number, so that it compares with the int32_t limits without mixing
// signed and unsigned operands.
int32_t lengthOf(const SecurityApi::ByteArray& pin)
{
    return static_cast<int32_t>(pin.size());
}

// Looks at byte values, so the character '1' (0x31) passes and the raw value 1 does not. An empty
// PIN passes because the loop never runs; the caller's minimum length has to deal with it.
bool isAsciiDigits(const SecurityApi::ByteArray& pin)
{
    for (uint32_t i = 0; i < pin.size(); ++i) {
        if (pin.at(i) < '0' || pin.at(i) > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

// --- Reader

CardReaderClass CardSecurityBox::getCardReaderClass()
{
    // A held reader with a Secoder application settles the class at once. In the other cases the
    // class is computed from heldReader(), with isSecoderBox() telling the checker which kind of
    // box asks.
    if (cardReader_ != nullptr && secoderApplication_ != nullptr) {
        return CardReaderClass(CardReaderClass::Secoder);
    }
    return CardReaderClass(
        CardReaderChecker::computeReaderClass(heldReader(), isSecoderBox(), callBackContainer()));
}

bool CardSecurityBox::isSecoderCardReader()
{
    // Called for its effect on the box, its result being unused. Keep it ahead of the field, so
    // that the answer belongs to the reader that is held after the call.
    heldReader();
    return secoderApplication_ != nullptr;
}

bool CardSecurityBox::hasCardTanApplication()
{
    heldReader();
    return hasTanApplication_;
}

bool CardSecurityBox::hasPinPad()
{
    return heldReader().usesKeypad();
}

bool CardSecurityBox::isPinChangeOnReaderSupported()
{
    // hasPinPad() has to stay first: it goes through heldReader() before cardReader_ is
    // dereferenced, and a reader without a keypad ends the test there.
    return hasPinPad() && cardReader_->isPcscCardReader() &&
           cardReader_->isControlCommandSupported();
}

// --- Secoder defaults of a plain card box

SecurityApi::ByteArray CardSecurityBox::getSecoderCardReaderId()
{
    return {};
}

std::string CardSecurityBox::getSecoderSpecification()
{
    return {};
}

// Empty text, unlike the Secoder box, which answers "true" or "false"; a caller can tell the two
// kinds of box apart by it.
std::string CardSecurityBox::getChipTanSupportedText()
{
    return {};
}

int32_t CardSecurityBox::getSecoderCharsPerLine()
{
    return 0;
}

// On a box that does not override them, these calls return without an error and do nothing. The
// Secoder box instead raises when it has no Secoder application, so a normal return here does not
// prove that a reader was addressed.
void CardSecurityBox::selectSecoderDefaultApplication() {}
void CardSecurityBox::selectSecoderAutApplication() {}
void CardSecurityBox::selectSecoderSigApplication() {}
void CardSecurityBox::selectSecoderTanApplication() {}
void CardSecurityBox::setSecoderCardPinMessageIndex(uint8_t /*index*/) {}
void CardSecurityBox::setSecoderSignaturePinMessageIndex(uint8_t /*index*/) {}
void CardSecurityBox::setSecoderTanPinMessageIndex(uint8_t /*index*/) {}
void CardSecurityBox::confirmSecoderData(const std::string& /*text1*/, const std::string& /*text2*/,
                                         int32_t /*mode*/, const ByteArray& /*data*/)
{
}

SecoderAcResult CardSecurityBox::generateSecoderAC()
{
    return {};
}

SecurityApi::ByteArray CardSecurityBox::generateSecoderACSignature()
{
    return {};
}

// Null means that this box offers no hasher for a Secoder signature; callers have to test the
// pointer before they use it.
CardSecurityBox::HasherPtr CardSecurityBox::createAutHasher()
{
    return nullptr;
}

CardSecurityBox::HasherPtr CardSecurityBox::createDigHasher()
{
    return nullptr;
}

// --- Card identity

bool CardSecurityBox::isChipCard()
{
    return true;
}

bool CardSecurityBox::isCustSysIdSupported()
{
    return false;
}

std::string CardSecurityBox::getCardType()
{
    // The factory is requested before the type is read, because getMediumType() is to describe the
    // started card. The other card type queries keep the same order.
    mediaFactory();
    return CardStarterUtil::cardTypeName(getMediumType());
}

bool CardSecurityBox::isSeccos5Card()
{
    mediaFactory();
    return getMediumType() == CardMediumType::Seccos5;
}

bool CardSecurityBox::isSeccos6Card()
{
    mediaFactory();
    return getMediumType() == CardMediumType::Seccos6;
}

bool CardSecurityBox::isSeccos7Card()
{
    mediaFactory();
    return getMediumType() == CardMediumType::Seccos7;
}

// Stops at the first match, so a Seccos5 card is asked about once and a card of another type three
// times.
bool CardSecurityBox::isSeccosCard()
{
    return isSeccos5Card() || isSeccos6Card() || isSeccos7Card();
}

bool CardSecurityBox::isBdbCard()
{
    mediaFactory();
    return getMediumType() == CardMediumType::Bdb;
}

int32_t CardSecurityBox::verifyTerminalCode()
{
    SecurityApi::Media& card = medium();
    auto* bdb = dynamic_cast<SecurityApi::BdbCard*>(&card);
    // The type code and the class must both fit. The code below dereferences bdb and therefore
    // relies on raise() not returning.
    if (getMediumType() != CardMediumType::Bdb || bdb == nullptr) {
        SecurityApi::raise<SecurityApi::NotSupportedException>(
            kSource, "Terminal pin only supported by BDB cards.");
    }
    return bdb->verifyTerminalCode() ? 1 : 0;
}

// A card of another type simply has no such certificate: the answer is false, where
// verifyTerminalCode() raises for a wrong card.
bool CardSecurityBox::hasUserSignKeyCertificate()
{
    SecurityApi::Media& card = medium();
    if (!isSeccosCode(getMediumType())) {
        return false;
    }
    const auto* seccos = dynamic_cast<const SecurityApi::SeccosCard*>(&card);
    return seccos != nullptr && seccos->hasCertificates();
}

// --- PIN rules

bool CardSecurityBox::isPinValid(const ByteArray& pin)
{
    SecurityApi::Media& card = medium();
    // In this branch only the length decides, with both limits included; the medium's isPinValid()
    // is not asked. If the reader minimum were 5 and the medium's own 6, a PIN of five characters
    // would pass here.
    if (const auto* seccos = dynamic_cast<const SecurityApi::SeccosCard*>(&card);
        seccos != nullptr && isSeccosCode(getMediumType())) {
        // The PIN may have been changed on a keypad, which takes shorter
        // ones than the medium's own form check.
        return lengthOf(pin) >= seccos->getMinPinLengthOnReader() &&
               lengthOf(pin) <= card.getMaxPinLength();
    }
    // Cards of other types have no separate minimum for the reader, so the form check and the
    // medium's own limits all apply.
    return card.isPinValid(pin) && lengthOf(pin) >= card.getMinPinLength() &&
           lengthOf(pin) <= card.getMaxPinLength();
}

// Has no SECCOS exception, so a new PIN must meet the medium's own form and minimum. With a reader
// minimum of 5 and a medium minimum of 6, a five-character PIN can pass isPinValid() as the
// current PIN but is refused here as the new one.
bool CardSecurityBox::isNewPinValid(const ByteArray& pin)
{
    SecurityApi::Media& card = medium();
    return card.isPinValid(pin) && lengthOf(pin) >= card.getMinPinLength() &&
           lengthOf(pin) <= card.getMaxPinLength();
}

bool CardSecurityBox::isDigitalPinValid(const ByteArray& pin)
{
    SecurityApi::Media& card = medium();
    if (const auto* seccos = dynamic_cast<const SecurityApi::SeccosCard*>(&card);
        seccos != nullptr && isSeccosCode(getMediumType())) {
        // The digits are tested here because this branch passes over the medium's
        // isDigitalPinValid(), which would also apply its own form rules. The reader's minimum
        // then decides about short and empty PINs.
        return isAsciiDigits(pin) && lengthOf(pin) >= seccos->getMinDigitalPinLengthOnReader() &&
               lengthOf(pin) <= card.getMaxDigitalPinLength();
    }
    return card.isDigitalPinValid(pin) && lengthOf(pin) >= card.getMinDigitalPinLength() &&
           lengthOf(pin) <= card.getMaxDigitalPinLength();
}

// Like isNewPinValid(), uses the medium's own rules for every card type, without the lower limit
// that isDigitalPinValid() takes from the reader.
bool CardSecurityBox::isNewDigitalPinValid(const ByteArray& pin)
{
    SecurityApi::Media& card = medium();
    return card.isDigitalPinValid(pin) && lengthOf(pin) >= card.getMinDigitalPinLength() &&
           lengthOf(pin) <= card.getMaxDigitalPinLength();
}

int32_t CardSecurityBox::getMinPinLength()
{
    return medium().getMinPinLength();
}

int32_t CardSecurityBox::getMaxPinLength()
{
    return medium().getMaxPinLength();
}

bool CardSecurityBox::isPinNumeric()
{
    return medium().isPinNumeric();
}

// --- PIN counters

uint8_t CardSecurityBox::isBlocked(bool digital)
{
    SecurityApi::Media& card = medium();
    // For other card types no counter is read and the answer is 0, which here means "not reported
    // as blocked" and says nothing about tries left.
    if (!isSeccosCode(getMediumType())) {
        return 0;
    }
    trace(digital ? "Getting digital PIN retry counter..." : "Getting PIN retry counter...");
    // Only the counter asked for is read. The trace line before it shows which one was requested
    // even if the read fails.
    const uint16_t counter = digital ? card.getDigitalPinRetryCounter() : card.getPinRetryCounter();
    trace(std::string(digital ? "Digital PIN retry counter: " : "PIN retry counter: ") +
          std::to_string(counter));
    // The counter holds the tries left: 0 gives 1 (blocked), while 1 or 3 gives 0.
    return counter == 0 ? 1 : 0;
}

uint8_t CardSecurityBox::isPinBlocked()
{
    return isBlocked(false);
}

uint8_t CardSecurityBox::isDigitalPinBlocked()
{
    return isBlocked(true);
}

bool CardSecurityBox::isPinResetSupported()
{
    SecurityApi::Media& card = medium();
    const int32_t type = getMediumType();
    // The type is tested first, so the card is asked only when it is a Seccos6 or Seccos7; a
    // Seccos5 card gets false without being asked.
    return (type == CardMediumType::Seccos6 || type == CardMediumType::Seccos7) &&
           card.canResetPinRetryCounter();
}

bool CardSecurityBox::isDigitalPinResetSupported()
{
    SecurityApi::Media& card = medium();
    const int32_t type = getMediumType();
    return (type == CardMediumType::Seccos6 || type == CardMediumType::Seccos7) &&
           card.canResetDigitalPinRetryCounter();
}

// Does not test whether the card can do this; isPinResetSupported() answers that beforehand. The
// medium is fetched before the trace, so the line appears only once a card is at hand.
void CardSecurityBox::resetPinRetryCounter()
{
    SecurityApi::Media& card = medium();
    trace("Resetting pin retry counter...");
    card.resetPinRetryCounter();
}

// Works like resetPinRetryCounter() on the separate counter of the digital PIN;
// isDigitalPinResetSupported() is the matching query.
void CardSecurityBox::resetDigitalPinRetryCounter()
{
    SecurityApi::Media& card = medium();
    trace("Resetting digital pin retry counter...");
    card.resetDigitalPinRetryCounter();
}

} // namespace ZeroradaRudazazUdozar
