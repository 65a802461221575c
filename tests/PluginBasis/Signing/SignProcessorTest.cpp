/*
 * Runs SignProcessor against a test security box and checks what ends up in the posted output.
 * SignRun holds the state of one run: the named input parameters, the output parameters and the
 * box, which keeps a log of calls made on it. A test describes its key medium, wraps the box in a
 * signing adapter where the call takes one, makes a single call and then reads the output fields.
 * Signatures are verified with OpenSSL against texts or hash values that the test works out for
 * itself, so a change in filling, hashing or field order shows up as a failed verification.
 */
#include "Signing/SignProcessor.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Text/StringTokenizer.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/Tools.h"
#include "support/ExceptionMessage.h"
#include "support/SigningTestBox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::SigningTestBox;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// The pair each box starts from. It supplies the method when the input names none, and the missing
// half when only one part is named: "A006" becomes X002/A006, and "X001" becomes X001/A005.
const SecurityMethod kX002A005(AuthSignatureType(AuthSignatureType::X002),
                               DigitalSignatureType(DigitalSignatureType::A005));

std::string b64(const std::string& bytes)
{
    return Tools::base64Encode(bytes);
}

std::string b64(const ByteArray& bytes)
{
    return Tools::byteArrayToBase64(bytes);
}

std::string unb64(const std::string& text)
{
    return Tools::base64Decode(text);
}

// Each case builds its own SignRun, because the output fields and the call log of the box belong
// to one run and would otherwise mix with those of the case before.
struct SignRun {
    explicit SignRun(const Pairs& pairs, SignatureKind kind = SignatureKindAuthentication,
                     SigningTestBox::Medium medium = {})
        : input(makeHeapObject<InputParameters>()),
          output(OutputParameters::create("", "test", "1.0", "today")),
          box(makeHeapObject<SigningTestBox>(kind, kX002A005, std::move(medium)))
    {
        for (const auto& [name, value] : pairs) {
            input->set(name, value);
        }
    }

    // An unset field reads as "<unset>", so a comparison with "" passes only for a field that was
    // written with an empty value. The user key test depends on this difference.
    std::string field(OutputField name) const
    {
        return output->operator[](name).value_or("<unset>");
    }

    // The names of the posted result body, in their order.
    Names postedNames() const
    {
        Names names;
        // Cuts a body of name=value pairs joined by '&'. For "A=1&B=2" the first round takes "A"
        // from 0 to the '=' at 1 and moves on to 4, where "B" follows. Each pair must contain a
        // '=', or the name would run on into the next pair.
        const std::string body = output->buildResponse(false).body;
        size_t at = 0;
        while (at < body.size()) {
            // The last pair has no '&' after it, so find returns npos. Limiting it to the body
            // size ends the loop; npos + 1 would wrap around to 0 and start again from the first
            // pair.
            const size_t end = std::min(body.find('&', at), body.size());
            names.push_back(body.substr(at, body.find('=', at) - at));
            at = end + 1;
        }
        return names;
    }

    HeapObjectPtr<InputParameters> input;
    HeapObjectPtr<OutputParameters> output;
    HeapObjectPtr<SigningTestBox> box;
};

