/*
 * Finds out what a card reader offers as a Secoder and runs the chipTAN exchange on it. The first
 * query sends one info command, and the parsed properties and application flags stay in the
 * object, from which later queries answer. If that first step fails, nothing counts as initialised
 * and the next query asks the reader again. The yes/no queries turn a reader without Secoder
 * support into false, while the getters for values let the exception through. In the chipTAN
 * exchange computeHhducTAN shows the challenge and returns the parsed answer with the reader still
 * open, and finalizeHhducTAN ends the exchange and closes the reader.
 */
#include "SeccosCard/SecoderBaseApplication.h"

#include "CardCommon/StatusWordText.h"
#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SecoderNotSupportedException.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Messages/Messages.h"
#include "Common/Text/StringFunctions.h"
#include "PcscReader/PCSCCardReader.h"
#include "SeccosCard/SecoderDisplayText.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SecoderBaseApplication"};

constexpr int32_t kCategoryCardReader = 6;
constexpr int32_t kError = 2;
constexpr int32_t kWarning = 4;
constexpr int32_t kInfo = 8;
constexpr int32_t kDebug = 128;

// The two statuses form a pair: once computeHhducTAN has reported the first, it reports the second
// on success and on every exception, so that a prompt shown by the application can be taken away
// again.
constexpr int32_t kStatusConfirmOnReader = 3800010;
constexpr int32_t kStatusConfirmedOnReader = 3800011;

// A time-out on the reader or the user's cancel there: the procedure ends,
// the connection to the reader stays as it is.
bool endsOnTheReader(const BaseException& e)
{
    return e.is(TimeoutException::Name) || e.is(SecoderTimeoutException::Name) ||
           e.is(UserBreakException::Name) || e.is(PasswordAbortException::Name) ||
           e.is(SecoderUserbreakException::Name);
}

// parseInfo reads the bytes at index 1 to 4, so five is the least it can work with. Longer values
// are accepted.
constexpr size_t kReaderPropertiesLength = 5;

// INS 70 with the extended length 00 00 01, one data byte 00 and Le 00 00. The bytes are built
// once and shared by all objects.
const ByteArray& infoCommand()
{
    static const ByteArray command = ByteArray::fromHex("20700000000001000000");
    return command;
}

ByteArray tag(unsigned char byte)
{
    return ByteArray(byte);
}

TlvElementList findAll(const ByteArray& data, unsigned char tagByte)
{
    return TlvParserAndGenerator::findAll(data, tag(tagByte));
}

// Versions compare as texts, character by character.
bool isAtLeast(const std::string& version, const std::string& other)
{
    // In "1.2.0" against "1.1.2" the third character decides, so the first is the higher one.
    // Equal texts count as at least, and a shorter text such as "1.2" is below "1.2.0".
    return !(version < other);
}

// The chipTAN commands accept 91 00 as well as 90 00, while init insists on 90 00.
bool isSuccess(uint16_t statusWord)
{
    return statusWord == 0x9000 || statusWord == 0x9100;
}

[[noreturn]] void raiseNotSupported(SourceLine where = SourceLine::current())
{
    raise<SecoderNotSupportedException>({kSource, where}, MessageId::SecoderNotSupported);
}

[[noreturn]] void raiseCommand(MessageId id, SourceLine where = SourceLine::current())
{
    throw SecoderCommandException(formatMessage(id), std::nullopt, where.line(), kSource.text());
}

[[noreturn]] void raiseTransmissionFailed(uint16_t statusWord,
                                          SourceLine where = SourceLine::current())
{
    throw SecoderCommandException(
        formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed) + " " +
            getStatusWordText(statusWord),
        statusWord, where.line(), kSource.text());
}

} // namespace

HeapObjectPtr<SecoderBaseApplication>
SecoderBaseApplication::create(HeapObjectPtr<AbstractCardReader> reader,
                               const CallBackContainer& callbacks)
{
    return HeapObjectPtr<SecoderBaseApplication>(
        new SecoderBaseApplication(std::move(reader), callbacks));
}

