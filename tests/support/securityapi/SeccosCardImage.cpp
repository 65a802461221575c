/*
 * Builds a simulated SECCOS card from an Options value: make() creates the card, then lays out the
 * master file, the standard application, the signature application and, when asked for, the TAN
 * and banking applications. Fixed content such as ids, public keys and certificates is written as
 * bytes, while retry counters and key descriptors are given as functions that read the state of
 * the card or its applet. Keys come from the shared test keys, so a test that calls keys(),
 * mediumId() or certificateOf() with the same input gets what the card holds.
 */
#include "support/SeccosCardImage.h"

#include "support/CertificateMaker.h"

#include "seccosapplet/SeccosApplet.h"

#include <openssl/obj_mac.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace ZsTest::SeccosImage {

namespace {

using CardSim::Bytes;
using CardSim::SimulatedCard;

// Two digits go into a byte, so the number fills six bytes, 3 to 8 of the id.
constexpr size_t kCardNumberDigits = 12;
constexpr size_t kCardNumberOffset = 3;
constexpr size_t kGenerationOffset = 23;
// Zeros after a certificate: the file is longer than what it holds.
constexpr size_t kCertificateSlack = 16;
// Size of the all-zero file written when the options leave the certificates out.
constexpr size_t kEmptyCertificateFile = 64;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes bytesOf(const SecurityApi::ByteArray& array)
{
    return Bytes(array.get(), array.get() + array.size());
}

Bytes aid(const std::string& hex)
{
    return bytesOf(SecurityApi::ByteArray::fromHex(hex));
}

// High byte first: 256 gives 01 00. Values above 65535 would lose their upper bits.
void appendLength16(Bytes& out, size_t length)
{
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
}

// Builds one EF_KEYD record from tag-length-value elements: 84 03 with the head and the 16-bit
// tail, then 91 02 with the counter and 90 01 with the flag where they are given. The AUT record
// with the counter FF00 reads 84 03 82 02 00 91 02 FF 00.
Bytes keyDescriptor(uint8_t head, uint16_t tail, std::optional<uint16_t> counter,
                    std::optional<uint8_t> keFlag)
{
    // Room for every element up front: g++ 12 at -O2 takes a growing
    // insert of a short list for an out-of-bounds copy.
    Bytes record;
    // Five bytes for the first element, four for the counter and three for the flag.
    record.reserve(12);
    record.push_back(0x84);
    record.push_back(0x03);
    record.push_back(head);
    appendLength16(record, tail);
    if (counter) {
        record.push_back(0x91);
        record.push_back(0x02);
        appendLength16(record, *counter);
    }
    if (keFlag) {
        record.push_back(0x90);
        record.push_back(0x01);
        record.push_back(*keFlag);
    }
    return record;
}

Bytes certificateFile(const TestRsaKey& key, bool present)
{
    if (!present) {
        return Bytes(kEmptyCertificateFile, 0x00);
    }
    Bytes content = bytesOf(certificateOf(key));
    content.resize(content.size() + kCertificateSlack, 0x00);
    return content;
}

// Retry counters as EF_FBZ shows them: one record per PIN, the initial
// count in byte 0 and the count left in byte 1 (other programs take a
// difference for a failed try behind the PIN).
SimulatedCard::RecordSource
liveCounters(uint8_t initial, std::vector<std::pair<uint8_t, std::optional<uint16_t>>> pins)
{
    // The list is captured by value because the function outlives this call. The card arrives as
    // an argument, so the function holds no pointer to it.
    return [initial, pins](const SimulatedCard& card) {
        std::vector<Bytes> records;
        for (const auto& [reference, df] : pins) {
            // The DF is part of the lookup because reference 81 exists twice: as the signature PIN
            // in DF_SIG and as the automatic TAN PIN in DF_TAN.
            records.push_back({initial, card.triesLeft(reference, df)});
        }
        return records;
    };
}

void addMasterFiles(SimulatedCard& card, const Options& options, const Bytes& id)
{
    const uint16_t mf = SimulatedCard::kMasterFile;
    card.addRecordFile(mf, 0x0003, 0, {id});
    std::vector<Bytes> pwdd = options.pwddRecords;
    // An empty option means the default record, not a file without records.
    if (pwdd.empty()) {
        pwdd.push_back({0x83, 0x02, kCardPinReference, 0x01, 0x89, 0x02, 0x21, 0x60});
    }
    card.addRecordFile(mf, 0x0015, 0, pwdd);
    card.addComputedRecordFile(mf, 0x0016, 0,
                               liveCounters(options.tries, {{kCardPinReference, std::nullopt}}));
    card.addRecordFile(mf, 0x0035, 0, {options.cardPukRecord});
    // Without the option the file is absent altogether, not empty.
    if (options.pwdState) {
        card.addRecordFile(mf, 0x0037, 0, {{0x00}});
    }
    // The ASCII card PIN takes fields filled with FF, as a keypad's fixed
    // blocks bring them.
    CardSim::PinObject cardPin{bytesOf(options.cardPin), false, options.tries, options.tries,
                               bytesOf(options.cardPuk)};
    cardPin.padded = true;
    card.addPin(kCardPinReference, cardPin);
    card.setTransportState(kCardPinReference, options.transportCardPin);
}

// The key commands, with the private halves of the card's keys; the DS
// counter of EF_KEYD is the one the applet counts down.
std::shared_ptr<CardSim::SeccosApplet> addApplet(SimulatedCard& card, const Options& options)
{
    // The applet is handed raw pointers into the shared test keys, which belong to the process and
    // not to this card.
    const Keys made = keys(options);
    auto applet = std::make_shared<CardSim::SeccosApplet>(CardSim::SeccosApplet::Pins{
        kCardPinReference, kSignaturePinReference, options.dfTan ? kDfTan : uint16_t{0},
        kTanPinReference, kAutoTanPinReference});
    applet->addKey(kDfSig, kAutKeyNumber, kKeyVersion, made.aut->openssl.get());
    applet->addKey(kDfSig, kDsKeyNumber, kKeyVersion, made.ds->openssl.get());
    // Only the private half is left out. The public key file and the certificate of the KE key are
    // written in either case; the descriptor in EF_KEYD tells the difference by its 90 element, 01
    // with the key and 00 without.
    if (options.keyExchangeKey) {
        applet->addKey(kDfSig, kKeKeyNumber, kKeyVersion, made.ke->openssl.get());
    }
    applet->setSignatureCounter(options.dsCounterStored);
    applet->answerAcInFormat2(options.acFormat2);
    CardSim::SeccosApplet::install(card, applet);
    return applet;
}

void addSignatureApplication(SimulatedCard& card, const Options& options)
{
    const Keys made = keys(options);
    card.addDedicatedFile(SimulatedCard::kMasterFile, kDfSig, aid("D27600006601"));
    // Created before EF_KEYD, whose records ask the applet for the DS counter.
    const std::shared_ptr<const CardSim::SeccosApplet> applet = addApplet(card, options);
    // Copied to locals so that the function below keeps values and no reference to the options,
    // which may be gone when the file is read.
    const uint16_t autCounter = options.autCounterStored;
    const bool keyExchangeKey = options.keyExchangeKey;
    // The captured shared pointer keeps the applet alive as long as the function. The DS counter
    // is asked for anew on each call, while the AUT counter stays at its stored value.
    card.addComputedRecordFile(
        kDfSig, 0x0013, 0, [applet, autCounter, keyExchangeKey](const SimulatedCard&) {
            return std::vector<Bytes>{
                keyDescriptor(0x8E, 0x0100, applet->signatureCounter(), std::nullopt),
                keyDescriptor(0x82, 0x0200, autCounter, std::nullopt),
                keyDescriptor(0x83, 0x0300, std::nullopt,
                              static_cast<uint8_t>(keyExchangeKey ? 0x01 : 0x00))};
        });
    card.addComputedRecordFile(kDfSig, 0x0016, 0,
                               liveCounters(options.tries, {{kSignaturePinReference, kDfSig}}));
    card.addRecordFile(kDfSig, 0x0035, 0, {options.signaturePukRecord});
    card.addTransparentFile(kDfSig, 0x0E02, 0, publicKeyFile(*made.aut));
    card.addTransparentFile(kDfSig, 0x0E03, 0, publicKeyFile(*made.ke));
    // A missing DS key looks like publicKeyFile() with an empty modulus and exponent: both tags
    // are there, each with the length 00 00.
    card.addTransparentFile(kDfSig, 0x0E04, 0,
                            options.dsKey ? publicKeyFile(*made.ds)
                                          : Bytes{0x81, 0x82, 0x00, 0x00, 0x82, 0x82, 0x00, 0x00});
    card.addTransparentFile(kDfSig, 0xC500, 0, certificateFile(*made.aut, options.certificates));
    card.addTransparentFile(kDfSig, 0xC200, 0, certificateFile(*made.ke, options.certificates));
    card.addTransparentFile(kDfSig, 0xC000, 0, certificateFile(*made.ds, options.certificates));
    card.addLocalPin(kDfSig, kSignaturePinReference,
                     {bytesOf(options.signaturePin), true, options.tries, options.tries,
                      bytesOf(options.signaturePuk)});
    card.setTransportState(kSignaturePinReference, options.transportSignaturePin, kDfSig);
}

void addTanApplication(SimulatedCard& card, const Options& options)
{
    card.addDedicatedFile(SimulatedCard::kMasterFile, kDfTan, aid("D27600002554440100"));
    // The order here fixes the record numbers: the automatic TAN PIN is record 1, the user TAN PIN
    // record 2.
    SimulatedCard::RecordSource counters =
        liveCounters(options.tries, {{kAutoTanPinReference, kDfTan}, {kTanPinReference, kDfTan}});
    if (options.tanCounterShown) {
        // The capture copies the original function before the variable is overwritten, so the
        // inner call reaches liveCounters' function and not this one again.
        counters = [counters, shown = *options.tanCounterShown](const SimulatedCard& target) {
            std::vector<Bytes> records = counters(target);
            // Record 2, byte 1 is the count left of the user TAN PIN. With 3 tries and a shown
            // count of 1 the record reads 03 01, while the PIN itself still has its three tries.
            records[1][1] = shown;
            return records;
        };
    }
    card.addComputedRecordFile(kDfTan, 0x0016, 0, counters);
    // The empty last field leaves both TAN PINs without a PUK.
    card.addLocalPin(kDfTan, kTanPinReference,
                     {bytesOf(options.tanPin), true, options.tries, options.tries, {}});
    card.addLocalPin(kDfTan, kAutoTanPinReference,
                     {bytesOf(autoTanPin(options)), true, options.tries, options.tries, {}});
}

} // namespace

