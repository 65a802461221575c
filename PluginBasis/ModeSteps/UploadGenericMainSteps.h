// The steps of the generic upload mode, for the translation units that
// instantiate it for one medium family each: a plug-in library of one type
// then holds no other family's classes.
#pragma once

#include "ModeSteps/UploadGenericMain.h"

#include "Common/Exceptions/SimpleException.h"
#include "Core/ParameterNames.h"
#include "Core/SEPAParseException.h"
#include "Core/Tools.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiString.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/MessageBuilders.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"
#include "Upload/DTAUSParser.h"
#include "Upload/DTAZVParser.h"
#include "Upload/PaymentFileReader.h"
#include "Upload/SEPAParser.h"
#include "Upload/UploadMessages.h"

#include <string>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace UploadGenericDetail {

// Reported together with __LINE__ as the place of failure by the two throws in this header. Being
// inline, it stays one object however many translation units instantiate the mode.
inline constexpr const char* kSourceFile = "PluginBasis/Upload/UploadGenericMain";

enum class FileFormat { Dtaus, Dtazv, Sepa, Other };

// Compares exactly, so it relies on orderType() having trimmed and upper-cased the text: a
// parameter " sepa " arrives here as "SEPA" and gives Sepa. An empty or unknown order type is no
// error but gives Other, whose file is shown and signed without being parsed.
inline FileFormat formatOf(const std::string& orderType)
{
    if (orderType == "IZV") {
        return FileFormat::Dtaus;
    }
    if (orderType == "AZV") {
        return FileFormat::Dtazv;
    }
    if (orderType == "SEPA") {
        return FileFormat::Sepa;
    }
    return FileFormat::Other;
}

} // namespace UploadGenericDetail

template <class Base> UploadGenericMain<Base>::~UploadGenericMain() = default;

// The handler is called inside the catch block because the exception is current only there;
// handlePendingException gets no argument and has to pick it up itself. Nothing the body throws
// passes this point unless the handler itself throws.
template <class Base> template <class Body> void UploadGenericMain<Base>::guardedStep(Body&& body)
{
    try {
        body();
    } catch (...) {
        this->handlePendingException();
    }
}

// Read from the input parameters on every call and never stored, so reading, counting, showing and
// printing each derive the format anew. They agree only while "OrderType" stays unchanged between
// the pages; otherwise a step would look at a summary member that readSelectedFile did not fill.
template <class Base> std::string UploadGenericMain<Base>::orderType() const
{
    return Tools::trim(Tools::toUpper(this->getInputParameters()->get("OrderType")));
}

template <class Base>
void UploadGenericMain<Base>::startUpload(const ModeCheckOptions& options,
                                          const GuiButtonCallbackPtr& continuation)
{
    // The file page comes next: from there on a Retry starts the mode again,
    // also when this start came from a page of the medium's steps.
    this->setRetryCallback(TemplateGuiButtonCallback<UploadGenericMain>::create(
        this, &UploadGenericMain::restartUpload));
    // Only the confirmation is withdrawn here. fileName_, fileContent_, the summaries and
    // summaryIndex_ keep their values, which is how a restarted mode still offers the file chosen
    // before.
    summaryConfirmed_ = false;
    summaryFormatter_.printer = this->getGui()->createPrinter();
    summaryFormatter_.resolver = this->getMsgResolver();
    continuation_ = continuation;
    // Runs outside guardedStep, so a failed check leaves startUpload by exception and the file
    // page is never requested. The Retry callback is already set by then and leads back to the
    // start of the mode.
    InputParameterChecker(this->getInputParameters())
        .checkModeParameters("upload", options, this->getSecurityBoxFactory()->protocolFamily);
    // The parameter carries the description in base64. It is decoded once per start and then
    // serves as the heading of the file page and as the second text of the status displays.
    transactionDescription_ = msgFromString(
        base64Decode(this->getInputParameters()->get(ParamName::TransactionDescription)));
    this->invokeAction(TemplateGuiButtonCallback<UploadGenericMain>::create(
        this, &UploadGenericMain::showFilePage));
}