// Stores its arguments and sends nothing. The reader is first addressed when a query needs its
// properties.
SecoderBaseApplication::SecoderBaseApplication(HeapObjectPtr<AbstractCardReader> reader,
                                               const CallBackContainer& callbacks)
    : reader_(std::move(reader)), callbacks_(callbacks)
{
}

SecoderBaseApplication::~SecoderBaseApplication() = default;

// Sends straight to the reader. SecoderApplication overrides this to go through the card, and the
// chipTAN methods follow that override because they call this method and not the reader.
CardResponse SecoderBaseApplication::sendSecoderCommand(const ByteArray& command,
                                                        const std::string& caller)
{
    return reader_->sendTerminalCommand(command, caller);
}

void SecoderBaseApplication::trace(int32_t line, const char* function, int32_t level,
                                   const std::string& text, const ByteArray* data) const
{
    const CallBackContainer::TraceCallback callback = callbacks_.getTraceCallback();
    if (callback == nullptr) {
        return;
    }
    // The record points into `text` and `data`, so both must live until the callback returns. An
    // empty array is passed as a null pointer with length 0.
    const CallBackContainer::TraceRecord record{kSource.text(),
                                                line,
                                                function,
                                                kCategoryCardReader,
                                                level,
                                                data != nullptr && !data->empty() ? data->get()
                                                                                  : nullptr,
                                                data != nullptr ? data->size() : 0,
                                                text.c_str()};
    callback(callbacks_.getContext(), record);
}

void SecoderBaseApplication::init()
{
    constexpr const char* kFunction = "SecoderBaseApplication::init";
    CardResponse response;
    try {
        // Goes to the reader directly and not through sendSecoderCommand, so that the check of the
        // reader never depends on an override that needs a card.
        response = reader_->sendTerminalCommand(infoCommand(), kFunction);
    } catch (const NotSupportedException&) {
        raiseNotSupported();
    } catch (const CardReaderCommunicationException& e) {
        // A code other than 0 is a real communication failure and reaches the caller unchanged.
        // Code 0 is taken as the answer of a reader that does not know the command, and the card
        // is reset before the reader is reported as no Secoder.
        if (e.getCode() != 0) {
            throw;
        }
        try {
            reader_->resetCard();
        } catch (const BaseException&) {
            // The reader is no Secoder either way.
        }
        raiseNotSupported();
    }
    if (response.getStatusWord() != 0x9000) {
        raiseNotSupported();
    }
    // parseInfo has traced the exact reason by now, so the caller only needs to learn that this
    // reader cannot be used as a Secoder. evaluateApplications comes second because it reads the
    // specification version that parseInfo stores.
    try {
        const ByteArray data = response.getData();
        parseInfo(data);
        evaluateApplications(data);
    } catch (const SecoderCommandException&) {
        raiseNotSupported();
    }
    // Missing chipTAN support is no failure, since the other applications can still be used.
    if (!chipTan_) {
        trace(__LINE__, kFunction, kInfo,
              formatMessage(MessageId::CardreaderDoesNotSupportBidirectionalChiptanCommands));
    }
    // Set last, so that an exception anywhere above leaves it false. Fields filled before the
    // exception may then hold values, but the getters run init again before they return one.
    initialised_ = true;
}

