#pragma once

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Files/DiskFile.h"
#include "Common/Files/GuardedKeyFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Objects/ElementVector.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/Pkcs12FileBankConnection.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SecurityApi {

class BankingAccount;

// A standard PKCS#12 file as a medium, type 16: the user's RSA key, its
// certificate and the bank keys as certificates issued with the
// deployment's issuer key. The password is never kept: every open and every
// write asks the PIN callback (request 0, or 3 for a new password). The file
// is read whole and written whole (replaced atomically by DiskFile), behind
// the guard of GuardedKeyFile: a file another program wrote since the medium
// opened or last wrote it, or that stands at the path of a new medium, is
// never overwritten.
//
// Certificates that are neither the user's nor a bank's (the CAs of an
// imported file) are kept and written after the bank certificates, so that
// a write does not lose them.
class Pkcs12File : public Media {
public:
    using BankConnections = ElementVector<HeapObjectPtr<Pkcs12FileBankConnection>>;

    static constexpr int32_t kMediaType = 16;
    static constexpr int32_t kMaxPasswordLength = 255;
    static constexpr int32_t kMinNewPasswordLength = 6;
    static constexpr uint32_t kMinKeyBits = 2048;
    static constexpr int32_t kCertificateValidityYears = 5;

    // The key lengths are in bytes; the issuer settings name and sign the
    // bank certificates. Runs the process-wide OpenSSL set-up when needed.
    Pkcs12File(const DiskFile& diskFile, const CallBackContainer& callBackContainer,
               std::string issuerName, std::string issuerEmail,
               const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
               uint16_t digSignKeyLength, std::string userName, std::string userEmail);
    ~Pkcs12File() override;

    int32_t getMediaType() const override;
    // Opens the file with the password (request 0) unless it is open.
    void start() override;
    // A new medium: a new key pair of at least 2048 bits, a self-signed
    // certificate for the user name and e-mail address, written under a new
    // password of 6 to 255 bytes. ParameterException 382 without both.
    void create() override;
    bool isPinChangeSupported() const override;
    // Rewrites the file under a new password (request 3).
    void changePin() override;
    int32_t getMaxPinLength() const override;
    // 6 while a new medium is created or a new password asked for, else 0:
    // a file made elsewhere may have a shorter one.
    int32_t getMinPinLength() const override;
    bool isPinNumeric() const override;
    bool isPinValid(const ByteArray& pin) const override;
    bool hasKeypad() const override;
    bool hasDisplay() const override;
    bool isPinEntryOnKeypad() const override;
    bool isDisplayUsed() const override;
    bool isDigitalSignatureSupported() const override;
    std::string getFileName() const override;
    // "PKCS12 File::" and the path.
    ByteArray readMediaId() override;
    // Reads the file again (also when open) and checks the MAC with the
    // password: VerificationException 296 (tries unknown) when it fails.
    void verifyMediaPassword(int32_t request) override;

    // write(0).
    virtual void save();
    // Writes the whole file with the password of the request.
    virtual void write(int32_t pinKind);
    DiskFile getDiskFile() const { return file_.file(); }
    // This medium replaces the file that `other` stands for (another
    // medium's at the same path, converted into this format): its first
    // write must find that file unchanged.
    void takeOverFile(const GuardedKeyFile& other) { file_.takeOver(other); }

    // Opens the file unless key and certificate are present.
    virtual void loadFile(const ByteArray& password);
    bool isOpened() const noexcept { return !userKey.isNull() && !userCertificate.isNull(); }
    void setUserCertificate(const X509CertificatePtr& certificate);
    // The connection that the account's bank reference names:
    // BankNotFoundException 19 for 0, past the end or a deleted entry.
    HeapObjectPtr<Pkcs12FileBankConnection> getBankConnection(const BankingAccount& account) const;
    // The connection's bank key of the usage (1 or 2): KeyNotFoundException
    // 11 with the account's bank code and country code when it has none.
    HeapObjectPtr<Pkcs12FileBankKey> getBankKeyOf(const BankingAccount& account,
                                                  int32_t usage) const;

    // What the companions work on.
    Pkcs12RsaPrivateKey userKey;
    X509CertificatePtr userCertificate;
    ByteArray userCertificateDer;
    BankConnections bankConnections;
    const std::string issuerName;
    const std::string issuerEmail;
    const Pkcs12RsaPrivateKey issuerKey;
    bool creatingNewMedium = false;
    const uint16_t signKeyLength;
    const uint16_t digSignKeyLength;
    const std::string userName;
    const std::string userEmail;
    // Certificates of the file that are neither the user's nor a bank's, in
    // the order they were read.
    std::vector<X509CertificatePtr> otherCertificates;

    // The bank connections of bank keys in file order: a key and the next
    // one of the same access with the other usage make one connection.
    void rebuildBankConnections(const std::vector<HeapObjectPtr<Pkcs12FileBankKey>>& keys);

protected:
    // The local time a new medium's certificate is valid from: the clock.
    virtual DateTime currentTime() const;
    // A new password (request 3) of 6 to 255 bytes, whoever asks for it;
    // PasswordLengthException 356 for any other, which is not asked again.
    ByteArray askNewPassword();
    // The whole file; the medium stands for it once it has opened it
    // (fileOpened).
    ByteArray readWholeFile() { return file_.read(); }
    void fileOpened() noexcept { file_.take(); }
    // Writes the bytes behind the guard; they then are the medium's file.
    void replaceFile(const ByteArray& bytes) { file_.write(bytes, *this); }

private:
    X509CertificatePtr makeUserCertificate();

    GuardedKeyFile file_;
    bool askingNewPassword_ = false;
};

} // namespace SecurityApi
