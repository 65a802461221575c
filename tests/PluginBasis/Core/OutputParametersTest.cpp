/*
 * Checks how a plug-in result is turned into an HTTP form body and into log text. Each test builds
 * its own output object, fills it through setters or by field index, and compares the produced
 * text with a literal. buildResponse yields a plain URL-encoded form while no upload is set and a
 * multipart form once there is one; its flag makes the first letter of the names lower case. The
 * helpers at the top supply fixed version data and the expected bytes of one multipart part.
 */
#include "Core/OutputParameters.h"
#include "Core/Tools.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapArray;
using SecurityApi::HeapObjectPtr;

namespace {

constexpr const char* kBuildDate = "2024-04-11 16:57:25";
constexpr const char* kFreshBody = "ReturnCode=0&PluginVersion=3.1.19.0&PluginBuildDate=2024-04-11%"
                                   "2016%3A57%3A25&PluginType=NativeMessagingHost";
constexpr const char* kCrLf = "\r\n";

// Makes a result with return code 0 and fixed version data. The optional extra string is sent at
// the end of a plain body without further encoding, so "Session=A%20B" keeps its %20.
HeapObjectPtr<OutputParameters> nativeHostOutput(std::string additionalPostData = "")
{
    return OutputParameters::create(std::move(additionalPostData), "NativeMessagingHost",
                                    "3.1.19.0", kBuildDate);
}

HeapObjectPtr<HeapArray<std::string>> list(std::initializer_list<const char*> elements)
{
    auto array = SecurityApi::makeHeapObject<HeapArray<std::string>>();
    for (const char* element : elements) {
        array->add(element);
    }
    return array;
}

// Takes the boundary from the content type so that expected parts can be built with it, as its
// value changes from call to call. A wrong prefix is recorded with EXPECT because gtest's ASSERT
// macros do not compile in a function that returns a value.
std::string boundaryOf(const PostResponse& response)
{
    const std::string prefix = "multipart/form-data; boundary=";
    EXPECT_EQ(response.contentType.substr(0, prefix.size()), prefix);
    return response.contentType.substr(prefix.size());
}

// Gives the expected bytes of one text part. The empty line between headers and value belongs to
// the multipart format. The value goes in unchanged, so callers pass it as it should be sent,
// "a%2Bb" for "a+b".
std::string fieldPart(const std::string& boundary, const std::string& name,
                      const std::string& value)
{
    return "--" + boundary + kCrLf + "Content-Disposition: form-data; name=\"" + name + "\"" +
           kCrLf + "Content-Type: application/x-www-form-urlencoded" + kCrLf + kCrLf + value +
           kCrLf;
}

} // namespace