template <class Base> void UploadGenericMain<Base>::showFilePage()
{
    using OwnStep = TemplateGuiButtonCallback<UploadGenericMain>;
    // A text that cannot be resolved becomes an empty label through value_or, so the page still
    // appears.
    const std::string browse =
        this->resolveMsg(Msg::forId(MsgId::ButtonTextBrowse)).getText().value_or("");
    const Msg fileMessage =
        fileName_.empty() ? makeMsgSelectUploadFile(browse) : makeMsgSelectedUploadFile(fileName_);
    // Next leads to readSelectedFile and Browse to browseForFile, which comes back to this page.
    // makeDetailText puts the transaction description in front of the file message and yields the
    // file message alone when the description is empty.
    this->displayPage(makeDetailText(this->getMsgResolver(), transactionDescription_, fileMessage),
                      std::nullopt, std::nullopt, GuiString(), ButtonType::Next,
                      OwnStep::create(this, &UploadGenericMain::readSelectedFile),
                      ButtonType::Browse, OwnStep::create(this, &UploadGenericMain::browseForFile),
                      0);
    // Set after displayPage, since the state belongs to the page just shown. It is set in both
    // directions, so that a button disabled on the first visit is enabled again once browseForFile
    // has stored a name.
    if (fileName_.empty()) {
        this->getGui()->disableButton();
    } else {
        this->getGui()->enableButton();
    }
}

template <class Base> void UploadGenericMain<Base>::browseForFile()
{
    guardedStep([this] {
        std::string typeLabel;
        std::string pattern;
        // The three known formats share one filter for *.dta and *.xml. For Other both the label
        // and the pattern stay empty, and only the "all files" label is handed to the chooser.
        if (UploadGenericDetail::formatOf(orderType()) != UploadGenericDetail::FileFormat::Other) {
            typeLabel =
                this->resolveMsg(Msg::forId(MsgId::TransactionFiles)).getText().value_or("");
            pattern = "*.dta;*.xml";
        }
        const std::string allFiles =
            this->resolveMsg(Msg::forId(MsgId::AllFiles)).getText().value_or("");
        const std::string chosen =
            this->chooseFile(fileName_, allFiles, pattern, typeLabel, true, "");
        // An empty answer means that no file was chosen. The earlier name then stays, so leaving
        // the chooser does not lose a selection made before.
        if (!chosen.empty()) {
            fileName_ = chosen;
        }
        // The page is requested again in either case, because its text and the state of its button
        // depend on fileName_.
        this->invokeAction(TemplateGuiButtonCallback<UploadGenericMain>::create(
            this, &UploadGenericMain::showFilePage));
    });
}

// For problems with the chosen file itself, which the user solves by choosing another one. No
// exception is raised, and the Retry button of this page goes straight to showFilePage, with
// fileName_ kept, rather than through the mode's Retry callback. Callers must return after it, or
// the next page would be requested as well.
template <class Base> void UploadGenericMain<Base>::showFileErrorPage(const Msg& message)
{
    this->displayPage(message, std::nullopt, std::nullopt, GuiString(), ButtonType::Retry,
                      TemplateGuiButtonCallback<UploadGenericMain>::create(
                          this, &UploadGenericMain::showFilePage),
                      std::nullopt, GuiButtonCallbackPtr(), 0);
}

template <class Base> void UploadGenericMain<Base>::readSelectedFile()
{
    using OwnStep = TemplateGuiButtonCallback<UploadGenericMain>;
    guardedStep([this] {
        // Covers the case that the step is reached without a selection, although showFilePage
        // disables the button then. The user gets the file page back instead of an error.
        if (fileName_.empty()) {
            this->invokeAction(OwnStep::create(this, &UploadGenericMain::showFilePage));
            return;
        }
        PaymentFileReader reader(fileName_);
        // Tested before fileContent_ is touched: when the new file cannot be opened, the bytes and
        // the confirmation held so far are unchanged.
        if (!reader.isReadable()) {
            showFileErrorPage(makeMsgErrorAccessingFileName(fileName_));
            return;
        }
        this->displayStatus(Msg::forId(MsgId::ReadingFile), transactionDescription_);
        // The previous file goes before the next is read, so that only one
        // is held; the new one is confirmed only by its own Sign.
        summaryConfirmed_ = false;
        fileContent_.clear();
        if (!reader.read(fileContent_)) {
            showFileErrorPage(makeMsgErrorAccessingFileName(fileName_));
            return;
        }
        // An empty file has nothing to summarise, and signUpload takes empty content as "no file",
        // so it is turned away here with a message of its own.
        if (fileContent_.empty()) {
            showFileErrorPage(makeMsgErrorEmptyFileNameSelected(fileName_));
            return;
        }
        // Fills the one summary member that belongs to the format; the members of the other
        // formats keep what they had and are not read. A parser that throws ends the step in
        // guardedStep, before the summary page is requested.
        switch (UploadGenericDetail::formatOf(orderType())) {
        case UploadGenericDetail::FileFormat::Dtaus:
            dtausSummaries_ = DTAUSParser(fileContent_).parse();
            break;
        case UploadGenericDetail::FileFormat::Dtazv:
            dtazvSummary_ = DTAZVParser(fileContent_).parse();
            break;
        case UploadGenericDetail::FileFormat::Sepa: {
            // The view points into fileContent_ and copies nothing, so the bytes must not be
            // changed or cleared while the parser runs.
            std::vector<SepaSummary> summaries = SEPAParser::parse(std::string_view(
                reinterpret_cast<const char*>(fileContent_.get()), fileContent_.size()));
            // The summary page needs a payment to show.
            if (summaries.empty()) {
                throw SEPAParseException("SEPA file contains no payment information", __LINE__,
                                         UploadGenericDetail::kSourceFile);
            }
            // Assigned only after the check above, so sepaSummaries_ never receives an empty list
            // from this step.
            sepaSummaries_ = std::move(summaries);
            break;
        }
        case UploadGenericDetail::FileFormat::Other:
            break;
        }
        this->invokeAction(OwnStep::create(this, &UploadGenericMain::showSummaryPage));
    });
}