// "YYYY-MM-DD hh:mm:ss"
bool isTimestamp(const std::string& text)
{
    // Each 'd' stands for one decimal digit and other characters must match exactly. Only the
    // shape is tested: "2024-01-31 09:05:00" passes, and so does "9999-99-99 99:99:99", while a
    // one-digit month fails on the length.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Signatures of a comma list, checked against the hash values.
void expectListSignatures(const std::string& signatures, const std::vector<ByteArray>& hashValues,
                          const ZsTest::TestRsaKey& key)
{
    std::vector<std::string> items;
    SecurityApi::StringTokenizer tokens(signatures, ',');
    while (tokens.hasMoreTokens()) {
        items.push_back(tokens.nextToken());
    }
    // Stops this helper before the loop can index past the shorter list. An ASSERT leaves only the
    // function it stands in, so the calling test still goes on to its remaining checks.
    ASSERT_EQ(items.size(), hashValues.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // The hash value goes in as the finished digest and is not hashed again. Item i must
        // belong to hash value i, so signatures in a swapped order fail too; the index is printed
        // to show which one.
        EXPECT_TRUE(ZsTest::opensslVerifyDigest(key, hashValues[i], ByteArray(unb64(items[i])),
                                                EVP_sha256()))
            << i;
    }
}

// Covers the whole path for numbered order data: decode, fill the placeholders, hash, sign each
// hash value and post the filled data along with the signatures.
TEST(SignProcessor, OrderDataAreFilledHashedWithTheFilterAndSignedAsAList)
{
    SigningTestBox::Medium medium;
    // The last two arguments are the key number and the key version. The medium has to carry these
    // new keys because the order data below refer to their modulus and exponent.
    medium.newSignKey = ZsTest::testPublicKey(SigningTestBox::userSignKey(), 1, 3);
    medium.newDigSignKey = ZsTest::testPublicKey(SigningTestBox::userDigSignKey(), 3, 3);
    SignRun run({{"OrderData1", b64("<M>${Base64NewUserSignKeyModulus}</M>\r\n<X/>")},
                 {"OrderData2", b64("B $$ ${Base64NewUserDigSignKeyExponent}")},
                 // Never read: number 3 is missing.
                 {"OrderData4", b64("D")},
                 // Order data come first.
                 {"SigFragment", b64("ignored")},
                 {"SigHashValue", b64(std::string(32, 'x'))},
                 {"SecurityMethodList", "A006"}},
                SignatureKindAuthentication, medium);
    const auto signer = SignProcessor::makeDigSigningAdapter(run.box);
    // No logger is passed here or in most other tests; the calls are expected to work without one.
    SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box, signer);

    // The line break stays in the filled text that is posted as OrderData1, but it does not count
    // for the hash value, which is taken with sha256WithoutLineBreaks.
    const std::string filled1 =
        "<M>" + b64(SigningTestBox::userSignKey().publicKey.getModulus()) + "</M>\r\n<X/>";
    // "$$" stands for a single dollar, so "B $$ ${...}" turns into "B $ " followed by the Base64
    // exponent.
    const std::string filled2 = "B $ AQAB";
    const std::vector<ByteArray> hashValues = {
        SecurityApi::sha256WithoutLineBreaks(ByteArray(filled1)),
        SecurityApi::sha256WithoutLineBreaks(ByteArray(filled2))};
    // The hash values appear in the order of the order data numbers. The SigHashValue that was
    // also given leaves no trace here, since the order data take precedence.
    EXPECT_EQ(run.field(OutputField::HashValueList), b64(hashValues[0]) + "," + b64(hashValues[1]));
    ASSERT_EQ(run.output->getOrderDataList()->getCount(), 2u);
    EXPECT_EQ(run.output->getListElement(0), b64(filled1));
    EXPECT_EQ(run.output->getListElement(1), b64(filled2));
    expectListSignatures(run.field(OutputField::SignatureValueList), hashValues,
                         SigningTestBox::userDigSignKey());
    // SecurityMethodList names one method for two order data. The first is signed with A006; the
    // second has no entry, is signed without a named method (logged as "-") and is reported with
    // the default A005.
    EXPECT_EQ(run.field(OutputField::SignatureMethodList), "A006,A005");
    EXPECT_EQ(run.field(OutputField::SignatureKeyType), "D");
    // The order matters as well as the calls: both order data are filled before the first
    // signature is made, and the signature counter is read after the last one.
    EXPECT_EQ(run.box->calls, (Names{"getNewPublicUserSignKey", "getNewPublicUserSignKey",
                                     "getNewPublicUserDigSignKey", "getNewPublicUserDigSignKey",
                                     "signHashValueDigitally(A006)", "signHashValueDigitally(-)",
                                     "getDigitalSignatureCounter"}));
    // Fixes both the set and the order of the posted names. CID, CardType and CardReaderClass are
    // absent because this medium is not a chip card; the hash list test below shows them for a
    // card.
    EXPECT_EQ(run.postedNames(), (Names{"ReturnCode",
                                        "SignatureValueList",
                                        "HashValueList",
                                        "SignatureTimestamp",
                                        "SignatureID",
                                        "UserID",
                                        "BankCode",
                                        "CustSysID",
                                        "SecurityMethod",
                                        "SignatureMethod",
                                        "SignatureMethodList",
                                        "PluginVersion",
                                        "PluginBuildDate",
                                        "PluginType",
                                        "UserSignKeyNumber",
                                        "UserSignKeyVersion",
                                        "UserDigSignKeyNumber",
                                        "UserDigSignKeyVersion",
                                        "SignatureKeyType",
                                        "OrderData1",
                                        "OrderData2"}));
}

