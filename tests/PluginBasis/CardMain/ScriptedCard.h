/*
 * Plays a chip card and its reader from one CardScript, which the test, the factory and the boxes
 * hold together. A test sets the script's fields and gives it to the factory; the boxes read it
 * afresh at each query, so a change made in mid-run counts from the next query on. PINs and PUKs
 * handed to a box stay in that box until a verify, change or reset uses them, so they have to be
 * set first. Results go back into the script, where retry counts and new PINs outlast the box.
 * Operations that pass through call() are logged and can be made to fail by a hook.
 */
#pragma once

// A chip card for the card main's tests: a box over the fake SECCOS medium
// whose reader search, PIN state and PIN operations follow a script shared
// by every box the factory makes, and a factory that hands out such boxes.

#include "CardMain/CardInitAccessStatus.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/WrongPinException.h"
#include "SecurityBox/CardSecurityBoxFactory.h"
#include "SecurityBox/FamilySecurityBoxFactory.h"
#include "support/FakeMediumSecurityBox.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// The defaults describe a card with a separate signature PIN, three tries on each PIN, PUK reset
// for both and a reader without a PIN pad; a test changes only what differs. The box writes here
// as well, so a script used for a second run starts where the first one ended.
struct CardScript {
    bool pinPad = false;
    bool digitalPin = true;
    bool pinInitial = false;
    bool digitalPinInitial = false;
    bool transportPin = true;
    bool digitalTransportPin = true;
    bool resetSupported = true;
    bool digitalResetSupported = true;
    bool seccos = true;
    // Independent of seccos: each query reads its own field, and getCardType() looks at bdb alone.
    // A test that needs a consistent card has to set the fields to match.
    bool seccos5 = false;
    bool bdb = false;
    bool changeOnReader = true;
    bool pinChangeSupported = true;
    bool digitalPinChangeSupported = true;
    bool secoder = false; // the factory is the Secoder one and the reader a Secoder
    bool secoderTan = false;
    bool secoder2 = false;
    bool cardTan = false;
    int32_t charsPerLine = 12;
    // The arguments of one confirmSecoderData() call, kept so that a test can check what the
    // reader was asked to show.
    struct Confirmation {
        std::string line1;
        std::string line2;
        int32_t mode;
        std::string data;
    };
    std::vector<Confirmation> confirmations;
    // The retry-counter and PIN-rule queries fail (card removed).
    bool queriesFail = false;
    // The box holds no reader any more: its reader queries fail as the card
    // box's do.
    bool readerGone = false;
    // Tries left on the card PIN. A wrong PIN takes one off, 0 means blocked, and a successful
    // reset puts it back to 3.
    int32_t pinRetries = 3;
    int32_t digitalPinRetries = 3;
    // Serves the PUK of both PINs. Equal minimum and maximum stand for a fixed length, here 8; a
    // larger maximum makes it variable.
    int32_t minPuk = 8;
    int32_t maxPuk = 8;
    // The PIN the card really has, against which a box compares the one it was given. A successful
    // change or reset overwrites it.
    std::string pin = "123456";
    std::string signaturePin = "654321";
    std::string puk = "12345678";
    // Runs when the box searches the reader (after the GUI event callback
    // is known); may throw what the search raises.
    std::function<void()> onSearch;
    // Runs for every listed operation before the box acts; may throw.
    std::function<void(const std::string& operation)> onOperation;
    // The number and version of the bank signing key the card holds, whose
    // hash value matches any key handed over; unset: the fake medium's.
    std::optional<std::pair<int32_t, int32_t>> bankSignKey;
    // The name of every bank signing key handed to a box, in order.
    std::vector<std::string> bankSignKeyNames;
    // Every operation the main asked of a box, in order.
    std::vector<std::string> calls;
    int boxesMade = 0;
    int aborts = 0;
    // The callback handed over with the latest box. It is not owned, so use it only while the
    // object that passed it is alive.
    const ZeroradaRudazazUdozar::AbstractStatusCallback* guiEvents = nullptr;
};

class ScriptedCardBox : public FakeMediumSecurityBox {
public:
    using ByteArray = SecurityApi::ByteArray;

    ScriptedCardBox(std::shared_ptr<CardScript> script, Options options)
        : FakeMediumSecurityBox(std::move(options)), script_(std::move(script))
    {
    }