TEST(OutputParameters, FreshResultBody)
{
    const auto output = nativeHostOutput();
    const PostResponse plain = output->buildResponse(false);
    EXPECT_EQ(plain.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(plain.body, kFreshBody);

    EXPECT_EQ(output->buildResponse(true).body,
              "returnCode=0&pluginVersion=3.1.19.0&pluginBuildDate=2024-04-11%2016%3A57%3A25&"
              "pluginType=NativeMessagingHost");

    EXPECT_EQ(nativeHostOutput("x=1&y=2")->buildResponse(true).body,
              std::string("returnCode=0&pluginVersion=3.1.19.0&pluginBuildDate=2024-04-11%"
                          "2016%3A57%3A25&pluginType=NativeMessagingHost&x=1&y=2"));
}

TEST(OutputParameters, CancelledRunWithoutCancelUrl)
{
    auto output = nativeHostOutput("Session=A%20B");
    (*output)[OutputField::SignatureValue] = "c2ln";
    // None of the signature, upload and order data set here may reach the error response. A
    // surviving upload would turn the body into multipart and fail the content type check.
    output->setUploadFile(ByteArray(std::string("data")), "f.txt", "2024-01-01 00:00:00");
    output->setOrderDataList(list({"a"}));

    // The error result keeps the version data and the page's extra pairs. With an empty display
    // message it has no GuiReturnMessage pair; the second call supplies one, whose base64 padding
    // is sent as %3D.
    const auto cancelled =
        OutputParameters::setError(*output, 101, "Cancelled by user.", Tools::base64Encode(""));
    const PostResponse response = cancelled->buildResponse(false);
    EXPECT_EQ(response.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(response.body, "ReturnCode=101&ReturnMessage=Cancelled%20by%20user.&PluginVersion="
                             "3.1.19.0&PluginBuildDate=2024-04-11%2016%3A57%3A25&PluginType="
                             "NativeMessagingHost&Session=A%20B");

    const auto failed = OutputParameters::setError(*output, 903, "bad", "U2hvd24=");
    EXPECT_EQ(failed->buildResponse(false).body,
              "ReturnCode=903&ReturnMessage=bad&GuiReturnMessage=U2hvd24%3D&PluginVersion=3.1.19."
              "0&PluginBuildDate=2024-04-11%2016%3A57%3A25&PluginType=NativeMessagingHost&"
              "Session=A%20B");
}

TEST(OutputParameters, FieldsInTableOrderAndOrderDataWithAGap)
{
    // Empty version, date and type produce no pairs. HhdRawAnswer is assigned before HashValue but
    // is written after it, so the order of assignment does not matter.
    auto output = OutputParameters::create("", "", "", "");
    (*output)[OutputField::HhdRawAnswer] = "last";
    (*output)[OutputField::HashValue] = "h";
    (*output)[OutputField::UserID] = ""; // set but empty: left out
    // The number in the name is the position in the list: the empty second element is skipped and
    // "c" still becomes OrderData3. getListElement counts from zero, so the same element has index
    // 2.
    output->setOrderDataList(list({"a", "", "c"}));
    EXPECT_EQ(output->buildResponse(false).body,
              "ReturnCode=0&HashValue=h&HhdRawAnswer=last&OrderData1=a&OrderData3=c");
    EXPECT_EQ(output->getListElement(2), "c");
    EXPECT_EQ(output->buildResponse(true).body,
              "returnCode=0&hashValue=h&hhdRawAnswer=last&orderData1=a&orderData3=c");
}

TEST(OutputParameters, SmallSetters)
{
    auto output = OutputParameters::create("", "", "", "");
    output->setBankSignKeyChanged(true);
    output->setBankCiphKeyChanged(false);
    // Type 2 is stored as "D" and type 1 as "S". The check for "D" has to come before the switch
    // to 1 to show that 7 changed nothing.
    output->setSignatureKeyType(2);
    output->setSignatureKeyType(7); // unknown type: unchanged
    output->setReturnCode(-3);
    EXPECT_EQ((*output)[OutputField::BankSignKeyChanged], "true");
    EXPECT_EQ((*output)[OutputField::BankCiphKeyChanged], "false");
    EXPECT_EQ((*output)[OutputField::SignatureKeyType], "D");
    EXPECT_EQ((*output)[OutputField::ReturnCode], "-3");
    output->setSignatureKeyType(1);
    EXPECT_EQ((*output)[OutputField::SignatureKeyType], "S");
    output->setBankSignKeyChanged(std::nullopt);
    EXPECT_FALSE((*output)[OutputField::BankSignKeyChanged].has_value());
    EXPECT_EQ(outputFieldName(OutputField::ReturnCode), "ReturnCode");
    EXPECT_EQ(outputFieldName(OutputField::Pkcs12UploadFile), "Pkcs12UploadFile");
    EXPECT_EQ(outputFieldName(OutputField::HhdRawAnswer), "HhdRawAnswer");
}

TEST(OutputParameters, UrlEncode)
{
    // The input is a std::string so that the zero byte keeps its length of one. Encoding goes byte
    // by byte: the UTF-8 pair C3 A4 becomes %C3%A4, and 0x7F passes unchanged while 0x80 is
    // escaped. An existing escape is encoded again, %2B to %252B, so a value must be encoded just
    // once.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a b+c", "a%20b%2Bc"},
        {"100%", "100%25"},
        {"\xC3\xA4", "%C3%A4"},
        {"\t", "%09"},
        {std::string(1, '\0'), "%00"},
        {"\x7F", "\x7F"},
        {"\x80\xFF", "%80%FF"},
        {"AZaz09-._!*'()", "AZaz09-._!*'()"},
        {"+=/$&,:;?@ \"<>#{}|\\^~[]`",
         "%2B%3D%2F%24%26%2C%3A%3B%3F%40%20%22%3C%3E%23%7B%7D%7C%5C%5E%7E%5B%5D%60"},
        {"%2B", "%252B"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputParameters::urlEncode(c.in), c.out) << c.in;
    }
}

TEST(OutputParameters, MultipartBodyByteForByte)
{
    // Of these pairs only x=1, y=2 and k=a=b become parts. The others are dropped for a blank
    // name, a missing equals sign, an empty value and an empty name. The split is at the first
    // equals sign, which leaves "a=b" as the last value.
    auto output = nativeHostOutput("x=1&y=2& =3&abc&k=&=v&k=a=b");
    (*output)[OutputField::SignatureValue] = "a+b";
    output->setOrderDataList(list({"od 1"}));
    // The length of 8 is explicit because the content has a zero byte, at which a plain literal
    // would end. The line break and dashes imitate a boundary line and must arrive unencoded.
    const std::string file("PK\0\r\n--x", 8);
    output->setUploadFile(ByteArray(file), "Zahlungen.xml", "2024-05-06 07:08:09");

    const PostResponse response = output->buildResponse(false);
    const std::string boundary = boundaryOf(response);
    // "Multipart" has 9 characters and 30 digits follow. The assertion also protects substr(9),
    // which throws on a string shorter than 9.
    ASSERT_EQ(boundary.size(), 39u);
    EXPECT_EQ(boundary.substr(0, 9), "Multipart");
    EXPECT_TRUE(Tools::isNumeric(boundary.substr(9)));

    // The parts come in a fixed order: result fields, order data, the page's pairs, upload
    // timestamp and name, and last the file. The file name is turned into base64 and then
    // URL-encoded, so its two padding signs read %3D%3D.
    const std::string expected =
        fieldPart(boundary, "ReturnCode", "0") + fieldPart(boundary, "SignatureValue", "a%2Bb") +
        fieldPart(boundary, "PluginVersion", "3.1.19.0") +
        fieldPart(boundary, "PluginBuildDate", "2024-04-11%2016%3A57%3A25") +
        fieldPart(boundary, "PluginType", "NativeMessagingHost") +
        fieldPart(boundary, "OrderData1", "od%201") + fieldPart(boundary, "x", "1") +
        fieldPart(boundary, "y", "2") + fieldPart(boundary, "k", "a=b") +
        fieldPart(boundary, "UploadFileTimestamp", "2024-05-06%2007%3A08%3A09") +
        fieldPart(boundary, "UploadFileName", "WmFobHVuZ2VuLnhtbA%3D%3D") + "--" + boundary +
        kCrLf + "Content-Disposition: form-data; name=\"UploadFile\"; filename=\"UploadedFile\"" +
        kCrLf + "Content-Type: application/octet-stream" + kCrLf + kCrLf + file + kCrLf + "--" +
        boundary + "--" + kCrLf;
    EXPECT_EQ(response.body, expected);

    // Lower case applies to the page's pair names too; a new boundary each time.
    const PostResponse lower = output->buildResponse(true);
    EXPECT_NE(boundaryOf(lower), boundary);
    EXPECT_NE(lower.body.find("name=\"returnCode\""), std::string::npos);
    EXPECT_NE(lower.body.find("name=\"uploadFile\"; filename=\"UploadedFile\""), std::string::npos);
    EXPECT_EQ(lower.body.find("name=\"ReturnCode\""), std::string::npos);
}

TEST(OutputParameters, CompressedUploadIsDeclaredAsZip)
{
    auto output = nativeHostOutput();
    const std::string content(5000, 'A');
    output->setUploadFile(ByteArray(content), "a.txt", "t");
    EXPECT_EQ(output->getUploadSize(), 5000u);
    EXPECT_NE(output->buildResponse(false).body.find("Content-Type: application/octet-stream"),
              std::string::npos);

    output->compressUploadFile();
    EXPECT_TRUE(output->isUploadCompressed());
    EXPECT_LT(output->getUploadSize(), 5000u);
    const std::string body = output->buildResponse(false).body;
    EXPECT_NE(body.find("Content-Type: application/zip"), std::string::npos);
    EXPECT_EQ(body.find("application/octet-stream"), std::string::npos);

    // uncompress takes length as the room in the buffer and overwrites it with the bytes written,
    // so the buffer needs its full 5000 bytes beforehand.
    std::string inflated(content.size(), '\0');
    uLongf length = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         output->getUploadFile().get(), output->getUploadFile().size()),
              Z_OK);
    EXPECT_EQ(inflated, content);

    EXPECT_EQ(output->toLogText(false).substr(output->toLogText(false).rfind("UploadFile =")),
              "UploadFile = \"File size: " + std::to_string(output->getUploadSize()) +
                  " Byte(s), compressed: true\"\n");

    output->clearUploadFile();
    EXPECT_EQ(output->buildResponse(false).contentType, "application/x-www-form-urlencoded");
}