// Large order data go through in slices of their Base64 text (64 KiB, 48 KiB
// of data): placeholders, a doubled dollar and a line break on the slice
// borders fill and hash as in one piece. The text wrapped in lines, as some
// encoders write it, cuts the slices inside Base64 groups.
TEST(SignProcessor, LargeOrderDataFillAndHashAcrossTheSlicesOfTheirText)
{
    SigningTestBox::Medium medium;
    medium.newSignKey = ZsTest::testPublicKey(SigningTestBox::userSignKey(), 1, 3);
    const std::string placeholder = "${Base64NewUserSignKeyModulus}";
    const std::string modulus = b64(SigningTestBox::userSignKey().publicKey.getModulus());
    std::string plain;
    std::string filled;
    // Keeps the raw text and its expected result in step. They have to grow together, because a
    // placeholder and its modulus differ in length and positions in one do not fit the other.
    const auto add = [&](const std::string& text, const std::string& result) {
        plain += text;
        filled += result;
    };
    // What starts how many bytes before the border of slice 1, 2, ...
    const struct {
        // Distance in raw bytes from the start of the text to the border. The placeholder is 30
        // characters long, so 30 puts its closing brace on the last byte of a slice, and 1 leaves
        // only the dollar there.
        size_t before;
        std::string text;
        std::string result;
    } borders[] = {
        {1, placeholder, modulus},           // "$" | "{"
        {2, placeholder, modulus},           // "${" | name
        {15, placeholder, modulus},          // inside the name
        {30, placeholder, modulus},          // "}" ends the slice
        {1, "$$", "$"},                      // "$" | "$"
        {1, "\r\n", "\r\n"},                 // a line break the filter drops
        {1, "$" + placeholder, placeholder}, // "$" | "$": no placeholder follows
    };
    for (size_t k = 0; k < std::size(borders); ++k) {
        // 49152 bytes of data give 65536 Base64 characters, which is one slice. For k = 0 and a
        // distance of 1 the text starts at byte 49151, so its first character ends the first slice
        // and the second one opens the next.
        const size_t start = (k + 1) * 49152 - borders[k].before;
        while (plain.size() < start) {
            // Whole lines are used while they fit, then single dashes, to land exactly on the
            // start. For 49151 that is 8191 lines of 6 bytes, 49146 in all, and 5 dashes. The
            // filler lines also give the hash filter line breaks to drop in the middle of slices.
            const std::string line = plain.size() + 6 <= start ? "line\r\n" : "-";
            add(line, line);
        }
        add(borders[k].text, borders[k].result);
    }
    add("end", "end");
    std::string wrapped;
    const std::string coded = b64(plain);
    // Every line takes 76 + 2 = 78 characters, so 64 KiB cuts drift against the groups of four.
    // The cut at 5 * 65536 = 327680 falls two characters into a line that starts at 4201 * 78 =
    // 327678, in the middle of a group.
    for (size_t at = 0; at < coded.size(); at += 76) {
        wrapped += coded.substr(at, 76) + "\r\n";
    }
    // Both spellings decode to the same data, so they must give the same hash value and the same
    // order data, which come back without the line wrapping.
    for (const std::string& text : {coded, wrapped}) {
        SignRun run({{"OrderData1", text}}, SignatureKindAuthentication, medium);
        SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box,
                                            SignProcessor::makeDigSigningAdapter(run.box));
        EXPECT_EQ(run.field(OutputField::HashValueList),
                  b64(SecurityApi::sha256WithoutLineBreaks(ByteArray(filled))));
        EXPECT_EQ(run.output->getListElement(0), b64(filled));
    }
}

