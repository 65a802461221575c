#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "SecurityBox/BaseSecurityBox.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// For a signature that a Secoder reader computes later: does everything the
// adapter T does except signing, and instead feeds the data or hash value to
// be signed into the hasher that the box handed out. It keeps no signature.
template <class T> class SigningPreparer : public T {
public:
    using ByteArray = SecurityApi::ByteArray;

    // The hasher may be null (only the Secoder box hands one out); such a
    // preparer refuses to sign.
    SigningPreparer(SecurityApi::HeapObjectPtr<BaseSecurityBox> box,
                    SecurityApi::HeapObjectPtr<SecurityApi::Hasher> hasher)
        : T(std::move(box)), hasher_(std::move(hasher))
    {
    }
    // The hasher goes before the box and the results.
    ~SigningPreparer() override { hasher_.release(); }

    bool doesSign() override { return false; }
    void sign(const ByteArray& data) override { prepare(data); }
    void signHashValue(const ByteArray& hashValue) override { prepare(hashValue); }

private:
    void prepare(const ByteArray& bytes,
                 SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
    {
        if (!hasher_) {
            SecurityApi::raise<SecurityApi::SimpleException>(
                {SecurityApi::ErrorSource("PluginBasis/SignProcessor"), where},
                "No hasher to prepare the data for signing on the card reader.");
        }
        hasher_->update(bytes);
    }

    SecurityApi::HeapObjectPtr<SecurityApi::Hasher> hasher_;
};

} // namespace ZeroradaRudazazUdozar
