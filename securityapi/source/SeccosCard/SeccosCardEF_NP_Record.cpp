/*
 * Holds the fields of one notepad record in memory and checks them as they are set; nothing here
 * talks to the card. Byte fields pass through a length check and service codes through
 * tcpIpService(), both of which throw before the member is assigned. Hash value, key state and
 * user keys are kept as value objects of their own, and the user key calls are passed on to
 * SeccosCardInfoUserKey. The setters do not depend on each other and may be called in any order.
 */
#include "SeccosCard/SeccosCardEF_NP_Record.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardEF_NP_Record"};
constexpr unsigned char kTcpIpCharacter = '2';

// The value, unless it is longer than `limit` bytes: then ParameterException
// with `message` naming the value.
ByteArray within(const ByteArray& value, uint32_t limit, MessageId message,
                 SourceLine where = SourceLine::current())
{
    // The limit itself is allowed: with limit 20, a value of 20 bytes is returned and one of 21
    // raises. An empty value passes.
    if (value.size() > limit) {
        raise<ParameterException>({kSource, where}, message, value.toStdString());
    }
    return value;
}

// Maps both accepted spellings, the byte 02 and the character "2" (0x32), to 02, so
// getCommunicationService() returns one form whichever was set.
unsigned char tcpIpService(unsigned char service, SourceLine where = SourceLine::current())
{
    if (service != SeccosCardEF_NP_Record::kTcpIp && service != kTcpIpCharacter) {
        raise<ParameterException>({kSource, where}, MessageId::CommunicationServiceNotTcpIp);
    }
    return SeccosCardEF_NP_Record::kTcpIp;
}

} // namespace

SeccosCardEF_NP_Record::~SeccosCardEF_NP_Record() = default;

void SeccosCardEF_NP_Record::setVersion(const ByteArray& version)
{
    // Checked here and not through within(), because the message carries the length and not the
    // value. Shorter versions are accepted and stored without padding.
    if (version.size() > 3) {
        raise<ParameterException>(kSource, MessageId::VersionParameterBlockTooLongLength,
                                  std::to_string(version.size()));
    }
    version_ = version;
}

void SeccosCardEF_NP_Record::setBankName(const ByteArray& name)
{
    // within() runs before the assignment, so when it throws the old name stays in place. The
    // other setters that use it rely on the same order.
    bankName_ = within(name, 20, MessageId::BankNameTooLong);
}

void SeccosCardEF_NP_Record::setCountryCode(const ByteArray& code)
{
    countryCode_ = within(code, 3, MessageId::CountryCodeTooLong);
}

void SeccosCardEF_NP_Record::setBankCode(const ByteArray& code)
{
    bankCode_ = within(code, 30, MessageId::BankCodeTooLong);
}

void SeccosCardEF_NP_Record::setHashValueInfo(const SeccosCardHashValueInfo& info)
{
    hashValueInfo_ = info;
}

void SeccosCardEF_NP_Record::setKeyStateContainer(const KeyStateContainer& state)
{
    // Stores a container rebuilt from the encoded form, not a direct copy, so the record keeps
    // what encode() expresses of the state.
    keyState_ = KeyStateContainer(state.encode());
}

void SeccosCardEF_NP_Record::setCommunicationService(unsigned char service)
{
    service_ = tcpIpService(service);
}

void SeccosCardEF_NP_Record::setCommunicationServiceTcpIp()
{
    service_ = kTcpIp;
}

void SeccosCardEF_NP_Record::setCommunicationAddress(const ByteArray& address)
{
    address_ = within(address, 50, MessageId::CommunicationAddressFirstBlockTooLong);
}

void SeccosCardEF_NP_Record::setCommunicationService2(unsigned char service)
{
    service2_ = tcpIpService(service);
}

void SeccosCardEF_NP_Record::setCommunicationService2TcpIp()
{
    service2_ = kTcpIp;
}

void SeccosCardEF_NP_Record::setCommunicationAddress2(const ByteArray& address)
{
    address2_ = within(address, 50, MessageId::CommunicationAddressSecondBlockTooLong);
}

void SeccosCardEF_NP_Record::setUserId(const ByteArray& userId)
{
    userId_ = within(userId, 30, MessageId::UserIdentificationTooLong);
}

void SeccosCardEF_NP_Record::setCustomerId(const ByteArray& customerId)
{
    customerId_ = within(customerId, 30, MessageId::CustomerIdTooLong);
}

void SeccosCardEF_NP_Record::setInfoUserKey(const KeyInfo& type0, const KeyInfo& type3,
                                            const KeyInfo& type6)
{
    // The three keys are replaced together; to change one, the caller has to pass the other two
    // again.
    infoUserKey_ = SeccosCardInfoUserKey(type0, type3, type6);
}

void SeccosCardEF_NP_Record::setInfoUserKey(const ByteArray& stored)
{
    // The new object is built first: a stored form of a wrong length throws in its constructor and
    // leaves the previous keys untouched.
    infoUserKey_ = SeccosCardInfoUserKey(stored);
}

KeyInfo SeccosCardEF_NP_Record::getKeyInfo(int32_t keyType) const
{
    return infoUserKey_.getKeyInfo(keyType);
}

ByteArray SeccosCardEF_NP_Record::getInfoUserKey() const
{
    return infoUserKey_.toBytes();
}

} // namespace SecurityApi
