#pragma once

#include "Common/Media/BankManager.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/Media.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// An in-memory medium with its factory and companions, for the tests of
// everything that drives a medium (media base, security boxes, modes).
// Outcomes are scripted per call; everything else behaves like a small,
// well-behaved key file or card.
namespace ZsTest {

struct FakeMediumSettings {
    int32_t mediaType = 99;
    int32_t minPinLength = 4;
    int32_t maxPinLength = 8;
    bool pinNumeric = false;
    bool keypad = false;
    bool display = false;
    // PINs are typed at the reader: the fake asks no PIN callback and
    // verifies by script only (success when nothing is scripted).
    bool pinEntryOnKeypad = false;
    bool displayUsed = false;
    // Path of a key file; empty means a card, which refuses getFileName.
    std::string fileName;
    std::string mediumId = "FAKE-MEDIUM-0001";
    // Wrong PINs accepted before the PIN is blocked.
    int32_t pinTries = 3;
    int32_t bankCount = 5;
    int32_t maxCustomerIdCount = 5;
    int32_t maxCustomerIdsPerBank = 1;
    int32_t mediumLimit = 20;
    // PUK length bounds; a maximum of 0 means the medium has no such PUK
    // (NotSupportedException as the media base answers).
    int32_t minPukLength = 0;
    int32_t maxPukLength = 0;
    int32_t minDigitalPukLength = 0;
    int32_t maxDigitalPukLength = 0;
    // The digital (signature) PIN; a maximum of 0 means the medium has none.
    int32_t minDigitalPinLength = 0;
    int32_t maxDigitalPinLength = 0;
    bool digitalPinNumeric = false;
    // Whether the user types a transport PIN that the medium replaces.
    bool transportPin = false;
    // Whether the medium holds a user digital-signature key.
    bool digitalSignatureKey = false;
    // Whether the bank entries keep the user keys' numbers and versions
    // (updateInfoUserKey); refused as on every medium but a SECCOS card
    // otherwise.
    bool userKeyInfo = false;
};

// One bank entry of the fake medium with what the media keep beside it.
struct FakeBankEntry {
    SecurityApi::BankingAccount account;
    SecurityApi::KeyState keyState;
    std::map<int32_t, SecurityApi::PublicKeyRSA> bankKeys; // by key type 1 and 2
    // Public user keys the store answers, by key type.
    std::map<int32_t, SecurityApi::PublicKeyRSA> userKeys;
    // What updateInfoUserKey wrote: signing, decryption, digital key.
    std::vector<SecurityApi::KeyInfo> userKeyInfo;
};

class FakeMedia : public SecurityApi::Media {
public:
    FakeMedia(const SecurityApi::CallBackContainer& callbacks, FakeMediumSettings settings);

    int32_t getMediaType() const override { return settings_.mediaType; }
    // Reads the medium id; a second start raises InitMediaException 307.
    void start() override;
    // Asks for the new password (request code 3) and becomes a started,
    // empty medium.
    void create() override;
    bool isPinChangeSupported() const override { return true; }
    void changePin() override;
    int32_t getMaxPinLength() const override { return settings_.maxPinLength; }
    int32_t getMinPinLength() const override { return settings_.minPinLength; }
    bool isPinNumeric() const override { return settings_.pinNumeric; }
    bool isPinValid(const SecurityApi::ByteArray& pin) const override;
    bool hasKeypad() const override { return settings_.keypad; }
    bool hasDisplay() const override { return settings_.display; }
    bool isPinEntryOnKeypad() const override { return settings_.pinEntryOnKeypad; }
    bool isDisplayUsed() const override { return settings_.displayUsed; }
    bool hasDigitalPin() const override { return settings_.maxDigitalPinLength > 0; }
    bool isDigitalPinChangeSupported() const override;
    int32_t getMaxDigitalPinLength() const override;
    int32_t getMinDigitalPinLength() const override;
    bool isDigitalPinNumeric() const override;
    bool isDigitalPinValid(const SecurityApi::ByteArray& pin) const override;
    bool isTransportPinSupported() const override { return settings_.transportPin; }
    bool isDigitalTransportPinSupported() const override { return settings_.transportPin; }
    bool isDigitalSignatureSupported() const override { return settings_.digitalSignatureKey; }
    // Both only go to the journal.
    void beginUpdate() override { journal_.emplace_back("beginUpdate"); }
    void endUpdate() override { journal_.emplace_back("endUpdate"); }
    int32_t getMaxPukLength() const override;
    int32_t getMinPukLength() const override;
    int32_t getMaxDigitalPukLength() const override;
    int32_t getMinDigitalPukLength() const override;
    std::string getFileName() const override;
    SecurityApi::ByteArray readMediaId() override;
    // Compares the PIN from the callbacks with the medium's PIN, unless a
    // verification outcome is scripted. A wrong PIN raises
    // VerificationException (on a keypad after storing the tries left as
    // the last retry counter); when no tries are left,
    // AuthenticationBlockedException.
    void verifyMediaPassword(int32_t request) override;

