/*
 * Assembles ISO 7816 command bytes for the card and for the terminal. A command is either written
 * out whole through bytes(), or begins as a four-byte header that shortBody or extendedBody
 * completes with length, data and, where an answer is wanted, Le. PIN commands take data the
 * caller has already coded through pinCommand, or digits through format2PinBlock. Lengths are
 * checked while the command is built, so refused input raises before there is anything to send.
 * The MSE commands choose the key for a later security operation, so callers must send them first.
 */
#include "CardCommon/CardBaseFunctions.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/Raise.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace SecurityApi::CardBaseFunctions {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CardBaseFunctions"};

constexpr uint32_t kMaxShortLength = 0xFF;
constexpr uint32_t kMaxExtendedLength = 0xFFFF;
constexpr uint32_t kMaxAidLength = 16;
constexpr uint32_t kPinBlockLength = 8;
// Seven bytes follow the control byte of a PIN block, with two digits in each, which gives 14.
constexpr uint32_t kMaxPinDigits = 14;
constexpr uint32_t kEncipherBlockLength = 16;
// These 20 characters count towards Lc, so a visual acknowledgement has room for at most 235
// further bytes.
constexpr std::string_view kVisualAckPrefix = "SECODERSECODERSECODE";

// The sensitive mark is set before the first byte goes in, so the array is never filled while
// unmarked.
ByteArray bytes(std::initializer_list<unsigned char> values, bool sensitive = false)
{
    ByteArray out;
    if (sensitive) {
        out.setSensitive();
    }
    for (const unsigned char value : values) {
        out.append(value);
    }
    return out;
}

ByteArray header(unsigned char cla, unsigned char ins, unsigned char p1, unsigned char p2,
                 bool sensitive = false)
{
    return bytes({cla, ins, p1, p2}, sensitive);
}

// Takes 64 bits so that no caller's length is narrowed before the comparison. The line is a
// default argument, evaluated at the call, so that the error can point to the caller instead of
// this helper.
void checkShortLength(uint64_t length, SourceLine where = SourceLine::current())
{
    if (length > kMaxShortLength) {
        raise<ParameterException>({kSource, where}, MessageId::DataDoesNotFitIntoActualByteArray);
    }
}

// Lc, the data and, when given, Le behind a short-form header.
ByteArray shortBody(ByteArray command, const ByteArray& data, std::optional<unsigned char> le)
{
    // The check must precede the cast below: 256 bytes would otherwise be announced as Lc 00.
    // Empty data passes and still gets an Lc of 00.
    checkShortLength(data.size());
    command.append(static_cast<unsigned char>(data.size()));
    command.append(data);
    if (le) {
        command.append(*le);
    }
    return command;
}

// 00, the two-byte data length, the data and the two-byte Le 00 00.
ByteArray extendedBody(ByteArray command, const ByteArray& data)
{
    // The leading 00 tells the card that a two-byte length follows. For 257 data bytes the body
    // starts 00 01 01, and the whole command has 4 + 3 + 257 + 2 = 266 bytes.
    if (data.size() > kMaxExtendedLength) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
    command.append(0x00);
    command.append(static_cast<unsigned char>(data.size() >> 8));
    command.append(static_cast<unsigned char>(data.size() & 0xFF));
    command.append(data);
    command.append(0x00);
    command.append(0x00);
    return command;
}

// Data objects 84 03 k1 k2 k3 (key references) and 89 L algorithm.
ByteArray mseWithKeyReferences(unsigned char tag, const ByteArray& references,
                               const ByteArray& algorithm)
{
    // Guards the one-byte length behind tag 89. shortBody then checks the whole data field, so
    // with three reference bytes and four bytes of tags and lengths the algorithm can have at most
    // 248 bytes.
    checkShortLength(algorithm.size());
    ByteArray data = bytes({0x84, static_cast<unsigned char>(references.size())});
    data.append(references);
    data.append(0x89);
    data.append(static_cast<unsigned char>(algorithm.size()));
    data.append(algorithm);
    return shortBody(header(0x00, 0x22, 0x41, tag), data, std::nullopt);
}

ByteArray mseKeyPair(unsigned char tag, unsigned char privateKey, unsigned char publicKey)
{
    return shortBody(header(0x00, 0x22, 0x41, tag),
                     bytes({0x84, 0x01, privateKey, 0x83, 0x01, publicKey}), std::nullopt);
}

