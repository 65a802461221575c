/*
 * Carries out the signing operations on a security box and fills the output parameters with the
 * results. computeSignatureData picks one kind of input, order data, a template or ready hash
 * values, and has the signer sign it; the login and upload variants sign data of their own. These
 * paths meet in writeSignatureOutput, which reads the signature back from the signer and therefore
 * has to come after the signing. The user-key functions stand beside this path: they collect
 * public keys, write them out and may sign them through the box's signAut.
 */
#include "Signing/SignProcessor.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Text/StringTokenizer.h"
#include "Core/Base64Decoder.h"
#include "Core/Base64Encoder.h"
#include "Core/DiskFiles.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/ParameterNames.h"
#include "Core/Substitutor.h"
#include "Core/Tools.h"
#include "Signing/AutSigningAdapter.h"
#include "Signing/DigSigningAdapter.h"
#include "Signing/SigningPreparer.h"

#include <memory>
#include <utility>

namespace ZeroradaRudazazUdozar::SignProcessor {

namespace {

using SecurityApi::ByteArray;
using SecurityApi::HeapArray;
using SecurityApi::makeHeapObject;
using SecurityApi::PublicKeyRSA;

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SignProcessor"};

// The logger may be null; this function and the next one let the callers log without testing for
// it.
void info(const Ptr<Logger>& logger, const std::string& text)
{
    if (logger) {
        logger->info(text);
    }
}

void debug(const Ptr<Logger>& logger, const std::string& text)
{
    if (logger) {
        logger->debug(text);
    }
}

std::string base64(const ByteArray& bytes)
{
    return Tools::byteArrayToBase64(bytes);
}

std::string decimal(int32_t value)
{
    return Tools::toString(static_cast<long>(value));
}

// An absent number becomes an empty text and not "0", so that a missing key number stays distinct
// from the number zero in the output and in signed key data.
std::string decimal(const Optional<uint16_t>& value)
{
    return value.has_value() ? decimal(static_cast<int32_t>(*value)) : std::string();
}

// The medium keeps the user's key numbers (a chip card with its notepad, a
// key file); the certificate store does not.
bool hasUserKeyInfo(BaseSecurityBox& box)
{
    return box.isMediumStoreSupported();
}

// Each item is encoded by itself. A comma does not occur in Base64, so the list can be split
// again, and an empty item keeps its place: "a", "" and "b" give "YQ==,,Yg==".
std::string joinedBase64(const HeapArray<std::string>& items)
{
    std::string joined;
    for (uint32_t i = 0; i < items.getCount(); ++i) {
        if (i > 0) {
            joined += ",";
        }
        joined += Tools::base64Encode(items[i]);
    }
    return joined;
}

std::string joinedBase64(const HeapArray<ByteArray>& items)
{
    std::string joined;
    for (uint32_t i = 0; i < items.getCount(); ++i) {
        if (i > 0) {
            joined += ",";
        }
        joined += base64(items[i]);
    }
    return joined;
}

// The modulus is read from the first key and the exponent from the second. The callers fetch the
// same key twice for them.
void setKeyVariables(Substitutor& substitutor, const char* modulusName, const char* exponentName,
                     const PublicKeyRSA& modulusKey, const PublicKeyRSA& exponentKey)
{
    substitutor.setVariable(modulusName, base64(modulusKey.getModulus()));
    substitutor.setVariable(exponentName, base64(exponentKey.getExponent()));
}

// Order data are numbered from 1: the parameter's name is the prefix followed by the decimal
// number. The result refers to the text that was found instead of copying it, so it must not be
// used after the parameters change. A missing parameter gives an empty view and is processed like
// empty data.
std::string_view orderDataText(const InputParameters& input, int32_t n)
{
    const std::string* text =
        input.getParamMap()->find(std::string(ParamName::OrderData) + std::to_string(n));
    return text == nullptr ? std::string_view() : std::string_view(*text);
}

// Room for the Base64 of filled order data: as much as the text would take
// if filling did not change its length, and a little more for the keys that
// replace placeholders, so that the text is seldom moved while it grows.
size_t encodedRoom(std::string_view text)
{
    const size_t decoded = Base64Decoder::maxDecodedSize(text.size());
    // For 48 KiB of decoded data the allowance is 768 bytes (one 64th) plus 4096. It is a reserve
    // and no limit; a longer result makes the string grow.
    return Base64Encoder::encodedSize(decoded + decoded / 64 + 4096);
}

// One pass over an order-data item, for data of any size: each slice of the
// text is decoded, filled, hashed and Base64-encoded into `encoded` while it
// is in the cache, and no form of the item is ever held whole except that
// result. Returns the hash value.
ByteArray fillOrderData(std::string_view text, const Substitutor& substitutor,
                        SigningInterface& signer, std::string& encoded)
{
    // A slice's decoded bytes fit the buffer; 48 KiB of them stay in the
    // processor's cache on their way through the filter and the digest.
    constexpr size_t kSlice = 65536;
    encoded.reserve(encodedRoom(text));
    Base64Encoder encoder(encoded);
    // Set as the last step of the source below, so that it tells after the call whether the source
    // ran to its end.
    bool filled = false;
    // Control is turned round here: the signer calls this source and hands it the receiver of the
    // digest. The loop over the slices therefore runs inside the hash computation.
    const ByteArray hashValue =
        signer.computeFilteredHashValue([&](const SecurityApi::PieceReceiver& hash) {
            // Digest and encoder receive the same filled pieces, so the hash value belongs to the
            // very data that are handed out. Hashing the decoded slices directly would cover the
            // placeholders instead of their values.
            const Substitutor::Receiver receive = [&hash, &encoder](std::string_view piece) {
                hash(piece);
                encoder.encode(piece);
            };
            // One buffer serves all slices, so the memory for decoded data does not grow with the
            // size of the item.
            const auto buffer = std::make_unique<char[]>(Base64Decoder::maxDecodedSize(kSlice));
            // Decoder and filling live longer than a single slice, because a slice can end in the
            // middle of something, such as a placeholder whose second half comes with the next
            // one.
            Base64Decoder decoder;
            Substitutor::Stream filling(substitutor);
            // substr shortens the last slice by itself: 150000 characters are taken as 65536,
            // 65536 and 18928. An empty text skips the loop and just finishes the filling.
            for (size_t at = 0; at < text.size(); at += kSlice) {
                const size_t length = decoder.decode(text.substr(at, kSlice), buffer.get());
                filling.add(std::string_view(buffer.get(), length), receive);
            }
            // Hands on what the filling may still hold back at the end of the data. It has to run
            // inside the source, while the digest still accepts pieces.
            filling.finish(receive);
            filled = true;
        });
    // A signer that returned a hash value without running the source would leave the encoded text
    // empty and unrelated to that value, so nothing may be signed with it.
    if (!filled) {
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "The order data were not handed to the hash computation.");
    }
    // The last Base64 group can be written just when no more pieces follow; the text is complete
    // from here on.
    encoder.finish();
    return hashValue;
}

// Fills the order data with the user's new public keys and certificates, then signs the hash value
// of each item. The keys are read from the box here, so the box must already have them when this
// function is called.
void signOrderData(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                   const Ptr<OutputParameters>& output, const Ptr<BaseSecurityBox>& box,
                   const Ptr<SigningInterface>& signer)
{
    Substitutor substitutor;
    // The box is asked anew for each variable of a key.
    setKeyVariables(substitutor, "Base64NewUserSignKeyModulus", "Base64NewUserSignKeyExponent",
                    box->getNewPublicUserSignKey(), box->getNewPublicUserSignKey());
    if (box->isUserCiphKeySupported()) {
        setKeyVariables(substitutor, "Base64NewUserCiphKeyModulus", "Base64NewUserCiphKeyExponent",
                        box->getNewPublicUserCiphKey(), box->getNewPublicUserCiphKey());
    }
    setKeyVariables(substitutor, "Base64NewUserDigSignKeyModulus",
                    "Base64NewUserDigSignKeyExponent", box->getNewPublicUserDigSignKey(),
                    box->getNewPublicUserDigSignKey());
    substitutor.setVariable("Base64NewUserSignKeyCertificate",
                            base64(box->getNewUserSignKeyCertificate()));
    substitutor.setVariable("Base64NewUserDigSignKeyCertificate",
                            base64(box->getNewUserDigSignKeyCertificate()));

    auto hashValues = makeHeapObject<HeapArray<ByteArray>>();
    auto filledTexts = makeHeapObject<HeapArray<std::string>>();
    for (int32_t n = 1; n <= input->countOrderData(); ++n) {
        std::string encoded;
        // The text grows in a local string and is then swapped into an empty list entry, so that a
        // large item changes its owner without a copy. Hash values and texts are added in step:
        // the entry at index i of both lists belongs to order data i + 1.
        hashValues->add(fillOrderData(orderDataText(*input, n), substitutor, *signer, encoded));
        (*filledTexts)[filledTexts->add(std::string())].swap(encoded);
    }
    // The list is parsed before the first signature is made, so an invalid element ends the call
    // with nothing signed. Methods are matched to hash values by position.
    const auto methods = parseSecurityMethodList(logger, input, box);
    signer->signHashValueList(hashValues, methods);
    (*output)[OutputField::HashValueList] = joinedBase64(*hashValues);
    output->setOrderDataList(std::move(filledTexts));
}

// Sets the same variables for each kind of medium; those that do not apply become empty. A
// template can thus name any of them without knowing whether a card or a file signs.
void fillMediumVariables(Substitutor& substitutor, BaseSecurityBox& box,
                         const std::string& signatureId)
{
    substitutor.setVariable("UserID", box.getUserId());
    substitutor.setVariable("BankCode", box.getBankCode());
    if (box.isChipCard()) {
        const std::string cid = box.getMediaId();
        substitutor.setVariable("CID", cid);
        // The card's id is hexadecimal text, and its bytes are encoded, not its digits: "0A1B"
        // stands for two bytes and gives "Chs=".
        substitutor.setVariable("Base64CID", Tools::base64Encode(Tools::hexToBinary(cid)));
        substitutor.setVariable("CardReaderClass", box.getCardReaderClass().toString());
        substitutor.setVariable("SecoderCardReaderId",
                                Tools::toHex(box.getSecoderCardReaderId().toStdString()));
        substitutor.setVariable("CustSysID", "");
    } else {
        for (const char* name : {"CID", "Base64CID", "CardReaderClass", "SecoderCardReaderId"}) {
            substitutor.setVariable(name, "");
        }
        substitutor.setVariable("CustSysID", box.getCustSysId());
    }
    substitutor.setVariable("SignatureID", signatureId);
    // The conditions below also decide whether a getter is called at all: a box without key
    // numbers is not asked for them, and the digital ones need support for digital signatures as
    // well.
    const bool keyInfo = hasUserKeyInfo(box);
    substitutor.setVariable("UserSignKeyNumber",
                            keyInfo ? decimal(box.getUserSignKeyNumber()) : "");
    substitutor.setVariable("UserSignKeyVersion",
                            keyInfo ? decimal(box.getUserSignKeyVersion()) : "");
    const bool digitalKeyInfo = keyInfo && box.supportsDigitalSignature();
    substitutor.setVariable("UserDigSignKeyNumber",
                            digitalKeyInfo ? decimal(box.getUserDigSignKeyNumber()) : "");
    substitutor.setVariable("UserDigSignKeyVersion",
                            digitalKeyInfo ? decimal(box.getUserDigSignKeyVersion()) : "");
}

void signTemplate(const Ptr<InputParameters>& input, const Ptr<OutputParameters>& output,
                  BaseSecurityBox& box, SigningInterface& signer, const std::string& signatureId)
{
    Substitutor substitutor;
    fillMediumVariables(substitutor, box, signatureId);
    const std::string hashFragment = input->get("HashFragment");
    // The hash fragment comes before the signature fragment, because its filled text and its hash
    // value become variables which the signature fragment may contain. Without a hash fragment
    // these three variables are not set.
    if (!hashFragment.empty()) {
        std::string filled = substitutor.substitute(Tools::base64Decode(hashFragment));
        const ByteArray hashValue = signer.computeHashValue(ByteArray(filled));
        // The filled text is moved away here, so the hash value had to be computed before.
        substitutor.setVariable("HashFragment", std::move(filled));
        substitutor.setVariable("Base64HashValue", base64(hashValue));
        // This variable holds the raw bytes of the digest, for templates that embed it in binary
        // form; the one above holds them in Base64.
        substitutor.setVariable("HashValue", hashValue.toStdString());
        (*output)[OutputField::HashValue] = base64(hashValue);
    }
    signer.sign(ByteArray(substitutor.substitute(Tools::base64Decode(input->get("SigFragment")))));
}

Ptr<HeapArray<ByteArray>> decodedHashValues(const std::string& list)
{
    auto hashValues = makeHeapObject<HeapArray<ByteArray>>();
    SecurityApi::StringTokenizer items(list, ',');
    while (items.hasMoreTokens()) {
        // The order of the list is kept, since methods and signatures are matched to the hash
        // values by position.
        hashValues->add(Tools::base64ToByteArray(items.nextToken()));
    }
    return hashValues;
}

// Appends one key to the text that is signed: modulus and exponent as raw bytes, then number and
// version as decimal digits, without separators. Number 2 and version 1 add "21"; absent ones add
// nothing. Whoever verifies the signature has to build the same bytes, so order and form must not
// change.
void appendKeyPart(std::string& text, const ByteArray& modulus, const ByteArray& exponent,
                   const Optional<uint16_t>& number, const Optional<uint16_t>& version)
{
    text += modulus.toStdString();
    text += exponent.toStdString();
    text += decimal(number);
    text += decimal(version);
}

// The output carries modulus and exponent in Base64, unlike the raw bytes of the signed text. All
// four fields are written in each call; an absent number leaves an empty text in its field.
void writeKeyFields(OutputParameters& output, OutputField modulusField, OutputField exponentField,
                    OutputField numberField, OutputField versionField, const ByteArray& modulus,
                    const ByteArray& exponent, const Optional<uint16_t>& number,
                    const Optional<uint16_t>& version)
{
    output[modulusField] = base64(modulus);
    output[exponentField] = base64(exponent);
    output[numberField] = decimal(number);
    output[versionField] = decimal(version);
}

// Modulus and exponent must both be there; a key with just one of them counts as absent.
bool isPresent(const PublicKeyRSA& key)
{
    return !key.getModulus().empty() && !key.getExponent().empty();
}

} // namespace

