/*
 * Lets the openssl command line act as an independent judge of certificates and PKCS#12 files, and
 * as a maker of such files. Objects are turned into PEM through memory BIOs, then handed to the
 * tool on standard input or as files in the caller's folder. The file names there are fixed, so a
 * second call with the same folder overwrites the files of the first.
 */
#include "Pkcs12TestPeer.h"

#include "platform/ChildProcess.h"
#include "support/OpensslCli.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <chrono>
#include <fstream>

namespace ZsTest {

namespace {

// Binary mode keeps DER bytes unchanged on every platform. The stream closes on return, so the
// bytes are in the file before a child process opens it.
void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and the tool needs no password to read
    // it.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The data pointer refers to the BIO's own buffer, so the text is copied before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

} // namespace

std::string certificatePem(const SecurityApi::X509CertificatePtr& certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate.get());
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

std::string opensslCertificateText(const SecurityApi::X509CertificatePtr& certificate)
{
    const OpensslRun run = runOpenssl({"x509", "-noout", "-text"}, certificatePem(certificate));
    EXPECT_EQ(run.exitCode, 0);
    return run.output;
}

bool opensslVerifies(const SecurityApi::X509CertificatePtr& certificate,
                     const SecurityApi::X509CertificatePtr& anchor,
                     const std::filesystem::path& folder)
{
    const std::filesystem::path anchorFile = folder / "anchor.pem";
    writeFile(anchorFile, certificatePem(anchor));
    // Without the two -no options the tool would also consult the system's default trust
    // locations, and a certificate could pass for a reason other than the anchor.
    const OpensslRun run =
        runOpenssl({"verify", "-no-CApath", "-no-CAstore", "-CAfile", anchorFile.string()},
                   certificatePem(certificate));
    return run.exitCode == 0 && run.output.find(": OK") != std::string::npos;
}

std::string opensslPkcs12Info(const SecurityApi::ByteArray& file, const std::string& password,
                              const std::filesystem::path& folder)
{
    const std::filesystem::path input = folder / "info.p12";
    const std::filesystem::path errors = folder / "info.txt";
    writeFile(input, file.toStdString());
    Platform::ChildProcess::Options options;
    options.stderrPath = errors.string();
    Platform::ChildProcess openssl({Platform::findExecutable("openssl"), "pkcs12", "-info",
                                    "-nodes", "-in", input.string(), "-passin", "pass:" + password},
                                   options);
    // The password travels as an argument, so the child gets an ended input instead of one it
    // could wait on.
    openssl.closeInput();
    const Platform::ExitStatus status =
        openssl.wait(Platform::ChildProcess::Clock::now() + std::chrono::seconds(60));
    if (!status.isExitCode(0)) {
        return {};
    }
    return readTestFile(errors) + std::string(openssl.pending());
}

SecurityApi::ByteArray
opensslExportPkcs12(EVP_PKEY* key, const std::vector<SecurityApi::X509CertificatePtr>& certificates,
                    const std::string& password, const std::vector<std::string>& options,
                    const std::filesystem::path& folder)
{
    const std::filesystem::path keyFile = folder / "key.pem";
    const std::filesystem::path certificateFile = folder / "certificates.pem";
    const std::filesystem::path outFile = folder / "export.p12";
    writeFile(keyFile, keyPem(key));
    std::string pems;
    for (const auto& certificate : certificates) {
        pems += certificatePem(certificate);
    }
    writeFile(certificateFile, pems);
    std::vector<std::string> arguments{
        "pkcs12",   "-export",          "-inkey", keyFile.string(), "-in", certificateFile.string(),
        "-passout", "pass:" + password, "-out",   outFile.string()};
    // The caller's options come last, behind the fixed input and output arguments.
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(runOpenssl(arguments).exitCode, 0);
    return SecurityApi::ByteArray(readTestFile(outFile));
}

} // namespace ZsTest