Keys keys()
{
    return keys(Options{});
}

Keys keys(const Options& options)
{
    // The test keys are shared by size, so the three are distinct only while their sizes differ: a
    // dsKeyBits of 2048 would make DS the same key as AUT.
    return {&rsaTestKey(2048), &rsaTestKey(1536), &rsaTestKey(options.dsKeyBits)};
}

Bytes mediumId(const Options& options)
{
    // Only the length is checked. Hexadecimal letters pass, which the cards with a non-digit
    // number rely on.
    if (options.cardNumber.size() != kCardNumberDigits) {
        throw std::invalid_argument("the card number has twelve digits");
    }
    // At least 24 bytes are built so that the writes below stay in range, and the wanted length is
    // applied at the end. A length of 10 thus fills 24 bytes and then keeps the first 10, without
    // the generation.
    Bytes id(std::max<size_t>(options.mediumIdLength, kGenerationOffset + 1), 0x00);
    id[0] = 0x67;
    id[1] = 0x28;
    id[2] = 0x00;
    const SecurityApi::ByteArray number = SecurityApi::ByteArray::fromHex(options.cardNumber);
    for (uint32_t i = 0; i < number.size(); ++i) {
        // The number 672049183517 becomes the bytes 67 20 49 18 35 17 at positions 3 to 8.
        id[kCardNumberOffset + i] = number.at(i);
    }
    // Bytes 9 to 22 get filler that depends on the position, from 49 to 56 hexadecimal, so that a
    // reader taking a wrong offset sees a different value.
    for (size_t i = kCardNumberOffset + kCardNumberDigits / 2; i < kGenerationOffset; ++i) {
        id[i] = static_cast<uint8_t>(0x40 + i);
    }
    id[kGenerationOffset] = options.generation;
    id.resize(options.mediumIdLength);
    return id;
}

