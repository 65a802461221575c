#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SigningInterface.h"

namespace ZeroradaRudazazUdozar {

// Signs with the user's digital-signature key (EBICS A00n signatures),
// whatever form the box was made for.
class DigSigningAdapter : public SigningInterface {
public:
    explicit DigSigningAdapter(SecurityApi::HeapObjectPtr<BaseSecurityBox> box);

    bool doesSign() override { return true; }
    void sign(const ByteArray& data) override;
    void signHashValue(const ByteArray& hashValue) override;
    // An item's method counts only with its digital part; without one the
    // box's current digital type signs.
    void signHashValueList(const HashValueList& hashValues, const MethodList& methods) override;
    ByteArray computeHashValue(const ByteArray& data) override;
    ByteArray computeFilteredHashValue(const ByteArray& data) override;
    ByteArray computeFilteredHashValue(const SecurityApi::PieceSource& data) override;
    bool isSignatureCounterSupported() override;
    int32_t getSignatureKind() override { return KindDigital; }
    std::string getSignatureMethodName() override;
    int32_t getSignatureCounter() override;

private:
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box_;
};

} // namespace ZeroradaRudazazUdozar