TEST(OutputParameters, TheTracedBodyMasksWhatTheLogTextHides)
{
    auto output = nativeHostOutput("token=S3cr3tToken");
    (*output)[OutputField::HhdTan] = "987654";
    (*output)[OutputField::HhdRawAnswer] = "cmF3OTg3NjU0";
    (*output)[OutputField::HhdTanAtc] = "255";
    (*output)[OutputField::CID] = "0123456789ABCDEF0123";
    const PostResponse plain = output->buildResponse(false);
    EXPECT_NE(plain.body.find("&HhdTan=987654&"), std::string::npos);
    // CID keeps its first six and last two characters around 12 asterisks, 20 in all. The mask of
    // a result field is URL-encoded like a value, whereas the page's string is replaced whole and
    // unencoded: "token=" with 6 characters plus 11 makes 17. substr(12) cuts off "ReturnCode=0",
    // since CID stands between it and the version.
    EXPECT_EQ(plain.tracedBody,
              "ReturnCode=0&CID=012345************23" + std::string(kFreshBody).substr(12) +
                  "&HhdTan=(hidden%2C%206%20characters)&HhdTanAtc=255" +
                  "&HhdRawAnswer=(hidden%2C%2012%20characters)&(hidden, 17 characters)");

    // In a multipart body each pair of the page's extra fields is hidden.
    output->setUploadFile(ByteArray(std::string("xyz")), "f", "ts");
    const PostResponse multipart = output->buildResponse(false);
    // Pairs are masked one by one here, so the name stays readable and the count covers the value
    // alone, 11 instead of 17.
    EXPECT_NE(multipart.tracedBody.find("name=\"token\""), std::string::npos);
    EXPECT_NE(multipart.tracedBody.find("(hidden, 11 characters)"), std::string::npos)
        << multipart.tracedBody;
    EXPECT_NE(multipart.tracedBody.find("xyz"), std::string::npos);
    for (const char* secret : {"987654", "cmF3", "S3cr3t", "6789AB"}) {
        EXPECT_EQ(multipart.tracedBody.find(secret), std::string::npos) << secret;
    }
}

