/*
 * Answers the medium's questions about password and device from constants and the relaxed flag,
 * and passes whole-file reads and writes to one GuardedKeyFile. A new password comes from the PIN
 * callback and has to pass isPinValid before askNewPassword hands it on. The content read or
 * written becomes the state that later writes are checked against, and setStarted then marks the
 * medium as standing for that file.
 */
#include "RdhDisk/KeyFileDisk.h"

#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/MediaCodes.h"
#include "RdhDisk/KeyFilePasswordRule.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/KeyFileDisk"};
}

KeyFileDisk::KeyFileDisk(const DiskFile& file, const CallBackContainer& callbacks,
                         bool relaxedPassword)
    : Media(callbacks), file_(file), relaxedPassword_(relaxedPassword)
{
}

KeyFileDisk::~KeyFileDisk() = default;

bool KeyFileDisk::isPinChangeSupported() const
{
    return true;
}

int32_t KeyFileDisk::getMaxPinLength() const
{
    return kMaxPasswordLength;
}

int32_t KeyFileDisk::getMinPinLength() const
{
    return relaxedPassword_ ? kMinRelaxedPasswordLength : kMinPasswordLength;
}

bool KeyFileDisk::isPinNumeric() const
{
    return false;
}

bool KeyFileDisk::isPinValid(const ByteArray& pin) const
{
    // Length is not looked at on either path: under the strict rule "abcdefgh" fails while a lone
    // "+" passes.
    if (relaxedPassword_) {
        return true;
    }
    return KeyFilePasswordRule::hasSpecialCharacter(pin);
}

bool KeyFileDisk::hasKeypad() const
{
    return false;
}

bool KeyFileDisk::hasDisplay() const
{
    return false;
}

bool KeyFileDisk::isPinEntryOnKeypad() const
{
    return false;
}

bool KeyFileDisk::isDisplayUsed() const
{
    return false;
}

std::string KeyFileDisk::getFileName() const
{
    return file_.file().getFileName();
}

ByteArray KeyFileDisk::askNewPassword()
{
    ByteArray password = getPin(PinRequest::NewPin);
    if (!isPinValid(password)) {
        // The rejected password is dropped before the exception leaves.
        password.clear();
        raise<PasswordInvalidException>(
            kSource,
            "The new password needs one of the characters . > < ( ) + - & ? * ; , % : ' \\ = \".");
    }
    return password;
}

void KeyFileDisk::replaceFile(const ByteArray& bytes)
{
    file_.write(bytes, *this);
}

ByteArray KeyFileDisk::readWholeFile()
{
    return file_.read();
}

void KeyFileDisk::setStarted() noexcept
{
    started_ = true;
    file_.take();
}

} // namespace SecurityApi
