#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "CardCommon/CtApi.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <memory>
#include <string>

namespace SecurityApi {

// A card terminal driven through its CT-API driver library: CT-BCS terminal
// commands, card commands, and PIN entry on the terminal's keypad (reader
// classes 2 and 3). Each reader loads its library on construction and
// releases it when it dies.
//
// The medium that currently uses the terminal is kept per terminal (library,
// port and terminal number), not per reader object: the manager hands out a
// new reader object for every request, and those of one terminal must see
// each other's media, while media on other terminals must not reset each
// other's cards.
class CtApiCardReader : public AbstractCardReader {
public:
    // Exceptions of CtApi pass to the caller (ParameterException 505 or 167,
    // DllLoaderException 166).
    CtApiCardReader(const std::string& dllName, int32_t port, int32_t terminal,
                    int16_t pinEntryMode, const CallBackContainer& callbacks,
                    const std::string& name);
    ~CtApiCardReader() override;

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
    bool isCardPresent() override;
    std::string getCtApiDllName() const override { return dllName_; }
    int32_t getPort() const override { return port_; }
    int32_t getTerminal() const override { return terminal_; }
    bool initializeOnce() override;
    void resetCard() override;
    bool isCtApiCardReader() const override { return true; }
    bool isPcscCardReader() const override { return false; }
    void setCardMedia(CardMedia* media) override;
    CardMedia* getCardMedia() const override;
    void evaluateCardReader() override;
    void detectFunctionalUnits() override;

    // The ATR of the last resetCard while a card is present; empty otherwise.
    virtual ByteArray getAtr();
    virtual void detectCardReaderManufacturer();

    // REQUEST ICC: true when a card is (or already was) activated.
    bool requestICC1();

private:
    void readFunctionalUnits(const std::string& caller);
    // The control byte of a PIN format; NotSupportedException 39 for binary.
    unsigned char controlByte(int32_t pinFormat) const;
    // Sends a keypad command and maps the terminal's answers to exceptions.
    CardResponse sendKeypadCommand(const ByteArray& command, const std::string& caller,
                                   bool change);

    std::string dllName_;
    int32_t port_;
    int32_t terminal_;
    std::unique_ptr<CtApi> ctApi_;
    ByteArray atr_;
};

} // namespace SecurityApi
