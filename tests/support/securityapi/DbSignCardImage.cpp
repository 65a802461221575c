/*
 * Builds a simulated signature card from a set of options: files first, then the PIN and PUK, then
 * the applet with its keys. RSA keys come from a process-wide pool indexed by size and number,
 * where 0 and 1 serve the card's initial keys and higher numbers serve keys it generates later.
 * The caller receives the card together with its applet.
 */
#include "support/DbSignCardImage.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ZsTest::DbSignImage {

namespace {

using CardSim::Bytes;
using CardSim::DbSignApplet;
using CardSim::SimulatedCard;

constexpr size_t kTokenInfoLength = 117;
constexpr size_t kPinField = 15;

// Generated keys go round the pool behind the keys of the options.
constexpr size_t kGeneratedFirst = 2;

} // namespace

Bytes pinField(const std::string& pin)
{
    Bytes field(pin.begin(), pin.end());
    // Taking the larger size keeps a PIN of more than 15 bytes whole, where a plain resize would
    // cut it. "Zs#1234" becomes its 7 characters and 8 zero bytes.
    field.resize(std::max(kPinField, field.size()), 0x00);
    return field;
}

Bytes defaultCplc()
{
    Bytes cplc = {0x9F, 0x7F, 0x2A};
    for (uint8_t i = 0; i < 42; ++i) {
        cplc.push_back(static_cast<uint8_t>(0x40 + i));
    }
    return cplc;
}

Bytes mediumId(const Options& options)
{
    const Bytes cplc = options.cplc.empty() ? defaultCplc() : options.cplc;
    // Skips the three leading bytes and takes the next 16. The default CPLC gives 0x40 to 0x4F,
    // and the 8-byte default serial brings the id to 24 bytes.
    Bytes id = cplc.size() >= 19 ? Bytes(cplc.begin() + 3, cplc.begin() + 19) : cplc;
    id.insert(id.end(), options.serial.begin(), options.serial.end());
    return id;
}

DbSignApplet::Key pooledKey(unsigned bits, size_t n)
{
    static std::mutex lock;
    static std::map<unsigned, std::vector<DbSignApplet::Key>> pool;
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<DbSignApplet::Key>& keys = pool[bits];
    // Index n needs n + 1 keys, so a first request for n = 2 makes three. The lock stays held
    // during generation, and parallel callers wait instead of growing the same vector.
    while (keys.size() <= n) {
        keys.push_back(DbSignApplet::generateKey(bits));
    }
    return keys[n];
}

uint8_t pukTriesLeft(const SimulatedCard& card)
{
    return card.triesLeft(kPukReference);
}

Card make(const Options& options)
{
    auto card = std::make_shared<SimulatedCard>(options.identity, options.seed);
    card->addDedicatedFile(SimulatedCard::kMasterFile, kSafeSign, DbSignApplet::safeSignAid());
    card->addDedicatedFile(SimulatedCard::kMasterFile, kCardManager,
                           DbSignApplet::cardManagerAid());
    Bytes tokenInfo(kTokenInfoLength, 0x00);
    // The text may end exactly at byte 117. The default 28 characters at offset 40 end at 68.
    if (options.tokenOffset + options.tokenText.size() > tokenInfo.size()) {
        throw std::invalid_argument("the token text runs past EF(TokenInfo)");
    }
    std::copy(options.tokenText.begin(), options.tokenText.end(),
              tokenInfo.begin() + static_cast<ptrdiff_t>(options.tokenOffset));
    card->addTransparentFile(SimulatedCard::kMasterFile, kTokenInfo, 0, tokenInfo);

    CardSim::PinObject pin;
    pin.value = pinField(options.pin);
    pin.maxTries = options.pinTries;
    pin.triesLeft = options.pinTries;
    card->addPin(kPinReference, pin);
    CardSim::PinObject puk;
    puk.value = pinField(options.puk);
    puk.maxTries = options.pukTries;
    puk.triesLeft = options.pukTries;
    card->addPin(kPukReference, puk);
    if (options.transport) {
        card->setTransportState(kPinReference, true);
    }

    auto applet = std::make_shared<DbSignApplet>(
        options.cplc.empty() ? defaultCplc() : options.cplc, options.serial);
    if (options.key0Bits != 0) {
        applet->setKey(0, pooledKey(options.key0Bits, 0));
    }
    if (options.key1Bits != 0) {
        applet->setKey(1, pooledKey(options.key1Bits, 1));
    }
    applet->setGeneratedBits(options.generatedBits);
    // The counter is shared so that copies of the lambda advance it together. It starts afresh for
    // each card: the first generated key is number 2 of its size, the next number 3, and neither
    // is one of the initial keys.
    auto generated = std::make_shared<size_t>(kGeneratedFirst);
    applet->setKeySource([generated](unsigned bits) { return pooledKey(bits, (*generated)++); });
    DbSignApplet::install(*card, applet);
    return {card, applet};
}

} // namespace ZsTest::DbSignImage
