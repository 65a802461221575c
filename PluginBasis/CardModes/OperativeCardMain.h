#pragma once

#include "CardMain/CardMain.h"
#include "Common/Crypto/Hasher.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Signing/SigningInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The base of every chip-card mode that works with a started card: the
// start (retry armed, an old card connection dropped, unreadable bank
// certificates turned into a parameter error before any card work), the
// finish (card released, results traced), and the Secoder support of the
// signing modes: which Secoder the page accepts and the reader offers, the
// transaction description confirmed on its display, and the Secoder step
// (a TAN of the TAN application, or a signature of the "aut" or "sig"
// application).
class OperativeCardMain : public CardMain {
public:
    ~OperativeCardMain() override;

    void start() override;
    void finish() override;
    bool hasWorkingSecoder() override
    {
        return useSecoder2AutSignature_ || useSecoder2DigSignature_;
    }

    virtual void startMode() = 0;
    virtual void finishMode() = 0;
    // The signing interface whose data a Secoder signature signs; none here.
    virtual SecurityApi::HeapObjectPtr<SigningInterface> getSigningAdapter();

    // Sets the three Secoder flags from "SecoderVersions" and the reader;
    // raises when the page requires a Secoder that is not there, or when a
    // line of the transaction description is wider than its display.
    void checkForWorkingSecoder();
    void showSecoderTransactionDescription(const SecurityApi::ByteArray& data);
    void startSecoderStep(const Optional<Msg>& message, const GuiButtonCallbackPtr& afterSignature,
                          const GuiButtonCallbackPtr& afterStep);
    void runSecoderStep();
    void signWithSecoder();

    bool usesSecoderTan() const noexcept { return useSecoderTan_; }
    bool usesSecoder2AutSignature() const noexcept { return useSecoder2AutSignature_; }
    bool usesSecoder2DigSignature() const noexcept { return useSecoder2DigSignature_; }

    // The lines of a Secoder transaction description: split at line feeds,
    // blanks and empty lines kept.
    static std::vector<std::string> descriptionLines(const std::string& description);

protected:
    OperativeCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                      SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                      SecurityApi::HeapObjectPtr<Logger> logger);

    // The hasher the Secoder signature of the running Secoder step is fed
    // through; the signing modes build their preparer over it.
    const SecurityApi::HeapObjectPtr<SecurityApi::Hasher>& getSecoderHasher() const noexcept
    {
        return secoderHasher_;
    }

private:
    void startRun();
    void writeChallengeOutput(const SecurityApi::ByteArray& challenge);

    GuiButtonCallbackPtr afterSecoderSignature_;
    GuiButtonCallbackPtr afterSecoderStep_;
    Optional<Msg> secoderStepMessage_;
    SecurityApi::HeapObjectPtr<SigningInterface> secoderSigningAdapter_;
    SecurityApi::HeapObjectPtr<SecurityApi::Hasher> secoderHasher_;
    bool useSecoderTan_ = false;
    bool useSecoder2AutSignature_ = false;
    bool useSecoder2DigSignature_ = false;
};

} // namespace ZeroradaRudazazUdozar
