#pragma once

#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/Optional.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The named result fields of a run, in the order in which they are written
// to the result body and to the trace. The enumerator is the field's name:
// enumerators and names come from this one list.
#define ZS_OUTPUT_FIELDS(X)                                                                        \
    X(ReturnCode)                                                                                  \
    X(ReturnMessage)                                                                               \
    X(GuiReturnMessage)                                                                            \
    X(HashValue)                                                                                   \
    X(SignatureValue)                                                                              \
    X(SignatureValueList)                                                                          \
    X(HashValueList)                                                                               \
    X(SignatureTimestamp)                                                                          \
    X(SignatureID)                                                                                 \
    X(UserID)                                                                                      \
    X(BankCode)                                                                                    \
    X(CID)                                                                                         \
    X(NewCID)                                                                                      \
    X(CustSysID)                                                                                   \
    X(SecurityMethod)                                                                              \
    X(SignatureMethod)                                                                             \
    X(SignatureMethodList)                                                                         \
    X(CardType)                                                                                    \
    X(PluginVersion)                                                                               \
    X(PluginBuildDate)                                                                             \
    X(PluginType)                                                                                  \
    X(Pkcs12UploadFile)                                                                            \
    X(Pkcs12UploadSalt)                                                                            \
    X(CardReaderClass)                                                                             \
    X(SecoderCardReaderId)                                                                         \
    X(SecoderCharsPerDisplayLine)                                                                  \
    X(SecoderVersion)                                                                              \
    X(SecoderInterfaceVersion)                                                                     \
    X(SecoderChipTanSupported)                                                                     \
    X(SecoderUnconfirmedChallengeUsed)                                                             \
    X(SecoderTanAtc)                                                                               \
    X(SecoderTanAc)                                                                                \
    X(Secoder2Signature)                                                                           \
    X(Secoder2VisualAckSignature)                                                                  \
    X(SecMsgErrorCode)                                                                             \
    X(SecMsgErrorMessage)                                                                          \
    X(UserSignKeyNumber)                                                                           \
    X(UserSignKeyVersion)                                                                          \
    X(UserSignKeyModulus)                                                                          \
    X(UserSignKeyExponent)                                                                         \
    X(UserDigSignKeyNumber)                                                                        \
    X(UserDigSignKeyVersion)                                                                       \
    X(UserDigSignKeyModulus)                                                                       \
    X(UserDigSignKeyExponent)                                                                      \
    X(UserCiphKeyNumber)                                                                           \
    X(UserCiphKeyVersion)                                                                          \
    X(UserCiphKeyModulus)                                                                          \
    X(UserCiphKeyExponent)                                                                         \
    X(UserKeysSignature)                                                                           \
    X(UserKeysSignatureMethod)                                                                     \
    X(UserSignKeyCertificate)                                                                      \
    X(UserDigSignKeyCertificate)                                                                   \
    X(UserSignKeyCertSha1Digest)                                                                   \
    X(NewUserSignKeyNumber)                                                                        \
    X(NewUserSignKeyVersion)                                                                       \
    X(NewUserSignKeyModulus)                                                                       \
    X(NewUserSignKeyExponent)                                                                      \
    X(NewUserDigSignKeyNumber)                                                                     \
    X(NewUserDigSignKeyVersion)                                                                    \
    X(NewUserDigSignKeyModulus)                                                                    \
    X(NewUserDigSignKeyExponent)                                                                   \
    X(NewUserCiphKeyNumber)                                                                        \
    X(NewUserCiphKeyVersion)                                                                       \
    X(NewUserCiphKeyModulus)                                                                       \
    X(NewUserCiphKeyExponent)                                                                      \
    X(NewUserKeysSignature)                                                                        \
    X(NewUserKeysSignatureMethod)                                                                  \
    X(NewUserSignKeyCertificate)                                                                   \
    X(NewUserDigSignKeyCertificate)                                                                \
    X(BankSignKeyChanged)                                                                          \
    X(OldBankSignKeyNumber)                                                                        \
    X(OldBankSignKeyVersion)                                                                       \
    X(BankCiphKeyChanged)                                                                          \
    X(OldBankCiphKeyNumber)                                                                        \
    X(OldBankCiphKeyVersion)                                                                       \
    X(SignatureKeyType)                                                                            \
    X(IsInitialCardPIN)                                                                            \
    X(IsInitialSignaturePIN)                                                                       \
    X(HhdTan)                                                                                      \
    X(HhdTanAtc)                                                                                   \
    X(HhdRawAnswer)

enum class OutputField : uint8_t {
#define ZS_OUTPUT_FIELD_ENUMERATOR(name) name,
    ZS_OUTPUT_FIELDS(ZS_OUTPUT_FIELD_ENUMERATOR)
#undef ZS_OUTPUT_FIELD_ENUMERATOR
};

inline constexpr size_t kOutputFieldCount = static_cast<size_t>(OutputField::HhdRawAnswer) + 1;
static_assert(kOutputFieldCount == 81);

// The field's name in the result body, e.g. "ReturnCode".
std::string_view outputFieldName(OutputField field);