TEST(SignProcessor, TemplateIsFilledWithTheMediumAndTheHashOfTheHashFragment)
{
    // "Nope" is not a known variable and must be filled with nothing rather than refused or left
    // in the text. The colons around the placeholders remain, which makes an empty value visible
    // in the expected fragment.
    const std::string hashTemplate = "H:${UserID}:${CID}:${Base64CID}:${CustSysID}:${Nope}";
    const std::string signTemplate =
        "S:${HashFragment}|${Base64HashValue}|${SignatureID}|${UserSignKeyNumber}."
        "${UserSignKeyVersion}|${UserDigSignKeyNumber}|${CardReaderClass}|"
        "${SecoderCardReaderId}|${BankCode}";
    SigningTestBox::Medium card;
    card.chipCard = true;
    card.secoderReaderId = ByteArray::fromHex("0aff");
    SigningTestBox::Medium keyFile;
    keyFile.digitalKey = false;
    SigningTestBox::Medium store;
    store.userKeyInfo = false;
    store.signatureCounter = false;
    // Values a medium lacks become empty while the separators stay. The certificate store has
    // neither counter nor key numbers, so
    // "|${SignatureID}|${UserSignKeyNumber}.${UserSignKeyVersion}|" shrinks to "||.|". The chip
    // card has a CID but no CustSysID, the other two the reverse. The reader id bytes 0a ff are
    // written as "0AFF".
    const struct {
        const char* name;
        SigningTestBox::Medium medium;
        std::string hashFragment;
        std::string signedPrefix;
        std::string signedSuffix;
    } cases[] = {
        {"chip card", card, "H:USER01:00A1B2C3D4:AKGyw9Q=::", "", "|41|1.2|3|2|0AFF|12030000"},
        {"key file without digital key", keyFile, "H:USER01:::SYS42:", "", "|41|1.2||||12030000"},
        {"certificate store", store, "H:USER01:::SYS42:", "", "||.||||12030000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignRun run({{"HashFragment", b64(hashTemplate)}, {"SigFragment", b64(signTemplate)}},
                    SignatureKindAuthentication, c.medium);
        const auto signer = SignProcessor::makeAutSigningAdapter(run.box);
        SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box, signer);

        // The hash covers the filled fragment, not the template. It has to be ready before the
        // signature template is filled, because that template takes in both the filled fragment
        // and its hash value. Unlike the order data, this fragment is hashed with plain sha256.
        const ByteArray hashValue = SecurityApi::sha256(ByteArray(c.hashFragment));
        EXPECT_EQ(run.field(OutputField::HashValue), b64(hashValue));
        const std::string signedText =
            "S:" + c.hashFragment + "|" + b64(hashValue) + c.signedSuffix;
        EXPECT_TRUE(ZsTest::opensslVerify(SigningTestBox::userSignKey(), ByteArray(signedText),
                                          ByteArray(unb64(run.field(OutputField::SignatureValue))),
                                          EVP_sha256(), false));
        EXPECT_TRUE(isTimestamp(run.field(OutputField::SignatureTimestamp)));
        // The adapter decides which key signs and what is reported: this one gives "S" with the X
        // half of the method pair, the digital one gives "D" with the A half.
        EXPECT_EQ(run.field(OutputField::SignatureKeyType), "S");
        EXPECT_EQ(run.field(OutputField::SignatureMethod), "X002");
    }
}

TEST(SignProcessor, WithoutHashFragmentTheHashVariablesStayUnset)
{
    // With no HashFragment the three variables are filled with empty text, so only "x" is left to
    // be signed, and no HashValue field is written.
    SignRun run({{"SigFragment", b64("${HashValue}${Base64HashValue}${HashFragment}x")}});
    const auto signer = SignProcessor::makeAutSigningAdapter(run.box);
    SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box, signer);
    EXPECT_FALSE(run.output->operator[](OutputField::HashValue).has_value());
    EXPECT_TRUE(ZsTest::opensslVerify(SigningTestBox::userSignKey(), ByteArray(std::string("x")),
                                      ByteArray(unb64(run.field(OutputField::SignatureValue))),
                                      EVP_sha256(), false));
}

