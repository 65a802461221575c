#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"
#include "SeccosCard/SecoderTransmitHhducAnswer.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// One Secoder reader as the system sees it: it sends the Secoder commands
// (class 20), asks the reader once for its description (the info command)
// and answers what it can do from that answer. A failed description is
// asked for again by the next question. It also runs the HHD-UC TAN of
// chipTAN.
class SecoderBaseApplication : public HeapObject {
public:
    static HeapObjectPtr<SecoderBaseApplication> create(HeapObjectPtr<AbstractCardReader> reader,
                                                        const CallBackContainer& callbacks);
    ~SecoderBaseApplication() override;

    // Hands the command to the reader and returns its answer unchanged.
    virtual CardResponse sendSecoderCommand(const ByteArray& command, const std::string& caller);

    // Sends the info command and keeps what its answer says.
    // SecoderNotSupportedException 464 for a reader that is no Secoder.
    void init();

    // False for a reader that is no Secoder (SecoderNotSupportedException);
    // other failures pass.
    bool isChipTanSupported();
    bool isTanApplicationSupported();
    bool isAutApplicationSupported();
    bool isSigApplicationSupported();
    bool isSecoder2Supported();
    bool isSecoderSupported();
    bool isTanGenerator();
    bool isSpecificationAtLeast112();

    unsigned getNumberOfDisplayLines();
    unsigned getNumberOfCharsPerLine();
    int getMaxDataLength();
    ByteArray getCardReaderId();
    std::string getDefaultLanguage();
    std::string getCardReaderManufacturer();
    std::string getSpecification();

    // The text in the display's 7-bit form.
    static std::string toIso646(const std::string& text);
    // A 7-bit text of the Secoder in the national letters of its default
    // language.
    std::string fromIso646(const std::string& text) const;

    // The HHD-UC TAN of the challenge, with status 3800010 before and
    // 3800011 after the reader's confirmation.
    SecoderTransmitHhducAnswer computeHhducTAN(const ByteArray& challenge);
    // Ends the HHD-UC procedure and closes the connection to the reader.
    ByteArray finalizeHhducTAN(bool flag);

protected:
    SecoderBaseApplication(HeapObjectPtr<AbstractCardReader> reader,
                           const CallBackContainer& callbacks);

    AbstractCardReader& reader() const { return *reader_; }
    const ByteArray& applicationHandle() const noexcept { return applicationHandle_; }
    // The Secoder version and default language bytes exactly as the Secoder
    // sent them, initialising first.
    ByteArray getSpecificationBytes();
    ByteArray getDefaultLanguageBytes();
    void setApplicationHandle(const ByteArray& handle) { applicationHandle_ = handle; }
    void trace(int32_t line, const char* function, int32_t level, const std::string& text,
               const ByteArray* data = nullptr) const;

private:
    void ensureInitialised();
    // A Boolean query: false when the reader is no Secoder.
    template <class Query> bool ask(Query query);
    void parseInfo(const ByteArray& data);
    void evaluateApplications(const ByteArray& data);
    void closeReader() noexcept;

    HeapObjectPtr<AbstractCardReader> reader_;
    CallBackContainer callbacks_;
    bool initialised_ = false;
    ByteArray defaultLanguage_;
    ByteArray identifier_;
    ByteArray specification_;
    std::string manufacturer_;
    ByteArray readerId_;
    unsigned charsPerLine_ = 12;
    unsigned lines_ = 2;
    int maxDataLength_ = 246;
    bool tanApplication_ = false;
    bool autApplication_ = false;
    bool sigApplication_ = false;
    bool chipTan_ = false;
    ByteArray applicationHandle_ = ByteArray(4u, static_cast<unsigned char>(0x00));
};

} // namespace SecurityApi
