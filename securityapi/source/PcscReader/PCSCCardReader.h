#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "CardCommon/CardApduTrace.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Messages/MessageId.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "PcscReader/WinscardLib.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace SecurityApi {

// The reader of one PC/SC reader. Exclusive mode makes every winscard call
// on the caller's thread; shared mode connects on a thread the caller
// abandons after 3000 ms and moves card commands to a card thread that owns
// the connection and checks the card while idle. Worker threads are never
// joined here: the thread finisher does that.
class PCSCCardReader : public AbstractCardReader {
public:
    class TimeoutThread;
    class CardReaderThread;
    class ConnectThread;

    // Feature tags of the reader driver's feature list.
    enum Feature : uint8_t {
        VerifyPinStart = 0x01,
        VerifyPinFinish = 0x02,
        ModifyPinStart = 0x03,
        ModifyPinFinish = 0x04,
        GetKeyPressed = 0x05,
        VerifyPinDirect = 0x06,
        ModifyPinDirect = 0x07,
        MctReaderDirect = 0x08,
        IfdPinProperties = 0x0A,
    };
    static constexpr uint32_t kReceiveCapacity = 265;
    static constexpr uint32_t kConnectWaitMs = 3000;
    static constexpr uint32_t kKeepAliveMs = 2000;

    PCSCCardReader(const std::string& name, int16_t pinEntryMode,
                   const CallBackContainer& callbacks, const std::string& libraryPath);
    ~PCSCCardReader() override;

    void setProtocolT0Allowed(bool allowed) override;
    void setSharedMode(bool shared) override;
    void cancel() override;
    void setCallBackContainer(const CallBackContainer& callbacks) override;
    void ctInit() override;
    void ctExit() override;
    CardResponse sendTerminalCommand(const ByteArray& command, const std::string& caller) override;
    CardResponse sendRawTerminalCommand(unsigned char destination, const ByteArray& command,
                                        const std::string& caller) override;
    CardResponse sendCardCommand(const ByteArray& command, const std::string& caller) override;
    CardResponse verifyPinClass2AndUp(const ByteArray& commandTemplate, unsigned char minLength,
                                      unsigned char maxLength, unsigned char pinPosition,
                                      int32_t pinFormat, const std::string& displayText,
                                      int32_t messageIndex) override;
    CardResponse modifyPinClass2AndUp(const ByteArray& commandTemplate, unsigned char minLength,
                                      unsigned char maxLength, unsigned char oldPinPosition,
                                      unsigned char newPinPosition, int32_t pinFormat,
                                      const std::string& displayText, int32_t messageIndex1,
                                      int32_t messageIndex2, int32_t messageIndex3) override;
    bool isControlCommandSupported() override;
    CardResponse modifyPinClass2AndUpWithFormat(const ByteArray& command, unsigned char minLength,
                                                unsigned char maxLength,
                                                unsigned char newPinPosition, int32_t pinFormat,
                                                const std::string& displayText,
                                                int32_t messageIndex1,
                                                int32_t messageIndex2) override;
    bool isCardPresent() override;
    std::string getCtApiDllName() const override { return {}; }
    int32_t getPort() const override { return 0; }
    int32_t getTerminal() const override { return 0; }
    bool initializeOnce() override;
    void resetCard() override;
    bool isCtApiCardReader() const override { return false; }
    bool isPcscCardReader() const override { return true; }
    void setCardMedia(CardMedia* media) override { cardMedia_ = media; }
    CardMedia* getCardMedia() const override { return cardMedia_; }
    void evaluateCardReader() override;
    void detectFunctionalUnits() override;
    virtual void detectCardReaderManufacturer();

    // The internal form: a secret command, or the first `visibleCount`
    // bytes only, reach the trace.
    CardResponse sendCardCommand(const ByteArray& command, const std::string& caller, bool secret,
                                 int32_t visibleCount);
    bool supportsSCardTransmitFF91();

