/*
 * Finds out what a reader can do: keypad, display, the control codes of its PIN features and its
 * reaction to two probe commands. connect ends with detectFunctionalUnits, which tries the FF91
 * probe first and reads the driver's feature list into features_ only if that is not supported.
 * Both probe methods remember a definite answer, while a missing card leaves the question open for
 * the next call. The manufacturer is derived from the reader's name alone.
 */
#include "PcscReader/PCSCCardReader.h"

#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"
#include "PcscReader/PcscTrace.h"

#include <reader.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/PcscReader/PCSCCardReaderCapabilities"};
// Terminal commands by SCardControl when the driver names no code of its own.
constexpr uint32_t kDefaultReaderDirect = SCARD_CTL_CODE(1);
constexpr uint32_t kFeatureRequest = CM_IOCTL_GET_FEATURE_REQUEST;

using PcscTrace::code;
using PcscTrace::kError;
using PcscTrace::kInfo;

bool isNoCard(int32_t rc)
{
    return rc == static_cast<int32_t>(SCARD_E_NO_SMARTCARD) ||
           rc == static_cast<int32_t>(SCARD_W_REMOVED_CARD);
}

// Case matters, so callers pass names that went through toUpperCase and search for parts in
// capitals.
bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

const ByteArray& ff91Probe()
{
    static const ByteArray probe = ByteArray::fromHex("FF910000000001000000");
    return probe;
}

} // namespace

// The branches are tried in order and the first part found decides; a name with none of them sets
// kManufacturerUnknown. Nothing is sent to the reader, so this works without a card.
void PCSCCardReader::detectCardReaderManufacturer()
{
    const std::string name = toUpperCase(getName());
    int16_t manufacturer = kManufacturerUnknown;
    if (contains(name, "REINER SCT") || contains(name, "CYBERJACK")) {
        manufacturer = kManufacturerReinerSct;
    } else if (contains(name, "KOBIL")) {
        manufacturer = kManufacturerKobil;
    } else if (contains(name, "SCM") || contains(name, "TOWITOKO")) {
        manufacturer = kManufacturerTowitoko;
    } else if (contains(name, "OMNIKEY")) {
        manufacturer = kManufacturerPcscDetected;
    } else if (contains(name, "TODOS") || contains(name, "ARGOS")) {
        manufacturer = kManufacturerTodos;
    }
    setManufacturer(manufacturer);
}

// Asks only whether the library is loaded, so it is false before initializeOnce and needs no
// connection.
bool PCSCCardReader::isControlCommandSupported()
{
    return winscardLib_ && winscardLib_->isLoaded();
}

