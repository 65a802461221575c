#pragma once

#include "Common/Values/ByteArray.h"
#include "Core/InputParameterChecker.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "Upload/DtausSummary.h"
#include "Upload/DtazvSummary.h"
#include "Upload/SepaSummary.h"
#include "Upload/UploadSummaryFormatter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// Mode "upload" on the operative main of a medium family: the user chooses
// a payment file, confirms its summaries page by page (optionally printing
// the dispatch note), and Sign runs the medium's own steps, which end in
// signUpload and finishUpload. The file travels in the results, compressed,
// with its signature.
//
// A Retry that starts the mode again keeps the chosen file, its summaries
// and the position shown, so that the user need not choose again. From the
// file page on, until Sign is pressed again, every Retry starts the mode
// again: only bytes whose summary the user confirmed with Sign are signed.
template <class Base> class UploadGenericMain : public Base {
public:
    ~UploadGenericMain() override;

    // Checks the parameters for mode "upload" and shows the file page;
    // `continuation` is the Sign button's step.
    void startUpload(const ModeCheckOptions& options, const GuiButtonCallbackPtr& continuation);

    // The steps of the pages.
    void showFilePage();
    void browseForFile();
    void readSelectedFile();
    void showSummaryPage();
    void showNextSummary();
    void showLastSummary();
    void printSlip();
    // The Sign button of the last summary: the file read is confirmed, then
    // the medium's steps follow.
    void confirmSummary();
    // The Retry of a run that is back at the file page: the mode's start.
    void restartUpload();

    // The signature over the file with the authentication or the
    // digital-signature key of the run's box; the file moves into the
    // results, so the mode no longer holds it and a later Retry starts the
    // mode again. Then finishUpload. Without a confirmed file nothing is
    // signed: the step fails and its Retry starts the mode again.
    void signUpload(bool digital);
    void signUploadAuthentication() { signUpload(false); }
    void signUploadDigitally() { signUpload(true); }
    // Compresses the file in the results and ends the run successfully.
    void finishUpload();

    uint32_t getSummaryCount() const;
    std::string getFileName() const { return fileName_; }
    SecurityApi::ByteArray getFileContent() const { return fileContent_; }
    const Optional<Msg>& getTransactionDescription() const noexcept
    {
        return transactionDescription_;
    }

protected:
    using Base::Base;

private:
    std::string orderType() const;
    void showFileErrorPage(const Msg& message);
    // Runs a step; what it throws goes to the base's failure mapping.
    template <class Body> void guardedStep(Body&& body);

    UploadSummaryFormatter summaryFormatter_;
    Optional<Msg> transactionDescription_;
    std::string fileName_;
    std::vector<DtausSummary> dtausSummaries_;
    uint32_t summaryIndex_ = 0;
    DtazvSummary dtazvSummary_;
    std::vector<SepaSummary> sepaSummaries_;
    SecurityApi::ByteArray fileContent_;
    // Whether `fileContent_` is the file whose summary the user signed off.
    bool summaryConfirmed_ = false;
    GuiButtonCallbackPtr continuation_;
};

} // namespace ZeroradaRudazazUdozar
