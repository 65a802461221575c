/*
 * Turns a key type into a record number of the card's key description file and reads number and
 * version from that record. An unsupported type is refused before the card is asked.
 */
#include "DesTyp1Card/DesTyp1KeyInfoManager.h"

#include "CardCommon/CardBaseFunctions.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "DesTyp1Card/DesTyp1Card.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1KeyInfoManager"};
constexpr unsigned char kSigningKeyRecord = 2;
constexpr unsigned char kCipherKeyRecord = 3;
constexpr unsigned char kRecordLength = 0x16;

} // namespace

DesTyp1KeyInfoManager::~DesTyp1KeyInfoManager() = default;

KeyInfo DesTyp1KeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
        return readKeyInfo(kSigningKeyRecord);
    case KeyType::UserDecryption:
        return readKeyInfo(kCipherKeyRecord);
    default:
        raise<ParameterException>(kSource, MessageId::NoKeyInformationAvailable);
    }
}

KeyInfo DesTyp1KeyInfoManager::readKeyInfo(unsigned char record)
{
    const ByteArray data = card_->sendCommandExpectOk(
        CardBaseFunctions::readRecordApdu(DesTyp1Card::kKeyDescriptionFile, record, kRecordLength),
        "DesTyp1KeyInfoManager::readKeyInfo", MessageId::ErrorReadingFile, "EF_KEYD");
    // KeyInfo takes the version first, hence byte 3 before byte 2: a record with 03 at byte 2 and
    // 05 at byte 3 gives key number 3, version 5. The byte access refuses an answer that is too
    // short.
    return KeyInfo(data.at(3), data.at(2));
}

} // namespace SecurityApi