Ptr<SigningInterface> makeAutSigningAdapter(Ptr<BaseSecurityBox> box)
{
    return makeHeapObject<AutSigningAdapter>(std::move(box));
}

Ptr<SigningInterface> makeDigSigningAdapter(Ptr<BaseSecurityBox> box)
{
    return makeHeapObject<DigSigningAdapter>(std::move(box));
}

// Takes a hasher besides the box and combines it with the adapter for authentication signatures in
// a SigningPreparer; callers see the same SigningInterface as with the plain adapter.
Ptr<SigningInterface> makeAutSigningPreparer(Ptr<BaseSecurityBox> box,
                                             Ptr<SecurityApi::Hasher> hasher)
{
    return makeHeapObject<SigningPreparer<AutSigningAdapter>>(std::move(box), std::move(hasher));
}

Ptr<SigningInterface> makeDigSigningPreparer(Ptr<BaseSecurityBox> box,
                                             Ptr<SecurityApi::Hasher> hasher)
{
    return makeHeapObject<SigningPreparer<DigSigningAdapter>>(std::move(box), std::move(hasher));
}

// The first input found wins, in the order of the tests: order data, template, list of hash
// values, single hash value. If both a list and a single value are given, the single one is
// ignored. With no input at all nothing is signed here, but the output is still written with the
// data of the box.
void computeSignatureData(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                          const Ptr<OutputParameters>& output, const Ptr<BaseSecurityBox>& box,
                          const Ptr<SigningInterface>& signer)
{
    info(logger, "--- computeSignatureData ---");
    if (input->countOrderData() > 0) {
        signOrderData(logger, input, output, box, signer);
    } else {
        // The counter goes into the signed text, so it has to be known before signing. The output
        // field SignatureID is filled from the same getCachedSignatureCounter.
        const std::string signatureId = signer->isSignatureCounterSupported()
                                            ? decimal(signer->getCachedSignatureCounter())
                                            : std::string();
        if (!input->get("SigFragment").empty()) {
            signTemplate(input, output, *box, *signer, signatureId);
        } else if (const std::string list = input->get("SigHashValueList"); !list.empty()) {
            const auto hashValues = decodedHashValues(list);
            signer->signHashValueList(hashValues, parseSecurityMethodList(logger, input, box));
        } else if (const std::string hashValue = input->get("SigHashValue"); !hashValue.empty()) {
            signer->signHashValue(Tools::base64ToByteArray(hashValue));
        }
    }
    writeSignatureOutput(input, output, box, signer);
}

