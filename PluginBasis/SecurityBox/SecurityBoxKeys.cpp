// The key operations of the medium security box: signing and verification,
// the numbers and versions of the bank keys, and the user's own keys.

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/Media.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyInfo.h"
#include "Core/InvalidSignatureException.h"
#include "Core/Tools.h"
#include "SecurityBox/MediumUpdate.h"
#include "SecurityBox/SecurityBox.h"

#include <string>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::KeyManager;
using SecurityApi::NotSupportedException;

namespace {

// Passed to each raise call here, so both raised errors name the same source.
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox"};

} // namespace

// Calls the KeyManager getter given as a member pointer, for bankAccount_. One helper thus serves
// signing, verification, key infos, public keys and activation, and a new key kind needs only
// another getter of the same signature.
SecurityApi::HeapObjectPtr<SecurityBox::KeyIdentifier> SecurityBox::keyOf(MediaFactory& factory,
                                                                          KeyGetter getter)
{
    return (factory.getKeyManager()->*getter)(bankAccount_);
}

// --- Signing and verification

SecurityBox::ByteArray SecurityBox::signAut(const ByteArray& data,
                                            const Optional<AuthSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing (AUT format)...");
    // The pointer returned by keyOf is a temporary that lives until the end of the full
    // expression, so the dereferenced key stays valid for the whole call. Splitting the statement
    // requires a named pointer, not a reference to the pointee.
    return computeAutSignature(*keyOf(factory, &KeyManager::getSigningKey), data, type);
}

// DIG format here still uses the ordinary signing key; signDigitally produces the same format with
// the digital signing key.
SecurityBox::ByteArray SecurityBox::signDig(const ByteArray& data,
                                            const Optional<DigitalSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing (DIG format)...");
    return computeDigSignature(*keyOf(factory, &KeyManager::getSigningKey), data, type);
}

// Takes a hash the caller has already computed, so it goes to the OfHashValue variant; passing
// such a value to signAut would treat it as plain data.
SecurityBox::ByteArray SecurityBox::signHashValueAut(const ByteArray& hashValue,
                                                     const Optional<AuthSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing hashvalue (AUT format)...");
    return computeAutSignatureOfHashValue(*keyOf(factory, &KeyManager::getSigningKey), hashValue,
                                          type);
}

SecurityBox::ByteArray SecurityBox::signHashValueDig(const ByteArray& hashValue,
                                                     const Optional<DigitalSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing hashvalue (DIG format)...");
    return computeDigSignatureOfHashValue(*keyOf(factory, &KeyManager::getSigningKey), hashValue,
                                          type);
}

// Differs from signDig only in the key getter: the digital signing key replaces the ordinary one.
SecurityBox::ByteArray SecurityBox::signDigitally(const ByteArray& data,
                                                  const Optional<DigitalSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing digitally...");
    return computeDigSignature(*keyOf(factory, &KeyManager::getDigitalSigningKey), data, type);
}

SecurityBox::ByteArray
SecurityBox::signHashValueDigitally(const ByteArray& hashValue,
                                    const Optional<DigitalSignatureType>& type)
{
    MediaFactory& factory = mediaFactory();
    trace("Signing hashvalue digitally...");
    return computeDigSignatureOfHashValue(*keyOf(factory, &KeyManager::getDigitalSigningKey),
                                          hashValue, type);
}

