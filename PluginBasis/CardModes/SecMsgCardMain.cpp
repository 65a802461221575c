/*
 * Relays secure messaging between a server and the card. A document of commands is checked, sent
 * to the card and answered with an XML post; the server's reply brings the next document, until
 * one ends the exchange or an error does. The first document is built from page parameters, the
 * later ones are parsed. One command checker sees them all and supplies the hash that an end with
 * signature signs after the PIN. The XML parser is prepared on a thread of its own, which must be
 * joined before the parser is used or destroyed.
 */
#include "CardModes/SecMsgCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "CardModes/SecMsgFromCardWriter.h"
#include "CardModes/SecMsgToCardXmlHandler.h"
#include "Common/Exceptions/Raise.h"
#include "Core/InputParameterChecker.h"
#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Core/TraceMasking.h"
#include "Core/WrongMediumException.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/MessageBuilders.h"
#include "Signing/SecMsgToCardParseException.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecMsgCardMain"};

// The ISO 7816 status word for a command that completed normally.
constexpr uint16_t kStatusOk = 0x9000;

// "SecMsgTimeoutSeconds" as seconds; a number beyond what the hosts take
// waits the longest they can instead of not at all.
int32_t timeoutSecondsOf(std::string_view text)
{
    // A numeric text that toInt turns negative is taken as too large and becomes 2147483647. Empty
    // or non-numeric text is left to toInt.
    if (!text.empty() && Tools::isNumeric(text) && Tools::toInt(text) < 0) {
        return std::numeric_limits<int32_t>::max();
    }
    return Tools::toInt(text);
}

} // namespace

SecMsgCardMain::SecMsgCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                               SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                               SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger)),
      parser_(XmlParser::create())
{
}

SecMsgCardMain::~SecMsgCardMain()
{
    // Destroying a std::thread that is still joinable ends the process, and the thread works on
    // parser_ through a plain pointer, so it has to finish before the members go.
    waitForParser();
}

void SecMsgCardMain::prepareParser()
{
    // startMode runs again on a retry. The flag is never reset, so the parser is prepared once per
    // object and a running thread is not assigned over, which would end the process.
    if (parserPreparing_) {
        return;
    }
    parserPreparing_ = true;
    // The thread gets the parser alone and not this object, so it shares no other state with the
    // dialog steps.
    XmlParser* const parser = parser_.get();
    parserPreparation_ = std::thread([parser] { parser->prepare(); });
}

void SecMsgCardMain::waitForParser()
{
    // False if the thread was never started or has been joined already, so this may be called for
    // every answer and again from the destructor.
    if (parserPreparation_.joinable()) {
        parserPreparation_.join();
    }
}

GuiButtonCallbackPtr SecMsgCardMain::step(SecMsgStep member)
{
    return TemplateGuiButtonCallback<SecMsgCardMain>::create(this, member);
}

void SecMsgCardMain::startMode()
{
    guarded([this] {
        const ModeCheckOptions options = CardModeSupport::modeCheckOptionsFor(*this);
        InputParameterChecker(getInputParameters())
            .checkModeParameters("secmsg", options, getCardFactory()->protocolFamily);
        pageMessage_ = msgFromString(
            Tools::base64Decode(getInputParameters()->get(ParamName::TransactionDescription)));
        // Readied while the card is opened and read: starting the parser
        // (loading the engine, starting Xerces) takes longer than a whole
        // exchange, and would otherwise hold up the server's first answer.
        prepareParser();
        startCardFlow(pageMessage_, ButtonType::Next, step(&SecMsgCardMain::startInitSecMsg), 0);
    });
}

