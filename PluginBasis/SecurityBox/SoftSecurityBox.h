#pragma once

#include "Common/Media/Media.h"
#include "SecurityBox/KeyFileMediaFactories.h"
#include "SecurityBox/SecurityBox.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ZeroradaRudazazUdozar {

// The box over a key file: RDH-1, RDH-2, RDH-10 or PKCS#12. It adds to the
// medium box what a file needs: its path, its kind, whether it is used
// without bank keys (Mode "info", or the EBICS flag "NoBankKeysOnMedium"),
// the Annex A switch of the mode flags, and the name an RDH-1 file mixes
// into its password key. The HBCI and EBICS variants open and create the
// file, set the password lengths and sign.
//
// Every medium the variants start gets this box's callbacks, bound to the
// box: all PIN requests pass the key-file handler first, and a medium that
// outlives the box asks nobody.
class SoftSecurityBox : public SecurityBox {
public:
    // The name an RDH-1 file is asked for when the box knows none. A
    // machine-wide setting "Rdh1DefaultUserName" under the product key
    // replaces it; every installation that opens the same files must use the
    // same one.
    static constexpr const char* kDefaultRdh1UserName = "ZSK";

    ~SoftSecurityBox() override;

    // A copy of the key file's path.
    virtual std::string getDiskPath();

    void setCardReaderShared(bool shared) override;
    // The negation of the Annex A correction flag the box was made with.
    bool isAnnexACorrectionDisabled() override;
    // False when the file is used without bank keys.
    bool isBankKeySupported() override;
    bool isMediumStoreSupported() override;
    bool isBankKeyStoreSupported() override;
    bool isUserIdSupported() override;
    bool isBankAccountSupported() override;
    bool isChipCard() override;
    bool isCustSysIdSupported() override;

    // Moves the bank access, with its stored bank keys, to the new country
    // code or bank code. The new access stays selected even when moving a
    // key fails afterwards.
    void setCountryCode(const std::string& countryCode) override;
    void setBankCode(const std::string& bankCode) override;
    // False without opening the file when it is used without bank keys.
    bool isSignatureCounterSupported() override;
    // A PKCS#12 file (medium type 16) always holds certificates.
    bool isCertificateSupported() override;
    bool hasUserSignKeyCertificate() override;

    // Any current password; a new one follows the password rule: a length
    // within the variant's limits and at least one of the 18 characters
    // . > < ( ) + - & ? * ; , % : " ' \ =
    bool isPinValid(const ByteArray& pin) override;
    bool isNewPinValid(const ByteArray& pin) override;
    bool isDigitalPinValid(const ByteArray& pin) override;
    bool isNewDigitalPinValid(const ByteArray& pin) override;
    // A password is described as characters, not digits.
    bool isPinNumeric() override;
    // Once the file holds the new password, it is the one the box answers
    // the medium's requests for the current password with, so that a later
    // write in this box keeps it.
    void changePin() override;
    // A key file has no separate signature PIN: UnsupportedOperationException
    // "Not implemented.".
    int32_t getMinDigitalPinLength() override;
    int32_t getMaxDigitalPinLength() override;
    bool isDigitalPinNumeric() override;

    // Deactivates the active user keys of the selected access (cipher key
    // first, when the file has one); the digital-signature key stays.
    void deactivateUserKeys() override;
    // Writes the access as the medium box does; a fresh access's signature
    // counter (0 or below) then starts at 1.
    void writeBankAccount(int32_t position, const std::string& countryCode,
                          const std::string& bankCode, const std::string& userId,
                          const std::string& communicationAddress, const std::string& custSysId,
                          const ByteArray& bankSignKeyModulus, const ByteArray& bankSignKeyExponent,
                          int32_t bankSignKeyNumber, int32_t bankSignKeyVersion,
                          const ByteArray& bankCiphKeyModulus, const ByteArray& bankCiphKeyExponent,
                          int32_t bankCiphKeyNumber, int32_t bankCiphKeyVersion,
                          const std::string& bankSignKeyName,
                          const std::string& bankCiphKeyName) override;

    // 0 RDH-1, 1 RDH-2, 2 RDH-10, 3 PKCS#12 (MediumKind).
    int32_t getKeyFileKind() override;
    // The name an RDH-1 file is given on request; neither starts the medium.
    ByteArray getMediumUserId() override;
    void setMediumUserId(const ByteArray& userId) override;

    void releaseMedium() override;

    // The key-file box's PIN handler: request 11, the RDH-1 name request, is
    // answered with the medium user id (the default name while it is empty),
    // zero-terminated; every other request goes to the medium box's handler.
    // RDH-1 files hold password and user id as Windows-1252 bytes while the
    // page gives UTF-8: for an RDH-1 box both are handed over converted, and
    // a character that Windows-1252 lacks is refused (MalformedPinException)
    // rather than turned into '?'.
    static int32_t secapiGetPINCallback(void* context, int32_t request,
                                        CallBackContainer::PinAllocator allocate, char** pin);

    // The Windows-1252 bytes of a UTF-8 text, in a sensitive array; nothing
    // when the text is not UTF-8 or holds a character Windows-1252 lacks.
    static std::optional<ByteArray> toRdh1Text(const ByteArray& utf8);

protected:
    // The arguments in the order the key-file box factories pass them;
    // `factories` makes the media.
    SoftSecurityBox(SecurityMethod securityMethod, SignatureKind signatureKind,
                    const AbstractStatusCallback* guiEventCallback, std::string diskPath,
                    SecurityApi::HeapObjectPtr<Logger> logger, int32_t diskKind,
                    bool noBankKeysOnMedium,
                    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                    bool annexACorrection, KeyFileMediaFactories factories);

    bool hasAnnexACorrection() const noexcept { return annexACorrection_; }
    int32_t diskKind() const noexcept { return diskKind_; }
    const std::string& diskPath() const noexcept { return diskPath_; }
    const KeyFileMediaFactories& mediaFactories() const noexcept { return factories_; }

    // The medium the variant started; owned by the factory. Null before.
    SecurityApi::Media* startedMedium() const noexcept { return medium_; }
    void setStartedMedium(SecurityApi::Media* medium) noexcept { medium_ = medium; }

    // One error line when a Logger is set.
    void traceError(const std::string& text) const;

    // The default name of the RDH-1 name request: the machine setting, else
    // kDefaultRdh1UserName.
    static std::string defaultRdh1UserName();

private:
    void changeBankConnection(const std::string& bankCode, const std::string& countryCode);

    std::string diskPath_;
    bool annexACorrection_;
    SecurityApi::Media* medium_ = nullptr;
    ByteArray mediumUserId_;
    int32_t diskKind_;
    bool noBankKeysOnMedium_;
    KeyFileMediaFactories factories_;
};

} // namespace ZeroradaRudazazUdozar