std::string autoTanPin(const Options& options)
{
    // The medium id packs this same string two digits to a byte, so unpacking bytes 3 to 8 gives
    // it back.
    return options.cardNumber;
}

Bytes publicKeyFile(const TestRsaKey& key)
{
    const Bytes modulus = bytesOf(key.publicKey.getModulus());
    const Bytes exponent = bytesOf(key.publicKey.getExponent());
    Bytes content;
    content.reserve(8 + modulus.size() + exponent.size());
    // The 82 after each tag announces two length bytes, whatever the size: a modulus of 128 bytes
    // begins 81 82 00 80.
    content.push_back(0x81);
    content.push_back(0x82);
    appendLength16(content, modulus.size());
    content.insert(content.end(), modulus.begin(), modulus.end());
    content.push_back(0x82);
    content.push_back(0x82);
    appendLength16(content, exponent.size());
    content.insert(content.end(), exponent.begin(), exponent.end());
    return content;
}

SecurityApi::ByteArray certificateOf(const TestRsaKey& key)
{
    // Made once per key (by its modulus): the validity period starts at the
    // second of the making, so a certificate made again a moment after the
    // card's could differ from it.
    static std::mutex mutex;
    static std::map<std::string, SecurityApi::ByteArray> made;
    const std::string modulus = key.publicKey.getModulus().toHexString();
    // Held over both the search and the insertion, so two threads asking for the same key cannot
    // each make a certificate.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = made.find(modulus);
    if (found != made.end()) {
        return found->second;
    }
    return made
        .emplace(modulus,
                 makeSelfSignedCertificate(key.openssl.get(), {{NID_countryName, "DE"},
                                                               {NID_commonName, "Seccos Holder"}}))
        .first->second;
}