Ptr<HeapArray<SecurityMethod>> parseSecurityMethodList(const Ptr<Logger>& /*logger*/,
                                                       const Ptr<InputParameters>& input,
                                                       const Ptr<BaseSecurityBox>& box)
{
    // The box's current method supplies the missing half for list elements that name just one
    // part.
    const SecurityMethod current = box->getSecurityMethod();
    const Optional<std::string> authName =
        current.hasAuthSignatureType()
            ? Optional<std::string>(current.getAuthSignatureType().getName())
            : std::nullopt;
    const Optional<std::string> digitalName =
        current.hasDigitalSignatureType()
            ? Optional<std::string>(current.getDigitalSignatureType().getName())
            : std::nullopt;

    auto methods = makeHeapObject<HeapArray<SecurityMethod>>();
    SecurityApi::StringTokenizer items(input->get("SecurityMethodList"), ',');
    // The count starts at 1 because it is shown to the user of the parameter in the error message.
    for (int32_t number = 1; items.hasMoreTokens(); ++number) {
        const std::string item = items.nextToken();
        Optional<std::string> accepted;
        // Three readings are tried in turn, and the first one the box accepts is used: the element
        // as it stands, behind the current authentication name, and before the current digital
        // name. With X002 and A006 as current types, "A005" is tried as "A005", "X002/A005" and
        // "A005/A006". A half the current method lacks is left out of the attempts.
        if (box->isValidSecurityMethod(item)) {
            accepted = item;
        } else if (authName.has_value() && box->isValidSecurityMethod(*authName + "/" + item)) {
            accepted = *authName + "/" + item;
        } else if (digitalName.has_value() &&
                   box->isValidSecurityMethod(item + "/" + *digitalName)) {
            accepted = item + "/" + *digitalName;
        }
        if (!accepted.has_value()) {
            // The first invalid element ends the parsing; the methods accepted before it are not
            // returned.
            SecurityApi::raise<InvalidInputParameterFormatException>(
                kSource, std::string("Plugin parameter '") + "SecurityMethodList" +
                             "': invalid list element " + decimal(number) + ":  " + item);
        }
        methods->add(box->parseSecurityMethod(*accepted));
    }
    // An absent or empty parameter gives null and not an empty list. The signers' list call has to
    // accept that, as DigSigningAdapter does, and then uses the box's type for each item.
    return methods->getCount() > 0 ? methods : nullptr;
}