ByteArray mseKey(unsigned char tag, unsigned char key)
{
    return shortBody(header(0x00, 0x22, 0x41, tag), bytes({0x83, 0x01, key}), std::nullopt);
}

// The PIN data of a command, or the bare header for PIN entry on the keypad.
ByteArray pinCommand(unsigned char ins, unsigned char reference, const ByteArray& first,
                     const ByteArray& second)
{
    // The header is already marked sensitive, because shortBody appends the PIN data to this same
    // array.
    ByteArray command = header(0x00, ins, 0x00, reference, true);
    // Only when both parts are empty does the four-byte header go out without Lc. If one part is
    // given, its bytes alone form the data field.
    if (first.empty() && second.empty()) {
        return command;
    }
    ByteArray data;
    data.setSensitive();
    data.append(first);
    data.append(second);
    return shortBody(std::move(command), data, std::nullopt);
}

// Puts two eight-byte blocks one after the other, so Lc is 10 hexadecimal whatever the number of
// digits. An empty PIN still yields a full block here and never the bare header that pinCommand
// can return.
ByteArray format2Command(unsigned char ins, unsigned char reference, std::string_view first,
                         std::string_view second)
{
    ByteArray data = format2PinBlock(first);
    data.append(format2PinBlock(second));
    return shortBody(header(0x00, ins, 0x00, reference, true), data, std::nullopt);
}

// The upper five bits hold the short identifier, and the low bits 100 say that P1 is a record
// number. Identifier 5 gives 28 | 04 = 2C. Values above 31 do not fit, as the cast cuts off their
// upper bits.
unsigned char recordP2(unsigned char sfi)
{
    return static_cast<unsigned char>((sfi << 3) | 0x04);
}

} // namespace

ByteArray selectMfApdu()
{
    return selectFileIdApdu(0x3F00);
}

// P2 0C asks for no file information in the answer, so no Le follows. For 3F00 the command is 00
// A4 00 0C 02 3F 00.
ByteArray selectFileIdApdu(uint16_t fileId)
{
    return shortBody(
        header(0x00, 0xA4, 0x00, 0x0C),
        bytes({static_cast<unsigned char>(fileId >> 8), static_cast<unsigned char>(fileId & 0xFF)}),
        std::nullopt);
}

// P1 02 looks for the file below the current directory, so the right directory must have been
// selected before.
ByteArray selectEfApdu(const ByteArray& fid)
{
    if (fid.size() != 2) {
        raise<ParameterException>(kSource, MessageId::InvalidLengthFileSelected);
    }
    return shortBody(header(0x00, 0xA4, 0x02, 0x0C), fid, std::nullopt);
}

// P1 04 selects by name. Only the upper limit of 16 bytes is checked; a shorter or empty name is
// sent as it is.
ByteArray selectApplicationApdu(const ByteArray& aid)
{
    if (aid.size() > kMaxAidLength) {
        raise<ParameterException>(kSource, MessageId::DfNameTooLongLength,
                                  std::to_string(aid.size()));
    }
    return shortBody(header(0x00, 0xA4, 0x04, 0x0C), aid, std::nullopt);
}

// The offset must stay below 8000 hexadecimal, because the top bit of P1 would make the card take
// the rest of P1 as a short file identifier. The builder does not check this; CardBinaryFile does
// so before calling.
ByteArray readBinaryApdu(uint16_t offset, unsigned char le)
{
    return bytes({0x00, 0xB0, static_cast<unsigned char>(offset >> 8),
                  static_cast<unsigned char>(offset & 0xFF), le});
}

// P1 is taken up by the identifier, 85 for file 5, which leaves only P2 for the offset and so
// limits it to 255.
ByteArray readBinarySfiApdu(unsigned char sfi, unsigned char offset, unsigned char le)
{
    return bytes({0x00, 0xB0, static_cast<unsigned char>(0x80 | sfi), offset, le});
}

ByteArray updateBinaryApdu(uint16_t offset, const ByteArray& data)
{
    return shortBody(header(0x00, 0xD6, static_cast<unsigned char>(offset >> 8),
                            static_cast<unsigned char>(offset & 0xFF)),
                     data, std::nullopt);
}