TEST(SignProcessor, HashListItemsAreTrimmedAndSignedWithTheirMethods)
{
    const ByteArray h1 = SecurityApi::sha256(ByteArray(std::string("1")));
    const ByteArray h2 = SecurityApi::sha256(ByteArray(std::string("2")));
    SigningTestBox::Medium card;
    card.chipCard = true;
    // The list splits into four parts: the first hash with a space and a tab, the second with a
    // line break and a space, an empty part and a blank one. White space is trimmed and parts with
    // nothing left are skipped, so two signatures are expected.
    SignRun run(
        {{"SigHashValueList",
          std::string(" ").append(b64(h1)).append("\t,\r\n").append(b64(h2)).append(" ,, ")},
         {"SecurityMethodList", "X001"}},
        SignatureKindAuthentication, card);
    const auto signer = SignProcessor::makeAutSigningAdapter(run.box);
    SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box, signer);
    expectListSignatures(run.field(OutputField::SignatureValueList), {h1, h2},
                         SigningTestBox::userSignKey());
    // The one named method goes to the first item, and the second falls back to X002.
    EXPECT_EQ(run.field(OutputField::SignatureMethodList), "X001,X002");
    // A chip card adds CID, CardType, CardReaderClass and the two PIN states. HashValueList is not
    // posted, as the hash values came in with the input instead of being computed here.
    EXPECT_EQ(run.postedNames(), (Names{"ReturnCode",
                                        "SignatureValueList",
                                        "SignatureTimestamp",
                                        "SignatureID",
                                        "UserID",
                                        "BankCode",
                                        "CID",
                                        "SecurityMethod",
                                        "SignatureMethod",
                                        "SignatureMethodList",
                                        "CardType",
                                        "PluginVersion",
                                        "PluginBuildDate",
                                        "PluginType",
                                        "CardReaderClass",
                                        "UserSignKeyNumber",
                                        "UserSignKeyVersion",
                                        "UserDigSignKeyNumber",
                                        "UserDigSignKeyVersion",
                                        "SignatureKeyType",
                                        "IsInitialCardPIN",
                                        "IsInitialSignaturePIN"}));
    EXPECT_EQ(run.field(OutputField::CID), "00A1B2C3D4");
    EXPECT_EQ(run.field(OutputField::CardType), "SECCOS6");
    EXPECT_EQ(run.field(OutputField::CardReaderClass), "2");
    EXPECT_EQ(run.field(OutputField::IsInitialCardPIN), "false");
    EXPECT_EQ(run.field(OutputField::IsInitialSignaturePIN), "true");
    EXPECT_EQ(run.field(OutputField::SignatureID), "41");
}

TEST(SignProcessor, SingleHashValueIsSignedOnce)
{
    const ByteArray hashValue = SecurityApi::sha256(ByteArray(std::string("one")));
    SigningTestBox::Medium noCounter;
    noCounter.signatureCounter = false;
    SignRun run({{"SigHashValue", b64(hashValue)}}, SignatureKindAuthentication, noCounter);
    const auto signer = SignProcessor::makeAutSigningAdapter(run.box);
    SignProcessor::computeSignatureData(nullptr, run.input, run.output, run.box, signer);
    EXPECT_TRUE(ZsTest::opensslVerifyDigest(
        SigningTestBox::userSignKey(), hashValue,
        ByteArray(unb64(run.field(OutputField::SignatureValue))), EVP_sha256()));
    // The log holds the signing call alone: one hash value, no method named, and no read of the
    // counter that this medium lacks. SignatureID therefore stays unset rather than empty.
    EXPECT_EQ(run.box->calls, Names{"signHashValueAut(-)"});
    EXPECT_FALSE(run.output->operator[](OutputField::SignatureID).has_value());
    // A single SigHashValue is answered in SignatureValue, not as a list with one item.
    EXPECT_FALSE(run.output->operator[](OutputField::SignatureValueList).has_value());
}