TEST(OutputParameters, LogTextShowsValuesButHidesSecrets)
{
    auto output = nativeHostOutput("token=S3cr3tToken");
    (*output)[OutputField::SignatureValue] = "a+b";
    (*output)[OutputField::Pkcs12UploadFile] = "UEtDUzEyU2VjcmV0";
    (*output)[OutputField::Pkcs12UploadSalt] = "c2FsdFNlY3JldA==";
    (*output)[OutputField::SecoderTanAc] = "TanAc123456";
    (*output)[OutputField::HhdTan] = "987654";
    output->setOrderDataList(list({"od"}));
    output->setUploadFile(ByteArray(std::string("xyz")), "f", "ts");

    // Log values are not URL-encoded: "a+b" and the date appear as they were set. A hidden value
    // shows its length, and the upload shows its size instead of its content. The file name
    // appears as base64, "Zg==" for "f".
    const std::string log = output->toLogText(true);
    EXPECT_EQ(log, "returnCode = \"0\"\n"
                   "signatureValue = \"a+b\"\n"
                   "pluginVersion = \"3.1.19.0\"\n"
                   "pluginBuildDate = \"2024-04-11 16:57:25\"\n"
                   "pluginType = \"NativeMessagingHost\"\n"
                   "pkcs12UploadFile = (hidden, 16 characters)\n"
                   "pkcs12UploadSalt = (hidden, 16 characters)\n"
                   "secoderTanAc = (hidden, 11 characters)\n"
                   "hhdTan = (hidden, 6 characters)\n"
                   "orderData1 = \"od\"\n"
                   "additionalPostData = (hidden, 17 characters)\n"
                   "uploadFileTimestamp = \"ts\"\n"
                   "uploadFileName = \"Zg==\"\n"
                   "uploadFile = \"File size: 3 Byte(s), compressed: false\"\n");
    for (const char* secret : {"UEtDUzEy", "c2FsdFNl", "TanAc123", "987654", "S3cr3t", "xyz"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}
