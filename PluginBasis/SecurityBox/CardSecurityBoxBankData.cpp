// The bank data of the card's bank entries and the secure messaging between
// bank server and card. A SECCOS card keeps its bank keys in the medium's
// store beside the card, keyed by bank identity, and their hash value in the
// bank entry; other cards keep no bank keys the box could move.
#include "SecurityBox/CardSecurityBox.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Values/HashValueInfo.h"
#include "Common/Values/KeyIdentifier.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SecurityBox/CardMediumTypes.h"

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::KeyIdentifier;

namespace {

// The same text as in CardSecurityBox.cpp, so errors raised in either place name one source.
constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardSecurityBox"};

// The key kinds under which changeBankConnection stores its copies. They have to match the
// identifiers that getVerifySignKey and getEncryptionKey answer, or the copies would not be found
// under the new identity.
constexpr int32_t kBankSigningKey = 1;
constexpr int32_t kBankEncryptionKey = 2;

// The decimal number the text begins with; 0 without a leading digit.
int32_t leadingNumber(const SecurityApi::ByteArray& text)
{
    // "005" gives 5, "12A" gives 12 and an empty text gives 0. For "1234567" the value is 123456
    // after six digits, so the limit stops the loop before the seventh; the result never exceeds
    // 999999 and cannot overflow.
    int32_t value = 0;
    for (uint32_t i = 0; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        // Key numbers and versions have three digits; more could not be one.
        if (value > 99999) {
            break;
        }
        value = value * 10 + (text.at(i) - '0');
    }
    return value;
}

// The bank key the store holds under `key`; empty when it holds none.
SecurityApi::PublicKeyRSA heldBankKey(SecurityApi::SeccosPublicKeyStore& store,
                                      const KeyIdentifier& key)
{
    // The store is asked first, so a missing key becomes an empty one, which changeBankConnection
    // then leaves out, and not a failed lookup.
    return store.hasBankKey(key) ? store.getKey(key) : SecurityApi::PublicKeyRSA();
}

} // namespace

void CardSecurityBox::setCountryCode(const std::string& countryCode)
{
    // Called for its effect: it starts the medium when none is held, before the current bank
    // account is read.
    mediaFactory();
    trace("Setting new country code...");
    changeBankConnection(bankAccount().getBankCode(), countryCode);
}

void CardSecurityBox::setBankCode(const std::string& bankCode)
{
    mediaFactory();
    trace("Setting new bank code...");
    // The country code is handed back unchanged, so only the bank code of the identity moves;
    // setCountryCode does the reverse.
    changeBankConnection(bankCode, bankAccount().getCountryCode());
}

void CardSecurityBox::changeBankConnection(const std::string& bankCode,
                                           const std::string& countryCode)
{
    MediaFactory& factory = mediaFactory();
    // Filled before the entry is renamed, because the keys are looked up under the old identity.
    // Both stay empty when the card is not SECCOS or its store has another type, and then only the
    // entry changes.
    SecurityApi::PublicKeyRSA signKey;
    SecurityApi::PublicKeyRSA cipherKey;
    auto* store =
        isSeccosCard()
            ? dynamic_cast<SecurityApi::SeccosPublicKeyStore*>(factory.getPublicKeyStore())
            : nullptr;
    if (store != nullptr) {
        SecurityApi::KeyManager& keys = *factory.getKeyManager();
        signKey = heldBankKey(*store, *keys.getVerifySignKey(bankAccount()));
        cipherKey = heldBankKey(*store, *keys.getEncryptionKey(bankAccount()));
    }

    // Starts as a copy, so whatever else the account holds carries over and only the two codes
    // differ.
    BankingAccount newAccount = bankAccount();
    newAccount.setBankCode(bankCode);
    newAccount.setCountryCode(countryCode);
    // Needs the old and the new identity side by side, so the box's own account must not have
    // changed yet. If this throws, no key has been copied.
    factory.getBankManager()->updateBank(bankAccount(), newAccount);

    // Key states and the hash value stay with the renamed entry, so the
    // copied keys need no new activation.
    if (store != nullptr) {
        // Each key is copied on its own: an entry with only a signing key gets just that one under
        // the new identity.
        if (signKey.isComplete()) {
            store->setKey(*KeyIdentifier::create(kBankSigningKey, newAccount), signKey);
        }
        if (cipherKey.isComplete()) {
            store->setKey(*KeyIdentifier::create(kBankEncryptionKey, newAccount), cipherKey);
        }
    }
    // Comes last, since everything above takes bankAccount() as the old identity. An exception
    // before this point leaves the box on that identity.
    setBankAccount(newAccount);
}