    // The order counts: the callback hears of the terminal first, then onSearch may throw, and
    // only a search that got through marks the medium as initialised. After a failed search
    // isMediumInitialized() still answers false.
    void initCardReader(CardInitAccessCallbackPtr callback) override
    {
        call("initCardReader");
        if (callback) {
            callback->invoke(ZeroradaRudazazUdozar::CardInitAccessInitCardTerminal);
        }
        if (script_->onSearch) {
            script_->onSearch();
        }
        searched_ = true;
    }
    bool isMediumInitialized() override { return searched_; }
    void deselectCardReader() override { call("deselectCardReader"); }
    void releaseCardReader() override { call("releaseCardReader"); }
    // Counted and not logged: an abort does not appear in calls and does not run onOperation.
    void abortCardReader() override { ++script_->aborts; }
    void releaseMedium() override { call("releaseMedium"); }
    bool hasPinPad() override
    {
        if (script_->readerGone) {
            throw SecurityApi::SimpleException("internal error: cardReader is invalid", __LINE__,
                                               __FILE__);
        }
        return script_->pinPad;
    }
    // The bank knows the user keys: info sends none (the user-key outputs
    // are the signing tests' and the card runs' subject).
    bool isUserSignKeyActive() override { return true; }
    std::string getCardType() override { return script_->bdb ? "BDB" : "SECCOS6"; }
    bool isUserCiphKeyActive() override { return true; }
    bool hasDigitalPin() override { return script_->digitalPin; }
    bool isPinInitial() override { return script_->pinInitial; }
    bool isDigitalPinInitial() override { return script_->digitalPinInitial; }
    bool isTransportPinSupported() override { return script_->transportPin; }
    bool isDigitalTransportPinSupported() override { return script_->digitalTransportPin; }
    bool isPinResetSupported() override { return script_->resetSupported; }
    bool isDigitalPinResetSupported() override { return script_->digitalResetSupported; }
    // Derived from the tries, so setting pinRetries to 0 is all it takes to block the PIN.
    uint8_t isPinBlocked() override { return script_->pinRetries == 0 ? 1 : 0; }
    uint8_t isDigitalPinBlocked() override { return script_->digitalPinRetries == 0 ? 1 : 0; }
    bool isSeccosCard() override { return script_->seccos; }
    bool isSeccos5Card() override { return script_->seccos5; }
    bool isBdbCard() override { return script_->bdb; }
    bool isPinChangeOnReaderSupported() override { return script_->changeOnReader; }
    bool isPinChangeSupported() override { return script_->pinChangeSupported; }
    bool isDigitalPinChangeSupported() override { return script_->digitalPinChangeSupported; }
    bool isSecoderCardReader() override { return script_->secoder; }
    bool isSecoderTanApplicationSupported() override { return script_->secoderTan; }
    bool isSecoder2Supported() override { return script_->secoder2; }
    bool hasCardTanApplication() override { return script_->cardTan; }
    int32_t getSecoderCharsPerLine() override { return script_->charsPerLine; }
    void confirmSecoderData(const std::string& line1, const std::string& line2, int32_t mode,
                            const ByteArray& data) override
    {
        script_->confirmations.push_back({line1, line2, mode, data.toStdString()});
    }
    // Fails on request before it answers, which lets a test break the query while a wrong PIN is
    // being handled.
    int32_t getLastPinRetryCounter() override
    {
        failQuery();
        return script_->pinRetries;
    }
    int32_t getMinPukLength() override { return script_->minPuk; }
    int32_t getMaxPukLength() override { return script_->maxPuk; }
    int32_t getMinDigitalPukLength() override { return script_->minPuk; }
    int32_t getMaxDigitalPukLength() override { return script_->maxPuk; }
    // Of the PIN rules, this query alone can fail. The card PIN is numeric with 6 to 8 digits, the
    // signature PIN with 6 to 12, so both count as variable in length.
    int32_t getMinPinLength() override
    {
        failQuery();
        return 6;
    }
    int32_t getMaxPinLength() override { return 8; }
    bool isPinNumeric() override { return true; }
    int32_t getMinDigitalPinLength() override { return 6; }
    int32_t getMaxDigitalPinLength() override { return 12; }
    bool isDigitalPinNumeric() override { return true; }
    ZeroradaRudazazUdozar::CardReaderClass getCardReaderClass() override
    {
        return ZeroradaRudazazUdozar::CardReaderClass(
            script_->pinPad ? ZeroradaRudazazUdozar::CardReaderClass::Class2
                            : ZeroradaRudazazUdozar::CardReaderClass::Class1);
    }