void PCSCCardReader::detectFunctionalUnits()
{
    constexpr const char* kFunction = "PCSCCardReader::detectFunctionalUnits";
    if (cardHandle_ == 0) {
        // connect ends in this same method with the handle already set, so the nested call does
        // not connect again.
        connect();
        if (cardHandle_ == 0) {
            return;
        }
    }
    // Support for FF91 is taken to imply keypad and display. The feature list is not read then,
    // and the feature codes stay as they are.
    if (supportsSCardTransmitFF91()) {
        setKeypad(true);
        setDisplay(true);
        trace(__LINE__, kFunction, kInfo,
              PcscTrace::text(MessageId::SCardTransmitOnlyUsingCommandsScardtransmitFF91));
        return;
    }
    ControlResult result = scardControl(kFunction, kFeatureRequest, ByteArray(), kReceiveCapacity);
    if (isNoCard(result.returnCode)) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardControlNoChipcardInsertedReturnCode,
                              code(result.returnCode), ""));
        raise<InitMediaException>(kSource, MessageId::SCardTransmitNoChipcardInserted);
    }
    // Other failures are traced but not raised, so a driver without a feature list does not make
    // connect fail.
    if (result.returnCode != 0) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardControlFailedReturnCodeText, code(result.returnCode),
                              ""));
        return;
    }
    const ByteArray list = receivedBytes(result.length);
    trace(__LINE__, kFunction, kInfo, PcscTrace::text(MessageId::SCardControlGetFeatureRequest),
          &list);
    static const struct {
        Feature feature;
        MessageId message;
    } kKnown[] = {
        {VerifyPinDirect, MessageId::SCardControlFeatureVerifyPinDirect},
        {VerifyPinStart, MessageId::SCardControlFeatureVerifyPinStart},
        {VerifyPinFinish, MessageId::SCardControlFeatureVerifyPinFinish},
        {ModifyPinDirect, MessageId::SCardControlFeatureModifyPinDirect},
        {ModifyPinStart, MessageId::SCardControlFeatureModifyPinStart},
        {ModifyPinFinish, MessageId::SCardControlFeatureModifyPinFinish},
        {GetKeyPressed, MessageId::SCardControlFeatureGetKeyPressed},
        {MctReaderDirect, MessageId::SCardControlFeatureMctReaderDirect},
        {IfdPinProperties, MessageId::SCardControlFeatureIfdPinProp},
    };
    const unsigned char* bytes = list.get();
    const uint32_t size = list.size();
    // Each entry is a tag byte, a length byte and the value. For 06 04 00 00 01 02 the tag is 6,
    // the length 4 and the code 0x0102, that is 258; the offset then moves to 6 and the loop ends.
    for (uint32_t offset = 0; offset + 3 <= size;) {
        const unsigned char tag = bytes[offset];
        const uint32_t length = bytes[offset + 1];
        // A value that runs past the end stops the walk; a length of 4 with only 3 bytes left is
        // not read. Entries before it keep their codes.
        if (offset + 2 + length > size) {
            break;
        }
        // A shorter value cannot hold a code and is skipped, though the offset still moves past
        // it.
        if (length >= 4) {
            for (const auto& known : kKnown) {
                // Only tags from the table get through, which keeps setFeature inside features_: a
                // tag byte can be 255, the array has 11 entries. If a tag occurs twice, the later
                // code stays.
                if (known.feature == tag) {
                    const unsigned char* v = bytes + offset + 2;
                    // The most significant byte comes first. The cast precedes the shift because a
                    // byte of 0x80 or more, promoted to int, would run into the sign bit.
                    const uint32_t value = (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) |
                                           (uint32_t(v[2]) << 8) | uint32_t(v[3]);
                    setFeature(known.feature, value);
                    trace(__LINE__, kFunction, kInfo, PcscTrace::text(known.message, value));
                }
            }
        }
        offset += 2 + length;
    }
    // Must follow the loop, since only then does 0 mean that the driver named no code.
    if (featureCode(MctReaderDirect) == 0) {
        setFeature(MctReaderDirect, kDefaultReaderDirect);
        trace(__LINE__, kFunction, kInfo,
              PcscTrace::text(MessageId::SCardControlFeatureMctReaderDirectUndefined,
                              kDefaultReaderDirect));
    }
    const auto has = [this](Feature f) { return featureCode(f) != 0; };
    // A PIN entry works either through one direct call or through start, finish and key polling
    // together; a part of the second group is not enough.
    const bool verify =
        has(VerifyPinDirect) || (has(VerifyPinStart) && has(VerifyPinFinish) && has(GetKeyPressed));
    const bool modify =
        has(ModifyPinDirect) || (has(ModifyPinStart) && has(ModifyPinFinish) && has(GetKeyPressed));
    // A reader that can verify but not modify a PIN does not count as one with a keypad.
    setKeypad(verify && modify);

    if (has(IfdPinProperties)) {
        result =
            scardControl(kFunction, featureCode(IfdPinProperties), ByteArray(), kReceiveCapacity);
        if (isNoCard(result.returnCode)) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardControlNoChipcardInsertedReturnCode,
                                  code(result.returnCode), ""));
            raise<InitMediaException>(kSource, MessageId::SCardTransmitNoChipcardInserted);
        }
        // Exactly 4 bytes are expected. With another length the display stays undetected, but the
        // keypad result above holds.
        if (result.returnCode != 0 || result.length != 4) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardControlFailedReturnCodeText,
                                  code(result.returnCode), ""));
            return;
        }
        const ByteArray properties = receivedBytes(result.length);
        // The low byte comes first: 10 02 gives 0x0210, and a value other than 0 counts as a
        // display.
        const uint16_t layout =
            static_cast<uint16_t>(properties.get()[0] | (properties.get()[1] << 8));
        if (layout != 0) {
            setDisplay(true);
            trace(__LINE__, kFunction, kInfo,
                  PcscTrace::text(MessageId::SCardControlGetFeaturePinpropertiesDisplayFound));
            if (has(VerifyPinDirect)) {
                trace(__LINE__, kFunction, kInfo,
                      PcscTrace::text(MessageId::SCardControlPinVerificationClass3));
            }
            if (has(ModifyPinDirect)) {
                trace(__LINE__, kFunction, kInfo,
                      PcscTrace::text(MessageId::SCardControlPinModificationClass3));
            }
        }
    }
}

