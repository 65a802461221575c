#pragma once

#include "Common/Crypto/HashFunctions.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Core/SecurityMethod.h"
#include "Dialog/Optional.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

// The one object through which the sign, login and upload operations reach
// the medium: it signs data, single hash values and lists of them, computes
// hash values, tells the signature counter and the signature type in use,
// and keeps what it produced until the results are written. One object
// serves one run.
class SigningInterface : public SecurityApi::HeapObject {
public:
    using ByteArray = SecurityApi::ByteArray;
    using HashValueList = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<ByteArray>>;
    using MethodList = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<SecurityMethod>>;
    using SignatureList = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<std::string>>;

    // Signature kinds of getSignatureKind.
    static constexpr int32_t KindAuthentication = 1;
    static constexpr int32_t KindDigital = 2;

    ~SigningInterface() override;

    // False for an object that only prepares the data for signing elsewhere.
    virtual bool doesSign() = 0;
    // Signs the data (the medium hashes it) and keeps the signature.
    virtual void sign(const ByteArray& data) = 0;
    virtual void signHashValue(const ByteArray& hashValue) = 0;
    // Signs every hash value, item i with method i of the list where there
    // is one, and keeps the signatures and the comma list of type names.
    virtual void signHashValueList(const HashValueList& hashValues, const MethodList& methods) = 0;
    // Without the EBICS hashing filter.
    virtual ByteArray computeHashValue(const ByteArray& data) = 0;
    // Of order data: with the hashing filter where the signature type asks
    // for it.
    virtual ByteArray computeFilteredHashValue(const ByteArray& data) = 0;
    // The same for order data handed out in pieces, so that it never has to
    // be held whole; the source is called once.
    virtual ByteArray computeFilteredHashValue(const SecurityApi::PieceSource& data) = 0;
    virtual bool isSignatureCounterSupported() = 0;
    virtual int32_t getSignatureKind() = 0;
    // "X002", "A005", ...
    virtual std::string getSignatureMethodName() = 0;
    // Asks the medium.
    virtual int32_t getSignatureCounter() = 0;

    // The medium's counter, asked at most once per object.
    int32_t getCachedSignatureCounter();
    const Optional<std::string>& getSignatureValue() const noexcept { return signatureValue_; }
    // Null until signHashValueList ran.
    const SignatureList& getSignatureValueList() const noexcept { return signatureValueList_; }
    const Optional<std::string>& getSignatureMethodList() const noexcept
    {
        return signatureMethodList_;
    }
    void setSignatureValue(std::string value) { signatureValue_ = std::move(value); }
    void setSignatureMethodList(std::string list) { signatureMethodList_ = std::move(list); }

protected:
    SigningInterface() = default;

    void setSignatureValueList(SignatureList list) { signatureValueList_ = std::move(list); }
    // Keeps the signatures that `signItem(i, hashValue)` makes, as a pair of
    // the signature and its type's name, for every hash value in order, and
    // the names as the comma list of methods when there is at least one.
    template <class SignItem> void signEach(const HashValueList& hashValues, SignItem signItem)
    {
        auto signatures = SecurityApi::makeHeapObject<SecurityApi::HeapArray<std::string>>();
        std::string names;
        const uint32_t count = hashValues ? hashValues->getCount() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            auto [signature, name] = signItem(i, (*hashValues)[i]);
            signatures->add(signature);
            names += names.empty() ? name : "," + name;
        }
        setSignatureValueList(std::move(signatures));
        if (!names.empty()) {
            setSignatureMethodList(std::move(names));
        }
    }

private:
    Optional<std::string> signatureValue_;
    SignatureList signatureValueList_;
    Optional<int32_t> signatureCounter_;
    Optional<std::string> signatureMethodList_;
};

} // namespace ZeroradaRudazazUdozar