TEST(SignProcessor, SecurityMethodListItemsMayNameOnePartOnly)
{
    SigningTestBox::Medium knowsA006;
    // The full pairs this box accepts. A list item is first completed with the default half and
    // then has to be among them, so the order of the two steps matters for items such as "A006".
    knowsA006.knownMethods = {"X002/A005", "X002/A006", "X001/A005"};
    // A list without any real item gives a null result, not an empty list, and callers have to
    // expect that. The position in a refusal counts from 1, and one bad item refuses the whole
    // list, even if the others are valid.
    const struct {
        const char* list;
        std::vector<std::string> methods; // empty: a null list
        std::string refusal;
    } cases[] = {
        {"", {}, ""},
        {" , ", {}, ""},
        {"A006, X001", {"X002/A006", "X001/A005"}, ""},
        {"X002/A006", {"X002/A006"}, ""},
        {"Z999,A006", {}, "Plugin parameter 'SecurityMethodList': invalid list element 1:  Z999"},
        {"A005,A004", {}, "Plugin parameter 'SecurityMethodList': invalid list element 2:  A004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        SignRun run({{"SecurityMethodList", c.list}}, SignatureKindAuthentication, knowsA006);
        if (!c.refusal.empty()) {
            // Compares the full message, including the two spaces before the rejected item.
            EXPECT_EQ(ZsTest::exactMessageOf<InvalidInputParameterFormatException>([&] {
                          SignProcessor::parseSecurityMethodList(nullptr, run.input, run.box);
                      }),
                      c.refusal);
            continue;
        }
        const auto methods = SignProcessor::parseSecurityMethodList(nullptr, run.input, run.box);
        if (c.methods.empty()) {
            EXPECT_FALSE(methods);
            continue;
        }
        ASSERT_TRUE(methods);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < methods->getCount(); ++i) {
            names.push_back((*methods)[i].toString());
        }
        EXPECT_EQ(names, c.methods);
    }
}

// The signed text is "login:280:", then bank code, user ID, the CID on a chip card, the counter
// and the fragment. Without a card the CID field is left out altogether, whereas a missing counter
// keeps its empty place, as in "USER01::frag". An empty fragment still leaves the colon in front
// of it.
TEST(SignProcessor, LoginTextJoinsTheFieldsWithColons)
{
    SigningTestBox::Medium card;
    card.chipCard = true;
    SigningTestBox::Medium noCounter;
    noCounter.signatureCounter = false;
    const struct {
        const char* name;
        SigningTestBox::Medium medium;
        std::string fragment;
        std::string text;
    } cases[] = {
        {"key file", {}, "frag", "login:280:12030000:USER01:41:frag"},
        {"chip card", card, "frag", "login:280:12030000:USER01:00A1B2C3D4:41:frag"},
        {"no counter", noCounter, "frag", "login:280:12030000:USER01::frag"},
        {"empty template", {}, "", "login:280:12030000:USER01:41:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignRun run({{"Mode", "login"}, {"SigFragment", b64(c.fragment)}},
                    SignatureKindAuthentication, c.medium);
        const auto signer = SignProcessor::makeAutSigningAdapter(run.box);
        const auto logger = makeHeapObject<Logger>();
        SignProcessor::computeSignatureDataForLogin(logger, run.input, run.output, run.box, signer);
        EXPECT_TRUE(ZsTest::opensslVerify(SigningTestBox::userSignKey(), ByteArray(c.text),
                                          ByteArray(unb64(run.field(OutputField::SignatureValue))),
                                          EVP_sha256(), false));
        // The trace must show the very text that was signed, written as hex.
        EXPECT_NE(logger->getTraceText().find("signatureDataForLogin: " + Tools::toHex(c.text)),
                  std::string::npos);
    }
}

