#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Files/GuardedKeyFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// What every password-protected key file shares as a medium: the file, read
// and written whole; the password limits and rule; no keypad and no
// display; and the guard in front of every write (GuardedKeyFile). A file
// whose content changed on disk since it was read or last written is never
// overwritten, nor is a file at the path of a new medium.
class KeyFileDisk : public Media {
public:
    static constexpr int32_t kMaxPasswordLength = 255;
    static constexpr int32_t kMinPasswordLength = 8;
    static constexpr int32_t kMinRelaxedPasswordLength = 4;

    ~KeyFileDisk() override;

    bool isPinChangeSupported() const override;
    int32_t getMaxPinLength() const override;
    int32_t getMinPinLength() const override;
    bool isPinNumeric() const override;
    // Whether a new password is acceptable: with the relaxed rule always
    // (the length is the PIN callback's), else when it holds one of the
    // special characters . > < ( ) + - & ? * ; , % : ' \ = or ".
    bool isPinValid(const ByteArray& pin) const override;
    bool hasKeypad() const override;
    bool hasDisplay() const override;
    bool isPinEntryOnKeypad() const override;
    bool isDisplayUsed() const override;
    std::string getFileName() const override;

    // Writes the whole file from the records, behind the guard.
    virtual void writeFile() = 0;

    bool isStarted() const noexcept { return started_; }
    // The file as this medium stands for it, for a medium that replaces it.
    const GuardedKeyFile& guardedFile() const noexcept { return file_; }

protected:
    KeyFileDisk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword);

    // A new password asked with request 3; PasswordInvalidException unless
    // it passes isPinValid. The rule is not asked again: a host that answers
    // from a stored value would be asked for ever.
    ByteArray askNewPassword();
    // Writes the bytes behind the guard: the file on disk must still hold
    // what was opened or last written, and a new medium's path must be
    // free. They then are what the file holds.
    void replaceFile(const ByteArray& bytes);
    // Reads the whole file, which then is what the file holds; the medium
    // stands for it once it is started.
    ByteArray readWholeFile();

    const DiskFile& file() const noexcept { return file_.file(); }
    const ByteArray& fileContent() const noexcept { return file_.content(); }
    void setStarted() noexcept;

private:
    GuardedKeyFile file_;
    bool relaxedPassword_;
    bool started_ = false;
};

} // namespace SecurityApi