void SecMsgCardMain::startInitSecMsg()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const InputParameters& input = *getInputParameters();
        // The page's first command is wrapped in an "InitSecMsg" document like those the server
        // sends, so that it takes the same path through checker and card.
        auto document = SecurityApi::makeHeapObject<SecMsgToCardDocument>();
        document->setMode("InitSecMsg");
        const auto command = document->addCommand();
        command->setRef(input.get(ParamName::SecMsgFirstCommandRef));
        command->setMessage(Tools::base64Decode(input.get(ParamName::SecMsgFirstCommandMessage)));
        command->setCommand(Tools::base64ToByteArray(input.get(ParamName::SecMsgFirstCommand)));

        // A new checker for each run, so a full restart begins with a fresh command sequence. It
        // then lives on through all answers and the final signature.
        commandChecker_ =
            SecurityApi::makeHeapObject<SecMsgToCardCommandSequenceChecker>(getLogger());
        commandChecker_->checkDocument(*document);
        // Tested before performSecMsgToCard, so a refused document sends no command to the card.
        if (commandChecker_->hasError()) {
            finishWithError(commandChecker_->getErrorCode(),
                            Msg::forId(MsgId::ErrorSecMsgInvalidCardCommand));
            return;
        }
        postSecMsgFromCard(performSecMsgToCard(*document), std::string());
    });
}

std::string SecMsgCardMain::performSecMsgToCard(const SecMsgToCardDocument& document)
{
    SecMsgFromCardWriter writer(getInputParameters()->get(ParamName::AdditionalPostData),
                                document.getModeText());
    // Commands go to the card in document order, and each response is stored with its command's
    // ref. Status words are not judged here; the response bytes go back to the server as they are.
    for (int32_t i = 0; i < document.getNumberOfCommands(); ++i) {
        const auto command = document.getCommand(i);
        // Remembered beyond the loop, because askForSignaturePin shows the last message again.
        currentCommandMessage_ = command->getMessage();
        display(pageMessage_, msgFromString(command->getMessage()));
        const BoxPtr box = getCardSecurityBox();
        const SecurityApi::CardResponse response =
            box->sendSecureMessagingCommand(command->getCommand());
        writer.appendResponse(command->getRef(), command->getMessage(), response.getBytes());
    }
    std::string xml = writer.finish();
    traceDocument("XML created by SecMsgCardMain::performSecMsgToCard:", xml);
    return xml;
}

void SecMsgCardMain::traceDocument(const char* heading, const std::string& xml)
{
    // The page's post data may carry session tokens.
    logDebug(heading);
    logDebug(maskXmlElement(xml, "additionalPostData"));
}

void SecMsgCardMain::postSecMsgFromCard(const std::string& xml,
                                        const std::string& additionalHeaderLine)
{
    logDebug("BEFORE httpPostXmlCallback.call(...)");
    // Each post gets its own result object, shared with the service through the parameters. It is
    // stored before the call, because the callback looks for it in the member.
    pendingResult_ = SecurityApi::makeHeapObject<AsyncHttpResult>();
    BrowserCallbacks::HttpPostXmlParams params;
    params.url = getInputParameters()->get(ParamName::SecMsgURL);
    params.timeoutSeconds =
        timeoutSecondsOf(getInputParameters()->get(ParamName::SecMsgTimeoutSeconds));
    params.data = xml;
    params.additionalHeaderLine = additionalHeaderLine;
    params.result = pendingResult_;
    params.callback = step(&SecMsgCardMain::handleAsyncHttpPostAnswer);
    if (const auto& service = getHttpPostXmlService()) {
        service->invoke(std::move(params));
    }
    logDebug("AFTER httpPostXmlCallback.call(...)");
}

