/*
 * Reads and changes the key flags of an EBICS key file on top of the RDH-2 base class. Reading
 * joins the flags of the two user pairs into one answer; activating and deactivating translate the
 * EBICS key type first. Activating a bank key also creates missing user pairs before the base
 * class acts.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyStateManager.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RsaPrivateKey.h"

namespace SecurityApi {

namespace {

// Turns a KeyNotFoundException into false; other exceptions pass through, so a different failure
// is not taken for a missing key.
template <class Getter> bool holds(Getter&& get)
{
    try {
        (void)get();
        return true;
    } catch (const KeyNotFoundException&) {
        return false;
    }
}

} // namespace

Rdh2DiskEbicsKeyStateManager::Rdh2DiskEbicsKeyStateManager(Rdh2DiskEbics* medium,
                                                           uint16_t authenticationKeyLength,
                                                           uint16_t signatureKeyLength)
    : Rdh2DiskKeyStateManager(medium), authenticationKeyLength_(authenticationKeyLength),
      signatureKeyLength_(signatureKeyLength)
{
}

Rdh2DiskEbicsKeyStateManager::~Rdh2DiskEbicsKeyStateManager() = default;

KeyState Rdh2DiskEbicsKeyStateManager::getKeyState(const BankingAccount& account)
{
    KeyState state = Rdh2DiskKeyStateManager::getKeyState(account);
    // Computed before the setters run, so both flags get the same answer: cipher key active but
    // signing key not gives false for both.
    const bool userKeysActive = state.isUserCipherKeyActive() && state.isUserSigningKeyActive();
    const bool keysBuffered = state.isDecryptionKeyBuffered() && state.isSignatureKeyBuffered();
    return state.setUserCipherKeyActive(userKeysActive)
        .setUserSigningKeyActive(userKeysActive)
        .setDecryptionKeyBuffered(keysBuffered)
        .setSignatureKeyBuffered(keysBuffered);
}

void Rdh2DiskEbicsKeyStateManager::activateKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    // Comes before the activation, so a failure while making the pairs leaves the bank key not
    // activated.
    if (type == KeyType::BankSignature || type == KeyType::BankEncryption) {
        makeMissingKeyPairs(key.getBankingAccount());
    }
    Rdh2DiskKeyStateManager::activateKey(*Rdh2DiskEbics::toFileKey(key));
}

void Rdh2DiskEbicsKeyStateManager::deactivateKey(const KeyIdentifier& key)
{
    Rdh2DiskKeyStateManager::deactivateKey(*Rdh2DiskEbics::toFileKey(key));
}

void Rdh2DiskEbicsKeyStateManager::makeMissingKeyPairs(const BankingAccount& account)
{
    Connection connection = connectionOf(account);
    // A pair already present is kept, so activating the second bank key does not replace the user
    // keys made for the first.
    if (!holds([&] { return connection.getDecryptionKey(); })) {
        connection.setDecryptionKey(1, RsaPrivateKey::generate(authenticationKeyLength_));
    }
    if (!holds([&] { return connection.getSigningKey(); })) {
        connection.setSigningKey(1, RsaPrivateKey::generate(signatureKeyLength_));
    }
    // Called even when neither pair was missing.
    storeAndWrite(account, connection);
}

} // namespace SecurityApi