TEST(SignProcessor, UploadAttachesTheFileWithItsNameAndTime)
{
    ZsTest::TempDir folder;
    const std::string contents = "payment file\r\n";
    // The upload name is the part after the last separator, and a backslash counts as one. On a
    // POSIX system the second name is a single file name with backslashes in it, so it can still
    // be created inside the temporary folder.
    const struct {
        const char* fileName;
        std::string uploadName;
    } cases[] = {{"pain.001.xml", "pain.001.xml"}, {"C:\\Users\\anna\\dtaus0.txt", "dtaus0.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = (folder.path() / c.fileName).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the call below. Binary mode keeps "\r\n" as two bytes on each platform.
        std::ofstream(path, std::ios::binary) << contents;
        SignRun run({});
        const auto signer = SignProcessor::makeDigSigningAdapter(run.box);
        SignProcessor::computeSignatureDataForUpload(nullptr, ByteArray(contents), path, run.input,
                                                     run.output, run.box, signer);
        // The file contents are signed as they are, line break included, without the filter used
        // for order data.
        EXPECT_TRUE(ZsTest::opensslVerify(SigningTestBox::userDigSignKey(), ByteArray(contents),
                                          ByteArray(unb64(run.field(OutputField::SignatureValue))),
                                          EVP_sha256(), false));
        EXPECT_EQ(run.field(OutputField::SignatureKeyType), "D");
        EXPECT_EQ(run.field(OutputField::SignatureMethod), "A005");
        EXPECT_EQ(run.output->getUploadFile(), ByteArray(contents));
        // The name is stored as Base64 text, while the file itself is kept as raw bytes.
        EXPECT_EQ(run.output->getUploadFileName(), b64(c.uploadName));
        EXPECT_TRUE(isTimestamp(run.output->getUploadFileTimestamp()));
    }

    // A failed signature attaches nothing.
    SignRun failed({});
    const auto preparer = SignProcessor::makeAutSigningPreparer(failed.box, nullptr);
    // The file was written by the first case above and the folder still exists, so a missing file
    // is not what makes this call throw. The upload fields must be filled only after signing has
    // succeeded.
    EXPECT_ANY_THROW(SignProcessor::computeSignatureDataForUpload(
        nullptr, ByteArray(contents), (folder.path() / "pain.001.xml").string(), failed.input,
        failed.output, failed.box, preparer));
    EXPECT_TRUE(failed.output->getUploadFile().empty());
    EXPECT_TRUE(failed.output->getUploadFileName().empty());
}

// --- user keys

std::string keyText(const SecurityApi::PublicKeyRSA& key, bool numbers)
{
    std::string text = key.getModulus().toStdString() + key.getExponent().toStdString();
    if (numbers) {
        text += std::to_string(key.getKeyNumber()) + std::to_string(key.getKeyVersion());
    }
    return text;
}

TEST(SignProcessor, UserKeysAreSentWhenTheBankDoesNotKnowThemOrWhenForced)
{
    const auto signKey = ZsTest::testPublicKey(SigningTestBox::userSignKey(), 1, 2);
    const auto ciphKey = ZsTest::testPublicKey(SigningTestBox::userDigSignKey(), 4, 5);
    const auto digKey = ZsTest::testPublicKey(SigningTestBox::bankSignKey(), 6, 7);
    SigningTestBox::Medium keyFile;
    keyFile.digitalKey = false;
    keyFile.signKey = signKey;
    // The media build on each other by copying, so the order of these assignments counts: the card
    // takes over the sign key of the key file, and the DES card later takes over all the card has.
    SigningTestBox::Medium card = keyFile;
    card.chipCard = true;
    card.cipherKey = true;
    card.userCiphKeyActive = false;
    card.ciphKey = ciphKey;
    card.digitalKey = true;
    card.digSignKey = digKey;
    SigningTestBox::Medium store = keyFile;
    store.userKeyInfo = false;
    SigningTestBox::Medium des = card;
    des.des = true;
    const std::string keyFileText = keyText(signKey, true);
    // DoNotSendUserKeys beats both the flag and the force argument, and a DES card sends nothing
    // even when forced. One inactive key is enough to send all keys of the card, signed in the
    // order sign, cipher, digital. The certificate store has no key numbers, so its text leaves
    // them out.
    const struct {
        const char* name;
        SigningTestBox::Medium medium;
        std::string modeFlags;
        bool force;
        bool noSign;
        bool sent;
        // Empty for a case where the keys are sent means that they go out without a signature.
        std::string signedText;
    } cases[] = {
        {"key file, keys active", keyFile, "", false, false, false, ""},
        {"key file, forced", keyFile, "", true, false, true, keyFileText},
        {"key file, forced by flag", keyFile, "ForceSendUserKeys", false, false, true, keyFileText},
        {"not sending wins", keyFile, "ForceSendUserKeys,DoNotSendUserKeys", true, false, false,
         ""},
        {"card with inactive cipher key", card, "", false, false, true,
         keyFileText + keyText(ciphKey, true) + keyText(digKey, true)},
        {"certificate store", store, "", false, false, false, ""},
        {"certificate store, forced", store, "", true, false, true, keyText(signKey, false)},
        {"DES card", des, "", true, false, false, ""},
        {"not signed", keyFile, "", true, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignRun run({{"ModeFlags", c.modeFlags}}, SignatureKindAuthentication, c.medium);
        const auto logger = makeHeapObject<Logger>();
        SignProcessor::addUserKeysFromSecurityBox(logger, run.input, run.output, run.box, c.force,
                                                  c.noSign);
        const auto& out = *run.output;
        // The sign key modulus serves as the mark for whether anything was sent.
        EXPECT_EQ(out[OutputField::UserSignKeyModulus].has_value(), c.sent);
        if (!c.sent) {
            continue;
        }
        EXPECT_EQ(run.field(OutputField::UserSignKeyModulus), b64(signKey.getModulus()));
        const bool numbers = c.medium.userKeyInfo;
        // Missing numbers and a missing cipher key are written as empty fields, not left out. The
        // digital key differs: without one, its modulus stays unset.
        EXPECT_EQ(run.field(OutputField::UserSignKeyNumber), numbers ? "1" : "");
        EXPECT_EQ(run.field(OutputField::UserCiphKeyModulus),
                  c.medium.cipherKey ? b64(ciphKey.getModulus()) : "");
        EXPECT_EQ(out[OutputField::UserDigSignKeyModulus].has_value(), c.medium.digitalKey);
        if (c.signedText.empty()) {
            EXPECT_FALSE(out[OutputField::UserKeysSignature].has_value());
            EXPECT_NE(logger->getTraceText().find("NOT signing UserKeys."), std::string::npos);
            continue;
        }
        EXPECT_TRUE(ZsTest::opensslVerify(
            SigningTestBox::userSignKey(), ByteArray(c.signedText),
            ByteArray(unb64(run.field(OutputField::UserKeysSignature))), EVP_sha256(), false));
        EXPECT_EQ(run.field(OutputField::UserKeysSignatureMethod), "X002");
    }
}

TEST(SignProcessor, NewUserKeysAreWrittenAndSignedOnlyWhereTheyExist)
{
    SigningTestBox::Medium medium;
    // The new key uses other key material than the current sign key. Verifying with the current
    // key below therefore proves that the old key vouches for the new one, and not the new key for
    // itself.
    medium.newSignKey = ZsTest::testPublicKey(SigningTestBox::userDigSignKey(), 1, 9);
    SignRun run({}, SignatureKindAuthentication, medium);
    SignProcessor::addNewUserKeysFromSecurityBox(nullptr, run.input, run.output, run.box);
    EXPECT_EQ(run.field(OutputField::NewUserSignKeyNumber), "1");
    EXPECT_EQ(run.field(OutputField::NewUserSignKeyVersion), "9");
    EXPECT_FALSE(run.output->operator[](OutputField::NewUserDigSignKeyModulus).has_value());
    // A missing new cipher key leaves its field unset, unlike the current cipher key above, which
    // is sent as an empty value.
    EXPECT_FALSE(run.output->operator[](OutputField::NewUserCiphKeyModulus).has_value());
    EXPECT_TRUE(ZsTest::opensslVerify(
        SigningTestBox::userSignKey(), ByteArray(keyText(medium.newSignKey, true)),
        ByteArray(unb64(run.field(OutputField::NewUserKeysSignature))), EVP_sha256(), false));
    EXPECT_EQ(run.field(OutputField::NewUserKeysSignatureMethod), "X002");
}

} // namespace
