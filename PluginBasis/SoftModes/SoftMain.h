#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/PluginMain.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SoftSecurityBoxFactory.h"
#include "SoftModes/KeyFileCreationRecord.h"

#include <cstdint>
#include <functional>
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
    // The file is the run's own until writeKeyFileSetUp has written it: any
    // other end of the run takes it back, also when the create itself
    // fails after writing it.
    void createMedium();
    // Runs the set-up's writes to the opened key file as one, with the key
    // file's path remembered for the next run as their last: when one of
    // them fails (the run's end stops them too), the file gets back the
    // bytes it had before the first, so a refused set-up leaves no
    // half-changed bank access. Once all are written, the files this run
    // created are the user's.
    void writeKeyFileSetUp(const std::function<void(BaseSecurityBox&)>& writes);
    // At the end of a run: takes back every file the run created and did
    // not set up (see KeyFileCreationRecord).
    void discardUnwrittenKeyFile() { discardCreatedFiles(); }

    // A new box for the current parameters, medium kind and key file.
    void createSecurityBox();
    void dropSecurityBox();

    // "PinLabel" (Base64) when it decodes to a text, else the message PIN.
    std::string getPinLabel();
    int32_t getMinPinLength();
    int32_t getMaxPinLength();
    // Raises PinRegexMismatchException when "NewPinRegex" is set and the
    // whole password does not match it. Reads the bytes in place.
    void checkNewPinRegex(const SecurityApi::ByteArray& newPin);
    void onSecurityBoxStatus(int32_t code);
    void updateBankKeys();
    // Refuses (ParameterException with the medium's message) a bank key of
    // the set-up's page that the open medium could store but its own
    // signature or message-key methods could never use: one shorter than
    // they need, counted without the zero bytes in front of its modulus, or
    // one that is no RSA key (an even modulus, an exponent below 3 or even).
    // The set-up runs it before it writes anything.
    void refuseUnusableBankKeys();

    const std::string& getKeyFilePath() const noexcept { return keyFilePath_; }
    // Remembers the key file for the next run, per medium kind; raises
    // FileIoException, naming the settings file, when the settings cannot
    // be written.
    void saveKeyFilePath(const std::string& path) const;
    // What the file dialog offers for the run's medium kind.
    std::string getKeyFileFilter() const;
    std::string getKeyFileExtension() const;
    std::string getKeyFileFilterLabel();
    void setKeyFilePath(std::string path) { keyFilePath_ = std::move(path); }
    int32_t getMediumKind() const noexcept { return mediumKind_; }

    // The set-up pages: new or existing key file, and which one. Ends in
    // `continuation` once the user confirms a file; keyFilePath and
    // useExistingFile then tell the mode what to create or open.
    void chooseKeyFileForSetUp(const GuiButtonCallbackPtr& continuation);
    void showNewOrExistingPage();
    void showNewFilePage();
    void showExistingFilePage();
    void browseNewFile();
    void browseExistingFile();
    void confirmNewFile();
    void confirmExistingFile();
    // The bank information of the set-up pages (empty when there is none).
    std::string getDetailInfoText();
    bool isUsingExistingFile() const noexcept { return useExistingFile_; }
    // Whether a key file is there to open: the empty file reserved for a new
    // key file does not count.
    bool keyFileExists() const;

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

    // What this run created and has not handed to the user yet; the
    // destructor and discardCreatedFiles() take it back.
    KeyFileCreationRecord& createdFiles() noexcept { return createdFiles_; }
    // Takes back the files this run created and has not set up (the
    // new-file page's reservation, a key file created), and goes back to
    // the path the proposal was made from.
    void discardCreatedFiles();

private:
    // Runs a set-up page; what it throws goes to the failure mapping.
    template <class Body> void guardedSetUp(Body&& body)
    {
        try {
            body();
        } catch (...) {
            handlePendingException();
        }
    }
    // Whether the key file's path is this run's reservation, still empty.
    bool isOwnEmptyReservation() const;

    SecurityApi::HeapObjectPtr<SoftSecurityBoxFactory> softFactory_;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> securityBox_;
    // The box holds a plain pointer to it, so it lives as long as the box.
    std::unique_ptr<AbstractStatusCallback> statusCallback_;
    bool securityBoxInitialised_ = false;
    std::string keyFilePath_;
    int32_t mediumKind_ = 1;
    Optional<Msg> savedStatus_;
    bool useExistingFile_ = false;
    GuiButtonCallbackPtr setUpContinuation_;
    // What this run created and has not handed to the user yet.
    KeyFileCreationRecord createdFiles_;
};

} // namespace ZeroradaRudazazUdozar
