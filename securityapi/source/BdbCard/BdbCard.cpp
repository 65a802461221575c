/*
 * Turns card operations into APDUs and the returned status words into results or exceptions. Two
 * selection flags in the base class tell whether the MF or DF_BANKING is current; the getters for
 * the two file objects select first, then hand out a pointer the card goes on owning. checkCard
 * determines the variant, which decides how cipher key references are mapped, so it has to run
 * before anything that depends on the variant. The cryptographic methods set a key on the card and
 * then send the operation that uses it.
 */
#include "BdbCard/BdbCard.h"

#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyDescriptor.h"
#include "BdbCard/BdbCardMF_EF_GDO.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Values/MediaCodes.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCard"};

// The one status word on which selecting the application is tried a second time.
constexpr uint16_t kInsNotSupported = 0x6D00;
// A negative answer in verifySignature, not an error.
constexpr uint16_t kSignatureWrong = 0x6F08;
constexpr unsigned char kCardDataTag = 0xC2;
constexpr unsigned char kKindSigning = 0x53;
constexpr unsigned char kKindCipher = 0x56;
constexpr unsigned char kStatusActivated = 0x10;
// User cipher keys count upwards from here, one per bank slot.
constexpr unsigned char kFirstUserCipherKey = 0x86;

// Parsed once, on the first call; later calls share the same array.
const ByteArray& bankingAid()
{
    static const ByteArray aid = ByteArray::fromHex("D27600007448420110");
    return aid;
}

} // namespace

BdbCard::BdbCard(HeapObjectPtr<AbstractCardReader> reader, const CallBackContainer& callbacks,
                 int32_t terminalCodeFlags, const ByteArray& nonStandardTerminalCode)
    : CardMedia(std::move(reader), callbacks, "", "", "", "", ""),
      terminalCodeFlags_(terminalCodeFlags), nonStandardCode_(nonStandardTerminalCode)
{
    nonStandardCode_.setSensitive();
    // Flags 0x01 and 0x04 both depend on the non-standard code being tried, so either one switches
    // on 0x02: 0x04 becomes 0x06, and 0x09 becomes 0x0B.
    if ((terminalCodeFlags_ & (kDoNotTryStandardTerminalCode | kTryNonStandardTerminalCodeFirst)) !=
        0) {
        terminalCodeFlags_ |= kTryNonStandardTerminalCode;
    }
    // The file objects keep working through this card, so they must not outlive it.
    efGdo_ = std::make_unique<BdbCardMF_EF_GDO>(this);
    dfBanking_ = std::make_unique<BdbCardDF_BANKING>(this);
}

// Defined here because the unique_ptr members need the complete file types, which the header only
// declares. The file objects go first, while the card they were given still has all its members.
BdbCard::~BdbCard()
{
    efGdo_.reset();
    dfBanking_.reset();
}

std::string BdbCard::getFileName() const
{
    raise<NotSupportedException>(kSource, MessageId::GetFileNameNotSupportedChipcards);
}

// Selecting the MF drops the application selection, so the next getDF_BANKING call sends a select
// command again.
ByteArray BdbCard::readMediaId()
{
    BdbCardMF_EF_GDO* gdo = getMF_EF_GDO();
    gdo->readContent();
    return gdo->getCardNumber();
}

void BdbCard::selectStdApplication()
{
    selectDF_BANKING();
}

void BdbCard::selectDF_BANKING()
{
    if (isApplicationSelected()) {
        return;
    }
    // Cleared before the command goes out: after a failed select neither flag is set, and the next
    // call for either place selects anew instead of relying on a stale state.
    setMfSelected(false);
    const ByteArray command = CardBaseFunctions::selectApplicationApdu(bankingAid());
    CardResponse response = sendCommand(command, "BdbCard::selectDF_BANKING");
    // Repeated once only; a second 6D 00 falls through to the check below and throws.
    if (response.getStatusWord() == kInsNotSupported) {
        response = sendCommand(command, "BdbCard::selectDF_BANKING");
    }
    if (response.getStatusWord() != StatusWords::kOk) {
        throw SelectCardApplicationException(
            formatMessageWithStatusText(MessageId::ErrorSelectingFile, response.getStatusWord()),
            response.getStatusWord(), __LINE__, kSource.text());
    }
    setApplicationSelected(true);
}