// Requires at least one language (84) and version (80), and exactly one identifier (40),
// properties value (91) and reader id (92). The manufacturer (81) may be missing. Values are
// stored as they are read, before the later checks have passed.
void SecoderBaseApplication::parseInfo(const ByteArray& data)
{
    constexpr const char* kFunction = "SecoderBaseApplication::init";
    // Always throws, so the code after each check can rely on it, for example on a first element
    // being there. `where` is handed on so that the trace and the exception name the same line.
    const auto fail = [this](MessageId id, const ByteArray* value = nullptr,
                             SourceLine where = SourceLine::current()) {
        trace(where.line(), kFunction, kError, formatMessage(id), value);
        raiseCommand(id, where);
    };
    const TlvElementList languages = findAll(data, 0x84);
    if (languages.empty()) {
        fail(MessageId::LanguageCodesMissing);
    }
    defaultLanguage_ = languages.front().getValue();
    const TlvElementList identifiers = findAll(data, 0x40);
    if (identifiers.size() != 1) {
        fail(MessageId::SecoderIdentifierMissing);
    }
    identifier_ = identifiers.front().getValue();
    const TlvElementList versions = findAll(data, 0x80);
    if (versions.empty()) {
        fail(MessageId::SecoderVersionMissing);
    }
    specification_ = versions.front().getValue();
    // A reader may list several versions and the highest counts: "1.1.0", "1.2.0" and "1.1.1" give
    // "1.2.0".
    for (size_t i = 1; i < versions.size(); ++i) {
        const ByteArray version = versions[i].getValue();
        if (specification_.toStdString() < version.toStdString()) {
            specification_ = version;
        }
    }
    if (!isAtLeast(specification_.toStdString(), "1.1.0")) {
        fail(MessageId::SecoderVersionInsufficient);
    }
    // Upper and lower case are treated alike for the comparison only. The stored identifier keeps
    // the reader's spelling.
    const std::string identifier = toUpperCase(identifier_.toStdString());
    if (identifier != "SECODER" && identifier != "CHIPTAN") {
        fail(MessageId::SecoderIdentifierInvalid, &identifier_);
    }
    const TlvElementList manufacturers = findAll(data, 0x81);
    if (!manufacturers.empty()) {
        manufacturer_ = manufacturers.front().getValue().toStdString();
    }
    const TlvElementList properties = findAll(data, 0x91);
    if (properties.size() != 1 || properties.front().getValue().size() < kReaderPropertiesLength) {
        // Needed for the trace alone: the first value found, or an empty one when the tag is
        // missing.
        const ByteArray value = properties.empty() ? ByteArray() : properties.front().getValue();
        fail(MessageId::SecoderCardReaderPropertiesInvalid, &value);
    }
    const ByteArray value = properties.front().getValue();
    charsPerLine_ = value.at(1);
    lines_ = value.at(2);
    // High byte first: 01 F4 gives 1 * 256 + 244 = 500.
    maxDataLength_ = value.at(3) * 256 + value.at(4);
    const TlvElementList readerIds = findAll(data, 0x92);
    if (readerIds.size() != 1) {
        fail(MessageId::SecoderReaderIdMissing);
    }
    readerId_ = readerIds.front().getValue();
}

void SecoderBaseApplication::evaluateApplications(const ByteArray& data)
{
    const std::string specification = specification_.toStdString();
    // Before 1.2.0 the applications follow from the version alone: "1.1.0" means tan only, "1.1.1"
    // means tan, aut and sig. Only chipTAN has to be asked of the reader.
    if (!isAtLeast(specification, "1.2.0")) {
        tanApplication_ = isAtLeast(specification, "1.1.0");
        autApplication_ = isAtLeast(specification, "1.1.1");
        sigApplication_ = autApplication_;
        // A reader of another kind is taken to have no chipTAN.
        auto* pcsc = dynamic_cast<PCSCCardReader*>(reader_.get());
        chipTan_ = pcsc != nullptr && pcsc->evaluateChiptanSupportedV20();
        return;
    }
    // From 1.2.0 on the reader describes each application in an element A0 of its own. The flags
    // start as false, so an application that is not listed counts as missing.
    tanApplication_ = autApplication_ = sigApplication_ = chipTan_ = false;
    for (const TlvElement& application : findAll(data, 0xA0)) {
        const ByteArray description = application.getValue();
        trace(__LINE__, "SecoderBaseApplication::init", kWarning,
              "Application Description Data:", &description);
        const TlvElementList names = findAll(description, 0x40);
        const TlvElementList versions = findAll(description, 0x80);
        // An entry without exactly one name and one version is passed over, so one odd entry does
        // not make the whole reader unusable.
        if (names.size() != 1 || versions.size() != 1) {
            continue;
        }
        const std::string name = names.front().getValue().toStdString();
        const std::string version = versions.front().getValue().toStdString();
        // chipTAN needs 1.2.0, the other three 1.1.2. An unknown name or a lower version changes
        // no flag, and one matching entry is enough to set it.
        if (name == "ctn" && isAtLeast(version, "1.2.0")) {
            chipTan_ = true;
        } else if (name == "tan" && isAtLeast(version, "1.1.2")) {
            tanApplication_ = true;
        } else if (name == "aut" && isAtLeast(version, "1.1.2")) {
            autApplication_ = true;
        } else if (name == "sig" && isAtLeast(version, "1.1.2")) {
            sigApplication_ = true;
        }
    }
}

