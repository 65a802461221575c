// Prepares the demonstration run of scripts/run: an EBICS key file with
// user keys and the bank's keys (made once, kept in the folder), the bank's
// private key and the user's public authentication key as PEM files for the
// openssl program, the page's parameters of a sign run and the text the bank
// signs over them.
//
//   zs_demokeyfile FOLDER PASSWORD
//
// Writes demo.key, bank.pem and user-auth.pub.pem on the first call only;
// writes inputParameters.json and signed-text.bin on every call.
#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/RdhKeyFileMaker.h"
#include "support/StoreCertificateMaker.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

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

void makeKeyFileOnce(const fs::path& folder, const std::string& password)
{
    if (fs::exists(folder / "demo.key")) {
        return;
    }
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    options.password = password;
    options.userKeyBits = 2048;
    options.bankKeyBits = 2048;
    const ZsTest::RdhKeyFile file = ZsTest::writeRdhKeyFile(folder / "demo.key", options);
    writeText(folder / "bank.pem", ZsTest::privateKeyPkcs8Pem(file.bankSigningKey->openssl.get()));
    fs::permissions(folder / "bank.pem", fs::perms::owner_read | fs::perms::owner_write);
    // The EBICS authentication signature uses the key of the file's second
    // user key slot.
    writeText(folder / "user-auth.pub.pem", publicKeyPem(file.userDecryptionKey->openssl.get()));
    std::cout << "made " << (folder / "demo.key").string() << "\n";
}

// The page of a sign run: one hash value signed with X002.
std::vector<std::pair<std::string, std::string>> signPage(const std::string& hashValue)
{
    using ZeroradaRudazazUdozar::Tools::base64Encode;
    return {{"Type", "application/x-quenor-sealkit-ebics-software"},
            {"Mode", "sign"},
            {"ReturnURL", "https://bank.example/return"},
            {"ReturnTarget", "result"},
            {"SecurityMethod", "X002/A005"},
            {"CountryCode", "280"},
            {"BankCode", "12345678"},
            {"UserID", "USER1"},
            {"TransactionDescription", base64Encode("Demo order 4711")},
            {"SigHashValue", hashValue}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zs_demokeyfile FOLDER PASSWORD\n";
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        makeKeyFileOnce(folder, argv[2]);

        unsigned char hash[32];
        unsigned int length = 0;
        const std::string order = "Demo order 4711: 100.00 EUR";
        EVP_Digest(order.data(), order.size(), hash, &length, EVP_sha256(), nullptr);
        const auto page = signPage(ZeroradaRudazazUdozar::Tools::base64Encode(
            std::string(reinterpret_cast<const char*>(hash), length)));

        auto parameters = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
        Json::Value json(Json::objectValue);
        for (const auto& [name, value] : page) {
            parameters->set(name, value);
            json[name] = value;
        }
        writeText(folder / "inputParameters.json", Json::FastWriter().write(json));
        writeText(folder / "signed-text.bin",
                  ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(nullptr,
                                                                                   parameters));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zs_demokeyfile: " << e.what() << "\n";
        return 1;
    }
}
