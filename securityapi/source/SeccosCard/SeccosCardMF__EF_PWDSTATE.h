#pragma once

#include "CardCommon/CardRecordFile.h"

namespace SecurityApi {

class SeccosCard;

// The MF's EF_PWDSTATE; only whether it can be selected matters.
class SeccosCardMF__EF_PWDSTATE : public CardRecordFile {
public:
    explicit SeccosCardMF__EF_PWDSTATE(SeccosCard* card);

    void selectParent() override;

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
