#pragma once

#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SoftModes/SoftMain.h"

namespace ZeroradaRudazazUdozar {

// The base of the key-file modes that work on a key file the user picks:
// it starts the run (retry step, bank keys given as certificates), ends it
// with the output log, and shows the key-file page from which the mode
// continues once the user has confirmed or browsed the file.
class OperativeSoftMain : public SoftMain {
public:
    ~OperativeSoftMain() override;

    void start() override;
    void finish() override;

    // The mode's own work; called by start inside the failure guard.
    virtual void startMode() = 0;
    virtual void finishMode() = 0;

    // Shows the key-file page, whose main button runs `continuation`; the
    // message stands above the file text.
    void askForKeyFile(const GuiButtonCallbackPtr& continuation, const Optional<Msg>& message);
    void showKeyFilePage();
    void browseKeyFile();

protected:
    using SoftMain::SoftMain;

    // The page's transaction description: the Base64-decoded
    // "TransactionDescription" as a literal message (empty when absent).
    Msg makeTransactionDescription() const;
    // The password page: the message, the "Pin" field and a button of the
    // given type running `next`.
    void showPasswordPage(const Optional<Msg>& message, const GuiButtonCallbackPtr& next,
                          ButtonType button = ButtonType::Sign);
    // Sign when the page names its sign button ("SignButtonLabel"), else Next.
    ButtonType signOrNextButton() const;
    // Shows the reading status under the message and checks the bank's
    // signature of the page. When the medium keeps the bank's data, the bank
    // keys the page sends are taken over first and the page's account data
    // afterwards. Returns whether the medium keeps the bank's data.
    bool checkBankDataOnMedium(const Optional<Msg>& message);
    // Activates the user's current keys when they are not both active yet.
    // Both keys must exist first: a missing one fails with the medium's own
    // error before anything is activated.
    static void activateCurrentUserKeys(BaseSecurityBox& box);
    // The key-file opening shared by the modes: checks that the file can be
    // read and written (else an error page whose Retry starts the mode
    // again), makes the box, hands it the typed password, opens the file,
    // remembers its path and chooses the account, then runs `next`.
    void openKeyFileThen(const Optional<Msg>& message, const GuiButtonCallbackPtr& next);
    // Whether the key file can be read and written; if not, shows the
    // access-error page whose Retry starts the mode again.
    bool keyFileIsWritable(const std::string& path);
    // startMode inside the failure guard, for Retry buttons.
    void restartMode();

    // Runs a step of the mode; anything it throws goes to the failure
    // mapping, which ends the run or shows an error page.
    template <class Body> void guarded(Body&& body)
    {
        try {
            body();
        } catch (...) {
            handlePendingException();
        }
    }

private:
    GuiButtonCallbackPtr keyFileContinuation_;
    Optional<Msg> keyFilePageMessage_;
};

} // namespace ZeroradaRudazazUdozar
