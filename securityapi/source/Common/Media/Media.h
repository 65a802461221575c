#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// An electronic-banking medium: a chip card or a key file. Its factory
// (MediaFactory) owns it; the security boxes reach it only through this
// interface and the companions of its factory.
//
// Operations that a medium kind does not support keep the base's answer:
// false for the capability queries, NotSupportedException for the rest.
// The medium is used by one thread at a time.
class Media {
public:
    // The last retry counter while no failed verification has set one.
    static constexpr uint16_t UnknownRetryCounter = 0xFFFF;

    explicit Media(const CallBackContainer& callbacks);
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    virtual CallBackContainer getCallBackContainer() const;
    // Medium-type code: 15 EBICS RDH-2 key file, 16 PKCS#12 key file, 17
    // DbSign card; the other kinds use the code their factory assigns.
    virtual int32_t getMediaType() const = 0;
    // Makes an existing medium ready and reads its id (key files also read
    // the file and verify the password).
    virtual void start() = 0;
    // Creates a new, empty medium (key files); card media refuse.
    virtual void create() = 0;
    // SequenceException 304 until start or create has read the id.
    virtual ByteArray getMediaId() const;
    virtual bool isPinChangeSupported() const = 0;
    // Current PIN with request code 0, new PIN with code 3.
    virtual void changePin() = 0;
    virtual int32_t getMaxPinLength() const = 0;
    virtual int32_t getMinPinLength() const = 0;
    // Digits only; the PIN-length messages then speak of digits.
    virtual bool isPinNumeric() const = 0;
    virtual bool isPinValid(const ByteArray& pin) const = 0;

    // The separate signature PIN. Without one, every operation of this group
    // but hasDigitalPin raises NotSupportedException 157.
    virtual bool hasDigitalPin() const;
    virtual bool isDigitalPinChangeSupported() const;
    // Current signature PIN with code 4, new one with code 6.
    virtual void changeDigitalPin();
    virtual int32_t getMaxDigitalPinLength() const;
    virtual int32_t getMinDigitalPinLength() const;
    virtual bool isDigitalPinNumeric() const;
    virtual bool isDigitalPinValid(const ByteArray& pin) const;

    virtual bool hasKeypad() const = 0;
    virtual bool hasDisplay() const = 0;
    virtual bool isPinEntryOnKeypad() const = 0;
    virtual bool isDisplayUsed() const = 0;
    // Path of the key file; card media refuse.
    virtual std::string getFileName() const = 0;

    // Retry counters read from the medium; NotSupportedException 391 here.
    virtual uint16_t getPinRetryCounter();
    virtual uint16_t getDigitalPinRetryCounter();
    // The counter a failed keypad verification reported; SimpleException 391
    // while unknown.
    virtual uint16_t getLastRetryCounter() const;
    // The PIN verification with retries: wrong PINs are asked again with
    // request code 1 until the medium accepts one, the user cancels or the
    // PIN is blocked (AuthenticationBlockedException with PIN kind 1).
    virtual void verify();
    virtual void setStatus(int32_t status);

    virtual bool canResetPinRetryCounter() const;
    virtual bool canResetDigitalPinRetryCounter() const;
    // PUK with code 14, new PIN with code 3; NotSupportedException 389 here.
    virtual void resetPinRetryCounter();
    // Signature PUK with code 15, new signature PIN with code 6; 388 here.
    virtual void resetDigitalPinRetryCounter();
    virtual bool isDigitalSignatureSupported() const;
    // NotSupportedException 377 (PUK) and 161 (signature PUK) here.
    virtual int32_t getMaxPukLength() const;
    virtual int32_t getMinPukLength() const;
    virtual int32_t getMaxDigitalPukLength() const;
    virtual int32_t getMinDigitalPukLength() const;
    virtual bool isPinInitial();
    virtual bool isDigitalPinInitial();
    // The medium replaces an initial card (signature) PIN itself when it
    // finds one during verification: the card main then shows no
    // transport-PIN page of its own before the verification.
    virtual bool isTransportPinSupported() const;
    virtual bool isDigitalTransportPinSupported() const;
    // NotSupportedException 208 naming the operation here.
    virtual void changeTransportPin();
    virtual void changeTransportDigitalPin();
    // A batch of changes; a medium may defer writing until endUpdate.
    virtual void beginUpdate();
    virtual void endUpdate();

    virtual ~Media();

    virtual ByteArray readMediaId() = 0;
    // A PIN through the callbacks with this medium's length limits.
    virtual ByteArray getPin(int32_t request);
    // One verification: request code 0 on the first attempt, 1 after a
    // wrong PIN.
    virtual void verifyMediaPassword(int32_t request) = 0;
    virtual void getMedia(int32_t request);
    virtual void setRetryCounter(uint16_t counter);
    virtual void clearRetryCounter();

protected:
    // For start and create: the id that readMediaId delivered.
    void setMediaId(const ByteArray& id) { mediaId_ = id; }
    bool hasMediaId() const noexcept { return !mediaId_.empty(); }
    // The medium's copy of the callbacks, for requests with limits of their
    // own (signature PIN, PUK).
    CallBackContainer& callbacks() { return callbacks_; }

private:
    ByteArray mediaId_;
    CallBackContainer callbacks_;
    uint16_t lastRetryCounter_ = UnknownRetryCounter;
};

} // namespace SecurityApi
