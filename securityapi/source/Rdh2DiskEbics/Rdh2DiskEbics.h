#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RsaPrivateKey.h"

namespace SecurityApi {

// An RDH-2 key file as the medium of the EBICS key-file deliverables, type
// 15. The file format is the RDH-2 one unchanged; the three EBICS user keys
// live on its two key pairs: the electronic-signature key (6, new one 7) is
// the file's signing key, the authentication key (0, new one 4) and the
// encryption key (3, new one 5) share the file's decryption key. Passwords
// follow the relaxed rule.
class Rdh2DiskEbics : public Rdh2Disk {
public:
    static constexpr int32_t kMediaType = 15;

    Rdh2DiskEbics(const DiskFile& file, const CallBackContainer& callbacks);
    ~Rdh2DiskEbics() override;

    bool isDigitalSignatureSupported() const override;

    // The identifier of the file key that an EBICS key type stands for:
    // 0 -> 3, 4 -> 5, 6 -> 0, 7 -> 4; other types stay.
    static HeapObjectPtr<KeyIdentifier> toFileKey(const KeyIdentifier& key);

    // The private key of the EBICS user key 6, 7, 0 or 4 (ParameterException
    // 287 for others); KeyNotFoundException when the entry is missing.
    RsaPrivateKey getUserPrivateKey(const KeyIdentifier& key);

    // Appends the account's bank access with all its keys and flags, and
    // every bank key of its bank, to another started RDH-2 medium and has
    // that one write its file. BankNotFoundException 19 when the account's
    // bank reference is past the last access here. This medium is left as
    // it is.
    virtual void copyBankAccountTo(const BankingAccount& account, Rdh2Disk& target);
};

} // namespace SecurityApi