// Answers from the first completed probe. Without a handle, connect usually settles the question
// on its own, because its detectFunctionalUnits calls this method; hence the second look at
// ff91Probed_ before anything is sent.
bool PCSCCardReader::supportsSCardTransmitFF91()
{
    if (!ff91Probed_ && cardHandle_ == 0) {
        if (!isInitialised()) {
            initializeOnce();
        }
        connect();
    }
    if (ff91Probed_) {
        return ff91Supported_;
    }
    try {
        try {
            const CardResponse response =
                sendCardCommand(ff91Probe(), "PCSCCardReader::supportsSCardTransmitFF91");
            // Checked first, because the comparison below needs a status word to read.
            if (!response.hasStatusWord()) {
                raise<ParameterException>(kSource, MessageId::ReturnCodeResponseMessageMissing);
            }
            ff91Supported_ = response.getStatusWord() == 0x9000;
        } catch (const CardReaderCommunicationException&) {
            // A communication error counts as a definite no and is remembered like an answer.
            ff91Supported_ = false;
        }
        logDebug(std::string("isFF91Supported = ") + (ff91Supported_ ? "true" : "false"));
        // InitMediaException jumps past this line, so a missing card leaves the probe to be
        // repeated later.
        ff91Probed_ = true;
    } catch (const InitMediaException&) {
    }
    return ff91Supported_;
}

bool PCSCCardReader::evaluateChiptanSupportedV20()
{
    if (chiptanV20Evaluated_) {
        return chiptanV20Supported_;
    }
    bool answer = false;
    const std::string name = toUpperCase(getName());
    // The name alone settles it here, and no command is sent.
    if ((contains(name, "REINER SCT") || contains(name, "CYBERJACK")) && contains(name, "ONE")) {
        chiptanV20Supported_ = true;
        chiptanV20Evaluated_ = true;
        return true;
    }
    static const ByteArray tanProbe =
        ByteArray::fromHex("FF91060000000D000000000100000504810109950000");
    static const ByteArray backToDefault =
        ByteArray::fromHex("FF910100000014008005312E312E328402646590010185036465660000");
    try {
        try {
            const CardResponse response =
                sendCardCommand(tanProbe, "PCSCCardReader::evaluateChiptanSupportedV20");
            if (response.hasStatusWord() &&
                (response.getStatusWord() == 0x9000 || response.getStatusWord() == 0x9100)) {
                answer = true;
            }
            // Sent after the first command whatever its status word was. If this one fails with a
            // communication error, the answer becomes false even after a good first reply.
            sendCardCommand(backToDefault, "PCSCCardReader::evaluateChiptanSupportedV20");
        } catch (const CardReaderCommunicationException&) {
            answer = false;
        }
        logDebug(std::string("isChiptanSupportedV20 = ") + (answer ? "true" : "false"));
        chiptanV20Supported_ = answer;
        chiptanV20Evaluated_ = true;
    } catch (const InitMediaException&) {
        // Without a card nothing is remembered, and the next call probes again.
        return false;
    }
    return answer;
}

} // namespace SecurityApi
