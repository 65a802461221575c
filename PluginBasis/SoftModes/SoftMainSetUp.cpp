// The set-up pages of the key-file base: new or existing key file, and
// which one.
#include "SoftModes/SoftMain.h"

#include "Core/DiskFiles.h"
#include "Core/VersionedFileName.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/MessageBuilders.h"

#include <filesystem>
#include <system_error>

namespace ZeroradaRudazazUdozar {

namespace {

using SetUpStep = TemplateGuiButtonCallback<SoftMain>;

// The error_code overloads do not throw, so a missing path, a folder or an unreadable size simply
// gives false.
bool isEmptyFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    return std::filesystem::is_regular_file(file, error) &&
           std::filesystem::file_size(file, error) == 0 && !error;
}

} // namespace

// Stores the continuation before the first page is shown, since the two confirm methods run it
// later from a button press. A second call replaces it.
void SoftMain::chooseKeyFileForSetUp(const GuiButtonCallbackPtr& continuation)
{
    setUpContinuation_ = continuation;
    invokeAction(SetUpStep::create(this, &SoftMain::showNewOrExistingPage));
}

std::string SoftMain::getDetailInfoText()
{
    const InputParameters& input = *getInputParameters();
    const Optional<Msg> detail = makeDetailInfoMsg(
        input.get("CountryCode"), input.get("BankCode"), input.get("UserID"),
        getUserIdLabel().getText().value_or(""), hasModeFlag("HideBankInformation"));
    if (!detail) {
        return "";
    }
    return resolveMsg(detail).getText().value_or("");
}

// Both tests are needed: the record alone would still match once key data is in the file, and
// emptiness alone would match a file the user already had.
bool SoftMain::isOwnEmptyReservation() const
{
    return createdFiles_.holds(keyFilePath_) && isEmptyFile(keyFilePath_);
}

bool SoftMain::keyFileExists() const
{
    return !isOwnEmptyReservation() && fileExists(keyFilePath_);
}

void SoftMain::showNewOrExistingPage()
{
    guardedSetUp([this] {
        // Back on either file page leads here too, so a reservation made by the new-file page is
        // released before the user chooses anew.
        discardCreatedFiles();
        displayWithTwoButtonsMarked(Msg::forId(MsgId::DiskInitDiskChooseNewOrExistingFile,
                                               MsgParams().detailInfo(getDetailInfoText())),
                                    std::nullopt, ButtonType::CreateNew,
                                    SetUpStep::create(this, &SoftMain::showNewFilePage),
                                    ButtonType::UseExisting,
                                    SetUpStep::create(this, &SoftMain::showExistingFilePage), 0);
    });
}

// browseNewFile and confirmNewFile also end here, so the method copes with being run again: a
// reservation that is still empty is kept, and a proposal is made only for another, non-empty
// path.
void SoftMain::showNewFilePage()
{
    guardedSetUp([this] {
        useExistingFile_ = false;
        if (!keyFilePath_.empty() && !isOwnEmptyReservation()) {
            // Runs before `from` is read, because the discard can set keyFilePath_ back to the
            // path of an earlier proposal.
            discardCreatedFiles();
            const std::string from = keyFilePath_;
            // Taken before makeMediumFileName, since afterwards a new empty file at that path
            // could not be told from one that was there all along.
            const bool existedBefore = fileExists(from);
            std::string proposal = softFactory_->makeMediumFileName(from);
            // A changed name is claimed when an empty file lies there. An unchanged name must also
            // be new: if a.key was missing before the call and is empty now, it is claimed; if it
            // was there before, even empty, the next branch handles it, because claimed files are
            // removed on discard.
            if (proposal != from ? isEmptyFile(proposal)
                                 : !existedBefore && isEmptyFile(proposal)) {
                createdFiles_.noteClaimed(proposal, from);
            } else if (fileExists(proposal)) {
                // A key file of that name exists (the factory keeps names,
                // or the user browsed to one): propose the next free
                // version instead of ever writing over it.
                VersionedFileName next(proposal);
                // Without a free version the proposal keeps the existing file's name unclaimed,
                // and confirmNewFile does not go on while that file has content.
                if (next.findFreeVersion()) {
                    proposal = next.getPath();
                    createdFiles_.noteClaimed(proposal, from);
                }
            }
            keyFilePath_ = proposal;
        }
        const std::string browse =
            resolveMsg(Msg::forId(MsgId::ButtonTextBrowse)).getText().value_or("");
        Msg fileText = Msg::forId(MsgId::DiskCreateFileName,
                                  MsgParams().filename(keyFilePath_).buttonTextBrowse(browse));
        if (keyFilePath_.empty()) {
            fileText =
                Msg::forId(MsgId::DiskPleaseChooseCreateFile, MsgParams().buttonTextBrowse(browse));
        } else if (folderRefusesNewFile(keyFilePath_, createdFiles_.holds(keyFilePath_))) {
            fileText = Msg::forId(MsgId::ErrorDiskErrorAccessingKeyFile,
                                  MsgParams().filename(keyFilePath_));
        }
        displayWithThreeButtons(
            makeDetailText(
                getMsgResolver(),
                Msg::forId(MsgId::DiskInitDiskNewFile, MsgParams().detailInfo(getDetailInfoText())),
                fileText),
            std::nullopt, ButtonType::Next, SetUpStep::create(this, &SoftMain::confirmNewFile),
            ButtonType::Browse, SetUpStep::create(this, &SoftMain::browseNewFile), ButtonType::Back,
            SetUpStep::create(this, &SoftMain::showNewOrExistingPage), 0);
        // Set in both cases after the page is displayed, so the button matches this path and not
        // the state an earlier page left.
        if (keyFilePath_.empty()) {
            getGui()->disableButton();
        } else {
            getGui()->enableButton();
        }
    });
}

