// A key-file upload of a 200 MB file of another order type through the
// shipped `nativehost`, from Next on the file page to the posted result:
// the host reads the file, signs it (X002: SHA-256 of the bytes), compresses
// it and sends it back Base64-encoded in chunks. Beside it in the same run,
// SHA-256 and zlib's default compression of the same bytes in this process.
// The host's peak resident memory above its idle size is reported against
// the file's size.
#include "BenchTempFolder.h"
#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "nmdriver/NativeMessagingDriver.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ZeroradaRudazazUdozar::Tools::base64Encode;

constexpr size_t kFileSize = 200u * 1024u * 1024u;
const std::string kPassword = "secret.word";

// Lines like those of a payment file: fixed fields with changing numbers.
std::string paymentLikeBytes()
{
    std::string bytes;
    bytes.reserve(kFileSize);
    uint64_t n = 0;
    while (bytes.size() < kFileSize) {
        const std::string number = std::to_string(n * 2654435761u % 1000000007u);
        bytes += "0187C3704004400" + number + "0000000000051" + std::to_string(n % 97) +
                 "MUSTER GMBH              RECHNUNG " + std::to_string(n) + "\r\n";
        ++n;
    }
    bytes.resize(kFileSize);
    return bytes;
}

// Kilobytes of a "Vm...:" line of /proc/<pid>/status.
long statusKilobytes(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::atol(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

Json::Value event(const std::string& name, Json::Value data)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

Json::Value click(const std::string& button, const std::string& typed = "")
{
    Json::Value data(Json::objectValue);
    data["buttonName"] = button;
    data["editBoxText"] = typed;
    Json::Value message = event("buttonClick", std::move(data));
    message["guiStatus"]["width"] = 640;
    message["guiStatus"]["height"] = 480;
    return message;
}

class Fixture {
public:
    Fixture() : bytes_(paymentLikeBytes())
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        keyFile_ = ZsTest::writeRdhKeyFile(folder_.path() / "user.key", options);
        paymentFile_ = folder_.path() / "payments.bin";
        std::ofstream(paymentFile_, std::ios::binary) << bytes_;
        const std::filesystem::path stubs = folder_.path() / "stubs";
        std::filesystem::create_directory(stubs);
        std::ofstream(stubs / "zenity") << "#!/bin/sh\necho '" << paymentFile_.string() << "'\n";
        std::filesystem::permissions(stubs / "zenity", std::filesystem::perms::owner_all);
        const std::filesystem::path settings = folder_.path() / "settings";
        std::ofstream(settings) << "[Software\\Quenor\\Zantrel-Sign]\nRdhDiskPath="
                                << keyFile_.path.string() << "\n";
        const char* path = std::getenv("PATH");
        setenv("PATH", (stubs.string() + ":" + (path != nullptr ? path : "")).c_str(), 1);
        setenv("DISPLAY", ":42", 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("ZANTREL_SIGN_USER_SETTINGS", settings.string().c_str(), 1);

        auto input = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::InputParameters>();
        parameters_ = {{"Type", "application/x-quenor-sealkit-ebics-software"},
                       {"Mode", "upload"},
                       {"OrderType", "OTHER"},
                       {"ReturnURL", "https://bank.example/return"},
                       {"ReturnTarget", "result"},
                       {"SecurityMethod", "X002/A005"},
                       {"CountryCode", "280"},
                       {"BankCode", "12345678"},
                       {"UserID", "USER1"}};
        for (const auto& [name, value] : parameters_) {
            input->set(name, value);
        }
        const std::string text =
            ZeroradaRudazazUdozar::VerifyProcessor::buildSignedParameterText(nullptr, input);
        parameters_["BankSignature"] =
            ZeroradaRudazazUdozar::Tools::byteArrayToBase64(ZsTest::opensslSign(
                *keyFile_.bankSigningKey, SecurityApi::ByteArray(text), EVP_sha256(), false));
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    const std::string& bytes() const { return bytes_; }

    Json::Value startEvent() const
    {
        Json::Value input(Json::objectValue);
        for (const auto& [name, value] : parameters_) {
            std::string lower = name;
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            input[lower] = value;
        }
        Json::Value data(Json::objectValue);
        data["inputParameters"] = std::move(input);
        data["userAgent"] = "Mozilla/5.0";
        return event("startPlugin", std::move(data));
    }

private:
    SepaBench::TempFolder folder_;
    std::string bytes_;
    ZsTest::RdhKeyFile keyFile_;
    std::filesystem::path paymentFile_;
    std::map<std::string, std::string> parameters_;
};

const Fixture& fixture()
{
    static const Fixture instance;
    return instance;
}

// The next page with a button the user can press.
Json::Value nextPage(ZsTools::NativeMessagingDriver& driver)
{
    for (;;) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        if (message.value["eventName"] == "setControls" &&
            message.value["eventData"]["button1"]["visible"].asBool()) {
            return message.value["eventData"];
        }
        if (message.value["eventName"] == "sendHttpPostRequest") {
            throw std::runtime_error("the run ended early");
        }
    }
}

void BM_UploadThroughHost(benchmark::State& state)
{
    const Fixture& f = fixture();
    long peakAboveIdle = 0;
    for (auto _ : state) {
        ZsTools::NativeMessagingDriver::Options options;
        options.timeout = std::chrono::milliseconds(600000);
        options.maximumFrameLength = 0;
        ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
        driver.send(f.startEvent());
        nextPage(driver); // the file page
        driver.send(click("button3"));
        nextPage(driver); // the file page with the file
        const long idle = statusKilobytes(driver.pid(), "VmRSS");
        const auto started = std::chrono::steady_clock::now();
        driver.send(click("button1"));
        nextPage(driver); // the summary
        driver.send(click("button1"));
        nextPage(driver); // the key file
        driver.send(click("button1"));
        nextPage(driver); // the password
        driver.send(click("button1", kPassword));
        std::string posted;
        for (;;) {
            const ZsTools::ReceivedMessage message = driver.receiveMessage();
            if (message.value["eventName"] == "sendHttpPostRequest") {
                posted = ZeroradaRudazazUdozar::base64Decode(
                    message.value["eventData"]["data"].asString());
                break;
            }
        }
        const auto ended = std::chrono::steady_clock::now();
        const size_t code = posted.find("name=\"ReturnCode\"");
        const size_t value = posted.find("\r\n\r\n", code);
        if (code == std::string::npos || value == std::string::npos ||
            posted.compare(value, 7, "\r\n\r\n0\r\n") != 0) {
            state.SkipWithError("the run did not succeed");
            break;
        }
        peakAboveIdle = statusKilobytes(driver.pid(), "VmHWM") - idle;
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
        driver.closeInput();
        while (driver.receive()) {
        }
        driver.waitForExit();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes().size()));
    state.counters["peakAboveIdleMB"] = static_cast<double>(peakAboveIdle) / 1024.0;
    state.counters["peakPerFileSize"] =
        static_cast<double>(peakAboveIdle) * 1024.0 / static_cast<double>(f.bytes().size());
}
BENCHMARK(BM_UploadThroughHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sha256AndZlibReference(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string& bytes = f.bytes();
    std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(bytes.size())));
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        uLongf compressedLength = static_cast<uLongf>(compressed.size());
        if (compress2(compressed.data(), &compressedLength,
                      reinterpret_cast<const Bytef*>(bytes.data()),
                      static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
            state.SkipWithError("zlib failed");
        }
        benchmark::DoNotOptimize(digest);
        benchmark::DoNotOptimize(compressedLength);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256AndZlibReference)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