ByteArray updateBinarySfiApdu(unsigned char sfi, unsigned char offset, const ByteArray& data)
{
    return shortBody(header(0x00, 0xD6, static_cast<unsigned char>(0x80 | sfi), offset), data,
                     std::nullopt);
}

ByteArray readRecordApdu(unsigned char sfi, unsigned char record, unsigned char le)
{
    return bytes({0x00, 0xB2, record, recordP2(sfi), le});
}

// The identifier bits of P2 are zero, which means the currently selected file, so a selection must
// come first.
ByteArray readRecordNumberApdu(unsigned char record, unsigned char le)
{
    return bytes({0x00, 0xB2, record, 0x04, le});
}

ByteArray updateRecordApdu(unsigned char sfi, unsigned char record, const ByteArray& data)
{
    return shortBody(header(0x00, 0xDC, record, recordP2(sfi)), data, std::nullopt);
}

// Identical to updateRecordApdu, which already carries the short identifier in P2.
ByteArray updateRecordSfiApdu(unsigned char sfi, unsigned char record, const ByteArray& data)
{
    return updateRecordApdu(sfi, record, data);
}

ByteArray updateRecordCurrentApdu(unsigned char record, const ByteArray& data)
{
    return shortBody(header(0x00, 0xDC, record, 0x04), data, std::nullopt);
}

ByteArray readCardDataApdu()
{
    return bytes({0x80, 0xF6, 0x00, 0x01, 0x00});
}

ByteArray bankingFileCommandApdu(unsigned char value)
{
    return bytes({0x80, 0xF0, 0x9C, 0x00, 0x01, value, 0x00});
}

ByteArray verifyApdu(unsigned char reference, const ByteArray& data)
{
    return pinCommand(0x20, reference, data, ByteArray());
}

ByteArray verifyFormat2Apdu(unsigned char reference, std::string_view pin)
{
    return shortBody(header(0x00, 0x20, 0x00, reference, true), format2PinBlock(pin), std::nullopt);
}

// The two PINs are joined without a separator, old one first, so the card must be able to tell
// from their lengths where the new one starts.
ByteArray changeReferenceDataApdu(unsigned char reference, const ByteArray& oldPin,
                                  const ByteArray& newPin)
{
    return pinCommand(0x24, reference, oldPin, newPin);
}

ByteArray changeReferenceDataFormat2Apdu(unsigned char reference, std::string_view oldPin,
                                         std::string_view newPin)
{
    return format2Command(0x24, reference, oldPin, newPin);
}

ByteArray resetRetryCounterApdu(unsigned char reference, const ByteArray& puk,
                                const ByteArray& newPin)
{
    return pinCommand(0x2C, reference, puk, newPin);
}

ByteArray resetRetryCounterFormat2Apdu(unsigned char reference, std::string_view puk,
                                       std::string_view newPin)
{
    return format2Command(0x2C, reference, puk, newPin);
}

// The first byte holds the format 2 and the digit count, then come the digits, two to a byte, with
// F as filler. 12345 becomes 25 12 34 5F FF FF FF FF.
ByteArray format2PinBlock(std::string_view pin)
{
    if (pin.size() > kMaxPinDigits) {
        raise<PasswordInvalidException>(kSource, MessageId::PinTooLong);
    }
    // Each digit has to fit four bits, so anything other than 0 to 9 is refused before the block
    // is built.
    for (const char c : pin) {
        if (c < '0' || c > '9') {
            raise<PasswordInvalidException>(kSource,
                                            MessageId::CardDoesNotSupportAsciiCodedPasswords);
        }
    }
    ByteArray block(kPinBlockLength, 0xFF);
    block.setSensitive();
    block.at(0) = static_cast<unsigned char>(0x20 | pin.size());
    for (uint32_t i = 0; i < pin.size(); ++i) {
        const auto digit = static_cast<unsigned char>(pin[i] - '0');
        unsigned char& target = block.at(1 + i / 2);
        // Even positions fill the upper half of a byte and odd ones the lower half. The other half
        // is kept, so after an odd number of digits the filler F remains.
        target = (i % 2 == 0) ? static_cast<unsigned char>((digit << 4) | (target & 0x0F))
                              : static_cast<unsigned char>((target & 0xF0) | digit);
    }
    return block;
}

ByteArray mseSetEncipherKeyApdu(unsigned char key)
{
    return mseKey(kTagConfidentialityTemplate, key);
}