    // This query, the version and the hash check all follow bankSignKey. When it is set they
    // answer from its pair and accept the hash; when it is unset the fake medium answers all
    // three.
    int32_t getBankSignKeyNumber() override
    {
        return script_->bankSignKey ? script_->bankSignKey->first
                                    : FakeMediumSecurityBox::getBankSignKeyNumber();
    }
    int32_t getBankSignKeyVersion() override
    {
        return script_->bankSignKey ? script_->bankSignKey->second
                                    : FakeMediumSecurityBox::getBankSignKeyVersion();
    }
    bool verifyBankKeyHashValue() override
    {
        return script_->bankSignKey ? true : FakeMediumSecurityBox::verifyBankKeyHashValue();
    }
    using FakeMediumSecurityBox::setBankSignKey;
    // Notes the name before passing the key on, so it is recorded even if the base call throws.
    // The using declaration keeps further overloads of the base visible, which this override would
    // otherwise hide.
    void setBankSignKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                        int32_t version, const std::string& name) override
    {
        script_->bankSignKeyNames.push_back(name);
        FakeMediumSecurityBox::setBankSignKey(modulus, exponent, number, version, name);
    }

    void setPin(const ByteArray& pin) override { remember("setPin", pin, pin_); }
    void setDigitalPin(const ByteArray& pin) override { remember("setDigitalPin", pin, digital_); }
    void setNewPin(const ByteArray& pin) override { remember("setNewPin", pin, newPin_); }
    // Shares newPin_ with setNewPin(), so the value set last is the one that the next change or
    // reset writes, whichever PIN it is for.
    void setNewDigitalPin(const ByteArray& pin) override
    {
        remember("setNewDigitalPin", pin, newPin_);
    }
    void setPuk(const ByteArray& puk) override { remember("setPuk", puk, puk_); }
    void setDigitalPuk(const ByteArray& puk) override { remember("setDigitalPuk", puk, puk_); }

    void verifyPin() override
    {
        call("verifyPin");
        check(script_->pin, script_->pinRetries, 1);
    }
    // check() throws on a wrong or blocked PIN before the assignment, so a failed change leaves
    // the card's PIN as it was.
    void changePin() override
    {
        call("changePin");
        check(script_->pin, script_->pinRetries, 1);
        script_->pin = newPin_;
    }
    void changeDigitalPin() override
    {
        call("changeDigitalPin");
        check(script_->signaturePin, script_->digitalPinRetries, 2);
        script_->signaturePin = newPin_;
    }
    // Compares no old PIN. It stores the new one and clears the initial mark, so isPinInitial()
    // answers false afterwards.
    void changeTransportPin() override
    {
        call("changeTransportPin");
        script_->pin = newPin_;
        script_->pinInitial = false;
    }
    void changeTransportDigitalPin() override
    {
        call("changeTransportDigitalPin");
        script_->signaturePin = newPin_;
        script_->digitalPinInitial = false;
    }
    // A wrong PUK throws with kind 4 and leaves both PIN and tries alone. With 0 tries left, the
    // PUK "12345678" and the new PIN "111111", the card ends up with PIN "111111" and 3 tries.
    void resetPinRetryCounter() override
    {
        call("resetPinRetryCounter");
        if (puk_ != script_->puk) {
            throw ZeroradaRudazazUdozar::WrongPinException("Wrong PUK", __LINE__, __FILE__, 4);
        }
        script_->pin = newPin_;
        script_->pinRetries = 3;
    }
    void resetDigitalPinRetryCounter() override
    {
        call("resetDigitalPinRetryCounter");
        script_->signaturePin = newPin_;
        script_->digitalPinRetries = 3;
    }

