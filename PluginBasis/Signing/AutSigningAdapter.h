#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SigningInterface.h"

namespace ZeroradaRudazazUdozar {

// Signs with the user signing key through the box's general operations, in
// the form (authentication or digital type) that the box was made for.
class AutSigningAdapter : public SigningInterface {
public:
    explicit AutSigningAdapter(SecurityApi::HeapObjectPtr<BaseSecurityBox> box);

    bool doesSign() override { return true; }
    void sign(const ByteArray& data) override;
    void signHashValue(const ByteArray& hashValue) override;
    void signHashValueList(const HashValueList& hashValues, const MethodList& methods) override;
    ByteArray computeHashValue(const ByteArray& data) override;
    ByteArray computeFilteredHashValue(const ByteArray& data) override;
    ByteArray computeFilteredHashValue(const SecurityApi::PieceSource& data) override;
    bool isSignatureCounterSupported() override;
    int32_t getSignatureKind() override { return KindAuthentication; }
    std::string getSignatureMethodName() override;
    int32_t getSignatureCounter() override;

protected:
    BaseSecurityBox& box() const noexcept { return *box_; }

private:
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box_;
};

} // namespace ZeroradaRudazazUdozar