ByteArray mseSetVerifyKeyApdu(unsigned char key)
{
    return mseKey(kTagDigitalSignatureTemplate, key);
}

ByteArray mseSetSignKeyPairApdu(unsigned char privateKey, unsigned char publicKey)
{
    return mseKeyPair(kTagDigitalSignatureTemplate, privateKey, publicKey);
}

ByteArray mseSetDecipherKeyPairApdu(unsigned char privateKey, unsigned char publicKey)
{
    return mseKeyPair(kTagConfidentialityTemplate, privateKey, publicKey);
}

ByteArray mseSetDigitalSignatureApdu(unsigned char k1, unsigned char k2, unsigned char k3,
                                     const ByteArray& algorithm)
{
    return mseWithKeyReferences(kTagDigitalSignatureTemplate, bytes({k1, k2, k3}), algorithm);
}

ByteArray mseSetAuthenticationApdu(unsigned char k1, unsigned char k2, unsigned char k3,
                                   const ByteArray& algorithm)
{
    return mseWithKeyReferences(kTagAuthenticationTemplate, bytes({k1, k2, k3}), algorithm);
}

// The first reference byte is fixed at 80, and the caller supplies the other two.
ByteArray mseSetDecipherApdu(unsigned char a, unsigned char b, const ByteArray& algorithm)
{
    return mseWithKeyReferences(kTagConfidentialityTemplate, bytes({0x80, a, b}), algorithm);
}

ByteArray mseSetHashApdu(const ByteArray& algorithm)
{
    checkShortLength(algorithm.size());
    ByteArray data = bytes({0x89, static_cast<unsigned char>(algorithm.size())});
    data.append(algorithm);
    return shortBody(header(0x00, 0x22, 0x41, kTagHashTemplate), data, std::nullopt);
}

ByteArray psoHashApdu(const ByteArray& data)
{
    return shortBody(header(0x00, 0x2A, 0x90, 0x81), data, std::nullopt);
}

// Wraps a finished hash in data object 90. A 32-byte hash gives 90 20 and the hash, with Lc 22
// hexadecimal.
ByteArray psoHashValueApdu(const ByteArray& hash)
{
    checkShortLength(hash.size());
    ByteArray data = bytes({0x90, static_cast<unsigned char>(hash.size())});
    data.append(hash);
    return shortBody(header(0x00, 0x2A, 0x90, 0xA0), data, std::nullopt);
}

// Class 10 announces that further commands of the chain follow. The data is object 90 with length
// zero, so no hash value is passed yet.
ByteArray psoHashInitChainedApdu()
{
    return bytes({0x10, 0x2A, 0x90, 0xA0, 0x02, 0x90, 0x00});
}

// Carries no data: the card signs the hash it holds from an earlier hash command.
ByteArray psoComputeDigitalSignatureApdu()
{
    return bytes({0x00, 0x2A, 0x9E, 0x9A, 0x00});
}

ByteArray psoVerifyDigitalSignatureApdu(const ByteArray& data)
{
    return shortBody(header(0x00, 0x2A, 0x00, 0xA8), data, std::nullopt);
}

ByteArray psoEncipherApdu(const ByteArray& data)
{
    if (data.size() != kEncipherBlockLength) {
        raise<ParameterException>(kSource, MessageId::LengthDataEncryptedNot16);
    }
    return shortBody(header(0x00, 0x2A, 0x86, 0x80), data, 0x00);
}

// The 00 in front of the cryptogram is the padding indicator. It counts towards Lc, so at most 254
// bytes of data fit.
ByteArray psoDecipherApdu(const ByteArray& data)
{
    ByteArray body = bytes({0x00});
    body.append(data);
    return shortBody(header(0x00, 0x2A, 0x80, 0x86), body, 0x00);
}

ByteArray psoDecipherPaddedApdu(const ByteArray& data)
{
    // The indicator byte 81 takes one of the 255 places: 254 bytes still go out in short form,
    // while 255 or more, such as a 256-byte cryptogram, need the extended form.
    if (data.size() + 1 > kMaxShortLength) {
        return psoDecipherExtendedApdu(data);
    }
    ByteArray body = bytes({0x81});
    body.append(data);
    return shortBody(header(0x00, 0x2A, 0x80, 0x86), body, 0x00);
}

