#pragma once

#include "support/FakeMedia.h"

#include <cstdint>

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

} // namespace ZsTest