// Copies the signer's results and the state of the box into the output. Fields that do not apply
// are left untouched and not set to an empty text, so a reader can tell them apart.
void writeSignatureOutput(const Ptr<InputParameters>& /*input*/,
                          const Ptr<OutputParameters>& output, const Ptr<BaseSecurityBox>& box,
                          const Ptr<SigningInterface>& signer)
{
    OutputParameters& out = *output;
    const bool digitalKey = box->supportsDigitalSignature();
    // There is a value just when the signer has signed a single item; without one neither the
    // signature nor its timestamp is written.
    if (const auto& value = signer->getSignatureValue(); value.has_value()) {
        out[OutputField::SignatureValue] = Tools::base64Encode(*value);
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
    }
    // The list may be null or empty, and then leaves the fields alone. The timestamp is taken at
    // the time of writing, after the signing.
    if (const auto& list = signer->getSignatureValueList(); list && list->getCount() > 0) {
        out[OutputField::SignatureValueList] = joinedBase64(*list);
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
    }
    if (signer->isSignatureCounterSupported()) {
        out[OutputField::SignatureID] = decimal(signer->getCachedSignatureCounter());
    }
    out[OutputField::UserID] = box->getUserId();
    out[OutputField::BankCode] = box->getBankCode();
    // Card fields and the customer system id exclude each other: a reader of the output finds
    // either the one group or the other.
    if (box->isChipCard()) {
        out[OutputField::CardType] = box->getCardType();
        out[OutputField::CID] = box->getMediaId();
        out[OutputField::CardReaderClass] = box->getCardReaderClass().toString();
        out[OutputField::IsInitialCardPIN] = Tools::toString(box->isPinInitial());
        out[OutputField::IsInitialSignaturePIN] = Tools::toString(box->isDigitalPinInitial());
    } else {
        out[OutputField::CustSysID] = box->getCustSysId();
    }
    out[OutputField::SecurityMethod] = box->getSecurityMethodName();
    // Kind and method name come from the signer, because the same box can stand behind an
    // authentication or a digital signer. The field SecurityMethod above names the method the box
    // is set to.
    out.setSignatureKeyType(signer->getSignatureKind());
    out[OutputField::SignatureMethod] = signer->getSignatureMethodName();
    if (const auto& names = signer->getSignatureMethodList(); names.has_value()) {
        out[OutputField::SignatureMethodList] = *names;
    }
    if (hasUserKeyInfo(*box)) {
        out[OutputField::UserSignKeyNumber] = decimal(box->getUserSignKeyNumber());
        out[OutputField::UserSignKeyVersion] = decimal(box->getUserSignKeyVersion());
        if (digitalKey) {
            out[OutputField::UserDigSignKeyNumber] = decimal(box->getUserDigSignKeyNumber());
            out[OutputField::UserDigSignKeyVersion] = decimal(box->getUserDigSignKeyVersion());
        }
    }
}

