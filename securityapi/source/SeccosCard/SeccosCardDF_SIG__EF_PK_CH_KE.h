#pragma once

#include "CardCommon/CardBinaryFile.h"

namespace SecurityApi {

class SeccosCard;

// The card holder's public key-exchange key, a transparent file of
// DF_SIG; DF_SIG is selected before every access.
class SeccosCardDF_SIG__EF_PK_CH_KE : public CardBinaryFile {
public:
    explicit SeccosCardDF_SIG__EF_PK_CH_KE(SeccosCard* card);

    void selectParent() override;

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
