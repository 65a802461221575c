#pragma once

#include "CardCommon/CtApiDll.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Messages/MessageId.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SecurityApi {

// One terminal of a CT-API driver library: the library binding, the call
// sequence with its response buffer, the trace lines of every call and the
// mapping of driver codes to exceptions. Owned by its CtApiCardReader.
class CtApi {
public:
    // Destination addresses of CT_data.
    static constexpr uint8_t kDestinationCard = 0;
    static constexpr uint8_t kDestinationTerminal = 1;
    static constexpr uint8_t kSourceHost = 2;
    static constexpr uint16_t kResponseBufferSize = 32000;

    // ParameterException 505 for terminal 0, 167 for an empty library name;
    // DllLoaderException 166 when the library or one of its entry points
    // cannot be loaded.
    CtApi(const CallBackContainer& callbacks, const std::string& dllName, int32_t port,
          int32_t terminal);
    virtual ~CtApi();
    CtApi(const CtApi&) = delete;
    CtApi& operator=(const CtApi&) = delete;

    // CT_init, then the command to the terminal. A failing CT_init raises
    // CardReaderCommunicationException 306.
    virtual CardResponse CtInit(const ByteArray& command);
    // A failing CT_data raises CardReaderCommunicationException 70, the
    // status F0 80 PowerLowException 501.
    virtual CardResponse CtData(uint8_t destination, const ByteArray& command,
                                const std::string& caller);
    virtual CardResponse CtData2Card(const ByteArray& command, const std::string& caller);
    virtual CardResponse CtData2Terminal(const ByteArray& command, const std::string& caller);
    // Failures are only traced.
    virtual void CtClose();

    void setCallBackContainer(const CallBackContainer& callbacks) { callbacks_ = callbacks; }
    bool isInitialised() const noexcept { return initialised_; }
    uint16_t getTerminal() const noexcept { return terminal_; }
    uint16_t getPort() const noexcept { return port_; }

private:
    // The messages of one kind of exchange.
    struct ExchangeTexts {
        MessageId command;
        MessageId failed;
        MessageId response;
        const char* function;
    };

    CardResponse exchange(uint8_t destination, const ByteArray& command, const std::string& caller,
                          const ExchangeTexts& texts);
    void traceCommand(const ByteArray& command, const std::string& caller,
                      const ExchangeTexts& texts, bool toCard) const;
    void trace(const char* function, int32_t line, int32_t level, const std::string& text,
               const ByteArray& data = ByteArray()) const;

    CtApiDll dll_;
    uint16_t terminal_ = 0;
    uint16_t port_ = 0;
    std::vector<uint8_t> response_;
    CallBackContainer callbacks_;
    bool initialised_ = false;
};

} // namespace SecurityApi
