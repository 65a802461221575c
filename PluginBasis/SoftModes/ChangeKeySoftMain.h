#pragma once

#include "Common/Values/ByteArray.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/OperativeSoftMain.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class VersionedFileName;

// Mode "changekey" of the EBICS key-file type: moves the selected bank
// access from the opened key file to a new versioned RDH-2 file under a new
// password and gives the new file a new digital-signature key, whose public
// part the run posts. The old file stays; the registry names the new one
// once its key exists.
//
// The proposed name is claimed on disk (created empty) so that two runs
// never pick the same version. The run removes only its own claim, and only
// while it is still empty: when the user browses to another name, when the
// new file cannot be made (the box removes a file it wrote before failing)
// and when the run is given up. A name that held a file is never deleted.
class ChangeKeySoftMain : public OperativeSoftMain {
public:
    ChangeKeySoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                      SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                      SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChangeKeySoftMain() override;

    void startMode() override;
    void finishMode() override {}

    // The steps, in the order of a run.
    void askPassword();
    void openKeyFile();
    void prepareNewKeyFile();
    void chooseNewKeyFile();
    void browseNewKeyFile();
    void askNewPassword();
    void checkNewPassword();
    void confirmNewPassword();
    void createNewKeys();

    const std::string& getNewKeyFilePath() const noexcept { return newKeyFilePath_; }

private:
    // Takes the versioned name's next free version from `first` on as the
    // new file's name, in place of this run's earlier claim; without one the
    // name is left empty, so the user has to browse.
    void proposeNewKeyFile(VersionedFileName& name, int32_t first);

    Optional<Msg> transactionDescription_;
    SecurityApi::ByteArray newPassword_;
    std::string oldKeyFilePath_;
    std::string newKeyFilePath_;
};

} // namespace ZeroradaRudazazUdozar
