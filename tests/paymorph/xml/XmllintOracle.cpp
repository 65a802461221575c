/*
 * Finds the first variant whose schemas accept an input by asking xmllint, independently of the
 * library's own validation. The parser is used just for the pre-parse, which gives the candidates
 * and their order. For each candidate with schemas, the main one and those it imports are written
 * to a temporary folder, and the first acceptance ends the search. A missing or unstartable
 * xmllint is recorded through gtest expectations, so callers have to be running inside a test.
 */
#include "XmllintOracle.h"

#include "PaymorphTestFiles.h"
#include "support/TestPaths.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/SchemaBindings.h"
#include "xml/XmlParser.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;

namespace PaymorphTest {

namespace {

// Exit code 0 alone means accepted, so a schema xmllint cannot load counts as a refusal just like
// an invalid document. --nonet keeps it from fetching anything over the network.
bool xmllintAccepts(const std::filesystem::path& schema, const std::filesystem::path& document)
{
    const std::string xmllint = Platform::findExecutable("xmllint");
    EXPECT_FALSE(xmllint.empty()) << "xmllint (libxml2-utils) is missing";
    const Platform::ChildProcessResult result = Platform::runChildProcess(
        {xmllint, "--noout", "--nonet", "--schema", schema.string(), document.string()}, "", false);
    EXPECT_TRUE(result.started);
    return result.exitCode == 0;
}

// The target path is separate from the embedded name because an imported schema has to lie under
// the name its importer uses.
void writeSchema(const std::filesystem::path& path, const PaymorphString& fileName)
{
    PaymorphTest::writeFile(path, std::string(EmbeddedSchemas::find(fileName.view()).view()));
}

// The file name under which a container schema imports a namespace:
// "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03" -> "pain.001.001.03.xsd".
std::string importName(const PaymorphString& nameSpace)
{
    std::string name(nameSpace.view());
    // Without a colon rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind(':') + 1);
    // "urn:swift:xsd:$pain.001.002.02" thus becomes "pain.001.002.02.xsd".
    if (!name.empty() && name[0] == '$') {
        name.erase(0, 1);
    }
    return name + ".xsd";
}

// Writes the schemas of the variant for the input into `dir` as xmllint needs
// them and returns the main schema; nothing when the variant has none.
std::optional<std::filesystem::path> schemaFor(const SepaDocumentInfo& info, SepaVariant variant,
                                               const std::filesystem::path& dir)
{
    const SchemaBindings bindings =
        SchemaBindings::of(info.container, info.getDocumentType(), variant);
    if (bindings.fileNames.getCount() == 0) {
        return std::nullopt;
    }
    std::filesystem::create_directories(dir);
    const std::filesystem::path main = dir / std::string(bindings.fileNames[0].view());
    writeSchema(main, bindings.fileNames[0]);
    // Entry 0 is handed to xmllint by path and keeps its own name; the others are found through
    // imports and are named after their namespace.
    for (int32_t i = 1; i < bindings.fileNames.getCount(); ++i) {
        writeSchema(dir / importName(bindings.namespaces[i]), bindings.fileNames[i]);
    }
    return main;
}

} // namespace

std::optional<SepaVariant> firstCandidateXmllintAccepts(const std::filesystem::path& input)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputFile(PaymorphString(input.c_str()));
    const SepaDocumentInfo info = parser->getDocumentInfo();
    const SepaVariants candidates = info.getCandidateVariants();
    const ZsTest::TempDir schemas;
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        // A folder per variant keeps apart schemas that different variants import under the same
        // name.
        const std::string folder(getVariantName(candidates.get(i)).view());
        const auto schema = schemaFor(info, candidates.get(i), schemas.path() / folder);
        if (schema && xmllintAccepts(*schema, input)) {
            return candidates.get(i);
        }
    }
    return std::nullopt;
}

} // namespace PaymorphTest
