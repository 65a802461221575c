#pragma once

#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

class DesTyp1Card;

// Number and version of the user's keys as EF_KEYD (short identifier 1E)
// describes them: record 2 the signing key (type 0), record 3 the cipher
// key (type 3); other key types have none (ParameterException 250, without
// a command).
class DesTyp1KeyInfoManager : public KeyInfoManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DesTyp1KeyInfoManager(DesTyp1Card* card) : card_(card) {}
    ~DesTyp1KeyInfoManager() override;

    KeyInfo getKeyInfo(const KeyIdentifier& key) override;
    // Byte 3 of the record is the version, byte 2 the number;
    // CardCommandException 196 naming "EF_KEYD".
    KeyInfo readKeyInfo(unsigned char record);

private:
    DesTyp1Card* card_;
};

} // namespace SecurityApi
