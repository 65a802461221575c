/*
 * Writes a variant's embedded schema and the given document into a temporary directory, runs
 * xmllint over the two as a child process, and turns its exit status and error output into the
 * result.
 */
#include "support/SchemaValidation.h"

#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/SchemaBindings.h"

#include "platform/ChildProcess.h"

#include <chrono>

using namespace Paymorph;

namespace ZsTest {

std::optional<std::string> schemaErrors(const std::string& xml, int documentType,
                                        SepaVariant variant)
{
    const SchemaBindings bindings = SchemaBindings::of(false, documentType, variant);
    // An empty string would mean a valid document, so a variant without a schema leaves with
    // nullopt, before xmllint is even looked up.
    if (bindings.fileNames.getCount() == 0) {
        return std::nullopt;
    }
    const TempDir dir;
    const std::filesystem::path schema = dir.path() / std::string(bindings.fileNames[0].view());
    writeTestFile(schema, std::string(EmbeddedSchemas::find(bindings.fileNames[0].view()).view()));
    const std::filesystem::path document = dir.path() / "document.xml";
    writeTestFile(document, xml);
    const std::filesystem::path report = dir.path() / "xmllint.txt";

    const std::string xmllint = Platform::findExecutable("xmllint");
    if (xmllint.empty()) {
        return "xmllint (libxml2-utils) is missing";
    }
    Platform::ChildProcess::Options options;
    options.stderrPath = report.string();
    options.stdoutPath = "/dev/null";
    Platform::ChildProcess process(
        {xmllint, "--noout", "--nonet", "--schema", schema.string(), document.string()}, options);
    const Platform::ExitStatus status =
        process.wait(Platform::ChildProcess::Clock::now() + std::chrono::minutes(5));
    if (status.isExitCode(0)) {
        return std::string();
    }
    // The exit status alone decides validity. If xmllint failed without writing to stderr, the
    // description of the status takes the place of the empty report, which would otherwise read as
    // valid.
    const std::string errors = readTestFile(report);
    return errors.empty() ? status.describe() : errors;
}

} // namespace ZsTest
