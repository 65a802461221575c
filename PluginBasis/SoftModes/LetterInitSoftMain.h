#pragma once

#include "Common/Values/ByteArray.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Mode "init" on a key file: prepares a new or an existing key file for a
// bank. After the set-up pages and the password (chosen here for a new
// file) it checks the bank's signature over the parameters, has the user
// confirm the bank key's hash, writes user and bank data and bank keys,
// has the user keys made, returns them, and prints the INI letter.
// The file changes only with the set-up's writes, all of them or none; a
// run that ends before them leaves it, and the remembered path, as they
// were. What has been written stays written when a later step fails.
class LetterInitSoftMain : public OperativeSoftMain {
public:
    LetterInitSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                       SecurityApi::HeapObjectPtr<Logger> logger);
    ~LetterInitSoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps up to the open or created medium.
    void askForPassword();
    void onExistingFilePassword();
    void onNewPassword();
    void onRepeatedPassword();
    void askForRdh1UserId();
    void onRdh1UserId();
    // Whether the existing RDH-1 file holds a user key ring, which names
    // its user id.
    bool rdh1FileNamesUserId() const;
    void createNewMedium();
    // The steps on the open medium.
    void verifyInitSignature();
    void confirmBankKeyHash();
    void askForUserId();
    void setUpMedium();
    void printUserIniLetter();
    void finishInit();

    // The hash as "0A:BC:01".
    static std::string formatHash(const SecurityApi::ByteArray& hash);

private:
    Msg makeProgressMessage();
    void writeBankKeys(BaseSecurityBox& box);

    Optional<Msg> progressMessage_;
    SecurityApi::ByteArray newPassword_;
    // The user-id page was shown for an existing RDH-1 file that names no
    // user id yet; the run goes on by opening that file.
    bool rdh1UserIdForExistingFile_ = false;
};

} // namespace ZeroradaRudazazUdozar
