#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/Thread.h"
#include "Common/Values/ByteArray.h"
#include "PcscReader/PCSCCardReader.h"
#include "PcscReader/WinscardLib.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace SecurityApi {

// Marks the time of one shared connect or reconnect in the debug trace; it
// touches nothing else.
class PCSCCardReader::TimeoutThread final : public Thread, public Logger::Invoker {
public:
    TimeoutThread(HeapObjectPtr<Logger> logger, HeapObjectPtr<WinscardLib> lib,
                  SCARDCONTEXT context);
    ~TimeoutThread() override;
    void stop();

protected:
    void run() override;

private:
    bool stopRequested_ = false;
    HeapObjectPtr<WinscardLib> lib_;
    SCARDCONTEXT context_;
    HeapObjectPtr<Mutex> monitor_;
};

// Owns a connected card in shared mode: transmits the commands handed to
// it and checks the card after every idle period.
class PCSCCardReader::CardReaderThread final : public Thread, public Logger::Invoker {
public:
    CardReaderThread(HeapObjectPtr<Logger> logger, HeapObjectPtr<WinscardLib> lib,
                     SCARDCONTEXT context, SCARDHANDLE cardHandle);
    ~CardReaderThread() override;

    // Each connection has one owner that closes it, once. While the thread
    // runs it owns the reader's handle and context; when it finds the card
    // lost on its own it closes them before it ends. A stop decides who
    // closes: both answer true when the thread closes the connection (or
    // already has), false when it is the caller's again.
    bool stopAndClose();
    bool stop();
    bool isStopRequested();
    // Waits up to `waitMs` until the thread has closed what it closes and
    // makes no more winscard calls; true when it has.
    bool awaitClosed(uint32_t waitMs);

    struct Outcome {
        bool processed = false;
        std::optional<int32_t> returnCode;
        ByteArray response;
    };
    // Hands the command to the thread and waits for its answer, its refusal
    // or its stop.
    Outcome sCardTransmit(const SCARD_IO_REQUEST* pci, const ByteArray& command);

    std::string idText();

protected:
    void run() override;

private:
    struct Request {
        ByteArray command;
        const SCARD_IO_REQUEST* pci;
    };

    // Right after an answer the caller usually sends the next command at
    // once; looking for it a short while without sleeping spares the
    // wake-up that would otherwise sit between every two APDUs.
    void awaitNextRequestBriefly() const;

    // Decides, once and under the monitor, whether the thread closes the
    // connection as it ends.
    bool decideClose();
    bool threadCloses() const;

    bool stopRequested_ = false;
    bool cardLost_ = false;
    bool closeRequested_ = false;
    // The caller took the connection back (stop without close).
    bool handedBack_ = false;
    // The thread has decided whether it closes; `closes_` holds the answer.
    bool decided_ = false;
    bool closes_ = false;
    // The run has made its last winscard call.
    bool closed_ = false;
    int32_t lastReturnCode_ = 0;
    HeapObjectPtr<WinscardLib> lib_;
    SCARDCONTEXT context_;
    SCARDHANDLE cardHandle_;
    HeapObjectPtr<Mutex> monitor_;
    std::optional<Request> pendingRequest_;
    ByteArray response_;
    // Mirrors "a request is pending" for the look without the monitor; the
    // request itself is only ever read under the monitor.
    std::atomic<bool> requestPosted_{false};
};

// One SCardConnect or SCardReconnect (with the transaction check) that the
// caller may abandon; an abandoned thread closes what it opened itself.
class PCSCCardReader::ConnectThread final : public Thread, public Logger::Invoker {
public:
    ConnectThread(HeapObjectPtr<Logger> logger, HeapObjectPtr<WinscardLib> lib,
                  SCARDCONTEXT context, std::string readerName, SCARDHANDLE cardHandle,
                  DWORD shareMode, DWORD preferredProtocols);
    ~ConnectThread() override;

    bool isAbandoned();
    // Waits up to the connect limit; false (and abandoned) when the thread
    // has not finished by then.
    bool waitForProcessed(int32_t& returnCode, SCARDHANDLE* cardHandle, uint32_t& activeProtocol,
                          uint32_t waitMs);

protected:
    void run() override;

private:
    bool abandoned_ = false;
    bool processed_ = false;
    HeapObjectPtr<WinscardLib> lib_;
    SCARDCONTEXT context_;
    std::string readerName_;
    DWORD shareMode_;
    DWORD preferredProtocols_;
    int32_t returnCode_ = -1;
    SCARDHANDLE cardHandle_;
    DWORD activeProtocol_ = 0;
    HeapObjectPtr<Mutex> monitor_;
};

// "[XXXXXXXX]" of the thread's system id, "[???]" before it has one.
std::string pcscThreadIdText(Thread& thread);
std::string pcscHex32(uint64_t value);

} // namespace SecurityApi