    // The medium's PIN (held sensitive).
    void setPin(std::string_view pin);
    const SecurityApi::ByteArray& pin() const { return pin_; }
    // The next verifyMediaPassword runs `outcome` (which normally throws)
    // instead of checking a PIN; returning from it means success.
    void scriptVerification(std::function<void()> outcome);
    const std::vector<int32_t>& verifyRequests() const { return verifyRequests_; }
    int32_t remainingTries() const { return remainingTries_; }
    bool isStarted() const { return started_; }

    // Positions 1 to bankCount.
    std::optional<FakeBankEntry>& entryAt(int32_t position);
    void putEntry(int32_t position, const SecurityApi::BankingAccount& account);
    // The entry that an account's bank reference names; BankNotFoundException
    // 19 when the position is empty or out of range.
    FakeBankEntry& entryFor(const SecurityApi::BankingAccount& account);
    FakeBankEntry& entryAtReference(uint16_t bankReference);

    const FakeMediumSettings& settings() const { return settings_; }

    // What changed the medium, in order: "beginUpdate", "endUpdate" and
    // "activate <key type>".
    const std::vector<std::string>& journal() const { return journal_; }
    void note(std::string event) { journal_.push_back(std::move(event)); }

private:
    FakeMediumSettings settings_;
    SecurityApi::ByteArray pin_;
    std::deque<std::function<void()>> verificationScript_;
    std::vector<int32_t> verifyRequests_;
    int32_t remainingTries_;
    bool started_ = false;
    std::vector<std::optional<FakeBankEntry>> entries_;
    std::vector<std::string> journal_;
};

// Bank entries stored in the fake medium. Storage operations can be made to
// fail once (failNext).
class FakeBankManager : public SecurityApi::BankManager {
public:
    explicit FakeBankManager(FakeMedia* medium);

    void deleteBank(const SecurityApi::BankingAccount& account) override;
    int32_t getBankCount() override;
    int32_t getUsedBankCount() override;
    int32_t getMaxCustomerIdCount() override;
    int32_t getMaxCustomerIdsPerBank() override;
    int32_t getMediumLimit() override;
    // An empty position, or one beyond the last, reads as an empty account
    // (refused as invalid by getBankingAccount).
    SecurityApi::BankingAccount readEntry(int32_t position) override;
    void updateBankingAccount(const SecurityApi::BankingAccount& oldAccount,
                              SecurityApi::BankingAccount& newAccount) override;
    // Into the first position without a valid entry.
    void addBankingAccount(SecurityApi::BankingAccount& account) override;
    // Kept with the entry when the settings allow it (userKeyInfo).
    void updateInfoUserKey(const SecurityApi::BankingAccount& account,
                           const SecurityApi::KeyInfo& signingKey,
                           const SecurityApi::KeyInfo& decryptionKey,
                           const SecurityApi::KeyInfo& digitalKey) override;

    // The next storage operation (read, update, add, delete) runs `failure`
    // first, which normally throws.
    void failNext(std::function<void()> failure);
    const std::vector<int32_t>& readPositions() const { return readPositions_; }

private:
    void runScriptedFailure();
    FakeMedia& medium() const;

    std::function<void()> failure_;
    std::vector<int32_t> readPositions_;
};

// Makes identifiers of every key type; refused key types raise
// NotSupportedException 208 with the operation's name.
class FakeKeyManager : public SecurityApi::KeyManager {
public:
    using KeyIdentifierPtr = SecurityApi::HeapObjectPtr<SecurityApi::KeyIdentifier>;