// Decides whether the user's public keys belong in the output, reads them from the box and passes
// them to addUserKeysToOutputParameters. The parameter `force` and the mode flag ForceSendUserKeys
// have the same effect.
void addUserKeysFromSecurityBox(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                const Ptr<OutputParameters>& output,
                                const Ptr<BaseSecurityBox>& box, bool force, bool noSign)
{
    force = force || input->hasModeFlag("ForceSendUserKeys");
    const bool cipherKey = box->isUserCiphKeySupported();
    // This flag is tested before `force` is looked at and so outweighs it: with both given, no
    // keys are sent.
    if (input->hasModeFlag("DoNotSendUserKeys")) {
        return;
    }
    const bool keyInfo = hasUserKeyInfo(*box);
    if (!force) {
        const bool cipherKeyUnknown = keyInfo && cipherKey && !box->isUserCiphKeyActive();
        // Without force, keys are sent if the signature key is not active or if a supported cipher
        // key is not. With an active signature key and an inactive cipher key, cipherKeyUnknown is
        // true and the function goes on. A medium that keeps no key numbers always returns here.
        if (!cipherKeyUnknown && (!keyInfo || box->isUserSignKeyActive())) {
            return;
        }
    }
    // This test stands outside the block above, so a DES medium sends no keys even when forced.
    if (box->isDesMedium()) {
        return;
    }
    const bool digitalKey = box->supportsDigitalSignature();
    if (keyInfo) {
        const PublicKeyRSA sign = box->getPublicUserSignKey();
        // For an unsupported key a default object takes the place of the real one, and the box is
        // not asked for it.
        const PublicKeyRSA cipher = cipherKey ? box->getPublicUserCiphKey() : PublicKeyRSA();
        const PublicKeyRSA digital = digitalKey ? box->getPublicUserDigSignKey() : PublicKeyRSA();
        // The flag keeps the numbers of such a default object out of the result: they are passed
        // on as absent and add no digits to the signed text.
        const auto number = [](const PublicKeyRSA& key, bool present) {
            return present ? Optional<uint16_t>(key.getKeyNumber()) : std::nullopt;
        };
        const auto version = [](const PublicKeyRSA& key, bool present) {
            return present ? Optional<uint16_t>(key.getKeyVersion()) : std::nullopt;
        };
        addUserKeysToOutputParameters(
            logger, input, output, box, sign.getModulus(), sign.getExponent(), number(sign, true),
            version(sign, true), cipher.getModulus(), cipher.getExponent(),
            number(cipher, cipherKey), version(cipher, cipherKey), digital.getModulus(),
            digital.getExponent(), number(digital, digitalKey), version(digital, digitalKey),
            noSign);
        return;
    }
    // Here the box delivers modulus and exponent as strings, whose bytes are wrapped unchanged.
    // Numbers and versions stay absent, so the signed text consists of the key bytes alone.
    const auto bytes = [](const std::string& text) { return ByteArray(text); };
    addUserKeysToOutputParameters(
        logger, input, output, box, bytes(box->getPublicUserSignKeyModulus()),
        bytes(box->getPublicUserSignKeyExponent()), std::nullopt, std::nullopt,
        cipherKey ? bytes(box->getPublicUserCiphKeyModulus()) : ByteArray(),
        cipherKey ? bytes(box->getPublicUserCiphKeyExponent()) : ByteArray(), std::nullopt,
        std::nullopt, digitalKey ? bytes(box->getPublicUserDigSignKeyModulus()) : ByteArray(),
        digitalKey ? bytes(box->getPublicUserDigSignKeyExponent()) : ByteArray(), std::nullopt,
        std::nullopt, noSign);
}