// What is posted to the page's return URL.
struct PostResponse {
    std::string contentType;
    std::string body;
    // The body as a trace may show it: the values of the hidden result
    // names (also "AdditionalPostData") masked, the medium ids' PIN digits
    // starred.
    std::string tracedBody;
};

// The results of one run: the optional text fields of OutputField, the
// order-data list that the signing code fills, the page's
// "AdditionalPostData" (extra form fields, taken over unchanged) and an
// optional file to upload. At the end of the run buildResponse() turns them
// into the form body that goes to the page's return URL; that layout is the
// wire contract with the bank's server. Unset and empty fields are left out.
// Used by the one thread that runs the mode; no lock.
class OutputParameters : public SecurityApi::HeapObject {
public:
    // ReturnCode "0", ReturnMessage empty, the three identity fields set,
    // every other field unset; no order data, no upload.
    OutputParameters(std::string additionalPostData, std::string pluginType,
                     std::string pluginVersion, std::string buildDate);
    static SecurityApi::HeapObjectPtr<OutputParameters> create(std::string additionalPostData,
                                                               std::string pluginType,
                                                               std::string pluginVersion,
                                                               std::string buildDate);

    // A fresh result that carries over only the additional post data and
    // the identity fields of `output`, with the return code, the message and
    // the message shown to the user (GuiReturnMessage): an error result
    // holds no signatures, keys or upload.
    static SecurityApi::HeapObjectPtr<OutputParameters> setError(const OutputParameters& output,
                                                                 int32_t returnCode,
                                                                 std::string message,
                                                                 std::string guiMessage);

    // The field itself: modes assign texts to it or reset it.
    Optional<std::string>& operator[](OutputField field)
    {
        return fields_[static_cast<size_t>(field)];
    }
    const Optional<std::string>& operator[](OutputField field) const
    {
        return fields_[static_cast<size_t>(field)];
    }

    // ReturnCode as decimal text.
    void setReturnCode(int32_t code);
    // "true" or "false" when the boolean is present; unset when absent.
    void setBankSignKeyChanged(Optional<bool> changed);
    void setBankCiphKeyChanged(Optional<bool> changed);
    // "S" for key type 1 (signing key), "D" for 2 (digital-signature key);
    // other types leave the field unchanged.
    void setSignatureKeyType(int32_t keyType);

    // Element i is posted as "OrderData" followed by i + 1; empty elements
    // are left out but keep their numbers.
    void setOrderDataList(SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<std::string>> list);
    SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<std::string>> getOrderDataList() const
    {
        return orderData_;
    }
    // A copy of element i; the caller keeps i below the list's count.
    std::string getListElement(uint32_t i) const;

    const std::string& getAdditionalPostData() const noexcept { return additionalPostData_; }

    // The file to upload: its size becomes the byte count, "UploadFileName"
    // the Base64 of the name, "UploadFileTimestamp" the timestamp as given;
    // not compressed.
    void setUploadFile(SecurityApi::ByteArray bytes, std::string_view fileName,
                       std::string timestamp);
    // Replaces the upload bytes by their zlib stream and marks them
    // compressed. A compression failure is raised before anything changes.
    void compressUploadFile();
    // Releases the upload bytes once the body holds them.
    void clearUploadFile() noexcept;
    const SecurityApi::ByteArray& getUploadFile() const noexcept { return uploadFile_; }
    uint32_t getUploadSize() const noexcept { return uploadSize_; }
    bool isUploadCompressed() const noexcept { return uploadCompressed_; }
    const std::string& getUploadFileName() const noexcept { return uploadFileName_; }
    const std::string& getUploadFileTimestamp() const noexcept { return uploadFileTimestamp_; }

    // The body to post and its content type: multipart form data exactly
    // when there are upload bytes, url-encoded otherwise. With
    // `lowerCaseNames` every name starts with a lower-case letter. The
    // multipart boundary is "Multipart" and 30 digits from the
    // cryptographic random generator, drawn again should it occur in the
    // content. Linear in the size of the content; the upload bytes are
    // copied once.
    PostResponse buildResponse(bool lowerCaseNames) const;
    // The same content as trace lines (name, " = ", value in double quotes),
    // values unencoded; the upload file as its size and compressed flag.
    // Secret values (the PKCS#12 upload and salt, TANs, AdditionalPostData)
    // are shown only as their length.
    std::string toLogText(bool lowerCaseNames) const;

    // Percent-encodes "%", "+", "=", "/", "$", "&", ",", ":", ";", "?",
    // "@", blank, double quote, "<", ">", "#", "{", "}", "|", backslash,
    // "^", "~", "[", "]", backquote and every byte below 0x20 or above 0x7F,
    // with upper-case hexadecimal digits. A blank becomes "%20"; 0x7F stays.
    static std::string urlEncode(std::string_view text);

private:
    std::array<Optional<std::string>, kOutputFieldCount> fields_;
    SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<std::string>> orderData_;
    std::string additionalPostData_;
    SecurityApi::ByteArray uploadFile_;
    uint32_t uploadSize_ = 0;
    std::string uploadFileName_;
    std::string uploadFileTimestamp_;
    bool uploadCompressed_ = false;
};

} // namespace ZeroradaRudazazUdozar
