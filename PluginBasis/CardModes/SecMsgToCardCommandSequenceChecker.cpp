/*
 * Checks each document of an exchange against the rules of its mode and each command against the
 * current state of the exchange. checkDocument sends the commands to checkCommand or
 * checkSignatureCommand, which pass them or record an error through commandInvalid. One checker
 * must serve the whole exchange, because the switch to secure messaging and the first error are
 * kept from one document to the next. The caller learns the outcome from hasError, since the check
 * methods return nothing.
 */
#include "CardModes/SecMsgToCardCommandSequenceChecker.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// An allow-list entry: up to 20 byte values ended by -1.
struct AllowedApdu {
    // Sixteen-bit signed elements let -1 mark the end beside the byte values 0 to 255. The mark is
    // needed because 0 is a valid command byte and the unused rest of the array is filled with
    // zeros.
    std::array<int16_t, 21> bytes;
    const char* name;
};

// The plain commands that pass when they equal an entry exactly.
constexpr AllowedApdu kExactCommands[] = {
    {{0x00, 0xA4, 0x00, 0x0C, -1}, "SEL_MF"},
    {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x03, -1}, "SEL_EF_ID"},
    {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x2F, 0x02, -1}, "SEL_EF_GDO"},
    {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x2F, 0x03, -1}, "SEL_EF_C_CV_ICC_AUT"},
    {{0x00, 0xA4, 0x04, 0x0C, 0x06, 0xD2, 0x76, 0x00, 0x00, 0x66, 0x01, -1}, "SEL_DF_SIG"},
    {{0x00, 0xB2, 0x01, 0x04, 0x00, -1}, "READ_RECORD"},
    {{0x00, 0xB0, 0x00, 0x00, 0x00, -1}, "READ_BINARY"},
    {{0x00, 0x84, 0x00, 0x00, 0x00, -1}, "GET_CHALLENGE"},
    {{0x00, 0x22, 0xF3, 0x01, -1}, "MANAGE_SE (SET_SE1)"},
    {{0x00, 0x22, 0xF3, 0x02, -1}, "MANAGE_SE (SET_SE2)"},
    {{0x00, 0x20, 0x00, 0x81, -1}, "VERIFY EMPTY DS-PIN"},
};

// The plain commands that pass when they start with an entry.
constexpr AllowedApdu kCommandPrefixes[] = {
    {{0x00, 0x22, 0x81, 0xB6, 0x0A, 0x83, 0x08, -1}, "MANAGE_SE (SET_KEY_REF_CAR)"},
    {{0x00, 0x22, 0xC1, 0xA4, 0x11, 0x83, 0x0C, -1}, "MANAGE_SE (SET_KEY_REF_IFD)"},
    {{0x00, 0x2A, 0x00, 0xAE, -1}, "VERIFY_CERTIFICATE"},
    {{0x00, 0x88, 0x00, 0x00, -1}, "INTERNAL_AUTHENTICATE"},
    {{0x00, 0x82, 0x00, 0x00, -1}, "EXTERNAL_AUTHENTICATE"},
    {{0x00, 0x82, 0x00, 0x12, -1}, "MUTUAL_AUTHENTICATE"},
};

// Counts the values before the first negative one: an entry of four bytes followed by -1 gives 4.
// The size test comes first, so an entry without an end mark would stop at 21 and not read past
// the array.
size_t patternLength(const AllowedApdu& entry)
{
    size_t n = 0;
    while (n < entry.bytes.size() && entry.bytes[n] >= 0) {
        ++n;
    }
    return n;
}

bool apduStartsWith(const SecurityApi::ByteArray& apdu, const AllowedApdu& entry)
{
    const size_t length = patternLength(entry);
    // A command shorter than the entry cannot match; leaving here also keeps every index of the
    // loop below inside the command.
    if (apdu.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (apdu.at(static_cast<uint32_t>(i)) != entry.bytes[i]) {
            return false;
        }
    }
    return true;
}

// With equal lengths the prefix test covers the whole command. A five-byte command that begins
// with a four-byte exact entry therefore fails, though it would pass if that entry stood in the
// prefix list.
bool apduEquals(const SecurityApi::ByteArray& apdu, const AllowedApdu& entry)
{
    return apdu.size() == patternLength(entry) && apduStartsWith(apdu, entry);
}

// The name of the first entry the plain command passes, or null.
const char* allowedCommandName(const SecurityApi::ByteArray& apdu)
{
    for (const AllowedApdu& entry : kExactCommands) {
        if (apduEquals(apdu, entry)) {
            return entry.name;
        }
    }
    for (const AllowedApdu& entry : kCommandPrefixes) {
        if (apduStartsWith(apdu, entry)) {
            return entry.name;
        }
    }
    return nullptr;
}

} // namespace

SecMsgToCardCommandSequenceChecker::SecMsgToCardCommandSequenceChecker(
    SecurityApi::HeapObjectPtr<Logger> logger)
    : logger_(std::move(logger))
{
}

SecMsgToCardCommandSequenceChecker::~SecMsgToCardCommandSequenceChecker() = default;

