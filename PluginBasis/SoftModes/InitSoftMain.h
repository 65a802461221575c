#pragma once

#include "Common/Values/ByteArray.h"
#include "Dialog/Msg.h"
#include "SoftModes/SoftMain.h"

namespace ZeroradaRudazazUdozar {

// The init-soft plug-in type: sets up a new or an existing HBCI key file
// for one bank access from the page's bank data and bank keys, whatever the
// mode. No bank signature, no INI letter: the page's bank keys are written
// as they are. The file changes only with the set-up's writes, all of them
// or none; a run that ends before them leaves it, and the remembered path,
// as they were.
class InitSoftMain : public SoftMain {
public:
    InitSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                 SecurityApi::HeapObjectPtr<Logger> logger);
    ~InitSoftMain() override;

    void start() override;
    void finish() override;

    void checkParameters();
    void askPassword();
    void askNewPasswordAgain();
    void confirmNewPassword();
    void askUserId();
    void checkUserId();
    void createKeyFile();
    void openKeyFile();
    void setUpKeyFile();

private:
    using InitStep = void (InitSoftMain::*)();

    GuiButtonCallbackPtr step(InitStep member);
    Msg progressMessage();
    template <class Body> void guarded(Body&& body)
    {
        try {
            body();
        } catch (...) {
            handlePendingException();
        }
    }

    SecurityApi::ByteArray newPassword_;
};

} // namespace ZeroradaRudazazUdozar
