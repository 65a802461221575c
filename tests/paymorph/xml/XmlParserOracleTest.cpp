#include "PaymorphTestFiles.h"
#include "XmllintOracle.h"
#include "base/SepaParseException.h"
#include "support/TestPaths.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace Paymorph;

// xmllint is the reference: for every input the parser takes the first
// candidate variant whose schema xmllint accepts, and refuses the input when
// xmllint accepts none.
namespace {

// Checks the parser's choice for one input file against xmllint's and
// returns the variant both took (VARIANT_UNKNOWN when both refuse).
SepaVariant checkAgainstXmllint(const std::filesystem::path& input)
{
    SCOPED_TRACE(input.filename().string());
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputFile(PaymorphString(input.c_str()));
    const SepaDocumentInfo info = parser->getDocumentInfo();
    const std::optional<SepaVariant> expected = PaymorphTest::firstCandidateXmllintAccepts(input);
    try {
        const SepaParseResult result = parser->parseDocument();
        EXPECT_EQ(expected, std::optional<SepaVariant>(result.variant));
        EXPECT_EQ(result.container, info.container);
        EXPECT_EQ(result.containerType, info.containerType);
        return result.variant;
    } catch (const SepaParseException& e) {
        EXPECT_FALSE(expected) << "the parser refused what xmllint accepts: "
                               << e.getMessage().c_str();
        return VARIANT_UNKNOWN;
    }
}

TEST(XmlParserOracle, SamplesTakeTheFirstCandidateXmllintAccepts)
{
    int accepted = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(PaymorphTest::sampleFile("").parent_path())) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        const SepaVariant variant = checkAgainstXmllint(entry.path());
        accepted += variant != VARIANT_UNKNOWN ? 1 : 0;
        const std::string name = entry.path().filename().string();
        if (name == "sepa_king-pain.001.001.03.xml" || name == "sepa_king-pain.008.001.02.xml") {
            // Both lack the group header's control sum that the newer
            // variants demand.
            EXPECT_EQ(variant, VARIANT_ZKA005) << name;
        }
    }
    EXPECT_EQ(accepted, 6);
}

// A container of one message of the sample, its namespace declared on the
// container and its header complete.
std::string containerOf(const std::string& nameSpace, const std::string& messageElement,
                        const std::string& sample)
{
    const std::string text = PaymorphTest::readFile(PaymorphTest::sampleFile(sample));
    const std::string document = text.substr(text.find("<Document"));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conxml xmlns=\"" + nameSpace +
           "\"><ContainerId><SenderId>SENDER</SenderId><IdType>EBIC</IdType>"
           "<TimeStamp>093047000</TimeStamp></ContainerId>"
           "<CreDtTm>2010-11-11T09:30:47.000Z</CreDtTm><" +
           messageElement + ">" + document + "</" + messageElement + "></conxml>";
}

TEST(XmlParserOracle, ContainersOfEveryNamespaceTakeTheFirstCandidateXmllintAccepts)
{
    struct Case {
        const char* nameSpace;
        const char* messageElement;
        const char* sample;
        int32_t containerType;
        SepaVariant expected;
    };
    const Case cases[] = {
        {"urn:conxml:xsd:container.nnn.001.02", "MsgPain001", "sepa_king-pain.001.001.03.xml", 0,
         VARIANT_ZKA005},
        {"urn:conxml:xsd:container.nnn.001.02", "MsgPain008", "sepa_king-pain.008.001.02.xml", 1,
         VARIANT_ZKA005},
        {"urn:conxml:xsd:container.nnn.003.02", "MsgPain001", "sepa_king-pain.001.003.03.xml", 0,
         VARIANT_ZKA004},
        {"urn:conxml:xsd:container.nnn.003.02", "MsgPain008", "sepa_king-pain.008.003.02.xml", 1,
         VARIANT_ZKA004},
        {"urn:conxml:xsd:container.nnn.002.02", "MsgPain008", "sepa_king-pain.008.002.02.xml", 1,
         VARIANT_ZKA003},
        // The only sample of the older SWIFT namespace has an empty body.
        {"urn:conxml:xsd:container.nnn.002", "MsgPain001", "hbci4java-test-pain-parse-00100202.xml",
         0, VARIANT_UNKNOWN},
    };
    const ZsTest::TempDir dir;
    for (const Case& c : cases) {
        const std::filesystem::path file = dir.path() / "container.xml";
        PaymorphTest::writeFile(file, containerOf(c.nameSpace, c.messageElement, c.sample));
        const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
        parser->setInputFile(PaymorphString(file.c_str()));
        const SepaDocumentInfo info = parser->getDocumentInfo();
        EXPECT_TRUE(info.container);
        EXPECT_EQ(std::string(info.rootPath.view()), "/conxml");
        EXPECT_EQ(info.containerType, c.containerType) << c.sample;
        EXPECT_EQ(checkAgainstXmllint(file), c.expected) << c.nameSpace << " " << c.sample;
    }
}

} // namespace