// Builds the text of all keys, signs it if possible and writes the keys out. The parameters come
// in groups of modulus, exponent, number and version for the signature, cipher and digital key.
// Many have the same type, so a swapped argument would compile and change the signed text.
void addUserKeysToOutputParameters(const Ptr<Logger>& logger, const Ptr<InputParameters>& /*input*/,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box, const ByteArray& signModulus,
                                   const ByteArray& signExponent, Optional<uint16_t> signNumber,
                                   Optional<uint16_t> signVersion, const ByteArray& ciphModulus,
                                   const ByteArray& ciphExponent, Optional<uint16_t> ciphNumber,
                                   Optional<uint16_t> ciphVersion, const ByteArray& digModulus,
                                   const ByteArray& digExponent, Optional<uint16_t> digNumber,
                                   Optional<uint16_t> digVersion, bool noSign)
{
    info(logger, "--- addUserKeysToOutputParameters ---");
    std::string data;
    appendKeyPart(data, signModulus, signExponent, signNumber, signVersion);
    // Appended without a test: a cipher key without values and numbers adds nothing to the text.
    appendKeyPart(data, ciphModulus, ciphExponent, ciphNumber, ciphVersion);
    // The same condition decides about the signed text here and about the output fields below, so
    // that a digital key is either in both or in neither.
    const bool digitalKey =
        box->supportsDigitalSignature() && !digModulus.empty() && !digExponent.empty();
    if (digitalKey) {
        appendKeyPart(data, digModulus, digExponent, digNumber, digVersion);
    }

    OutputParameters& out = *output;
    // Without a PIN, or when the caller declines, just the signature and its method are left out.
    // The keys themselves are written all the same.
    if (!noSign && box->isPinSet()) {
        info(logger, "signing UserKeys...");
        debug(logger, "--- sign data: " + Tools::toHex(data));
        out[OutputField::UserKeysSignature] = base64(box->signAut(ByteArray(data), std::nullopt));
        out[OutputField::UserKeysSignatureMethod] = box->getAuthSignatureTypeName();
    } else {
        info(logger, "NOT signing UserKeys.");
    }
    writeKeyFields(out, OutputField::UserSignKeyModulus, OutputField::UserSignKeyExponent,
                   OutputField::UserSignKeyNumber, OutputField::UserSignKeyVersion, signModulus,
                   signExponent, signNumber, signVersion);
    writeKeyFields(out, OutputField::UserCiphKeyModulus, OutputField::UserCiphKeyExponent,
                   OutputField::UserCiphKeyNumber, OutputField::UserCiphKeyVersion, ciphModulus,
                   ciphExponent, ciphNumber, ciphVersion);
    if (digitalKey) {
        writeKeyFields(out, OutputField::UserDigSignKeyModulus, OutputField::UserDigSignKeyExponent,
                       OutputField::UserDigSignKeyNumber, OutputField::UserDigSignKeyVersion,
                       digModulus, digExponent, digNumber, digVersion);
    }
    // The certificates are output beside the keys and are not part of the signed text.
    if (box->isCertificateSupported()) {
        out[OutputField::UserSignKeyCertificate] = base64(box->getUserSignKeyCertificate());
        if (box->supportsDigitalSignature()) {
            out[OutputField::UserDigSignKeyCertificate] =
                base64(box->getUserDigSignKeyCertificate());
        }
    }
}

