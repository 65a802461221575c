// Signing through the Secoder: the system prepares the card (security
// environment, the hash as far as the system computed it), and the Secoder
// finishes the hash over what it showed, writes the hash value into the
// card command at the position given and sends it to the card.
#include "SeccosCard/SecoderApplication.h"

#include "CardCommon/CardBaseFunctions.h"
#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SecoderApplicationSupport.h"

namespace SecurityApi {

namespace {

using namespace SecoderApplicationSupport;

// Second byte of the Secoder command that transmit wraps around a finished card command.
constexpr unsigned char kInsTransmit = 0x74;
constexpr unsigned char kKeyQualifier = 0x80;
constexpr unsigned char kAutKeyNumber = 0x02;
constexpr unsigned char kSigKeyNumber = 0x04;
constexpr unsigned char kKeyVersion = 0xFF;
// Used by computeVisualAckSignature as the offset at which the hash goes into the card command, so
// it has to match the layout of both acknowledgement commands.
constexpr unsigned char kPlaceholderLength = 20;

constexpr const char* kWithAutKey = "SecoderApplication::computeSignatureWithAutKey";
constexpr const char* kWithSigKey = "SecoderApplication::computeSignatureWithSigKey";
constexpr const char* kEmvMac = "SecoderApplication::computeVisualAckEmvMac";
constexpr const char* kVisualAck = "SecoderApplication::computeVisualAckSignature";

// Two bytes, offset then length, as transmit appends them. Each is cut to one byte, so both values
// must stay below 256: position(23, 4) gives 17 04.
ByteArray position(uint32_t offset, uint32_t length)
{
    ByteArray bytes(static_cast<unsigned char>(offset));
    bytes.append(static_cast<unsigned char>(length));
    return bytes;
}

// The GENERATE AC data of a SECCOS 5 card, whose bytes 23 to 26 the
// Secoder fills with the hash.
ByteArray templateA()
{
    // The pieces add up to 43 bytes, 12 + 1 + 4 + 2 + 18 + 2 + 3 + 1, the same size as templateB.
    // A change to one piece shifts everything after it, and the position given in
    // computeVisualAckEmvMac with it.
    ByteArray data(12u, static_cast<unsigned char>(0x00));
    data.append(0x80);
    data.append(ByteArray(4u, static_cast<unsigned char>(0x00)));
    data.append(ByteArray::fromHex("0999"));
    // This run covers offsets 19 to 36, so the four hash bytes at 23 to 26 replace zeros only.
    data.append(ByteArray(18u, static_cast<unsigned char>(0x00)));
    data.append(ByteArray::fromHex("2080"));
    data.append(ByteArray(3u, static_cast<unsigned char>(0x00)));
    data.append(0x34);
    return data;
}

// All zeros, because the hash goes in at offset 0 and the rest stays empty. Both lengths used with
// it, 20 and 29, fit into the 43 bytes.
ByteArray templateB()
{
    return ByteArray(43u, static_cast<unsigned char>(0x00));
}

} // namespace

bool SecoderApplication::isPreSeccos6Card() const
{
    const int32_t type = card().getMediaType();
    return type == 3 || type == 8;
}

// A hasher passed in wins over the card's generation. Only a null one is replaced, by `seccos5`
// for media types 3 and 8 and by `other` for the rest.
HeapObjectPtr<Hasher> SecoderApplication::hasherOr(HeapObjectPtr<Hasher> hasher, int32_t seccos5,
                                                   int32_t other)
{
    if (hasher) {
        return hasher;
    }
    return HasherFactory::createHasher(isPreSeccos6Card() ? seccos5 : other);
}

void SecoderApplication::startChainedHash(Hasher& hasher, const std::string& operation)
{
    const uint32_t pending = hasher.getPendingLength();
    // An intermediate hash exists only at a block boundary, so zeros fill the open block: with
    // 64-byte blocks and 10 bytes pending, 54 are added. With nothing pending the step must be
    // skipped, or a whole block of zeros would enter the hash.
    if (pending > 0) {
        hasher.update(ByteArray(hasher.getBlockSize() - pending, 0x00));
    }
    ByteArray command;
    // Without a processed block there is no state to hand over, and the card starts the hash from
    // its initial value.
    if (!hasher.hasProcessedData()) {
        command = CardBaseFunctions::psoHashInitChainedApdu();
    } else {
        ByteArray state = hasher.getIntermediateHash();
        state.append(hasher.getProcessedBitCount());
        // Class 10 marks a chained command, so the hash stays open for the part the Secoder adds.
        // Tag 90 holds the intermediate hash followed by the count of bits processed, and the
        // outer length is two more for tag and length byte: a state of 40 bytes gives 2A 90 28.
        command = ByteArray::fromHex("102A90A0");
        command.append(static_cast<unsigned char>(state.size() + 2));
        command.append(0x90);
        command.append(static_cast<unsigned char>(state.size()));
        command.append(state);
    }
    card().sendCommandExpectOk(command, operation,
                               formatMessage(MessageId::ErrorInitializingHashValueComputation));
}

ByteArray SecoderApplication::transmit(const ByteArray& cardCommand, const ByteArray& hashPosition,
                                       const std::string& operation)
{
    ByteArray data = applicationHandle();
    data.append(0x00);
    // The card command's length goes into a single byte. The handle, the zero, that byte and the
    // position count towards the limit of secoderCommand as well, so a command just under 256
    // bytes is still refused there.
    if (cardCommand.size() > 0xFF) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
    data.append(static_cast<unsigned char>(cardCommand.size()));
    data.append(cardCommand);
    data.append(hashPosition);
    const CardResponse response = sendSecoderCommand(
        secoderCommand(kInsTransmit, data, true, MessageId::DataDoesNotFitIntoActualByteArray),
        operation);
    const uint16_t statusWord = response.getStatusWord();
    // This answer counts as a success and its data is returned. Only the selection is lost, so the
    // next computeSignature needs an application selected again.
    if (statusWord == 0x9100) {
        // The Secoder has gone back to its default application.
        selectedApplication_ = Default;
    } else if (statusWord != 0x9000) {
        raiseTransmissionFailed(statusWord);
    }
    return response.getData();
}

// Selects the signature directory and then picks the key by the selected application. The two key
// methods do neither of these themselves, so a caller who uses them directly has to see to both
// first.
ByteArray SecoderApplication::computeSignature(int32_t scheme, HeapObjectPtr<Hasher> hasher)
{
    requireInitialised();
    card().selectDF_SIG();
    if (selectedApplication_ == Aut) {
        return computeSignatureWithAutKey(scheme, std::move(hasher));
    }
    if (selectedApplication_ == Sig) {
        return computeSignatureWithSigKey(scheme, std::move(hasher));
    }
    // Reached with the default or the TAN application selected. raiseCommand does not return,
    // hence no return value here.
    raiseCommand(MessageId::RequiredApplicationNotSelected);
}

ByteArray SecoderApplication::computeSignatureWithAutKey(int32_t scheme,
                                                         HeapObjectPtr<Hasher> hasher)
{
    hasher = hasherOr(std::move(hasher), HashAlgorithmSha1, HashAlgorithmSha256);
    const int32_t algorithm = hasher->getAlgorithm();
    const uint32_t digestLength = hasher->getDigestLength();
    const ByteArray prefix = SeccosCard::getDigestInfoPrefix(scheme, algorithm);
    SeccosCard& seccos = card();
    // The hash algorithm and the key are set before the chained hash starts, because the card
    // computes with the security environment in force at that time.
    seccos.sendCommandExpectOk(
        CardBaseFunctions::mseSetHashApdu(SeccosCard::getHashAlgorithmId(algorithm)), kWithAutKey,
        formatMessage(MessageId::SelectingMseSignatureFailed));
    seccos.sendCommandExpectOk(CardBaseFunctions::mseSetAuthenticationApdu(
                                   kKeyQualifier, kAutKeyNumber, kKeyVersion,
                                   SeccosCard::getAuthenticationAlgorithmId(scheme, algorithm)),
                               kWithAutKey, formatMessage(MessageId::SelectingMseSignatureFailed));
    startChainedHash(*hasher, kWithAutKey);
    // The digest's place is filled with FF and the position tells the Secoder where to write the
    // real value. A prefix of 19 bytes and a digest of 32 give the position 13 20.
    ByteArray placeholder = prefix;
    placeholder.append(ByteArray(digestLength, 0xFF));
    const ByteArray signature = transmit(CardBaseFunctions::internalAuthenticateLeApdu(placeholder),
                                         position(prefix.size(), digestLength), kWithAutKey);
    // Set only after transmit has succeeded, so a failed attempt leaves the record of the
    // signature before it. computeVisualAckSignature depends on it.
    lastSignature_ = {true, algorithm, static_cast<int32_t>(digestLength)};
    return signature;
}

ByteArray SecoderApplication::computeSignatureWithSigKey(int32_t scheme,
                                                         HeapObjectPtr<Hasher> hasher)
{
    SeccosCard& seccos = card();
    // The PIN comes first, so that no PIN entry falls between setting the security environment,
    // starting the hash and signing.
    seccos.verifyDigitalPin();
    hasher = hasherOr(std::move(hasher), HashAlgorithmRipemd160, HashAlgorithmSha256);
    const int32_t algorithm = hasher->getAlgorithm();
    const uint32_t digestLength = hasher->getDigestLength();
    seccos.sendCommandExpectOk(
        CardBaseFunctions::mseSetHashApdu(SeccosCard::getHashAlgorithmId(algorithm)), kWithSigKey,
        formatMessage(MessageId::SelectingMseSignatureFailed));
    seccos.sendCommandExpectOk(CardBaseFunctions::mseSetDigitalSignatureApdu(
                                   kKeyQualifier, kSigKeyNumber, kKeyVersion,
                                   SeccosCard::getSignatureAlgorithmId(scheme, algorithm)),
                               kWithSigKey,
                               formatMessage(MessageId::SelectingMseDigitalSignatureFailed));
    startChainedHash(*hasher, kWithSigKey);
    // Unlike the command for the aut key, this one has no placeholder to fill, so the hash
    // position stays empty.
    const ByteArray signature =
        transmit(CardBaseFunctions::psoComputeDigitalSignatureApdu(), ByteArray(), kWithSigKey);
    lastSignature_ = {true, algorithm, static_cast<int32_t>(digestLength)};
    return signature;
}

ByteArray SecoderApplication::computeVisualAckEmvMacForCard()
{
    return computeVisualAckEmvMac(isPreSeccos6Card() ? HashAlgorithmSha1 : HashAlgorithmSha256);
}

ByteArray SecoderApplication::computeVisualAckEmvMac(int32_t hashAlgorithm)
{
    const bool seccos5 = isPreSeccos6Card();
    // Checked before any command changes the card's state. The default from
    // computeVisualAckEmvMacForCard, SHA-1 for these cards, passes.
    if (seccos5 && hashAlgorithm != HashAlgorithmSha1 && hashAlgorithm != HashAlgorithmRipemd160) {
        raise<NotSupportedException>(kSource, MessageId::InvalidParameterSignature);
    }
    requireInitialised();
    if (selectedApplication_ != Tan) {
        raiseCommand(MessageId::RequiredApplicationNotSelected);
    }
    SeccosCard& seccos = card();
    seccos.selectDF_TAN();
    // The order matters: the processing options open the EMV transaction in the TAN directory just
    // selected, and GENERATE AC at the end needs that transaction.
    seccos.sendCommandExpectOk(CardBaseFunctions::getProcessingOptionsApdu(), kEmvMac,
                               formatMessage(MessageId::GetProcessingOptionsFailed));
    presentTanPin();
    seccos.sendCommandExpectOk(
        CardBaseFunctions::mseSetHashApdu(SeccosCard::getHashAlgorithmId(hashAlgorithm)), kEmvMac,
        formatMessage(MessageId::SelectingMseSignatureFailed));
    // No hasher takes part here, so the hash starts empty and holds only what the Secoder adds.
    // lastSignature_ is left as it was.
    seccos.sendCommandExpectOk(CardBaseFunctions::psoHashInitChainedApdu(), kEmvMac,
                               formatMessage(MessageId::ErrorInitializingHashValueComputation));
    if (seccos5) {
        return transmit(CardBaseFunctions::generateAcApdu(templateA()), position(23, 4), kEmvMac);
    }
    // The position covers 29 bytes from the start for SHA-256 and 20 for any other hash, the full
    // length of a SHA-1 or RIPEMD-160 digest.
    return transmit(CardBaseFunctions::generateAcExtendedApdu(templateB()),
                    position(0, hashAlgorithm == HashAlgorithmSha256 ? 29 : 20), kEmvMac);
}

void SecoderApplication::presentTanPin()
{
    requireInitialised();
    if (selectedApplication_ != Tan) {
        raiseCommand(MessageId::RequiredApplicationNotSelected);
    }
    SeccosCard& seccos = card();
    if (seccos.getTanPinRetryCounter() != 0) {
        seccos.verifyAutoTanPin();
    } else {
        seccos.verifyTanPin();
    }
}

ByteArray SecoderApplication::computeVisualAckSignature(int32_t scheme, bool withReaderId)
{
    requireInitialised();
    // One of the two signature methods must have succeeded on this object before, as the hash
    // algorithm and digest length come from there.
    if (!lastSignature_.made) {
        raise<ParameterException>(kSource, MessageId::InternalError);
    }
    const int32_t algorithm = lastSignature_.hashAlgorithm;
    const auto digestLength = static_cast<unsigned char>(lastSignature_.digestLength);
    // After a signature with the sig key, or after 91 00 has reset the selection, aut is selected
    // here and stays selected, so a caller who goes on with sig must select it again.
    if (selectedApplication_ != Aut) {
        selectAutApplication();
    }
    SeccosCard& seccos = card();
    seccos.selectDF_SIG();
    seccos.sendCommandExpectOk(CardBaseFunctions::mseSetAuthenticationApdu(
                                   kKeyQualifier, kAutKeyNumber, kKeyVersion,
                                   SeccosCard::getAuthenticationAlgorithmId(scheme, algorithm)),
                               kVisualAck, formatMessage(MessageId::SelectingMseSignatureFailed));
    const ByteArray command =
        withReaderId ? CardBaseFunctions::visualAckApdu(digestLength, getCardReaderId())
                     : CardBaseFunctions::visualAckTemplateApdu(digestLength);
    // For a 32-byte digest the position is 14 20. No hash is set or started on the card in this
    // method, unlike in the signing methods.
    return transmit(command, position(kPlaceholderLength, digestLength), kVisualAck);
}

} // namespace SecurityApi