// Returns true or throws, never false: a mismatch ends in InvalidSignatureException. Callers must
// handle the exception instead of testing the result.
bool SecurityBox::verifySignature(const ByteArray& data, const ByteArray& signature, bool unchecked)
{
    // Stays outside the try block, so a failure to get the media factory reaches the caller as it
    // is and is not turned into an invalid signature.
    MediaFactory& factory = mediaFactory();
    trace("Verifying signature...");
    bool valid = false;
    try {
        // The key lookup is inside the try as well: a SimpleException from finding the bank's key
        // counts as a failed check, while exceptions of unrelated types pass through.
        valid = verifySignatureWithKey(*keyOf(factory, &KeyManager::getVerifySignKey), data,
                                       signature, unchecked);
    } catch (const SecurityApi::SimpleException& e) {
        // A check the medium could not carry out is reported like a
        // signature that does not match.
        valid = false;
        // The logger may be null, and the original error is logged here because the exception
        // raised below carries only its fixed text.
        if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
            logger->logErrorException("", e);
        }
    }
    trace(valid ? "Signature is valid." : "Signature is invalid.");
    if (!valid) {
        SecurityApi::raise<InvalidSignatureException>(kSource, "Invalid bank signature");
    }
    return true;
}

// --- Key numbers and versions

// Which key a key-info getter reads and the lines it writes; `after` is
// followed by the value, or absent.
struct SecurityBox::KeyInfoTexts {
    // Getter of the key to look up; it is applied to bankAccount_ through keyOf.
    KeyGetter key;
    // True selects the key number, false the key version.
    bool number;
    const char* before;
    // Null keeps the value out of the trace, as the user key getters do; the bank key getters
    // supply a text.
    const char* after;
    // True makes readKeyInfo demand digital signature support before it looks up the key.
    bool digitalSignatureKey;
};

// Shared body of the number and version getters. With a bank signing key of number 5 and version
// 2, getBankSignKeyNumber traces "Bank signing key number: 5" and returns 5, while
// getBankSignKeyVersion returns 2 from the same KeyInfo.
int32_t SecurityBox::readKeyInfo(const KeyInfoTexts& texts)
{
    MediaFactory& factory = mediaFactory();
    // Traced before the support check, so the log shows the attempt even when that check throws.
    trace(texts.before);
    if (texts.digitalSignatureKey) {
        requireDigitalSignature();
    }
    const HeapObjectPtr<KeyIdentifier> key = keyOf(factory, texts.key);
    const SecurityApi::KeyInfo info = factory.getKeyInfoManager()->getKeyInfo(*key);
    const int32_t value = texts.number ? info.getKeyNumber() : info.getKeyVersion();
    if (texts.after != nullptr) {
        trace(texts.after + std::to_string(value));
    }
    return value;
}

int32_t SecurityBox::getBankSignKeyNumber()
{
    return readKeyInfo({&KeyManager::getVerifySignKey, true, "Getting bank signing key number...",
                        "Bank signing key number: ", false});
}

int32_t SecurityBox::getBankSignKeyVersion()
{
    return readKeyInfo({&KeyManager::getVerifySignKey, false, "Getting bank signing key version...",
                        "Bank signing key version: ", false});
}

// The bank's cipher key is the one used to encrypt, hence getEncryptionKey; the user's own cipher
// key is reached through getDecryptionKey.
int32_t SecurityBox::getBankCiphKeyNumber()
{
    return readKeyInfo({&KeyManager::getEncryptionKey, true, "Getting bank cipher key number...",
                        "Bank cipher key number: ", false});
}

int32_t SecurityBox::getBankCiphKeyVersion()
{
    return readKeyInfo({&KeyManager::getEncryptionKey, false, "Getting bank cipher key version...",
                        "Bank cipher key version: ", false});
}

int32_t SecurityBox::getUserSignKeyNumber()
{
    return readKeyInfo(
        {&KeyManager::getSigningKey, true, "Getting user signing key number...", nullptr, false});
}

int32_t SecurityBox::getUserSignKeyVersion()
{
    return readKeyInfo(
        {&KeyManager::getSigningKey, false, "Getting user signing key version...", nullptr, false});
}

int32_t SecurityBox::getUserCiphKeyNumber()
{
    return readKeyInfo(
        {&KeyManager::getDecryptionKey, true, "Getting user cipher key number...", nullptr, false});
}

int32_t SecurityBox::getUserCiphKeyVersion()
{
    return readKeyInfo({&KeyManager::getDecryptionKey, false, "Getting user cipher key version...",
                        nullptr, false});
}