// Mirror image of selectDF_BANKING, without the repeat: the application flag falls before the
// command, the MF flag rises only after 90 00.
void BdbCard::selectMF()
{
    if (isMfSelected()) {
        return;
    }
    setApplicationSelected(false);
    const CardResponse response =
        sendCommand(CardBaseFunctions::selectMfApdu(), "BdbCard::selectMF");
    if (response.getStatusWord() != StatusWords::kOk) {
        throw SelectCardApplicationException(
            formatMessageWithStatusText(MessageId::SelectingMfFailed, response.getStatusWord()),
            response.getStatusWord(), __LINE__, kSource.text());
    }
    setMfSelected(true);
}

void BdbCard::checkCard()
{
    selectDF_BANKING();
    checkCardData();
}

BdbCardMF_EF_GDO* BdbCard::getMF_EF_GDO()
{
    selectMF();
    return efGdo_.get();
}

BdbCardDF_BANKING* BdbCard::getDF_BANKING()
{
    selectDF_BANKING();
    return dfBanking_.get();
}

// Needs DF_BANKING selected, which checkCard sees to. Until this has succeeded variant_ is 0 and
// every isVariant query answers false.
void BdbCard::checkCardData()
{
    const ByteArray data =
        sendCommandExpectOk(CardBaseFunctions::readCardDataApdu(), "BdbCard::checkCardData",
                            formatMessage(MessageId::ErrorReadingChipcardData));
    if (data.at(0) != kCardDataTag) {
        raise<InitMediaException>(kSource, MessageId::ChipcardVersionCannotDetermined,
                                  data.toHexString());
    }
    // Byte 2 decides variant and media type together: C2 xx 22 gives variant 2 and media type 10.
    // An unknown value throws and leaves both members as they were.
    switch (data.at(2)) {
    case 0x21:
        variant_ = 1;
        mediaType_ = 9;
        break;
    case 0x22:
        variant_ = 2;
        mediaType_ = 10;
        break;
    case 0x23:
        variant_ = 3;
        mediaType_ = 5;
        break;
    default:
        raise<InitMediaException>(kSource, MessageId::ChipcardVersionUnknown, data.toHexString());
    }
}

int32_t BdbCard::getMaxBankCount()
{
    // -1 means not read yet. Later calls answer from the member and neither select the application
    // nor touch the key log.
    if (bankSlotCount_ == -1) {
        bankSlotCount_ = getDF_BANKING()->getEF_KEY_LOG()->getBankCount();
    }
    return bankSlotCount_;
}

// With five bank slots, 0x86 to 0x8A all become 0x86 on a variant-1 card, while 0x8B is returned
// unchanged. The variant is tested first, so other cards never read the key log here.
unsigned char BdbCard::mapVariant1CipherKey(unsigned char keyReference)
{
    if (isVariant1() && keyReference >= kFirstUserCipherKey &&
        keyReference < kFirstUserCipherKey + getMaxBankCount()) {
        return kFirstUserCipherKey;
    }
    return keyReference;
}

// The encipher command carries only the data, so the key must be set right before it. No
// application is selected here; the caller has to have done that.
ByteArray BdbCard::encypher(unsigned char keyReference, const ByteArray& data)
{
    sendCommandExpectOk(CardBaseFunctions::mseSetEncipherKeyApdu(keyReference), "BdbCard::encypher",
                        formatMessage(MessageId::SelectingMseFailed));
    return sendCommandExpectOk(CardBaseFunctions::psoEncipherApdu(data), "BdbCard::encypher",
                               formatMessage(MessageId::EncryptingMessageKeyFailed));
}

ByteArray BdbCard::decypher(unsigned char privateKeyReference, unsigned char publicKeyReference,
                            const ByteArray& cryptogram)
{
    sendCommandExpectOk(
        CardBaseFunctions::mseSetDecipherKeyPairApdu(privateKeyReference, publicKeyReference),
        "BdbCard::decypher", formatMessage(MessageId::SelectingMseDecryptionFailed));
    ByteArray plain =
        sendCommandExpectOk(CardBaseFunctions::psoDecipherApdu(cryptogram), "BdbCard::decypher",
                            formatMessage(MessageId::DecryptionNotPossible));
    // Marked before it leaves the method, because it holds decrypted data.
    plain.setSensitive();
    return plain;
}