std::shared_ptr<SimulatedCard> make(const Options& options)
{
    auto card = std::make_shared<SimulatedCard>("SECCOS-" + options.cardNumber, options.seed);
    if (options.atr) {
        card->setAtr(*options.atr);
    }
    const Bytes id = mediumId(options);
    addMasterFiles(*card, options, id);
    card->addDedicatedFile(SimulatedCard::kMasterFile, kStdApplication, aid("D2760000254E500100"));
    card->addRecordFile(kStdApplication, 0x0019, kMediumIdSfi, {id});
    std::vector<Bytes> notepad(options.notepadRecords, Bytes{0x00});
    for (const auto& [number, content] : options.notepadContent) {
        // Record numbers count from 1. A number beyond notepadRecords makes at() throw, and so
        // does 0, which wraps to the largest index.
        notepad.at(number - 1) = content;
    }
    card->addRecordFile(kStdApplication, kNotepad, kNotepadSfi, notepad, kCardPinReference);
    if (options.maxRecordLength) {
        card->setMaxRecordLength(*options.maxRecordLength);
    }
    addSignatureApplication(*card, options);
    if (options.dfTan) {
        addTanApplication(*card, options);
    }
    if (options.dfBanking20) {
        // This application is added bare, without files or PINs.
        card->addDedicatedFile(SimulatedCard::kMasterFile, kDfBanking20, aid("D27600002548420200"));
    }
    return card;
}

} // namespace ZsTest::SeccosImage