ByteArray psoDecipherExtendedApdu(const ByteArray& data)
{
    ByteArray body = bytes({0x81});
    body.append(data);
    return extendedBody(header(0x00, 0x2A, 0x80, 0x86), body);
}

// The data field holds the modulus length in bits and Le the same length in bytes. For 128 bytes
// that is 04 00 and Le 80. One byte can express no more than 255 bytes, or 2040 bits.
ByteArray generateKeyPairApdu(unsigned char key, unsigned char modulusBytes)
{
    const uint32_t bits = modulusBytes * 8U;
    return shortBody(
        header(0x00, 0x46, 0x00, key),
        bytes({static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits & 0xFF)}),
        modulusBytes);
}

ByteArray getChallengeApdu()
{
    return bytes({0x00, 0x84, 0x00, 0x00, 0x08});
}

// The top bit of P2 is set on top of the key number, so key 1 is sent as 81. Le asks for exactly
// eight bytes.
ByteArray internalAuthenticateDesApdu(const ByteArray& data, unsigned char key)
{
    return shortBody(header(0x00, 0x88, 0x00, static_cast<unsigned char>(0x80 | key)), data, 0x08);
}

ByteArray internalAuthenticateApdu(const ByteArray& data)
{
    return shortBody(header(0x00, 0x88, 0x00, 0x82), data, 0x00);
}

ByteArray internalAuthenticateLeApdu(const ByteArray& data)
{
    return shortBody(header(0x00, 0x88, 0x00, 0x00), data, 0x00);
}

// Reserves count zero bytes behind the prefix. With count 4, Lc is 18 hexadecimal and the command
// has 30 bytes.
ByteArray visualAckTemplateApdu(unsigned char count)
{
    ByteArray data(kVisualAckPrefix);
    data.append(ByteArray(count, 0x00));
    return shortBody(header(0x00, 0x88, 0x00, 0x00), data, 0x00);
}

// Lc comes from count and not from the size of data. The bytes are placed from the start of the
// data field, where the template has its prefix.
ByteArray visualAckApdu(unsigned char count, const ByteArray& data)
{
    ByteArray command = visualAckTemplateApdu(count);
    if (kOffsetData + static_cast<uint64_t>(data.size()) > command.size()) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
    command.replace(kOffsetData, data);
    return command;
}

// Object 83 with length zero tells the card that no terminal data is supplied.
ByteArray getProcessingOptionsApdu()
{
    return bytes({0x80, 0xA8, 0x00, 0x00, 0x02, 0x83, 0x00, 0x00});
}

ByteArray generateAcApdu(const ByteArray& data)
{
    return shortBody(header(0x80, 0xAE, 0x00, 0x00), data, 0x00);
}

// Has the same header as generateAcApdu. Neither switches to the other by length, so the caller
// has to choose the form.
ByteArray generateAcExtendedApdu(const ByteArray& data)
{
    return extendedBody(header(0x80, 0xAE, 0x00, 0x00), data);
}

// In the terminal commands P1 names the unit addressed: 00 is the terminal itself and 01 its first
// card slot.
ByteArray resetCtApdu()
{
    return bytes({0x20, 0x11, 0x00, 0x00, 0x00});
}
// Uses instruction 10 instead of 11 and ends after the header, so it asks for no answer data.
ByteArray resetCtAlternativeApdu()
{
    return bytes({0x20, 0x10, 0x00, 0x00});
}
ByteArray resetIcc1Apdu()
{
    return bytes({0x20, 0x11, 0x01, 0x01, 0x00});
}
ByteArray resetIcc1AlternativeApdu()
{
    return bytes({0x20, 0x10, 0x01, 0x01});
}
ByteArray requestIcc1Apdu()
{
    return bytes({0x20, 0x12, 0x01, 0x00, 0x00});
}
ByteArray getStatusFunctionalUnitsApdu()
{
    return bytes({0x20, 0x13, 0x00, 0x81, 0x00});
}
ByteArray getStatusManufacturerApdu()
{
    return bytes({0x20, 0x13, 0x00, 0x46, 0x00});
}
ByteArray getStatusIcc1Apdu()
{
    return bytes({0x20, 0x13, 0x01, 0x80, 0x00});
}

} // namespace SecurityApi::CardBaseFunctions