    // PIN change on the keypad; without `oldPinOnKeypad` the command holds
    // the current PIN and only the new one is typed.
    CardResponse internalModifyPinClass2AndUp(const ByteArray& commandTemplate,
                                              unsigned char minLength, unsigned char maxLength,
                                              bool oldPinOnKeypad, int8_t oldPinPosition,
                                              int8_t newPinPosition, int32_t pinFormat,
                                              const std::string& displayText, int32_t messageIndex1,
                                              int32_t messageIndex2, int32_t messageIndex3);
    // Polls the keypad of a start/finish reader until Enter (true) or
    // Cancel, correction, the reader's time-out or no answer (false). A
    // reader that reports no key for longer than the key-wait limit ends
    // with TimeoutException 71.
    bool waitForKeyPressed(const std::string& label);
    // Above any reader's own time-out (one byte of seconds per entry).
    static constexpr std::chrono::milliseconds kDefaultKeyWaitLimit{std::chrono::seconds(300)};
    void setKeyWaitLimit(std::chrono::milliseconds limit) noexcept { keyWaitLimit_ = limit; }
    bool evaluateChiptanSupportedV20();

    // The connect sequence; returns the ATR.
    ByteArray connect();
    ByteArray connectToCard();
    void reconnectToCard();

    // One SCardControl on the card handle; the answer is in the receive
    // buffer (receivedBytes).
    struct ControlResult {
        int32_t returnCode;
        uint32_t length;
    };
    ControlResult scardControl(const std::string& label, uint32_t controlCode,
                               const ByteArray& input, uint32_t capacity,
                               int32_t visibleCount = -1);
    ByteArray receivedBytes(uint32_t length) const;
    // The answer of `command` in the receive buffer; an answer that carries
    // key material is sensitive and wiped from the buffer.
    ByteArray answerOf(const ByteArray& command, uint32_t length);

    // A feature's control code; 0 when the reader names none.
    uint32_t featureCode(Feature feature) const;
    uint32_t getPreferredProtocols() const noexcept { return preferredProtocols_; }
    bool isSharedMode() const noexcept { return sharedMode_; }
    SCARDHANDLE getCardHandle() const noexcept { return cardHandle_; }

    // The text trace line of the reader (category 6).
    void trace(int32_t line, const char* function, int32_t level, const std::string& text,
               const ByteArray* data = nullptr) const;

private:
    void startTimeoutThread();
    void stopTimeoutThread();
    void startCardReaderThread();
    // Stops the card thread and hands it to the thread finisher; true when
    // the thread closes handle and context (the reader then has none).
    bool handOverCardThread(bool close);
    void abandonConnection();
    // Every write of the context goes through here (or holds the guard):
    // cancel reads it from another thread.
    void setContext(SCARDCONTEXT context);
    void awaitClosingThread();
    [[noreturn]] void raiseConnectTimeout();
    void setFeature(Feature feature, uint32_t code);
    // What the input of a control call with this code is, for its trace.
    CardApduTrace::ControlInput controlInputOf(uint32_t controlCode) const;
    std::string threadLogPrefix() const;
    void reportStatus(int32_t status) const;
    void traceControlFailure(int32_t line, const char* function, MessageId message,
                             int32_t returnCode) const;
    // A failed control (`failed` traced) or, where an answer is required, an
    // empty one ends with CardReaderCommunicationException.
    void checkControlResult(const ControlResult& result, const char* label, MessageId failed,
                            bool answerRequired, SourceLine where = SourceLine::current()) const;

    HeapObjectPtr<WinscardLib> winscardLib_;
    bool sharedMode_ = false;
    uint32_t activeProtocol_ = SCARD_PROTOCOL_RAW;
    uint32_t preferredProtocols_ = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
    std::vector<unsigned char> receiveBuffer_;
    unsigned char pinTimeOut_ = 0;
    unsigned char pinTimeOut2_ = 15;
    std::chrono::milliseconds keyWaitLimit_ = kDefaultKeyWaitLimit;
    SCARDHANDLE cardHandle_ = 0;
    // Written only by the reader's own thread, under contextGuard_; cancel
    // reads it (and the library) under the guard from any thread.
    SCARDCONTEXT context_ = 0;
    mutable std::mutex contextGuard_;
    // Indexed by feature tag; 0 = absent.
    uint32_t features_[0x0B] = {};
    bool traceEnabled_ = false;
    bool ff91Probed_ = false;
    bool ff91Supported_ = false;
    bool chiptanV20Supported_ = false;
    bool chiptanV20Evaluated_ = false;
    HeapObjectPtr<CardReaderThread> cardReaderThread_;
    // The last card thread handed over to close the connection itself; the
    // next connect waits for its disconnect (see connectToCard).
    HeapObjectPtr<CardReaderThread> closingThread_;
    HeapObjectPtr<TimeoutThread> timeoutThread_;
    std::string libraryPath_;
    CardMedia* cardMedia_ = nullptr;
};

} // namespace SecurityApi