void SecoderBaseApplication::ensureInitialised()
{
    if (!initialised_) {
        init();
    }
}

// Runs the query only once the fields are filled. Only the missing Secoder support becomes false;
// a communication failure from init still reaches the caller, so false never hides a broken
// connection.
template <class Query> bool SecoderBaseApplication::ask(Query query)
{
    try {
        ensureInitialised();
    } catch (const SecoderNotSupportedException&) {
        return false;
    }
    return query();
}

bool SecoderBaseApplication::isChipTanSupported()
{
    return ask([this] { return chipTan_; });
}

bool SecoderBaseApplication::isTanApplicationSupported()
{
    return ask([this] { return tanApplication_; });
}

bool SecoderBaseApplication::isAutApplicationSupported()
{
    return ask([this] { return autApplication_; });
}

bool SecoderBaseApplication::isSigApplicationSupported()
{
    return ask([this] { return sigApplication_; });
}

// Needs aut and sig together; one of them alone is not enough. isSecoderSupported accepts the tan
// application in place of the pair.
bool SecoderBaseApplication::isSecoder2Supported()
{
    return ask([this] { return autApplication_ && sigApplication_; });
}

bool SecoderBaseApplication::isSecoderSupported()
{
    return ask([this] { return tanApplication_ || (autApplication_ && sigApplication_); });
}

// A reader with chipTAN and none of the other applications. For a reader that is no Secoder the
// first query is already false and the rest are not asked.
bool SecoderBaseApplication::isTanGenerator()
{
    return isChipTanSupported() && !isTanApplicationSupported() && !isAutApplicationSupported() &&
           !isSigApplicationSupported();
}

bool SecoderBaseApplication::isSpecificationAtLeast112()
{
    return ask([this] { return isAtLeast(specification_.toStdString(), "1.1.2"); });
}

unsigned SecoderBaseApplication::getNumberOfDisplayLines()
{
    ensureInitialised();
    return lines_;
}

unsigned SecoderBaseApplication::getNumberOfCharsPerLine()
{
    ensureInitialised();
    return charsPerLine_;
}

int SecoderBaseApplication::getMaxDataLength()
{
    ensureInitialised();
    return maxDataLength_;
}

ByteArray SecoderBaseApplication::getCardReaderId()
{
    ensureInitialised();
    return readerId_;
}

// Converted for display, whereas getDefaultLanguageBytes returns the bytes as the reader sent
// them. The specification has the same two forms.
std::string SecoderBaseApplication::getDefaultLanguage()
{
    ensureInitialised();
    return fromIso646(defaultLanguage_.toStdString());
}

std::string SecoderBaseApplication::getCardReaderManufacturer()
{
    ensureInitialised();
    return fromIso646(manufacturer_);
}

std::string SecoderBaseApplication::getSpecification()
{
    ensureInitialised();
    return fromIso646(specification_.toStdString());
}

ByteArray SecoderBaseApplication::getSpecificationBytes()
{
    ensureInitialised();
    return specification_;
}

ByteArray SecoderBaseApplication::getDefaultLanguageBytes()
{
    ensureInitialised();
    return defaultLanguage_;
}

std::string SecoderBaseApplication::toIso646(const std::string& text)
{
    return SecoderDisplayText::toDisplayForm(text);
}

// The conversion depends on the reader's default language, so the callers make sure of the
// initialisation first; before it the language is still empty.
std::string SecoderBaseApplication::fromIso646(const std::string& text) const
{
    return SecoderDisplayText::fromDisplayForm(text, defaultLanguage_.toStdString());
}

// Called from exception handlers, where a second exception must not replace the first. Since the
// method is noexcept, ctExit may throw nothing but a BaseException.
void SecoderBaseApplication::closeReader() noexcept
{
    try {
        reader_->ctExit();
    } catch (const BaseException&) {
        // The procedure has failed already; the closing adds nothing to it.
    }
}