// All six parameters are int32_t, so a swapped pair compiles without complaint. The parameters
// come number first: signNumber 3 and signVersion 2 become KeyInfo(2, 3). The three pairs are
// handed over in a single call.
void SecurityBox::updateUserKeyInfo(int32_t signNumber, int32_t signVersion, int32_t ciphNumber,
                                    int32_t ciphVersion, int32_t digSignNumber,
                                    int32_t digSignVersion)
{
    MediaFactory& factory = mediaFactory();
    trace("Updating user key info...");
    // KeyInfo takes the version first.
    factory.getBankManager()->updateInfoUserKey(
        bankAccount_, SecurityApi::KeyInfo(signVersion, signNumber),
        SecurityApi::KeyInfo(ciphVersion, ciphNumber),
        SecurityApi::KeyInfo(digSignVersion, digSignNumber));
}

// The last flag makes a medium without digital signatures end in NotSupportedException before any
// key lookup.
int32_t SecurityBox::getUserDigSignKeyNumber()
{
    return readKeyInfo({&KeyManager::getDigitalSigningKey, true,
                        "Getting user digital signing key number...", nullptr, true});
}

int32_t SecurityBox::getUserDigSignKeyVersion()
{
    return readKeyInfo({&KeyManager::getDigitalSigningKey, false,
                        "Getting user digital signing key version...", nullptr, true});
}

// --- Capabilities and key activity

bool SecurityBox::supportsDigitalSignature()
{
    // Asked of the medium on each call; the answer is not cached here.
    return mediaFactory().getMedia()->isDigitalSignatureSupported();
}

// True for medium types 1 and 2 only, so type 3 gives false. Callers use it to leave early with a
// fixed result.
bool SecurityBox::isDesMedium()
{
    // Called for its effect alone, before mediumType_ is read; keep this order.
    mediaFactory();
    return mediumType_ == 1 || mediumType_ == 2;
}

// Guard that returns quietly when the medium supports digital signatures and throws otherwise. The
// readers call it after tracing and before the key lookup.
void SecurityBox::requireDigitalSignature()
{
    if (!supportsDigitalSignature()) {
        SecurityApi::raise<NotSupportedException>(kSource,
                                                  "Digital signature not supported by medium.");
    }
}

// Shared by both key checks; signingKey selects the signing key, otherwise the cipher key is
// meant.
bool SecurityBox::isUserKeyActive(bool signingKey)
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        // A DES medium counts as active without a key state query and without a trace line.
        return true;
    }
    trace(signingKey ? "Checking if user signing key is active..."
                     : "Checking if user cipher key is active...");
    const KeyState state = factory.getKeyStateManager()->getKeyState(bankAccount_);
    const bool active = signingKey ? state.isUserSigningKeyActive() : state.isUserCipherKeyActive();
    trace((signingKey ? "User signing key is active: " : "User cipher key is active: ") +
          Tools::toString(active));
    return active;
}

bool SecurityBox::isUserSignKeyActive()
{
    return isUserKeyActive(true);
}

bool SecurityBox::isUserCiphKeyActive()
{
    return isUserKeyActive(false);
}

// --- Public user keys

// Which key a public-key getter reads, its line, and how it treats a DES
// card, a medium without the key and the digital-signature key.
struct SecurityBox::PublicKeyTexts {
    // Getter of the key; the Buffer getters address the new key, the others the current one.
    KeyGetter key;
    const char* line;
    // Gives an empty result on a DES medium, before anything is traced or looked up.
    bool emptyOnDesMedium;
    // Read by readPublicKeyPart only; readPublicKey lets NotSupportedException through whatever
    // this says.
    bool emptyWhenNotSupported;
    // Requires digital signature support first, as in KeyInfoTexts.
    bool digitalSignatureKey;
};

