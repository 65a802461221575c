// Prepares the demonstration run of scripts/run: an EBICS key file with
// user keys and the bank's keys (made once, kept in the folder), the bank's
// private key and the user's public authentication key as PEM files for the
// openssl program, the page's parameters of a sign run and the text the bank
// signs over them.
//
//   zs_demokeyfile FOLDER PASSWORD [--bits N] [--hash-values N] [--return-url URL]
//                  [--upload ORDERTYPE]
//
// Writes demo.key (keys of N bits, 2048 unless given), bank.pem and
// user-auth.pub.pem on the first call only; writes inputParameters.json and
// signed-text.bin on every call. The page has one hash value, or with
// --hash-values a "SigHashValueList" of that many (the hashes of "1", "2", ...);
// the result goes to https://bank.example/return unless another is given.
// With --upload the page is one of an upload run of that order type instead,
// without hash values.
#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/RdhKeyFileMaker.h"
#include "support/StoreCertificateMaker.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string publicKeyPem(EVP_PKEY* key)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) {
        throw std::runtime_error("cannot write a public key");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

void makeKeyFileOnce(const fs::path& folder, const std::string& password, int bits)
{
    if (fs::exists(folder / "demo.key")) {
        return;
    }
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    options.password = password;
    options.userKeyBits = bits;
    options.bankKeyBits = bits;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(folder / "demo.key", options);
    writeText(folder / "bank.pem", ZsTest::privateKeyPkcs8Pem(file.bankSigningKey->openssl.get()));
    fs::permissions(folder / "bank.pem", fs::perms::owner_read | fs::perms::owner_write);
    // The EBICS authentication signature uses the key of the file's second
    // user key slot.
    writeText(folder / "user-auth.pub.pem", publicKeyPem(file.userDecryptionKey->openssl.get()));
    std::cout << "made " << (folder / "demo.key").string() << "\n";
}

std::string sha256Base64(const std::string& data)
{
    unsigned char hash[32];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), hash, &length, EVP_sha256(), nullptr);
    return ZeroradaRudazazUdozar::Tools::base64Encode(
        std::string(reinterpret_cast<const char*>(hash), length));
}

// The page of a sign run (hash values signed with X002) or of an upload run.
std::vector<std::pair<std::string, std::string>>
signPage(int hashValues, const std::string& returnUrl, const std::string& uploadOrderType)
{
    using ZeroradaRudazazUdozar::Tools::base64Encode;
    std::pair<std::string, std::string> signedData;
    if (!uploadOrderType.empty()) {
        signedData = {"OrderType", uploadOrderType};
    } else if (hashValues == 0) {
        signedData = {"SigHashValue", sha256Base64("Demo order 4711: 100.00 EUR")};
    } else {
        signedData.first = "SigHashValueList";
        for (int i = 1; i <= hashValues; ++i) {
            signedData.second += (i > 1 ? "," : "") + sha256Base64(std::to_string(i));
        }
    }
    return {{"Type", "application/x-quenor-sealkit-ebics-software"},
            {"Mode", uploadOrderType.empty() ? "sign" : "upload"},
            {"ReturnURL", returnUrl},
            {"ReturnTarget", "result"},
            {"SecurityMethod", "X002/A005"},
            {"CountryCode", "280"},
            {"BankCode", "12345678"},
            {"UserID", "USER1"},
            {"TransactionDescription", base64Encode("Demo order 4711")},
            signedData};
}

} // namespace

int main(int argc, char** argv)
{
    int bits = 2048;
    int hashValues = 0;
    std::string returnUrl = "https://bank.example/return";
    std::string uploadOrderType;
    bool usage = argc < 3;
    for (int i = 3; i < argc && !usage; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            usage = true;
        } else if (option == "--bits") {
            bits = std::atoi(argv[i + 1]);
        } else if (option == "--hash-values") {
            hashValues = std::atoi(argv[i + 1]);
        } else if (option == "--return-url") {
            returnUrl = argv[i + 1];
        } else if (option == "--upload") {
            uploadOrderType = argv[i + 1];
        } else {
            usage = true;
        }
    }
    if (usage || bits < 1024 || hashValues < 0) {
        std::cerr << "usage: zs_demokeyfile FOLDER PASSWORD [--bits N] [--hash-values N] "
                     "[--return-url URL] [--upload ORDERTYPE]\n";
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        makeKeyFileOnce(folder, argv[2], bits);
        const auto page = signPage(hashValues, returnUrl, uploadOrderType);

        auto parameters = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
        Json::Value json(Json::objectValue);
        for (const auto& [name, value] : page) {
            parameters->set(name, value);
            json[name] = value;
        }
        writeText(folder / "inputParameters.json", Json::FastWriter().write(json));
        writeText(
            folder / "signed-text.bin",
            ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(nullptr, parameters));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zs_demokeyfile: " << e.what() << "\n";
        return 1;
    }
}