private:
    void failQuery() const
    {
        if (script_->queriesFail) {
            throw SecurityApi::CardCommandException("card removed", {}, __LINE__, __FILE__);
        }
    }
    // Logs first and runs the hook second, so an operation that the hook makes fail still appears
    // in calls, while the rest of that operation is not carried out.
    void call(const std::string& operation)
    {
        script_->calls.push_back(operation);
        if (script_->onOperation) {
            script_->onOperation(operation);
        }
    }
    // The value is stored after call(), so a hook that throws leaves the earlier value in place.
    void remember(const std::string& operation, const ByteArray& value, std::string& into)
    {
        call(operation);
        into = value.toStdString();
    }
    // The PIN the box holds against the card's: a wrong one costs a try.
    void check(const std::string& expected, int32_t& retries, int32_t kind)
    {
        // Kind 1 compares the card PIN; any other kind compares the signature PIN.
        const std::string& held = kind == 1 ? pin_ : digital_;
        // Tested before the comparison, so a blocked PIN is refused even when the right one was
        // given, and the count cannot fall below 0.
        if (retries == 0) {
            throw SecurityApi::AuthenticationBlockedException("PIN blocked", __LINE__, __FILE__,
                                                              kind);
        }
        // With a PIN pad the PIN is typed on the reader and the box need not hold it, so there is
        // nothing to compare. Otherwise a wrong PIN at 3 tries leaves 2; after the third wrong one
        // the count is 0 and the next call throws the blocked exception instead.
        if (!script_->pinPad && held != expected) {
            --retries;
            throw ZeroradaRudazazUdozar::WrongPinException("Wrong card/disk pin", __LINE__,
                                                           __FILE__, kind);
        }
    }

    std::shared_ptr<CardScript> script_;
    bool searched_ = false;
    // These four belong to the single box: a new box starts without them, although it shares the
    // script.
    std::string pin_;
    std::string digital_;
    std::string newPin_;
    std::string puk_;
};

class ScriptedCardFactory final : public ZeroradaRudazazUdozar::FamilySecurityBoxFactory<
                                      ZeroradaRudazazUdozar::CardSecurityBoxFactory,
                                      ZeroradaRudazazUdozar::ProtocolFamily::HBCI> {
public:
    explicit ScriptedCardFactory(std::shared_ptr<CardScript> script) : script_(std::move(script)) {}

    // Counts the box, keeps the callback and the plain arguments for the test, and returns a new
    // box on the shared script. The security method, the checker and the input parameters are left
    // unnamed and have no influence.
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::BaseSecurityBox>
    createSecurityBox(const ZeroradaRudazazUdozar::Optional<ZeroradaRudazazUdozar::SecurityMethod>&,
                      int32_t boxKind, int32_t notepadDisabled,
                      const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::CidChecker>&,
                      const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters>&,
                      const ZeroradaRudazazUdozar::AbstractStatusCallback* guiEventCallback,
                      const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger>& logger,
                      const std::string& cardTypes, int32_t minimalCardReaderClass,
                      int32_t pinEntryLevel, int32_t terminalCodeFlags) const override
    {
        ++script_->boxesMade;
        script_->guiEvents = guiEventCallback;
        lastArguments = {boxKind,       notepadDisabled,  cardTypes, minimalCardReaderClass,
                         pinEntryLevel, terminalCodeFlags};
        FakeMediumSecurityBox::Options options;
        options.logger = logger;
        options.guiEvents = guiEventCallback;
        // Puts one account into entry 1 of the fake medium, so that the main finds a bank and a
        // user on the card.
        options.prepare = [](FakeMediaFactory& fake) {
            SecurityApi::BankingAccount account;
            account.setCountryCode("280");
            account.setBankCode("12030000");
            account.setUserId("USER1");
            fake.medium().putEntry(1, account);
        };
        return SecurityApi::makeHeapObject<ScriptedCardBox>(script_, options);
    }
    bool isSecoder() const override { return script_->secoder; }

    // The numbers start at -1, so a test can see that no box has been asked for yet.
    struct Arguments {
        int32_t boxKind = -1;
        int32_t notepadDisabled = -1;
        std::string cardTypes;
        int32_t minimalCardReaderClass = -1;
        int32_t pinEntryLevel = -1;
        int32_t terminalCodeFlags = -1;
    };
    // Mutable because createSecurityBox() is const and still has to record its arguments; each new
    // box overwrites those of the one before.
    mutable Arguments lastArguments;

private:
    std::shared_ptr<CardScript> script_;
};

} // namespace ZsTest