void SoftMain::showExistingFilePage()
{
    guardedSetUp([this] {
        // Must precede the existence test below: a reservation is a file on disk too and would
        // otherwise be offered as an existing key file.
        discardCreatedFiles();
        useExistingFile_ = true;
        // A missing file is shown as no choice, but keyFilePath_ keeps the path, so
        // browseExistingFile still hands it to chooseFile.
        const std::string shownPath = fileExists(keyFilePath_) ? keyFilePath_ : std::string();
        const std::string browse =
            resolveMsg(Msg::forId(MsgId::ButtonTextBrowse)).getText().value_or("");
        const Msg fileText =
            shownPath.empty()
                ? Msg::forId(MsgId::DiskPleaseChooseFile, MsgParams().buttonTextBrowse(browse))
                : Msg::forId(MsgId::DiskUseFileName,
                             MsgParams().filename(shownPath).buttonTextBrowse(browse));
        displayWithThreeButtons(
            makeDetailText(getMsgResolver(),
                           Msg::forId(MsgId::DiskInitDiskExistingFile,
                                      MsgParams().detailInfo(getDetailInfoText())),
                           fileText),
            std::nullopt, ButtonType::Next, SetUpStep::create(this, &SoftMain::confirmExistingFile),
            ButtonType::Browse, SetUpStep::create(this, &SoftMain::browseExistingFile),
            ButtonType::Back, SetUpStep::create(this, &SoftMain::showNewOrExistingPage), 0);
        if (shownPath.empty()) {
            getGui()->disableButton();
        } else {
            getGui()->enableButton();
        }
    });
}

void SoftMain::browseNewFile()
{
    guardedSetUp([this] {
        const std::string allFiles = resolveMsg(Msg::forId(MsgId::AllFiles)).getText().value_or("");
        const std::string chosen =
            chooseFile(keyFilePath_, allFiles, getKeyFileFilter(), getKeyFileFilterLabel(), false,
                       getKeyFileExtension());
        if (!chosen.empty() && chosen != keyFilePath_) {
            // The discard comes before the assignment, as it can put the old path back and would
            // then overwrite the choice. Choosing the reserved name again skips both and keeps the
            // reservation.
            discardCreatedFiles();
            keyFilePath_ = chosen;
        }
        showNewFilePage();
    });
}

void SoftMain::browseExistingFile()
{
    guardedSetUp([this] {
        const std::string allFiles = resolveMsg(Msg::forId(MsgId::AllFiles)).getText().value_or("");
        const std::string chosen = chooseFile(keyFilePath_, allFiles, getKeyFileFilter(),
                                              getKeyFileFilterLabel(), true, getKeyFileExtension());
        // An empty result keeps the former path.
        if (!chosen.empty()) {
            keyFilePath_ = chosen;
        }
        showExistingFilePage();
    });
}

void SoftMain::confirmNewFile()
{
    guardedSetUp([this] {
        // Never over a key file that is not this run's empty reservation:
        // the page then proposes a free name. Nor into a folder that takes
        // no new file: the page then says so again, so that Next never
        // leads to the same silent page.
        const bool ownReservation = createdFiles_.holds(keyFilePath_);
        // A held file passes the second test whatever its size; another file blocks only when it
        // exists and has content. A missing name in a usable folder therefore goes on.
        if (folderRefusesNewFile(keyFilePath_, ownReservation) ||
            (!ownReservation && fileExists(keyFilePath_) && !isEmptyFile(keyFilePath_))) {
            showNewFilePage();
            return;
        }
        invokeAction(setUpContinuation_);
    });
}

void SoftMain::confirmExistingFile()
{
    guardedSetUp([this] {
        // Tested again because the file may have gone since the page was shown; the page then
        // returns without a path and with its button disabled.
        if (fileExists(keyFilePath_)) {
            invokeAction(setUpContinuation_);
        } else {
            showExistingFilePage();
        }
    });
}

} // namespace ZeroradaRudazazUdozar
