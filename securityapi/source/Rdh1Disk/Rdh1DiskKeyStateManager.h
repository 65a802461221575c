#pragma once

#include "Common/Media/KeyStateManager.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

// The key states of RDH-1 bank accesses, one flag byte per access: the two
// user-key flags act as one, and so do the two bank-key flags. Activating a
// renewed key (type 4 or 5) moves the access to the first newer ring that
// renews just that key and drops the rings no access needs any more. Every
// check runs before a list is changed; every change is written at once.
class Rdh1DiskKeyStateManager : public KeyStateManager, protected Rdh1DiskCompanion {
public:
    explicit Rdh1DiskKeyStateManager(Rdh1Disk* medium);
    ~Rdh1DiskKeyStateManager() override;

    KeyState getKeyState(const BankingAccount& account) override;
    void lockKeys(const BankingAccount& account) override;
    // NotSupportedException 255 naming "RDH1".
    void unlockKeys(const BankingAccount& account) override;
    // Types 0 and 3 need both user keys in the ring in use
    // (KeyNotValidatedException 17), 1 and 2 the bank's key of that kind (27,
    // 7); 4 and 5 a qualifying newer ring (KeyNotFoundException 44). Others:
    // ParameterException 287.
    void activateKey(const KeyIdentifier& key) override;
    // Types 1 and 2 clear both bank-key flags, 0 and 3 both user-key flags
    // (one stored bit for both); others ParameterException 287.
    void deactivateKey(const KeyIdentifier& key) override;
    // NotSupportedException 257 naming "RDH1".
    void setRah(uint16_t bankReference, bool rah) override;

private:
    void checkUserKeysPresent(const Rdh1DiskFileBankConnection& connection) const;
    void checkBankKeyPresent(const Rdh1DiskFileBankConnection& connection, int32_t keyType) const;
    void activateBufferedKey(const KeyIdentifier& key);
    // Stores the connection at the account's position and writes the file.
    void storeConnection(const BankingAccount& account, Rdh1DiskFileBankConnection connection);
};

} // namespace SecurityApi
