/*
 * Supplies the behaviour that card reader drivers share: the stored name, callbacks and PIN-entry
 * mode, empty defaults for optional operations, and capability queries that start the reader on
 * demand. Each such query goes through ensureInitialised, which calls the driver's initializeOnce,
 * and then answers from the stored flags.
 */
#include "CardCommon/AbstractCardReader.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <utility>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/CardCommon/AbstractCardReader"};
} // namespace

AbstractCardReader::AbstractCardReader(std::string name, const CallBackContainer& callbacks)
    : name_(std::move(name)), callbacks_(callbacks)
{
}

AbstractCardReader::~AbstractCardReader() = default;

void AbstractCardReader::setProtocolT0Allowed(bool /*allowed*/) {}
void AbstractCardReader::setSharedMode(bool /*shared*/) {}
void AbstractCardReader::cancel() {}

void AbstractCardReader::setCallBackContainer(const CallBackContainer& callbacks)
{
    callbacks_ = callbacks;
}

void AbstractCardReader::ctInit() {}
void AbstractCardReader::ctExit() {}

void AbstractCardReader::reinitialize()
{
    // The reader is closed before it is opened again, and evaluated last, when it is open. Where a
    // driver leaves both hooks empty, only the evaluation has an effect.
    ctExit();
    ctInit();
    evaluateCardReader();
}

bool AbstractCardReader::isControlCommandSupported()
{
    return false;
}

CardResponse AbstractCardReader::modifyPinClass2AndUpWithFormat(
    const ByteArray& /*command*/, unsigned char /*minLength*/, unsigned char /*maxLength*/,
    unsigned char /*newPinPosition*/, int32_t /*pinFormat*/, const std::string& /*displayText*/,
    int32_t /*messageIndex1*/, int32_t /*messageIndex2*/)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNotSupported);
}

void AbstractCardReader::ensureInitialised()
{
    if (!initialised_) {
        // The flag is not set here; until the driver calls setInitialised(true), every query comes
        // back to this call.
        initializeOnce();
    }
}

bool AbstractCardReader::hasKeypad()
{
    ensureInitialised();
    return keypad_;
}

bool AbstractCardReader::hasDisplay()
{
    ensureInitialised();
    return display_;
}

bool AbstractCardReader::usesKeypad()
{
    ensureInitialised();
    return pinEntryMode_ >= kPinOnKeypad && keypad_;
}

bool AbstractCardReader::usesDisplay()
{
    ensureInitialised();
    // In mode 1 a reader with keypad and display uses the keypad but not the display.
    return pinEntryMode_ == kPinOnKeypadWithDisplay && display_;
}

std::string AbstractCardReader::getName() const
{
    return name_;
}

void AbstractCardReader::setPinEntryMode(int16_t mode)
{
    // A mode of -1 becomes 65535 as unsigned and is therefore stored as 2.
    pinEntryMode_ =
        static_cast<uint16_t>(mode) > kPinOnKeypadWithDisplay ? kPinOnKeypadWithDisplay : mode;
}

int16_t AbstractCardReader::getCardReaderManufacturer()
{
    ensureInitialised();
    return manufacturer_;
}

} // namespace SecurityApi
