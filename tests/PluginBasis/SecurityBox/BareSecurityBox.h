/*
 * Supplies a concrete BaseSecurityBox whose operations have no effect, so a test box can derive
 * from it and override just the answers it needs. The Aut and Dig operations all go through one
 * helper that writes the operation, its data and its type into the returned bytes, which lets a
 * test read off where a call ended up. The security method is the only state kept here; it is set
 * at construction and can be replaced later. The remaining overrides ignore their arguments and
 * give back empty values.
 */
#pragma once

#include "SecurityBox/BaseSecurityBox.h"

#include <string>
#include <utility>

namespace ZsTest {

// A box that gives only what a concrete box must: every pure operation
// answers an empty value, the security method is the one it was made with,
// and the Aut and Dig operations answer a text naming themselves, the data
// and the type they were given, so the dispatchers can be followed.
class BareSecurityBox : public ZeroradaRudazazUdozar::BaseSecurityBox {
public:
    using CardReaderClass = ZeroradaRudazazUdozar::CardReaderClass;
    using SecurityMethod = ZeroradaRudazazUdozar::SecurityMethod;
    using AuthSignatureType = ZeroradaRudazazUdozar::AuthSignatureType;
    using DigitalSignatureType = ZeroradaRudazazUdozar::DigitalSignatureType;
    // An alias template, so the override signatures below can name Optional without the long
    // namespace.
    template <class T> using Optional = ZeroradaRudazazUdozar::Optional<T>;

    // Only the signature kind is required. Parameters and logger default to null and are passed on
    // to the base, so a test that reaches code using them has to supply its own.
    explicit BareSecurityBox(
        ZeroradaRudazazUdozar::SignatureKind kind, SecurityMethod method = SecurityMethod(),
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters = nullptr,
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger = nullptr)
        : BaseSecurityBox(kind, std::move(parameters), std::move(logger)),
          method_(std::move(method))
    {
    }

    // Takes effect from the next call of getSecurityMethod, so one box can be moved through
    // several methods in a test.
    void setSecurityMethod(SecurityMethod method) { method_ = std::move(method); }

