#pragma once

#include "CardModes/OperativeCardMain.h"
#include "CardModes/SecMsgToCardCommandSequenceChecker.h"
#include "CardModes/SecMsgToCardDocument.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/AsyncHttpResult.h"
#include "Signing/XmlParser.h"

#include <cstdint>
#include <string>
#include <thread>
#include <utility>

namespace ZeroradaRudazazUdozar {

// The mode "secmsg" of the Secoder plug-in type: relays a secure-messaging
// exchange between the bank's server and the user's SECCOS card. The
// page's first command goes to the card, the card's answer is posted to the
// server as a secMsgFromCard document, and the server's secMsgToCard answer
// carries the next commands, until the server ends the exchange plainly or
// with one last command whose hash value the card then signs after the
// PIN. Every document passes the exchange's command checker first.
//
// The mode never waits for the server: it posts through the host's XML POST
// and returns; the answer arrives as the next step on the same thread.
class SecMsgCardMain : public OperativeCardMain {
public:
    SecMsgCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                   SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                   SecurityApi::HeapObjectPtr<Logger> logger);
    ~SecMsgCardMain() override;

    void startMode() override;
    // Writes the server's error code and message of an error document: the
    // error end starts the results afresh, and the page needs them.
    void finishMode() override;

    // Steps.
    void startInitSecMsg();
    void handleAsyncHttpPostAnswer();
    void processEndSecMsgWithSigStep();
    void restartEndSecMsgWithSigStep();

    // Runs the document's commands on the card; the secMsgFromCard answer.
    std::string performSecMsgToCard(const SecMsgToCardDocument& document);
    void postSecMsgFromCard(const std::string& xml, const std::string& additionalHeaderLine);
    // Null when the text is no valid document: the run has then ended (803).
    SecurityApi::HeapObjectPtr<SecMsgToCardDocument> parseSecMsgToCard(const std::string& text);
    void finishWithError(int32_t code, const Msg& message);

private:
    using SecMsgStep = void (SecMsgCardMain::*)();
    GuiButtonCallbackPtr step(SecMsgStep member);
    void handleEndDocument(const SecMsgToCardDocument& document);
    void askForSignaturePin();
    // Readies the parser on a thread of its own, once.
    void prepareParser();
    void waitForParser();
    // A debug line with the document, its post data hidden.
    void traceDocument(const char* heading, const std::string& xml);

    Optional<Msg> pageMessage_;
    SecurityApi::HeapObjectPtr<AsyncHttpResult> pendingResult_;
    SecurityApi::HeapObjectPtr<SecMsgToCardCommandSequenceChecker> commandChecker_;
    Optional<std::string> currentCommandMessage_;
    std::string cardIdentity_;
    // The code and message of the server's error document, once one came.
    Optional<std::pair<std::string, std::string>> serverError_;
    // One parser for every answer of the server, readied while the card is
    // opened and read: its first start would otherwise hold up the first
    // answer.
    SecurityApi::HeapObjectPtr<XmlParser> parser_;
    std::thread parserPreparation_;
    bool parserPreparing_ = false;
};

} // namespace ZeroradaRudazazUdozar
