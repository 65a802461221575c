/*
 * Declares the common interface of card readers, which drivers fill in by sending commands,
 * opening the reader and detecting its units. Drivers report what they find through the protected
 * setters, and the public queries combine those flags with the chosen PIN-entry mode. The stored
 * flags mean something only after initializeOnce has run, so the capability queries trigger it
 * themselves, while the plain inline getters do not.
 */
#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

class CardMedia;

// A card reader, whatever its driver. The reader is opened and evaluated on
// first use (initializeOnce); the keypad and display flags, once detected,
// stay set for the reader's life.
class AbstractCardReader : public HeapObject, public Logger::Invoker {
public:
    // Manufacturer codes.
    static constexpr int16_t kManufacturerUnknown = 0;
    static constexpr int16_t kManufacturerKobil = 1;
    static constexpr int16_t kManufacturerReinerSct = 2;
    static constexpr int16_t kManufacturerTowitoko = 3;
    static constexpr int16_t kManufacturerTodos = 4;
    static constexpr int16_t kManufacturerPcscDetected = 5;

    // PIN-entry modes: the reader class minus 1.
    static constexpr int16_t kPinOnPc = 0;
    // The lowest mode in which usesKeypad can be true; the reader must also have a keypad.
    static constexpr int16_t kPinOnKeypad = 1;
    // The upper limit that setPinEntryMode enforces, and the only mode in which usesDisplay can be
    // true.
    static constexpr int16_t kPinOnKeypadWithDisplay = 2;

    // Only stores its arguments; the reader is not opened here. The callbacks are kept in a member
    // of their own, so a replacement has to come through setCallBackContainer.
    AbstractCardReader(std::string name, const CallBackContainer& callbacks);
    ~AbstractCardReader() override;

    // This and the next two do nothing by default, so a driver overrides only the ones it
    // supports.
    virtual void setProtocolT0Allowed(bool allowed);
    virtual void setSharedMode(bool shared);
    virtual void cancel();
    virtual void setCallBackContainer(const CallBackContainer& callbacks);
    // Opening hook of reinitialize, empty by default; ctExit is its counterpart and runs first
    // there.
    virtual void ctInit();
    virtual void ctExit();
    // Runs ctExit, ctInit and evaluateCardReader in that order; an exception in one step skips the
    // rest.
    virtual void reinitialize();
    // A class-20 terminal command; ParameterException 392 when the answer
    // holds no status word.
    virtual CardResponse sendTerminalCommand(const ByteArray& command,
                                             const std::string& caller) = 0;
    virtual CardResponse sendRawTerminalCommand(unsigned char destination, const ByteArray& command,
                                                const std::string& caller) = 0;
    virtual CardResponse sendCardCommand(const ByteArray& command, const std::string& caller) = 0;
    virtual CardResponse verifyPinClass2AndUp(const ByteArray& commandTemplate,
                                              unsigned char minLength, unsigned char maxLength,
                                              unsigned char pinPosition, int32_t pinFormat,
                                              const std::string& displayText,
                                              int32_t messageIndex) = 0;
    virtual CardResponse modifyPinClass2AndUp(const ByteArray& commandTemplate,
                                              unsigned char minLength, unsigned char maxLength,
                                              unsigned char oldPinPosition,
                                              unsigned char newPinPosition, int32_t pinFormat,
                                              const std::string& displayText, int32_t messageIndex1,
                                              int32_t messageIndex2, int32_t messageIndex3) = 0;
    // False by default; a driver that supports control commands has to override it.
    virtual bool isControlCommandSupported();
    // NotSupportedException 206 unless a reader offers it.
    virtual CardResponse
    modifyPinClass2AndUpWithFormat(const ByteArray& command, unsigned char minLength,
                                   unsigned char maxLength, unsigned char newPinPosition,
                                   int32_t pinFormat, const std::string& displayText,
                                   int32_t messageIndex1, int32_t messageIndex2);
    virtual bool isCardPresent() = 0;
    // This and the next three may open the reader on their first call, which is why they are not
    // const and can take time or fail as initializeOnce does.
    virtual bool hasKeypad();
    virtual bool hasDisplay();
    // Whether PIN entry will go to the keypad, not merely whether there is one: a keypad reader
    // still in mode 0 answers false.
    virtual bool usesKeypad();
    virtual bool usesDisplay();
    virtual std::string getName() const;
    virtual std::string getCtApiDllName() const = 0;
    virtual int32_t getPort() const = 0;
    virtual int32_t getTerminal() const = 0;
    // Called by the capability queries for as long as isInitialised() is false, so an
    // implementation must call setInitialised(true) once it is done, or each query runs it again.
    virtual bool initializeOnce() = 0;
    virtual void resetCard() = 0;
    virtual bool isCtApiCardReader() const = 0;
    virtual bool isPcscCardReader() const = 0;
    // Modes above 2 (as unsigned 16-bit, so negative ones too) become 2.
    virtual void setPinEntryMode(int16_t mode);
    // The medium that uses the reader now, or null; not owned.
    virtual void setCardMedia(CardMedia* media) = 0;
    virtual CardMedia* getCardMedia() const = 0;
    virtual void evaluateCardReader() = 0;
    virtual void detectFunctionalUnits() = 0;

    // Starts the reader if needed, unlike the two inline getters below, which report the stored
    // state as it is.
    int16_t getCardReaderManufacturer();

    int16_t getPinEntryMode() const noexcept { return pinEntryMode_; }
    bool isInitialised() const noexcept { return initialised_; }

protected:
    void setManufacturer(int16_t code) noexcept { manufacturer_ = code; }
    void setKeypad(bool present) noexcept { keypad_ = present; }
    void setDisplay(bool present) noexcept { display_ = present; }
    // Setting this back to false makes the next capability query call initializeOnce again.
    void setInitialised(bool initialised) noexcept { initialised_ = initialised; }
    // Refers to the member itself, so it shows the container set last by setCallBackContainer.
    const CallBackContainer& getCallBackContainer() const noexcept { return callbacks_; }

private:
    void ensureInitialised();

    // Stays unknown until a driver calls setManufacturer.
    int16_t manufacturer_ = kManufacturerUnknown;
    bool keypad_ = false;
    bool display_ = false;
    // Starts with entry on the PC, so usesKeypad and usesDisplay are false until setPinEntryMode
    // chooses a higher mode, whatever units were detected.
    int16_t pinEntryMode_ = kPinOnPc;
    bool initialised_ = false;
    std::string name_;
    CallBackContainer callbacks_;
};

} // namespace SecurityApi