// Returns the whole key, or a default-constructed PublicKeyRSA for a DES medium when the texts ask
// for that. Callers of such getters must expect the empty key.
SecurityBox::PublicKeyRSA SecurityBox::readPublicKey(const PublicKeyTexts& texts)
{
    MediaFactory& factory = mediaFactory();
    if (texts.emptyOnDesMedium && isDesMedium()) {
        return PublicKeyRSA();
    }
    trace(texts.line);
    if (texts.digitalSignatureKey) {
        requireDigitalSignature();
    }
    const HeapObjectPtr<KeyIdentifier> key = keyOf(factory, texts.key);
    return factory.getPublicKeyStore()->getKey(*key);
}

// Returns one part of the RSA key as a string: the modulus when the flag is true, else the
// exponent.
std::string SecurityBox::readPublicKeyPart(const PublicKeyTexts& texts, bool modulus)
{
    MediaFactory& factory = mediaFactory();
    if (texts.emptyOnDesMedium && isDesMedium()) {
        return std::string();
    }
    trace(texts.line);
    if (texts.digitalSignatureKey) {
        // Sits before the try block, so its NotSupportedException is never turned into an empty
        // string.
        requireDigitalSignature();
    }
    // Covers both the lookup and the reading of the key, since either may report an unsupported
    // key.
    try {
        const HeapObjectPtr<KeyIdentifier> key = keyOf(factory, texts.key);
        const SecurityApi::RsaPublicKey publicKey =
            factory.getPublicKeyStore()->getRsaPublicKey(*key);
        return (modulus ? publicKey.getModulus() : publicKey.getExponent()).toStdString();
    } catch (const NotSupportedException&) {
        if (!texts.emptyWhenNotSupported) {
            // Rethrows the original exception unchanged for getters that did not ask for an empty
            // result.
            throw;
        }
        // The fixed text fits because only the two cipher key getters set emptyWhenNotSupported;
        // another getter setting it would need its own text.
        trace("User cipher key not supported");
    }
    return std::string();
}

SecurityBox::PublicKeyRSA SecurityBox::getPublicUserSignKey()
{
    return readPublicKey(
        {&KeyManager::getSigningKey, "Getting public user signing key", false, false, false});
}

// Reads the key that activateNewUserKeys later activates, through the same getSigningKeyBuffer
// getter.
SecurityBox::PublicKeyRSA SecurityBox::getNewPublicUserSignKey()
{
    return readPublicKey({&KeyManager::getSigningKeyBuffer, "Getting new public user signing key",
                          false, false, false});
}

// Empty on a DES medium; on other media an unsupported key throws.
std::string SecurityBox::getPublicUserSignKeyModulus()
{
    return readPublicKeyPart({&KeyManager::getSigningKey,
                              "Getting public user signing key modulus...", true, false, false},
                             true);
}

std::string SecurityBox::getPublicUserSignKeyExponent()
{
    return readPublicKeyPart({&KeyManager::getSigningKey,
                              "Getting public user signing key exponent...", true, false, false},
                             false);
}

// Returns the default-constructed key on a DES medium, but an unsupported key on other media still
// throws.
SecurityBox::PublicKeyRSA SecurityBox::getPublicUserCiphKey()
{
    return readPublicKey(
        {&KeyManager::getDecryptionKey, "Getting public user cipher key", true, false, false});
}

SecurityBox::PublicKeyRSA SecurityBox::getNewPublicUserCiphKey()
{
    return readPublicKey({&KeyManager::getDecryptionKeyBuffer, "Getting new public user cipher key",
                          true, false, false});
}

std::string SecurityBox::getPublicUserCiphKeyModulus()
{
    return readPublicKeyPart({&KeyManager::getDecryptionKey,
                              "Getting public user cipher key modulus...", false, true, false},
                             true);
}

std::string SecurityBox::getPublicUserCiphKeyExponent()
{
    return readPublicKeyPart({&KeyManager::getDecryptionKey,
                              "Getting public user cipher key exponent...", true, true, false},
                             false);
}

