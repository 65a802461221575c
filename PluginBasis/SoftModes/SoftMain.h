#pragma once

#include "Common/HeapObjectPtr.h"
#include "Core/PluginMain.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// The base of every key-file mode: which key file the run works on, the
// key-file box over it, the password rules of the medium, and what every
// key-file mode does with a failed step and with new bank keys.
class SoftMain : public PluginMain {
public:
    ~SoftMain() override;

    bool isKeyFileMode() const override { return true; }
    void prepareStart() override;
    void handlePendingException() override;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> getSecurityBox() override
    {
        return getKeyFileSecurityBox();
    }

    // The box, its medium opened on the first call.
    virtual SecurityApi::HeapObjectPtr<BaseSecurityBox> getKeyFileSecurityBox();
    // Opens the existing key file; a failure leaves the box unopened, so the
    // next use tries again.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> initializeSecurityBox();
    // Creates a new key file instead of opening one (the set-up modes).
    void createMedium();

    // A new box for the current parameters, medium kind and key file.
    void createSecurityBox();
    void dropSecurityBox();

    // "PinLabel" (Base64) when it decodes to a text, else the message PIN.
    std::string getPinLabel();
    int32_t getMinPinLength();
    int32_t getMaxPinLength();
    // Raises PinRegexMismatchException when "NewPinRegex" is set and the
    // whole password does not match it.
    void checkNewPinRegex(const std::string& newPin);
    void onSecurityBoxStatus(int32_t code);
    void updateBankKeys();

    const std::string& getKeyFilePath() const noexcept { return keyFilePath_; }
    // Remembers the key file for the next run, per medium kind.
    void saveKeyFilePath(const std::string& path) const;
    // What the file dialog offers for the run's medium kind.
    std::string getKeyFileFilter() const;
    std::string getKeyFileExtension() const;
    std::string getKeyFileFilterLabel();
    void setKeyFilePath(std::string path) { keyFilePath_ = std::move(path); }
    int32_t getMediumKind() const noexcept { return mediumKind_; }

protected:
    // The key-file factory of a mode row; a row never pairs a key-file mode
    // with another factory.
    static SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory>
    softFactoryOf(const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& factory);

    // The box as created, without opening its medium.
    const SecurityApi::HeapObjectPtr<BaseSecurityBox>& createdSecurityBox() const noexcept
    {
        return securityBox_;
    }
    const SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory>& getSoftFactory() const noexcept
    {
        return softFactory_;
    }

    SoftMain(SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory> securityBoxFactory,
             SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
             SecurityApi::HeapObjectPtr<Logger> logger);

    // Maps the exception being handled to a return code or an error page
    // whose Retry runs `retryStep`.
    void dispatchException(const GuiButtonCallbackPtr& retryStep);

private:
    SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory> softFactory_;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> securityBox_;
    // The box holds a plain pointer to it, so it lives as long as the box.
    std::unique_ptr<AbstractStatusCallback> statusCallback_;
    bool securityBoxInitialised_ = false;
    std::string keyFilePath_;
    int32_t mediumKind_ = 1;
    Optional<Msg> savedStatus_;
};

} // namespace ZeroradaRudazazUdozar