// The number of summary pages, and with it the highest valid summaryIndex_. DTAZV and other files
// have exactly one page; for DTAUS and SEPA it is the size of the parsed list, which is 0 until a
// file has been read.
template <class Base> uint32_t UploadGenericMain<Base>::getSummaryCount() const
{
    switch (UploadGenericDetail::formatOf(orderType())) {
    case UploadGenericDetail::FileFormat::Dtaus:
        return static_cast<uint32_t>(dtausSummaries_.size());
    case UploadGenericDetail::FileFormat::Sepa:
        return static_cast<uint32_t>(sepaSummaries_.size());
    case UploadGenericDetail::FileFormat::Dtazv:
    case UploadGenericDetail::FileFormat::Other:
        break;
    }
    return 1;
}

template <class Base> void UploadGenericMain<Base>::showSummaryPage()
{
    using OwnStep = TemplateGuiButtonCallback<UploadGenericMain>;
    guardedStep([this] {
        const uint32_t count = getSummaryCount();
        // summaryIndex_ counts from 1, and 0 means that no page has been shown yet. A position
        // left over from a longer file is brought back too: with index 5 and a new count of 3 the
        // display starts at 1 again. The list accesses below subtract 1 and rely on this.
        if (summaryIndex_ == 0 || summaryIndex_ > count) {
            summaryIndex_ = 1;
        }
        std::string text;
        switch (UploadGenericDetail::formatOf(orderType())) {
        case UploadGenericDetail::FileFormat::Dtaus:
            text = summaryFormatter_.formatDtausSummary(dtausSummaries_.at(summaryIndex_ - 1),
                                                        summaryIndex_, count);
            break;
        case UploadGenericDetail::FileFormat::Dtazv:
            text = summaryFormatter_.formatDtazvSummary(dtazvSummary_);
            break;
        case UploadGenericDetail::FileFormat::Sepa:
            text = summaryFormatter_.formatSepaSummary(sepaSummaries_.at(summaryIndex_ - 1),
                                                       summaryIndex_, count);
            break;
        case UploadGenericDetail::FileFormat::Other:
            text = summaryFormatter_.formatOtherFileSummary(fileContent_);
            break;
        }
        // Names, account numbers and the file's own bytes: shown, never
        // traced.
        const Msg summary = msgFromString(text).asSecret();
        // Only the last page offers Sign and Print. With three summaries, positions 1 and 2 show
        // NextRecord and LastRecord, and position 3 shows Sign; a file with a single summary shows
        // Sign at once.
        if (summaryIndex_ < count) {
            this->displayPage(
                summary, std::nullopt, std::nullopt, GuiString(), ButtonType::NextRecord,
                OwnStep::create(this, &UploadGenericMain::showNextSummary), ButtonType::LastRecord,
                OwnStep::create(this, &UploadGenericMain::showLastSummary), 1);
        } else {
            this->displayPage(summary, std::nullopt, std::nullopt, GuiString(), ButtonType::Sign,
                              OwnStep::create(this, &UploadGenericMain::confirmSummary),
                              ButtonType::Print,
                              OwnStep::create(this, &UploadGenericMain::printSlip), 1);
        }
    });
}

// The bound keeps the position on the last page when the step is run there again, as going beyond
// the count would make showSummaryPage jump back to 1. Failures while showing are handled by the
// guard inside showSummaryPage.
template <class Base> void UploadGenericMain<Base>::showNextSummary()
{
    if (summaryIndex_ < getSummaryCount()) {
        ++summaryIndex_;
    }
    showSummaryPage();
}

// Skips the pages in between and lands where Sign is offered.
template <class Base> void UploadGenericMain<Base>::showLastSummary()
{
    summaryIndex_ = getSummaryCount();
    showSummaryPage();
}