// Three commands that depend on their order: key pair, hash value, signature. The last one carries
// no parameters and works on what the first two left on the card.
ByteArray BdbCard::computeSignature(unsigned char privateKeyReference,
                                    unsigned char publicKeyReference, const ByteArray& hashValue)
{
    sendCommandExpectOk(
        CardBaseFunctions::mseSetSignKeyPairApdu(privateKeyReference, publicKeyReference),
        "BdbCard::computeSignature", formatMessage(MessageId::SelectingMseSignatureFailed));
    sendCommandExpectOk(CardBaseFunctions::psoHashApdu(hashValue), "BdbCard::computeSignature",
                        formatMessage(MessageId::ErrorSettingHashValue));
    return sendCommandExpectOk(CardBaseFunctions::psoComputeDigitalSignatureApdu(),
                               "BdbCard::computeSignature",
                               formatMessage(MessageId::SigningFailed));
}

bool BdbCard::verifySignature(unsigned char keyReference, const ByteArray& hashValue,
                              const ByteArray& signature)
{
    sendCommandExpectOk(CardBaseFunctions::mseSetVerifyKeyApdu(keyReference),
                        "BdbCard::verifySignature", formatMessage(MessageId::SelectingMseFailed));
    sendCommandExpectOk(CardBaseFunctions::psoHashApdu(hashValue), "BdbCard::verifySignature",
                        formatMessage(MessageId::ErrorSettingHashValue));
    // Sent without the expect-OK helper, since a wrong signature has to come back as false and not
    // as an exception.
    const CardResponse response = sendCommand(
        CardBaseFunctions::psoVerifyDigitalSignatureApdu(signature), "BdbCard::verifySignature");
    if (response.getStatusWord() == StatusWords::kOk) {
        return true;
    }
    if (response.getStatusWord() == kSignatureWrong) {
        return false;
    }
    throw CardCommandException(formatMessageWithStatusText(MessageId::VerificationSignatureFailed,
                                                           response.getStatusWord()),
                               response, __LINE__, kSource.text());
}

// The terminal code comes before the mapping, which may itself read the key log on a variant-1
// card.
void BdbCard::generatePublicKeyPair(unsigned char keyReference, unsigned char keyLength)
{
    setStatus(MediaStatus::KeyGenerationBegin);
    try {
        verifyTerminalCode();
        const unsigned char reference = mapVariant1CipherKey(keyReference);
        sendCommandExpectOk(CardBaseFunctions::generateKeyPairApdu(reference, keyLength),
                            "BdbCard::generatePublicKeyPair",
                            formatMessage(MessageId::KeyGenerationError));
    } catch (...) {
        // Reports the end on failure as well, so a listener that saw the begin is not left
        // waiting; the exception then goes on unchanged.
        setStatus(MediaStatus::KeyGenerationEnd);
        throw;
    }
    setStatus(MediaStatus::KeyGenerationEnd);
}

// The command is built completely, key log reads included, before it is sent, so an unfit buffer
// reference throws without an activation attempt.
void BdbCard::activateKeyPair(unsigned char keyReference, unsigned char p2)
{
    verifyTerminalCode();
    sendCommandExpectOk(buildActivateKeyPairCommand(keyReference, p2), "BdbCard::activateKeyPair",
                        formatMessage(MessageId::KeyPairActivationError));
}

// Takes number and version from the descriptor already stored for the buffer and adds the
// activated status and the kind. Only the two buffers 0x8F and 0x8E are accepted.
ByteArray BdbCard::buildActivateKeyPairCommand(unsigned char keyReference, unsigned char p2)
{
    BdbCardKeyDescriptor descriptor;
    descriptor.setStatus(kStatusActivated);
    if (keyReference == kSigningKeyBuffer) {
        descriptor.setKind(kKindSigning);
    } else if (keyReference == kCipherKeyBuffer) {
        descriptor.setKind(kKindCipher);
    } else {
        raise<ParameterException>(kSource, MessageId::TransmittedBufferIdDoesNotFitAny);
    }
    descriptor.setNumber(
        getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyReference).getNumber());
    descriptor.setVersion(
        getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(keyReference).getVersion());
    // Header F0 47, then the buffer reference as P1, p2, the length byte and the descriptor. The
    // descriptor must serialise to exactly kLength bytes, or the length byte would not match the
    // data.
    ByteArray command = ByteArray::fromHex("F047");
    command.append(keyReference);
    command.append(p2);
    command.append(static_cast<unsigned char>(BdbCardKeyDescriptor::kLength));
    command.append(descriptor.toByteArray());
    return command;
}

} // namespace SecurityApi
