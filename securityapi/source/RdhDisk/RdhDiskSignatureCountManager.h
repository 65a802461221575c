#pragma once

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskSignatureCountManagerSource{
    "../securityapi/source/RdhDisk/RdhDiskSignatureCountManager"};

// The signature counter of the current signing key of a bank access (type
// 0); a new signing key (type 4) starts at 1. Other types raise
// ParameterException 287.
template <class Medium>
class RdhDiskSignatureCountManager : public SignatureCountManager,
                                     protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::Connection;

    // The file keeps 16 bits of the counter.
    static constexpr int32_t kMaxCounter = 0xFFFF;

    explicit RdhDiskSignatureCountManager(Medium* medium) : Companion(medium) {}

    int32_t getSignatureCounter(const KeyIdentifier& key) override
    {
        switch (key.getKeyType()) {
        case KeyType::UserSigning:
            return this->connectionOf(key.getBankingAccount()).getSignatureCounter();
        case KeyType::UserSigningBuffer:
            return 1;
        default:
            raise<ParameterException>(kRdhDiskSignatureCountManagerSource,
                                      MessageId::InvalidKeyTypePassed);
        }
    }

    // A counter the file cannot hold (outside 0 to 65535) is refused with
    // ParameterException 487 before anything changes: written as its low 16
    // bits it would start again at 0 and the bank would take the next
    // signatures for replays.
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override
    {
        if (key.getKeyType() != KeyType::UserSigning) {
            raise<ParameterException>(kRdhDiskSignatureCountManagerSource,
                                      MessageId::InvalidKeyTypePassed);
        }
        if (value < 0 || value > kMaxCounter) {
            raise<ParameterException>(kRdhDiskSignatureCountManagerSource,
                                      MessageId::ChangingSignatureCounterFailed);
        }
        const Connection original = this->connectionOf(key.getBankingAccount());
        Connection changed = original;
        changed.setSignatureCounter(value);
        this->medium().changeAndWrite(
            [&](auto& connections, auto&) { connections.replace(original, changed); });
    }

    ~RdhDiskSignatureCountManager() override = default;
};

} // namespace SecurityApi