// Unlike addUserKeysFromSecurityBox, this function tests no mode flags and no key state: whoever
// calls it gets the new keys. Each key is fetched once, so the signed text and the output fields
// rest on the same objects.
void addNewUserKeysFromSecurityBox(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box)
{
    const bool cipherKey = box->isUserCiphKeySupported();
    const PublicKeyRSA sign = box->getNewPublicUserSignKey();
    const PublicKeyRSA digital = box->getNewPublicUserDigSignKey();
    const PublicKeyRSA cipher = cipherKey ? box->getNewPublicUserCiphKey() : PublicKeyRSA();
    addNewUserKeysToOutputParameters(logger, input, output, box, sign, cipher, digital);
    if (box->isCertificateSupported()) {
        (*output)[OutputField::NewUserSignKeyCertificate] =
            base64(box->getNewUserSignKeyCertificate());
        if (box->supportsDigitalSignature()) {
            (*output)[OutputField::NewUserDigSignKeyCertificate] =
                base64(box->getNewUserDigSignKeyCertificate());
        }
    }
}

void addNewUserKeysToOutputParameters(const Ptr<Logger>& logger,
                                      const Ptr<InputParameters>& /*input*/,
                                      const Ptr<OutputParameters>& output,
                                      const Ptr<BaseSecurityBox>& box, const PublicKeyRSA& signKey,
                                      const PublicKeyRSA& ciphKey, const PublicKeyRSA& digSignKey)
{
    info(logger, "--- addNewUserKeysToOutputParameters ---");
    // The order of this table is the order of the keys in the signed text: signature, cipher,
    // digital. The entries refer to the caller's keys without copying them, which is enough for
    // the length of this function.
    const struct {
        const PublicKeyRSA& key;
        OutputField modulus;
        OutputField exponent;
        OutputField number;
        OutputField version;
    } keys[] = {
        {signKey, OutputField::NewUserSignKeyModulus, OutputField::NewUserSignKeyExponent,
         OutputField::NewUserSignKeyNumber, OutputField::NewUserSignKeyVersion},
        {ciphKey, OutputField::NewUserCiphKeyModulus, OutputField::NewUserCiphKeyExponent,
         OutputField::NewUserCiphKeyNumber, OutputField::NewUserCiphKeyVersion},
        {digSignKey, OutputField::NewUserDigSignKeyModulus, OutputField::NewUserDigSignKeyExponent,
         OutputField::NewUserDigSignKeyNumber, OutputField::NewUserDigSignKeyVersion},
    };
    std::string data;
    for (const auto& k : keys) {
        // An absent key is left out of the signed text and of the output alike. Its fields are not
        // written at all, whereas addUserKeysToOutputParameters writes empty cipher fields.
        if (!isPresent(k.key)) {
            continue;
        }
        const Optional<uint16_t> number = k.key.getKeyNumber();
        const Optional<uint16_t> version = k.key.getKeyVersion();
        appendKeyPart(data, k.key.getModulus(), k.key.getExponent(), number, version);
        writeKeyFields(*output, k.modulus, k.exponent, k.number, k.version, k.key.getModulus(),
                       k.key.getExponent(), number, version);
    }
    // There is no PIN test and no switch to decline here; the signature is requested in each call,
    // after the loop has completed the text.
    info(logger, "signing NewUserKeys...");
    (*output)[OutputField::NewUserKeysSignature] =
        base64(box->signAut(ByteArray(data), std::nullopt));
    (*output)[OutputField::NewUserKeysSignatureMethod] = box->getAuthSignatureTypeName();
}