int32_t CardSecurityBox::readBankSignKeyInfo(bool number)
{
    trace(number ? "Getting bank signing key number from hash value info..."
                 : "Getting bank signing key version from hash value info...");
    const SecurityApi::HashValueInfo info =
        mediaFactory().getBankManager()->getHashValueInfo(bankAccount());
    // A field that is empty or does not begin with a digit is reported as 0, not as an error.
    const int32_t value = leadingNumber(number ? info.getKeyNumber() : info.getKeyVersion());
    trace((number ? "Bank signing key number: " : "Bank signing key version: ") +
          std::to_string(value));
    return value;
}

int32_t CardSecurityBox::getBankSignKeyNumber()
{
    return isSeccosCard() ? readBankSignKeyInfo(true) : SecurityBox::getBankSignKeyNumber();
}

int32_t CardSecurityBox::getBankSignKeyVersion()
{
    return isSeccosCard() ? readBankSignKeyInfo(false) : SecurityBox::getBankSignKeyVersion();
}

bool CardSecurityBox::verifyBankKeyHashValue()
{
    MediaFactory& factory = mediaFactory();
    auto* states =
        isSeccosCard()
            ? dynamic_cast<SecurityApi::SeccosKeyStateManager*>(factory.getKeyStateManager())
            : nullptr;
    // Raises instead of answering false, so that a card without such a hash value is not mistaken
    // for one whose keys fail to match.
    if (states == nullptr) {
        SecurityApi::raise<SecurityApi::NotSupportedException>(
            kSource, "Bank key hash value only supported by seccos cards");
    }
    trace("Verifying hash value of bank keys...");
    ByteArray onCard;
    ByteArray forKey;
    // The key state manager makes the comparison; the two values it fills in serve only the debug
    // log and do not affect the result.
    const bool matches = states->getBankKeyHashValues(bankAccount(), &onCard, &forKey);
    if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
        logger->debug("hash value on card : " + onCard.toHexString());
        logger->debug("hash value for key : " + forKey.toHexString());
    }
    return matches;
}

void CardSecurityBox::deactivateUserKeys()
{
    MediaFactory& factory = mediaFactory();
    // Other cards return quietly here, unlike in verifyBankKeyHashValue, so a caller can use this
    // without knowing the card type. The medium has been started by then all the same.
    if (!isSeccosCard()) {
        return;
    }
    trace("Deactivating user keys...");
    SecurityApi::KeyStateManager& states = *factory.getKeyStateManager();
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    // One reading serves both checks, so switching off the first key does not influence the
    // decision on the second. Keys that are not active are left alone.
    const SecurityApi::KeyState state = states.getKeyState(bankAccount());
    if (state.isUserCipherKeyActive()) {
        states.deactivateKey(*keys.getDecryptionKey(bankAccount()));
    }
    if (state.isUserSigningKeyActive()) {
        states.deactivateKey(*keys.getSigningKey(bankAccount()));
    }
}

bool CardSecurityBox::updateUserInfoToRdh5()
{
    MediaFactory& factory = mediaFactory();
    trace("Updating user info to RDH5");
    // False means that nothing was written; a failing update shows as an exception instead.
    if (!isSeccosCard()) {
        return false;
    }
    factory.getBankManager()->updateInfoUserKeyToRDH5(bankAccount());
    return true;
}

CardSecurityBox::CardResponse CardSecurityBox::sendSecureMessagingCommand(const ByteArray& command)
{
    MediaFactory& factory = mediaFactory();
    auto* card =
        isSeccosCard() ? dynamic_cast<SecurityApi::SeccosCard*>(factory.getMedia()) : nullptr;
    // Covers a card of another type as well as a medium that is not a SeccosCard. Either way the
    // command is refused before anything is sent.
    if (card == nullptr) {
        traceError("Cannot send secure messaging command to non-SECCOS cards.");
        SecurityApi::raise<SecurityApi::NotSupportedException>(
            kSource, "Secure Messaging only supported by SECCOS cards.");
    }
    trace("Sending secure messaging command to card...");
    return card->sendCommandUnchecked(command, "");
}

void CardSecurityBox::forceSelectMF()
{
    // Type and factory are checked before mediaFactory() is called, because that call would start
    // a medium when none is held, and this method must not cause a start.
    const int32_t type = getMediumType();
    if (!hasMediaFactory() || (type != CardMediumType::Seccos5 && type != CardMediumType::Seccos6 &&
                               type != CardMediumType::Seccos7)) {
        return;
    }
    // A medium of another class is passed over without an error, in line with the early return
    // above.
    if (auto* card = dynamic_cast<SecurityApi::SeccosCard*>(mediaFactory().getMedia());
        card != nullptr) {
        card->forceSelectMF();
    }
}

} // namespace ZeroradaRudazazUdozar