void SecMsgCardMain::handleAsyncHttpPostAnswer()
{
    guarded([this] {
        // Taken out of the member at once, so a second callback for the same post finds nothing
        // and only logs. The post for the next round sets a new one.
        const SecurityApi::HeapObjectPtr<AsyncHttpResult> result = std::move(pendingResult_);
        pendingResult_ = nullptr;
        if (!result) {
            logError(
                "SecMsgCardMain::handleAsyncHttpPostAnswer called, but asyncHttpResult already deleted.");
            return;
        }
        // Looked at before the success flag: a result that is not finished counts as a timeout,
        // error 807, and a finished but unsuccessful one as a network error, 802.
        if (!result->finished) {
            logInfo("SecMsgCardMain::handleAsyncHttpPostAnswer --> timeout");
            finishWithError(807, Msg::forId(MsgId::ErrorSecMsgNetworkTimeout));
            return;
        }
        if (!result->successful) {
            logInfo("SecMsgCardMain::handleAsyncHttpPostAnswer --> network error");
            // Calls returnError directly, to pass on the service's own error text in place of the
            // resolved message.
            returnError(802, result->errorText, Msg::forId(MsgId::ErrorSecMsgNetworkError));
            return;
        }
        logDebug("SecMsgCardMain::handleAsyncHttpPostAnswer --> got answer");
        const SecurityApi::HeapObjectPtr<SecMsgToCardDocument> document =
            parseSecMsgToCard(result->responseText);
        // parseSecMsgToCard has already reported the error, so there is nothing left to do but
        // stop.
        if (!document) {
            return;
        }
        // The same checker as for the first document, so the commands are judged as one sequence
        // over the whole exchange.
        commandChecker_->checkDocument(*document);
        if (commandChecker_->hasError()) {
            finishWithError(commandChecker_->getErrorCode(),
                            Msg::forId(MsgId::ErrorSecMsgInvalidCardCommand));
            return;
        }
        switch (document->getMode()) {
        case SecMsgMode::InitSecMsg:
        case SecMsgMode::SecMsg:
            // Closes the loop: the answer to this post comes back to handleAsyncHttpPostAnswer,
            // and only an end document or an error breaks the cycle.
            postSecMsgFromCard(performSecMsgToCard(*document), std::string());
            break;
        case SecMsgMode::EndSecMsg:
        case SecMsgMode::EndSecMsgWithSig:
            handleEndDocument(*document);
            break;
        }
    });
}

SecurityApi::HeapObjectPtr<SecMsgToCardDocument>
SecMsgCardMain::parseSecMsgToCard(const std::string& text)
{
    traceDocument("XML received by SecMsgCardMain::parseSecMsgToCard:", text);
    try {
        // The first answer may arrive while the preparation is still running. Joining here keeps
        // the parser from being used by two threads; later calls return at once.
        waitForParser();
        SecurityApi::HeapObjectPtr<SecMsgToCardDocument> document =
            SecMsgToCardXmlHandler::parse(*parser_, Paymorph::PaymorphString::create(text));
        if (!document) {
            // Raised inside the try, so a document without the expected element ends in the same
            // handler as other parse errors, with code 803 and a null result.
            SecurityApi::raise<SecMsgToCardParseException>(kSource,
                                                           "No element 'secMsgToCard' was found");
        }
        return document;
    } catch (const SecMsgToCardParseException& e) {
        if (const auto logger = getLogger()) {
            logger->logErrorException("", e);
        }
        returnError(803, e.getMessage(), Msg::forId(MsgId::ErrorSecMsgInvalidXml));
        return nullptr;
    }
}

void SecMsgCardMain::handleEndDocument(const SecMsgToCardDocument& document)
{
    logDebug("SecMsgCardMain::handleAsyncHttpPostAnswer --> " + document.getModeText());
    if (document.hasError()) {
        logError("Received error document from secMsgURL");
        logError(document.getErrorMessage());
        // Kept for finishMode, which copies the server's own code and text to the outputs; the
        // page itself gets error 806.
        serverError_ = std::make_pair(document.getErrorCode(), document.getErrorMessage());
        finishWithError(806, Msg::forId(MsgId::ErrorSecMsgServerError));
        return;
    }
    logInfo("Received " + document.getModeText() + " without error");
    if (document.getMode() == SecMsgMode::EndSecMsg) {
        returnSuccess(Msg::forId(MsgId::EndSecMsg), Msg::forId(MsgId::EndSecMsg));
        return;
    }
    const BoxPtr box = getCardSecurityBox();
    // Only the first command of the end document is sent, and its response is judged here and not
    // posted back to the server.
    const SecurityApi::CardResponse response =
        box->sendSecureMessagingCommand(document.getCommand(0)->getCommand());
    // A response without a status word counts as a failure too. The signature PIN is asked for
    // only after 0x9000.
    if (!response.hasStatusWord() || response.getStatusWord() != kStatusOk) {
        logError("EndSecMsgWithSig: card command response is not OK");
        finishWithError(805, Msg::forId(MsgId::ErrorSecMsgInvalidCardCommand));
        return;
    }
    box->forceSelectMF();
    // Noted so that restartEndSecMsgWithSigStep can tell whether the same card is back after a
    // retry.
    cardIdentity_ = box->getMediaId();
    // From here a retry resumes at the PIN. The callback set in startRun would repeat the whole
    // exchange with the server.
    setRetryCallback(step(&SecMsgCardMain::restartEndSecMsgWithSigStep));
    askForSignaturePin();
}