SecoderTransmitHhducAnswer SecoderBaseApplication::computeHhducTAN(const ByteArray& challenge)
{
    constexpr const char* kFunction = "SecoderBaseApplication::computeHhducTAN";
    trace(__LINE__, kFunction, kDebug, "HHdUC:", &challenge);
    // The 8 stands for the application handle, 01 00 and the two bytes of the inner length, which
    // leaves four for the handle. The two zeros at the end are Le and are not counted. A challenge
    // of 30 bytes gives the outer length 00 26 and the inner length 00 1E.
    const uint32_t dataLength = challenge.size() + 8;
    ByteArray command = ByteArray::fromHex("20760000");
    command.append(0x00);
    command.append(static_cast<unsigned char>(dataLength >> 8));
    command.append(static_cast<unsigned char>(dataLength & 0xFF));
    command.append(applicationHandle_);
    command.append(0x01);
    command.append(0x00);
    command.append(static_cast<unsigned char>(challenge.size() >> 8));
    command.append(static_cast<unsigned char>(challenge.size() & 0xFF));
    command.append(challenge);
    command.append(0x00);
    command.append(0x00);
    trace(__LINE__, kFunction, kError, "Kartenkommando für HHDUC vor TAN-Bildung: ", &command);
    callbacks_.setStatus(kStatusConfirmOnReader);
    CardResponse response;
    try {
        response = sendSecoderCommand(command, kFunction);
    } catch (const BaseException& e) {
        callbacks_.setStatus(kStatusConfirmedOnReader);
        if (!endsOnTheReader(e)) {
            closeReader();
        }
        throw;
    } catch (...) {
        // An exception of a foreign type cannot be checked by endsOnTheReader, so it is treated as
        // a failed connection and the reader is closed.
        callbacks_.setStatus(kStatusConfirmedOnReader);
        closeReader();
        throw;
    }
    callbacks_.setStatus(kStatusConfirmedOnReader);
    const uint16_t statusWord = response.getStatusWord();
    // The time-out and the cancel are sorted out before the general check, which would close the
    // reader and report a failed transmission. Here the reader stays open, as it does when the
    // same events arrive as exceptions.
    if (statusWord == 0x6400 || statusWord == 0x6F0C) {
        raise<SecoderTimeoutException>(kSource, MessageId::TimeoutDuringSecoderVisualisation);
    }
    if (statusWord == 0x6401 || statusWord == 0x6F01) {
        raise<SecoderUserbreakException>(
            kSource, MessageId::TransactionIstCancelledDuringSecoderVisualisation);
    }
    if (!isSuccess(statusWord)) {
        closeReader();
        raiseTransmissionFailed(statusWord);
    }
    // An answer that cannot be parsed closes the reader. After a good one it stays open, because
    // finalizeHhducTAN still has to send its command.
    try {
        return SecoderTransmitHhducAnswer::parse(response.getData());
    } catch (const SecoderCommandException&) {
        closeReader();
        throw;
    }
}

ByteArray SecoderBaseApplication::finalizeHhducTAN(bool flag)
{
    constexpr const char* kFunction = "SecoderBaseApplication::finalizeHhducTAN";
    // The length 06 covers four zero bytes, the flag and one more zero. The last two zeros
    // appended are Le, which makes 15 bytes in all.
    ByteArray command = ByteArray::fromHex("2077000000000600000000");
    command.append(flag ? 0x01 : 0x00);
    command.append(0x00);
    command.append(0x00);
    command.append(0x00);
    trace(__LINE__, kFunction, kError, "Kartenkommando für Finalize HHDUC: ", &command);
    CardResponse response;
    try {
        response = sendSecoderCommand(command, kFunction);
    } catch (...) {
        closeReader();
        throw;
    }
    // Closed before the status word is checked, so the reader is closed whatever the answer was.
    // The response is already held here and can still be read.
    closeReader();
    if (!isSuccess(response.getStatusWord())) {
        raiseTransmissionFailed(response.getStatusWord());
    }
    return response.getData();
}

} // namespace SecurityApi