// Has no DES shortcut: without digital signature support the call throws instead of returning an
// empty key.
SecurityBox::PublicKeyRSA SecurityBox::getPublicUserDigSignKey()
{
    return readPublicKey({&KeyManager::getDigitalSigningKey,
                          "Getting public user digital signing key...", false, false, true});
}

SecurityBox::PublicKeyRSA SecurityBox::getNewPublicUserDigSignKey()
{
    return readPublicKey({&KeyManager::getDigitalSigningKeyBuffer,
                          "Getting public user digital signing key...", false, false, true});
}

std::string SecurityBox::getPublicUserDigSignKeyModulus()
{
    return readPublicKeyPart({&KeyManager::getDigitalSigningKey,
                              "Getting public user digital signing key modulus...", false, false,
                              true},
                             true);
}

std::string SecurityBox::getPublicUserDigSignKeyExponent()
{
    return readPublicKeyPart({&KeyManager::getDigitalSigningKey,
                              "Getting public user digital signing key exponent...", false, false,
                              true},
                             false);
}

// Measures the modulus in bits; 0 means a DES medium, for which no key is looked up.
int32_t SecurityBox::getUserDigSignKeyBitLength()
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        return 0;
    }
    const HeapObjectPtr<KeyIdentifier> key = keyOf(factory, &KeyManager::getDigitalSigningKey);
    return static_cast<int32_t>(
        SecurityApi::bitLengthOf(factory.getPublicKeyStore()->getRsaPublicKey(*key).getModulus()));
}

// --- Activation

void SecurityBox::tryActivate(MediaFactory& factory, KeyGetter getter, const char* activated)
{
    // Each activation stands alone: a BaseException from the lookup or from activateKey becomes a
    // logged warning, and the caller goes on with its next key. The success text is traced only
    // when both calls return.
    try {
        factory.getKeyStateManager()->activateKey(*keyOf(factory, getter));
        trace(activated);
    } catch (const SecurityApi::BaseException& e) {
        if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
            logger->logWarningException(e);
        }
    }
}

// Activates the current keys that still need it. If the cipher key is inactive, the signing key
// active and digital signatures supported, the cipher and digital steps run and the signing step
// is skipped. Failures show only in the log, so a normal return does not prove that the keys are
// active.
void SecurityBox::activateUserKeys()
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        return;
    }
    trace("Activating user keys...");
    // One snapshot: activating the cipher key must not change what the
    // signing key's step sees.
    const KeyState state = factory.getKeyStateManager()->getKeyState(bankAccount_);
    if (isUserCiphKeySupported() && !state.isUserCipherKeyActive()) {
        tryActivate(factory, &KeyManager::getDecryptionKey, "user ciph key activated");
    }
    if (!state.isUserSigningKeyActive()) {
        tryActivate(factory, &KeyManager::getSigningKey, "user signing key activated");
    }
    // The snapshot is not consulted for this key: activation is tried on each call when the medium
    // supports it.
    if (supportsDigitalSignature()) {
        tryActivate(factory, &KeyManager::getDigitalSigningKey,
                    "user digital signing key activated");
    }
}

// Works on the Buffer keys, the new ones, and checks no key state beforehand. As in
// activateUserKeys, failed steps are only logged.
void SecurityBox::activateNewUserKeys()
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        return;
    }
    trace("Activating new user keys...");
    // Opened after the DES return, so that path never starts an update. The activations belong
    // between this line and update.end().
    MediumUpdate update(*factory.getMedia());
    if (isUserCiphKeySupported()) {
        tryActivate(factory, &KeyManager::getDecryptionKeyBuffer, "new decryption key activated");
    }
    // Tried without a support check, unlike the cipher and digital keys.
    tryActivate(factory, &KeyManager::getSigningKeyBuffer, "new signing key activated");
    if (supportsDigitalSignature()) {
        tryActivate(factory, &KeyManager::getDigitalSigningKeyBuffer,
                    "new digital signing key activated");
    }
    // Reached even when activations fail with a BaseException, because tryActivate absorbs it.
    update.end();
}

} // namespace ZeroradaRudazazUdozar