    SecurityMethod getSecurityMethod() override { return method_; }
    // With the data "abc" and no type the answer is the text "signAut(abc, -)"; with a type, its
    // name stands in place of the dash.
    ByteArray signAut(const ByteArray& data, const Optional<AuthSignatureType>& type) override
    {
        return answer("signAut", data, type);
    }
    ByteArray signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type) override
    {
        return answer("signDig", data, type);
    }
    // The data is put into the answer as it came, so the test sees the very bytes that were handed
    // on as the hash value.
    ByteArray signHashValueAut(const ByteArray& data,
                               const Optional<AuthSignatureType>& type) override
    {
        return answer("signHashValueAut", data, type);
    }
    ByteArray signHashValueDig(const ByteArray& data,
                               const Optional<DigitalSignatureType>& type) override
    {
        return answer("signHashValueDig", data, type);
    }
    // Nothing is hashed; the answer names the operation, so its length and content follow the
    // input and not a digest.
    ByteArray computeHashValueAut(const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override
    {
        return answer("computeHashValueAut", data, type);
    }
    ByteArray computeHashValueDig(const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override
    {
        return answer("computeHashValueDig", data, type);
    }

    // Every other pure operation: an empty answer.
    void setCardReaderShared(bool) override {}
    // The empty braces give the zero value of the return type: false for bool, 0 for numbers and
    // an empty text for strings. Every support question is thus answered with no until a derived
    // box says otherwise.
    bool isBankKeySupported() override { return {}; }
    bool isMediumStoreSupported() override { return {}; }
    bool isBankKeyStoreSupported() override { return {}; }
    bool isUserIdSupported() override { return {}; }
    bool isBankAccountSupported() override { return {}; }
    std::string getMediaId() override { return {}; }
    CardReaderClass getCardReaderClass() override { return {}; }
    ByteArray getSecoderCardReaderId() override { return {}; }
    bool isChipCard() override { return {}; }
    bool isCustSysIdSupported() override { return {}; }
    std::string getCustSysId() override { return {}; }
    int32_t getUserSignKeyNumber() override { return {}; }
    int32_t getUserSignKeyVersion() override { return {}; }
    int32_t getUserDigSignKeyNumber() override { return {}; }
    int32_t getUserDigSignKeyVersion() override { return {}; }
    bool supportsDigitalSignature() override { return {}; }
    std::string getCardType() override { return {}; }
    // Gives a default-made method whatever the text says, and not the one stored in method_.
    SecurityMethod parseSecurityMethod(const std::string&) override { return {}; }
    bool isValidSecurityMethod(const std::string&) override { return {}; }
    std::string getCountryCode() override { return {}; }
    std::string getBankCode() override { return {}; }
    std::string getUserId() override { return {}; }
    bool isUserCiphKeySupported() override { return {}; }
    bool isSignatureCounterSupported() override { return {}; }
    int32_t getSignatureCounter() override { return {}; }
    int32_t getDigitalSignatureCounter() override { return {}; }
    bool isDesMedium() override { return {}; }
    // Number and version 0 are ordinary return values here, not an error. BankKeyBox overrides
    // both to stand for key 7/1.
    int32_t getBankSignKeyNumber() override { return {}; }
    int32_t getBankSignKeyVersion() override { return {}; }
    // Unlike signDig, this answers with empty bytes and does not name itself, so a call that ends
    // here cannot be recognised by its result.
    ByteArray signDigitally(const ByteArray&, const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray signHashValueDigitally(const ByteArray&,
                                     const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    ByteArray computeHashValueDigitally(const ByteArray&,
                                        const Optional<DigitalSignatureType>&) override
    {
        return {};
    }
    // Refuses by returning false and does not throw. A test that needs an accepted signature must
    // override this.
    bool verifySignature(const ByteArray&, const ByteArray&, bool) override { return {}; }
    bool isUserSignKeyActive() override { return {}; }
    bool isUserCiphKeyActive() override { return {}; }
    // The key objects are default-made and carry no key material from this box.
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
    bool isCertificateSupported() override { return {}; }
    bool hasUserSignKeyCertificate() override { return {}; }
    ByteArray getUserSignKeyCertificate() override { return {}; }
    ByteArray getNewUserSignKeyCertificate() override { return {}; }
    ByteArray getUserDigSignKeyCertificate() override { return {}; }
    ByteArray getNewUserDigSignKeyCertificate() override { return {}; }
    bool isPinSet() override { return {}; }
    // Refuses any PIN, in line with the length limits below, which are both 0. A test of PIN entry
    // has to override the checks and the limits together.
    bool isPinValid(const ByteArray&) override { return {}; }
    bool isNewPinValid(const ByteArray&) override { return {}; }
    bool isDigitalPinValid(const ByteArray&) override { return {}; }
    bool isNewDigitalPinValid(const ByteArray&) override { return {}; }
    int32_t getMinPinLength() override { return {}; }
    int32_t getMaxPinLength() override { return {}; }
    bool isPinNumeric() override { return {}; }
    int32_t getMinDigitalPinLength() override { return {}; }
    int32_t getMaxDigitalPinLength() override { return {}; }
    bool isDigitalPinNumeric() override { return {}; }

private:
    // A template because the Aut and Dig operations have different type classes; all it asks of
    // them is a getName.
    template <class Type>
    static ByteArray answer(const char* operation, const ByteArray& data,
                            const Optional<Type>& type)
    {
        // The name is turned into a std::string first, since two character pointers cannot be
        // added. getName is called only when a type is present, so an empty Optional is never
        // dereferenced.
        return ByteArray(std::string(operation) + "(" + data.toStdString() + ", " +
                         (type.has_value() ? type->getName() : std::string("-")) + ")");
    }

    // Returned by copy from getSecurityMethod, so a caller changing its result does not change the
    // box.
    SecurityMethod method_;
};

} // namespace ZsTest