template <class Base> void UploadGenericMain<Base>::printSlip()
{
    using OwnStep = TemplateGuiButtonCallback<UploadGenericMain>;
    guardedStep([this] {
        // The slip gets the bare file name without its directory.
        const std::string name = Tools::getFileName(fileName_);
        bool printed = false;
        // Prints from the members that readSelectedFile filled, without reading the file again.
        // For DTAUS and SEPA the whole list goes to the printer, not just the summary on display.
        switch (UploadGenericDetail::formatOf(orderType())) {
        case UploadGenericDetail::FileFormat::Dtaus:
            printed = summaryFormatter_.printDtaus(dtausSummaries_, name);
            break;
        case UploadGenericDetail::FileFormat::Dtazv:
            printed = summaryFormatter_.printDtazv(dtazvSummary_, name);
            break;
        case UploadGenericDetail::FileFormat::Sepa:
            printed = summaryFormatter_.printSepa(sepaSummaries_, name);
            break;
        case UploadGenericDetail::FileFormat::Other:
            printed = summaryFormatter_.printOtherFile(fileContent_, name);
            break;
        }
        // A failed print is reported on a page and does not end the run. Ok and Back both return
        // to showSummaryPage, and since summaryIndex_ is untouched the user is back on the page
        // with Sign.
        this->displayPage(printed ? Msg::forId(MsgId::DispatchNotePrintedSuccessfully)
                                  : Msg::forId(MsgId::ErrorPrintingDispatchNoteFailed),
                          std::nullopt, std::nullopt, GuiString(),
                          printed ? ButtonType::Ok : ButtonType::Back,
                          OwnStep::create(this, &UploadGenericMain::showSummaryPage), std::nullopt,
                          GuiButtonCallbackPtr(), 0);
    });
}

template <class Base> void UploadGenericMain<Base>::confirmSummary()
{
    // Set before the continuation is invoked, because the medium's steps started there end in
    // signUpload, which refuses to sign without this flag.
    summaryConfirmed_ = true;
    continuation_.invoke();
}

// Goes through the start() of the mode instead of calling startUpload, so the options and the
// continuation are supplied afresh.
template <class Base> void UploadGenericMain<Base>::restartUpload()
{
    this->start();
}

template <class Base> void UploadGenericMain<Base>::signUpload(bool digital)
{
    guardedStep([this, digital] {
        // Both conditions are needed: the flag says that the user signed off the summary, the
        // content says that the bytes are still here. The Retry callback is replaced before the
        // throw so that the failure page already leads to the file page; repeating the medium's
        // step could only fail again.
        if (!summaryConfirmed_ || fileContent_.empty()) {
            // The file went into the results of an earlier signature, or
            // was never confirmed: only the file page can give one.
            this->setRetryCallback(TemplateGuiButtonCallback<UploadGenericMain>::create(
                this, &UploadGenericMain::restartUpload));
            throw SecurityApi::SimpleException("There is no confirmed payment file to sign.",
                                               __LINE__, UploadGenericDetail::kSourceFile);
        }
        this->displayStatus(Msg::forId(MsgId::SigningOrder), transactionDescription_);
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = this->getSecurityBox();
        // Both adapters work on the same box; only the key used for the signature differs.
        const auto adapter = digital ? SignProcessor::makeDigSigningAdapter(box)
                                     : SignProcessor::makeAutSigningAdapter(box);
        // The bytes move into the results; a failed signature hands them
        // back, so that a Retry from the medium step still has the file.
        SignProcessor::computeSignatureDataForUpload(this->getLogger(), fileContent_, fileName_,
                                                     this->getInputParameters(),
                                                     this->getOutputParameters(), box, adapter);
        // The mode holds the file no longer: a failure from here on can only
        // be retried from the file page.
        summaryConfirmed_ = false;
        this->setRetryCallback(TemplateGuiButtonCallback<UploadGenericMain>::create(
            this, &UploadGenericMain::restartUpload));
        // Requested as a step of its own, so a failure while compressing is caught by the guard of
        // finishUpload and meets the Retry callback set just above.
        this->invokeAction(TemplateGuiButtonCallback<UploadGenericMain>::create(
            this, &UploadGenericMain::finishUpload));
    });
}

template <class Base> void UploadGenericMain<Base>::finishUpload()
{
    guardedStep([this] {
        this->displayStatus(Msg::forId(MsgId::CompressingData), transactionDescription_);
        // Must come before returnSuccess, which ends the run with the results as they are then. If
        // compressing throws, success is not reported and the Retry goes back to the start of the
        // mode.
        this->getOutputParameters()->compressUploadFile();
        this->returnSuccess(transactionDescription_, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
