#pragma once

#include "Common/Media/SignatureCountManager.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

// The signature counter of an RDH-1 user key ring: for key type 0 the ring
// the bank access uses, for key type 4 the newest ring, which holds the
// renewed signing key. Other key types: ParameterException 287.
class Rdh1DiskSignatureCountManager : public SignatureCountManager, protected Rdh1DiskCompanion {
public:
    // The file keeps 16 bits of a counter.
    static constexpr int32_t kMaxCounter = 0xFFFF;

    // ParameterException 487 for a counter below 0 or above kMaxCounter:
    // written as its low 16 bits it would start again at 0 and the bank
    // would take the next signatures for replays.
    static void requireStorable(int32_t value);

    explicit Rdh1DiskSignatureCountManager(Rdh1Disk* medium);
    ~Rdh1DiskSignatureCountManager() override;

    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    // Sets the counter and writes the file. Key type 4 needs a buffered
    // ring (KeyNotFoundException 240). A counter the file cannot hold is
    // refused (requireStorable) before anything changes.
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;
};

} // namespace SecurityApi