    KeyIdentifierPtr getEncryptionKey(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getDecryptionKey(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getSigningKey(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getVerifySignKey(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getSigningKeyBuffer(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getDecryptionKeyBuffer(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr getDigitalSigningKey(const SecurityApi::BankingAccount& account) override;
    KeyIdentifierPtr
    getDigitalSigningKeyBuffer(const SecurityApi::BankingAccount& account) override;

    void refuse(int32_t keyType) { refused_.insert(keyType); }

private:
    KeyIdentifierPtr make(int32_t keyType, const char* operation,
                          const SecurityApi::BankingAccount& account) const;

    std::set<int32_t> refused_;
};

// Key flags kept with the fake medium's bank entries, changed by the shared
// activation rules. Taking over a buffered key (types 4 and 5) activates the
// user keys and clears both buffered flags; a medium with a digital-signature
// key accepts the activation of that key (types 6 and 7) without a flag.
class FakeKeyStateManager : public SecurityApi::KeyStateManager {
public:
    explicit FakeKeyStateManager(FakeMedia* medium) : medium_(medium) {}

    SecurityApi::KeyState getKeyState(const SecurityApi::BankingAccount& account) override;
    void lockKeys(const SecurityApi::BankingAccount& account) override;
    void unlockKeys(const SecurityApi::BankingAccount& account) override;
    void activateKey(const SecurityApi::KeyIdentifier& key) override;
    void deactivateKey(const SecurityApi::KeyIdentifier& key) override;
    void setRah(uint16_t bankReference, bool rah) override;

private:
    FakeMedia* medium_;
};

// The banks' public keys kept with the fake medium's bank entries, and the
// user's public keys a test put there.
class FakePublicKeyStore : public SecurityApi::PublicKeyStore {
public:
    explicit FakePublicKeyStore(FakeMedia* medium) : medium_(medium) {}

    // ParameterException 287 for other than bank keys (unless the entry holds
    // that user key); KeyNotFoundException when the entry holds no such bank
    // key.
    SecurityApi::PublicKeyRSA getKey(const SecurityApi::KeyIdentifier& key) override;
    void setKey(const SecurityApi::KeyIdentifier& key,
                const SecurityApi::PublicKeyRSA& publicKey) override;

private:
    FakeMedia* medium_;
};

// Certificates by key type; a missing one raises CertificateNotFoundException
// 82.
class FakeCertificateManager : public SecurityApi::CertificateManager {
public:
    SecurityApi::Certificate readCertificate(const SecurityApi::KeyIdentifier& key) override;
    void putCertificate(int32_t keyType, const SecurityApi::ByteArray& der);

private:
    std::map<int32_t, SecurityApi::ByteArray> certificates_;
};

// Owns the fake medium and its companions. The medium, bank manager, key
// manager, key-state manager and public-key store always exist; the other
// companions are refused with NotSupportedException 208 naming the getter
// until a test installs one.
class FakeMediaFactory : public SecurityApi::MediaFactory {
public:
    enum class CertificateManagerMode { Present, Null, Refused };

    explicit FakeMediaFactory(const SecurityApi::CallBackContainer& callbacks,
                              FakeMediumSettings settings = {});
    ~FakeMediaFactory() override;

    static SecurityApi::HeapObjectPtr<FakeMediaFactory>
    create(const SecurityApi::CallBackContainer& callbacks, FakeMediumSettings settings = {});

    SecurityApi::HybridEncrypter* getHybridEncrypter() override;
    SecurityApi::HybridDecrypter* getHybridDecrypter() override;
    SecurityApi::Signer* getSigner() override;
    SecurityApi::SignatureVerifier* getSignatureVerifier() override;
    SecurityApi::SignatureCountManager* getSignatureCountManager() override;
    SecurityApi::BankManager* getBankManager() override { return bankManager_.get(); }
    SecurityApi::KeyManager* getKeyManager() override { return keyManager_.get(); }
    SecurityApi::Media* getMedia() override { return medium_.get(); }
    SecurityApi::KeyGenerator* getKeyGenerator() override;
    SecurityApi::PublicKeyStore* getPublicKeyStore() override { return publicKeyStore_.get(); }
    SecurityApi::KeyStateManager* getKeyStateManager() override { return keyStateManager_.get(); }
    SecurityApi::KeyInfoManager* getKeyInfoManager() override;
    SecurityApi::CertificateManager* getCertificateManager() override;

    FakeMedia& medium() { return *medium_; }
    FakeBankManager& bankManager() { return *bankManager_; }
    FakeKeyManager& keyManager() { return *keyManager_; }
    FakeCertificateManager& certificateManager() { return *certificateManager_; }

    void setCertificateManagerMode(CertificateManagerMode mode) { certificateMode_ = mode; }
    int32_t certificateManagerRequests() const { return certificateRequests_; }

    void setHybridEncrypter(std::unique_ptr<SecurityApi::HybridEncrypter> encrypter);
    void setHybridDecrypter(std::unique_ptr<SecurityApi::HybridDecrypter> decrypter);
    void setSigner(std::unique_ptr<SecurityApi::Signer> signer);
    void setSignatureVerifier(std::unique_ptr<SecurityApi::SignatureVerifier> verifier);
    void setSignatureCountManager(std::unique_ptr<SecurityApi::SignatureCountManager> manager);
    void setKeyGenerator(std::unique_ptr<SecurityApi::KeyGenerator> generator);
    void setKeyInfoManager(std::unique_ptr<SecurityApi::KeyInfoManager> manager);

private:
    std::unique_ptr<FakeMedia> medium_;
    std::unique_ptr<FakeBankManager> bankManager_;
    std::unique_ptr<FakeKeyManager> keyManager_;
    std::unique_ptr<FakeKeyStateManager> keyStateManager_;
    std::unique_ptr<FakePublicKeyStore> publicKeyStore_;
    std::unique_ptr<FakeCertificateManager> certificateManager_;
    std::unique_ptr<SecurityApi::HybridEncrypter> hybridEncrypter_;
    std::unique_ptr<SecurityApi::HybridDecrypter> hybridDecrypter_;
    std::unique_ptr<SecurityApi::Signer> signer_;
    std::unique_ptr<SecurityApi::SignatureVerifier> signatureVerifier_;
    std::unique_ptr<SecurityApi::SignatureCountManager> signatureCountManager_;
    std::unique_ptr<SecurityApi::KeyGenerator> keyGenerator_;
    std::unique_ptr<SecurityApi::KeyInfoManager> keyInfoManager_;
    CertificateManagerMode certificateMode_ = CertificateManagerMode::Present;
    int32_t certificateRequests_ = 0;
};

} // namespace ZsTest
