#pragma once

#include "SecurityBox/SecurityBox.h"
#include "support/FakeMedia.h"
#include "support/FakeMediaProfiles.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace ZsTest {

// A medium security box over the fake medium: initMedium starts a fake of
// the profile with the box's own callbacks and selects the account at
// position 1 (when one is stored by `prepare`). Everything the generic box
// leaves to the card and key-file boxes answers a fixed value.
class FakeMediumSecurityBox : public ZeroradaRudazazUdozar::SecurityBox {
public:
    using SecurityMethod = ZeroradaRudazazUdozar::SecurityMethod;
    using AuthSignatureType = ZeroradaRudazazUdozar::AuthSignatureType;
    using DigitalSignatureType = ZeroradaRudazazUdozar::DigitalSignatureType;
    using Logger = ZeroradaRudazazUdozar::Logger;
    using CardReaderClass = ZeroradaRudazazUdozar::CardReaderClass;
    template <class T> using Optional = ZeroradaRudazazUdozar::Optional<T>;
    template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

    struct Options {
        FakeProfile profile = FakeProfile::Seccos;
        // Whether the medium's bank entries are used (isBankAccountSupported).
        bool bankDataUsed = true;
        SecurityMethod method;
        ZeroradaRudazazUdozar::SignatureKind kind =
            ZeroradaRudazazUdozar::SignatureKindAuthentication;
        const ZeroradaRudazazUdozar::AbstractStatusCallback* guiEvents = nullptr;
        Ptr<Logger> logger;
        // Runs on every fresh fake medium before the account is selected.
        std::function<void(FakeMediaFactory&)> prepare;
    };

    explicit FakeMediumSecurityBox(Options options)
        : SecurityBox(options.method, options.kind, nullptr, options.guiEvents, options.logger),
          options_(std::move(options))
    {
        callBackContainer() = makeCallBackContainer();
    }

    // The fake behind the started medium; starts it when needed.
    FakeMediaFactory& fake() { return static_cast<FakeMediaFactory&>(mediaFactory()); }
    int starts() const { return starts_; }
    bool started() const { return hasMediaFactory(); }
    int32_t mediumType() const { return getMediumType(); }
    using SecurityBox::callBackContainer;
    using SecurityBox::recordBankAccess;

    void initMedium() override
    {
        ++starts_;
        Ptr<FakeMediaFactory> factory =
            FakeMediaFactory::create(callBackContainer(), settingsOf(options_.profile));
        equip(*factory, options_.profile);
        factory->medium().start();
        if (options_.prepare) {
            options_.prepare(*factory);
        }
        if (factory->medium().entryAt(1).has_value()) {
            setBankAccount(factory->getBankManager()->getBankingAccount(1));
        }
        setMediaFactory(factory, mediumTypeOf(options_.profile));
    }

    bool isBankAccountSupported() override { return options_.bankDataUsed; }

    void setCardReaderShared(bool) override {}
    bool isBankKeySupported() override { return true; }
    bool isMediumStoreSupported() override { return true; }
    bool isBankKeyStoreSupported() override { return true; }
    bool isUserIdSupported() override { return true; }
    bool isChipCard() override { return true; }
    bool isCustSysIdSupported() override { return true; }
    SecurityMethod parseSecurityMethod(const std::string&) override { return {}; }
    bool isValidSecurityMethod(const std::string&) override { return false; }
    bool hasUserSignKeyCertificate() override { return false; }
    // The card box's format checks: the medium's own rule, for a current
    // PIN as for a new one.
    bool isPinValid(const ByteArray& pin) override { return fake().medium().isPinValid(pin); }
    bool isNewPinValid(const ByteArray& pin) override { return fake().medium().isPinValid(pin); }
    bool isDigitalPinValid(const ByteArray& pin) override
    {
        return fake().medium().isDigitalPinValid(pin);
    }
    bool isNewDigitalPinValid(const ByteArray& pin) override
    {
        return fake().medium().isDigitalPinValid(pin);
    }
    int32_t getMinPinLength() override { return 0; }
    int32_t getMaxPinLength() override { return 0; }
    bool isPinNumeric() override { return false; }

    // The variant's signatures: the medium's own procedure, whatever the
    // type (install a FakeSigner and FakeSignatureVerifier in `prepare`).
    ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<AuthSignatureType>&) override
    {
        return fake().getSigner()->signDataDefault(key, data);
    }
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<AuthSignatureType>&) override
    {
        return fake().getSigner()->signHashValueDefault(key, hashValue);
    }
    ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                  const Optional<DigitalSignatureType>&) override
    {
        return fake().getSigner()->signDataDefault(key, data);
    }
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>&) override
    {
        return fake().getSigner()->signHashValueDefault(key, hashValue);
    }
    bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                const ByteArray& signature, bool unchecked) override
    {
        SecurityApi::SignatureVerifier& verifier = *fake().getSignatureVerifier();
        return unchecked ? verifier.verifyDataUncheckedDefault(key, data, signature)
                         : verifier.verifyDataDefault(key, data, signature);
    }
    Ptr<ZeroradaRudazazUdozar::SecurityMethodChecker>
    createSecurityMethodChecker(Ptr<Logger>) override
    {
        return nullptr;
    }

private:
    Options options_;
    int starts_ = 0;
};

// The buffer the box's PIN callback hands the medium for a request, with
// its terminating zero.
inline std::string pinAnswerOf(ZeroradaRudazazUdozar::SecurityBox& box, int32_t request)
{
    char* pin = nullptr;
    ZeroradaRudazazUdozar::SecurityBox::secapiGetPINCallback(&box, request, &std::malloc, &pin);
    std::string bytes;
    if (pin != nullptr) {
        bytes.assign(pin, std::strlen(pin) + 1);
        std::free(pin);
    }
    return bytes;
}

// Whether the logger holds `text` as the end of a line.
inline bool hasTraceLine(const ZeroradaRudazazUdozar::Logger& logger, const std::string& text)
{
    return logger.getTraceText().find(text + "\n") != std::string::npos;
}

} // namespace ZsTest
