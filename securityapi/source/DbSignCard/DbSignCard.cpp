/*
 * Selects the applications and files of the card, checks that the card is the expected one and
 * reads its medium id. Commands go out through exchange, which completes 61 xx and 6C xx answers
 * and lets other refusals escape as exceptions. The selection flags kept by the base class spare
 * repeated SELECT commands, so code that moves the card to another application must clear them
 * before it relies on selectStdApplication again.
 */
#include "DbSignCard/DbSignCard.h"

#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignCard"};

constexpr unsigned char kMoreData = 0x61;
constexpr unsigned char kWrongLe = 0x6C;
constexpr unsigned char kTokenInfoLength = 0x75;
constexpr unsigned char kCplcLength = 0x2D;
constexpr unsigned char kSerialLength = 0x08;
// The CPLC part of the medium id: bytes 3 to 18 of a long enough answer.
constexpr uint32_t kCplcIdOffset = 3;
constexpr uint32_t kCplcIdLength = 16;
// Bytes 3 to 18 need an answer of 19 bytes; a shorter one is taken whole.

} // namespace

// The base class is initialised before the members, so it is handed the reader before the reader
// is moved into cardReader_.
DbSignCard::DbSignCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
                       DbSignTransportPinSource transportPinSource)
    : CardMedia(reader, callbacks, std::string(), std::string(), std::string(), std::string(),
                std::string()),
      cardReader_(std::move(reader)), cardName_(kCardName),
      transportPinSource_(std::move(transportPinSource))
{
}

DbSignCard::~DbSignCard() = default;

bool DbSignCard::isPinValid(const ByteArray& pin) const
{
    const auto length = static_cast<int32_t>(pin.size());
    return length >= getMinPinLength() && length <= getMaxPinLength();
}

std::string DbSignCard::getFileName() const
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "getFileName");
}

ByteArray DbSignCard::exchange(const ByteArray& command, const std::string& description,
                               std::optional<unsigned char> le)
{
    // Le goes onto a copy; `command` stays without it, so that the 6C branch can append the
    // corrected Le instead of a second one.
    ByteArray sent(command);
    if (le) {
        sent.append(*le);
    }
    try {
        return sendCommandExpectOk(sent, description, std::string());
    } catch (const CardCommandException& e) {
        const CardResponse& response = e.getCardResponse();
        if (response.getSW1() == kMoreData) {
            // With an answer of 61 10, the data already received are kept and 00 C0 00 00 10
            // fetches the rest, which is joined behind them.
            ByteArray data = response.getData();
            ByteArray getResponse = hexToBytes("00C0 0000");
            getResponse.append(response.getSW2());
            data.append(sendCommandExpectOk(getResponse, "GET RESPONSE", std::string()));
            return data;
        }
        if (response.getSW1() == kWrongLe) {
            ByteArray again(command);
            again.append(response.getSW2());
            return sendCommandExpectOk(again, "2nd try", std::string());
        }
        throw;
    }
}

ByteArray DbSignCard::exchange(std::string_view command, const std::string& description,
                               std::optional<unsigned char> le)
{
    return exchange(hexToBytes(command), description, le);
}

void DbSignCard::selectStdApplication()
{
    if (isApplicationSelected()) {
        return;
    }
    exchange("00A4 0400 0C A0 00 00 00 63 50 4B 43 53 2D 31 35", "SELECT APP SafeSign");
    // Reached only when the SELECT succeeded, since exchange throws otherwise; a failed selection
    // is thus tried again at the next call.
    setApplicationSelected(true);
}

void DbSignCard::selectMF()
{
    selectStdApplication();
    if (isMfSelected()) {
        return;
    }
    exchange("00A4 000C 02 3F00", "SELECT FILE MF");
    setMfSelected(true);
}

void DbSignCard::checkCard()
{
    selectStdApplication();
    // Sent directly and not through selectMF, which would skip the command when its flag is
    // already set; the TokenInfo file is then selected from the MF.
    exchange("00A4 000C 02 3F00", "SELECT FILE MF");
    exchange("00A4 0200 02 5032", "SELECT FILE EF(TokenInfo)");
    const ByteArray tokenInfo = exchange("00B0 0000", "READ DATA EF(TokenInfo)", kTokenInfoLength);
    if (tokenInfo.toStdString().find(cardName_) == std::string::npos) {
        raise<InitMediaException>(kSource, MessageId::ErrorInitialisingChipcard);
    }
}

ByteArray DbSignCard::readMediaId()
{
    // The next command leaves the standard application. With the flag still set,
    // selectStdApplication below would return at once and the serial number query would go to the
    // card manager.
    setApplicationSelected(false);
    exchange("00A4 0400 07 A0 00 00 00 03 00 00", "SELECT APP CardManager");
    const ByteArray cplc = exchange("80CA 9F7f", "GET DATA CPLC", kCplcLength);
    // A full answer of 45 bytes contributes 16 bytes, so with an 8-byte serial number the id has
    // 24 bytes.
    ByteArray id = cplc.size() >= kCplcIdOffset + kCplcIdLength
                       ? cplc.subArray(kCplcIdOffset, kCplcIdLength)
                       : cplc;
    selectStdApplication();
    id.append(exchange("00CA 0100", "GET DATA applet serial number", kSerialLength));
    return id;
}

} // namespace SecurityApi