void SecMsgCardMain::askForSignaturePin()
{
    // The final command's own message is never shown: the one before it is.
    const Optional<Msg> status = currentCommandMessage_
                                     ? Optional<Msg>(msgFromString(*currentCommandMessage_))
                                     : Optional<Msg>();
    display(pageMessage_, status);
    // Both PIN pages lead to the same step, which reads this flag again to pick the key, so the
    // PIN asked for matches the key used.
    if (hasModeFlag("CreateDigitalSignature")) {
        requestSignaturePin(pageMessage_, step(&SecMsgCardMain::processEndSecMsgWithSigStep));
    } else {
        requestCardPin(pageMessage_, step(&SecMsgCardMain::processEndSecMsgWithSigStep),
                       ButtonType::Sign);
    }
}

void SecMsgCardMain::processEndSecMsgWithSigStep()
{
    guarded([this] {
        const bool digital = hasModeFlag("CreateDigitalSignature");
        logDebug("SecMsgCardMain::processEndSecMsgWithSigStep:    start");
        // The hash comes from the checker that followed the exchange, and it is still there after
        // a restart, since the checker is not replaced.
        const SecurityApi::ByteArray hashValue = commandChecker_->getHashValue();
        const BoxPtr box = getCardSecurityBox();
        // Read before signing, so SignatureID holds the counter as it stood ahead of this
        // signature.
        const std::string counter = std::to_string(digital ? box->getDigitalSignatureCounter()
                                                           : box->getSignatureCounter());
        const SecurityApi::ByteArray signature =
            digital ? box->signHashValueDigitally(hashValue, std::nullopt)
                    : box->signHashValue(hashValue, std::nullopt);
        logDebug("SecMsgCardMain::processEndSecMsgWithSigStep --> finished");
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SignatureValue] = Tools::byteArrayToBase64(signature);
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        out[OutputField::SignatureID] = counter;
        out[OutputField::CID] = box->getMediaId();
        out[OutputField::CardType] = box->getCardType();
        out[OutputField::SecurityMethod] = box->getSecurityMethodName();
        out[OutputField::SignatureKeyType] = digital ? "D" : "S";
        out[OutputField::SignatureMethod] =
            digital ? box->getDigitalSignatureTypeName(std::nullopt) : box->getSignatureTypeName();
        returnSuccess(Msg::forId(MsgId::EndSecMsg), Msg::forId(MsgId::EndSecMsg));
    });
}

void SecMsgCardMain::restartEndSecMsgWithSigStep()
{
    guarded([this] {
        logDebug("SecMsgCardMain::processEndSecMsgWithSigStep:    restart");
        display(pageMessage_, Msg::forId(MsgId::CardInitCardTerminal));
        // A new box replaces the earlier connection, while checker, page message and card id stay
        // as the finished exchange left them.
        createSecurityBox();
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const BoxPtr box = getCardSecurityBox();
        // The hash belongs to the exchange with the first card, so another card must not sign it.
        // The test comes before the PIN page, so no PIN is asked for a wrong card.
        if (box->getMediaId() != cardIdentity_) {
            throw WrongMediumException("Wrong chipcard (cid) for EndSecMsgWithSig inserted.",
                                       __LINE__, "PluginBasis/SecMsgCardMain",
                                       WrongMediumException::ReasonWrongCardId, 0);
        }
        askForSignaturePin();
    });
}

void SecMsgCardMain::finishMode()
{
    // Filled only after an error document from the server; other endings add nothing. finish calls
    // this before it traces the outputs, so the two fields appear there.
    if (serverError_) {
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SecMsgErrorCode] = serverError_->first;
        out[OutputField::SecMsgErrorMessage] = serverError_->second;
    }
}

void SecMsgCardMain::finishWithError(int32_t code, const Msg& message)
{
    // The same message serves as error text and as display; if it resolves to no text, the error
    // text is empty.
    const std::string text = resolveMsg(message).getText().value_or(std::string());
    returnError(code, text, message);
}

} // namespace ZeroradaRudazazUdozar