bool SecMsgToCardCommandSequenceChecker::isSecureMessagingApdu(const SecurityApi::ByteArray& apdu)
{
    // Proprietary classes such as 8C count too: bank servers may send them.
    return !apdu.empty() && (apdu.at(0) & 0x0F) == 0x0C;
}

void SecMsgToCardCommandSequenceChecker::logError(const char* text) const
{
    if (logger_) {
        logger_->error(text);
    }
}

// Later errors are dropped, so the code reported belongs to the first rule broken. A document that
// breaks a document rule and also holds a bad plain command reports 803, as the document rule is
// tested first.
void SecMsgToCardCommandSequenceChecker::setError(int32_t code)
{
    if (!hasError_) {
        hasError_ = true;
        errorCode_ = code;
    }
}

void SecMsgToCardCommandSequenceChecker::commandInvalid()
{
    // The code depends on the state before the refused command, which is why the callers set
    // secureMessagingOn_ only after a command has passed.
    setError(secureMessagingOn_ ? 805 : 804);
    if (logger_) {
        logger_->debug("command invalid");
    }
}

void SecMsgToCardCommandSequenceChecker::checkDocument(const SecMsgToCardDocument& document)
{
    const int32_t count = document.getNumberOfCommands();
    switch (document.getMode()) {
    case SecMsgMode::InitSecMsg:
    case SecMsgMode::SecMsg:
        if (document.hasError()) {
            logError("Only EndSecMsg document can contain error message.");
            setError(803);
        }
        if (count == 0) {
            if (logger_) {
                logger_->error("Command elements are required for mode " + document.getModeText());
            }
            setError(803);
        }
        // The loop goes on after a refused command. The error stays recorded, so a good command
        // later in the document does not clear it, and with a count of zero the loop does nothing.
        for (int32_t i = 0; i < count; ++i) {
            checkCommand(*document.getCommand(i));
        }
        break;
    case SecMsgMode::EndSecMsgWithSig:
        if (document.hasError()) {
            logError("Only EndSecMsg document can contain error message.");
            setError(803);
        }
        if (count != 1) {
            logError("Mode EndSecMsgWithSig must have exactly 1 command.");
            setError(803);
        } else {
            // Reached only with exactly one command, so index 0 is in range.
            checkSignatureCommand(*document.getCommand(0));
        }
        break;
    case SecMsgMode::EndSecMsg:
        // This is the one mode in which an error element is accepted. Commands are refused by
        // their number alone and their contents are not looked at.
        if (count > 0) {
            logError("Command elements are not allowed for mode EndSecMsg.");
            setError(803);
        }
        break;
    }
}

// Works as a one-way switch. For classes 00, 0C, 00 in that order, the first command must be on
// the allow-list, the second passes and turns secure messaging on, and the third is refused with
// 805 even if the list contains it.
void SecMsgToCardCommandSequenceChecker::checkCommand(const SecMsgToCardCommand& command)
{
    if (logger_) {
        logger_->debug("validating command ref=" + command.getRef());
    }
    const SecurityApi::ByteArray& apdu = command.getCommand();
    const bool secureMessaging = isSecureMessagingApdu(apdu);
    bool valid = false;
    if (apdu.empty()) {
        logError("invalid command: command is empty");
    } else if (secureMessagingOn_) {
        valid = secureMessaging;
        if (!valid) {
            logError("invalid command: secure messaging command expected");
        }
    } else if (secureMessaging) {
        // A secure-messaging command is accepted by its class byte alone; the allow-list applies
        // to plain commands only.
        valid = true;
    } else if (const char* name = allowedCommandName(apdu); name != nullptr) {
        valid = true;
        if (logger_) {
            logger_->info(std::string("Allowed card command: ") + name);
        }
    }
    if (!valid) {
        commandInvalid();
        return;
    }
    // Nothing sets the flag back to false, so it holds for the remaining commands and for later
    // documents.
    if (secureMessaging) {
        secureMessagingOn_ = true;
    }
    if (logger_) {
        logger_->debug("command valid");
    }
}

void SecMsgToCardCommandSequenceChecker::checkSignatureCommand(const SecMsgToCardCommand& command)
{
    // A secure-messaging PERFORM SECURITY OPERATION: HASH whose plain value
    // (object 81) holds the hash-code object 90 of L bytes.
    const SecurityApi::ByteArray& apdu = command.getCommand();
    const uint32_t size = apdu.size();
    // The size test must stay first: it makes the fixed offsets up to 8 readable. The last test
    // keeps the hash inside the command: with a length byte of 32 the command needs at least 9 +
    // 32 = 41 bytes.
    const bool valid = size >= 9 && apdu.at(0) == 0x0C && apdu.at(1) == 0x2A &&
                       apdu.at(2) == 0x90 && apdu.at(3) == 0xA0 && apdu.at(5) == 0x81 &&
                       apdu.at(7) == 0x90 && 9u + apdu.at(8) <= size;
    if (!valid) {
        commandInvalid();
        return;
    }
    // The hash starts right after its length byte at offset 8. A refused command returns earlier
    // and leaves the stored hash value as it was.
    hashValue_ = apdu.subArray(9, apdu.at(8));
    secureMessagingOn_ = true;
    if (logger_) {
        logger_->debug("command valid");
    }
}

} // namespace ZeroradaRudazazUdozar
