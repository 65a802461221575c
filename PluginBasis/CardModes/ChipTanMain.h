#pragma once

#include "CardMain/CardMain.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/AbstractStatusCallback.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "SeccosCard/SecoderBaseApplication.h"

#include <cstdint>
#include <memory>

namespace ZeroradaRudazazUdozar {

// The mode "chiptan" of the Secoder type: a chipTAN-capable Secoder reader
// computes a TAN with the user's card. The mode finds the first such reader
// among all PC/SC readers itself, without a card box, builds the HHD
// challenge from the page's parameters and returns TAN, ATC and the raw
// answer; with "ChipTanInfo" it only reports the reader's properties.
class ChipTanMain : public CardMain {
public:
    ChipTanMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChipTanMain() override;

    void start() override { run(); }
    // Only the results to the trace: the mode holds no box to release.
    void finish() override;
    void cleanup() override;

    void run();
    // The first chipTAN reader of the PC/SC service; also the retry step.
    void searchCardReaders();
    // The challenge from the parameters, and the TAN the reader computes.
    void buildHhdChallenge();
    void finishStep();

private:
    GuiButtonCallbackPtr step(void (ChipTanMain::*member)());
    void onAccessStatus(int32_t status);
    // The reader of the Secoder application; the search ends at the first
    // reader that offers chipTAN.
    void searchReaders();
    void computeTan();

    static void statusCallback(void* context, int32_t status);
    static int32_t mediaCallback(void* context, int32_t request);
    static int32_t pinCallback(void* context, int32_t request,
                               SecurityApi::CallBackContainer::PinAllocator allocate, char** pin);
    static void traceCallback(void* context,
                              const SecurityApi::CallBackContainer::TraceRecord& record);

    // Released in the reverse order: the Secoder application first, the
    // callbacks its reader may call last.
    SecurityApi::CallBackContainer callbacks_;
    std::unique_ptr<AbstractStatusCallback> statusCallback_;
    Optional<Msg> pageMessage_;
    SecurityApi::HeapObjectPtr<SecurityApi::SecoderBaseApplication> secoder_;
};

} // namespace ZeroradaRudazazUdozar