// Joins mode, country code, bank code, user id, card id, signature counter and the decoded
// fragment with colons. The card id drops out together with its colon when there is no card, while
// a missing counter leaves an empty place: mode M, country 280, bank 10020030, user U1 and
// fragment F give "M:280:10020030:U1::F". The server side has to build the same text, so the
// layout must stay as it is.
std::string buildLoginSignatureText(const Ptr<InputParameters>& input,
                                    const Ptr<BaseSecurityBox>& box,
                                    const Ptr<SigningInterface>& signer)
{
    const std::string signatureId = signer->isSignatureCounterSupported()
                                        ? decimal(signer->getCachedSignatureCounter())
                                        : std::string();
    const bool chipCard = box->isChipCard();
    const std::string cardId = chipCard ? box->getMediaId() : std::string();
    // The fragment is put in decoded and may hold any bytes, colons included. As the last part it
    // does not shift the others.
    const std::string fragment = Tools::base64Decode(input->get("SigFragment"));
    const std::string userId = box->getUserId();
    const std::string bankCode = box->getBankCode();
    const std::string countryCode = box->getCountryCode();
    std::string text = input->get("Mode");
    text += ":" + countryCode + ":" + bankCode + ":" + userId;
    if (chipCard) {
        text += ":" + cardId;
    }
    text += ":" + signatureId + ":" + fragment;
    return text;
}

void computeSignatureDataForLogin(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                  const Ptr<OutputParameters>& output,
                                  const Ptr<BaseSecurityBox>& box,
                                  const Ptr<SigningInterface>& signer)
{
    const std::string text = buildLoginSignatureText(input, box, signer);
    info(logger, "--- computedSignatureDataForLogin --- ");
    // Logged in hexadecimal, because the decoded fragment need not be printable.
    debug(logger, "signatureDataForLogin: " + Tools::toHex(text));
    // The text already contains the counter at this point, so it has to be built before the
    // signature is made.
    signer->sign(ByteArray(text));
    writeSignatureOutput(input, output, box, signer);
}

void computeSignatureDataForUpload(const Ptr<Logger>& logger, const ByteArray& file,
                                   const std::string& path, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box,
                                   const Ptr<SigningInterface>& signer)
{
    // The other overload takes over the file's content and empties its argument, so it gets a copy
    // here. The copy is also what selects that overload: passing the const `file` on would call
    // this function again without end.
    ByteArray copy = file;
    computeSignatureDataForUpload(logger, copy, path, input, output, box, signer);
}

// Signs the file and hands its content to the output without copying it. The caller's array is
// empty afterwards; if signing fails with an exception, it still holds the file.
void computeSignatureDataForUpload(const Ptr<Logger>& logger, ByteArray& file,
                                   const std::string& path, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box,
                                   const Ptr<SigningInterface>& signer)
{
    info(logger, "--- computeSignatureDataForUpload ---");
    // Signing needs the content and therefore comes before the move below.
    signer->sign(file);
    writeSignatureOutput(input, output, box, signer);
    // The timestamp is looked up by the path, while the content is the one in memory.
    std::string timestamp = getFileTimestamp(path);
    output->setUploadFile(std::move(file), Tools::getFileName(path), std::move(timestamp));
    // A moved-from array may be left in any valid state; clearing it makes sure the caller finds
    // it empty.
    file.clear();
}

} // namespace ZeroradaRudazazUdozar::SignProcessor
