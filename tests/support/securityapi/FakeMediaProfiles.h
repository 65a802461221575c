#pragma once

#include "support/FakeMedia.h"

#include "Common/Media/SignatureCountManager.h"

#include <cstdint>
#include <map>

namespace ZsTest {

// Kinds of medium the fake can stand in for, as the security boxes tell
// them apart.
enum class FakeProfile {
    Seccos, // chip card of type 4 with a digital-signature key and PUKs
    Des0,   // DES card, type 1: no digital key, no certificates
    Des1,   // DES card, type 2
    Rdh2,   // RDH-2-like key file, type 8: no digital-signature key
    Pkcs12, // PKCS#12-like key file, type 10, with certificates of its keys
};

// The medium type code the security boxes give a started medium of the
// profile.
int32_t mediumTypeOf(FakeProfile profile);
FakeMediumSettings settingsOf(FakeProfile profile);
// Refuses the keys the profile lacks and installs its certificates.
void equip(FakeMediaFactory& factory, FakeProfile profile);

// Signature counters by key type; an unknown key type counts from 0. With
// `refuse` every call raises NotSupportedException 208, as a medium without
// counters answers.
class FakeSignatureCountManager : public SecurityApi::SignatureCountManager {
public:
    int32_t getSignatureCounter(const SecurityApi::KeyIdentifier& key) override;
    void setSignatureCounter(const SecurityApi::KeyIdentifier& key, int32_t value) override;

    void refuse() { refused_ = true; }

private:
    void check(const char* operation) const;

    std::map<int32_t, int32_t> counters_;
    bool refused_ = false;
};

} // namespace ZsTest
