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
    bool isDesMedium() override
    {
        return options_.profile == FakeProfile::Des0 || options_.profile == FakeProfile::Des1;
    }

    void setCardReaderShared(bool) override {}
    bool isBankKeySupported() override { return true; }
    bool isMediumStoreSupported() override { return true; }
    bool isBankKeyStoreSupported() override { return true; }
    bool isUserIdSupported() override { return true; }
    bool isChipCard() override { return true; }
    bool isCustSysIdSupported() override { return true; }
    int32_t getUserSignKeyNumber() override { return 0; }
    int32_t getUserSignKeyVersion() override { return 0; }
    int32_t getUserDigSignKeyNumber() override { return 0; }
    int32_t getUserDigSignKeyVersion() override { return 0; }
    bool supportsDigitalSignature() override { return false; }
    SecurityMethod parseSecurityMethod(const std::string&) override { return {}; }
    bool isValidSecurityMethod(const std::string&) override { return false; }
    int32_t getBankSignKeyNumber() override { return 0; }
    int32_t getBankSignKeyVersion() override { return 0; }
    ByteArray signAut(const ByteArray&, const Optional<AuthSignatureType>&) override { return {}; }
    ByteArray signDig(const ByteArray&, const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray signHashValueAut(const ByteArray&, const Optional<AuthSignatureType>&) override
    {
        return {};
    }
    ByteArray signHashValueDig(const ByteArray&, const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray signDigitally(const ByteArray&, const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray signHashValueDigitally(const ByteArray&,
                                     const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    bool verifySignature(const ByteArray&, const ByteArray&, bool) override { return false; }
    bool isUserSignKeyActive() override { return false; }
    bool isUserCiphKeyActive() override { return false; }
    PublicKeyRSA getPublicUserSignKey() override { return {}; }
    PublicKeyRSA getNewPublicUserSignKey() override { return {}; }
    std::string getPublicUserSignKeyModulus() override { return {}; }
    std::string getPublicUserSignKeyExponent() override { return {}; }
    PublicKeyRSA getPublicUserCiphKey() override { return {}; }
    PublicKeyRSA getNewPublicUserCiphKey() override { return {}; }
    std::string getPublicUserCiphKeyModulus() override { return {}; }
    std::string getPublicUserCiphKeyExponent() override { return {}; }
    PublicKeyRSA getPublicUserDigSignKey() override { return {}; }
    PublicKeyRSA getNewPublicUserDigSignKey() override { return {}; }
    std::string getPublicUserDigSignKeyModulus() override { return {}; }
    std::string getPublicUserDigSignKeyExponent() override { return {}; }
    bool hasUserSignKeyCertificate() override { return false; }
    // The card box's format check: the medium's own rule.
    bool isPinValid(const ByteArray& pin) override { return fake().medium().isPinValid(pin); }
    bool isNewPinValid(const ByteArray&) override { return false; }
    bool isDigitalPinValid(const ByteArray& pin) override
    {
        return fake().medium().isDigitalPinValid(pin);
    }
    bool isNewDigitalPinValid(const ByteArray&) override { return false; }
    int32_t getMinPinLength() override { return 0; }
    int32_t getMaxPinLength() override { return 0; }
    bool isPinNumeric() override { return false; }

    ByteArray computeAutSignature(const KeyIdentifier&, const ByteArray&,
                                  const Optional<AuthSignatureType>&) override
    {
        return {};
    }
    ByteArray computeAutSignatureOfHashValue(const KeyIdentifier&, const ByteArray&,
                                             const Optional<AuthSignatureType>&) override
    {
        return {};
    }
    ByteArray computeDigSignature(const KeyIdentifier&, const ByteArray&,
                                  const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray computeDigSignatureOfHashValue(const KeyIdentifier&, const ByteArray&,
                                             const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    bool verifySignatureWithKey(const KeyIdentifier&, const ByteArray&, const ByteArray&,
                                bool) override
    {
        return false;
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
