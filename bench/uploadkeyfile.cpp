// A key-file upload of a 200 MB file of another order type through the
// shipped `nativehost`, from Next on the file page to the posted result:
// the host reads the file, signs it (X002: SHA-256 of the bytes), compresses
// it and sends it back Base64-encoded in chunks. Beside it in the same run,
// SHA-256 and zlib's default compression of the same bytes in this process,
// taking turns with the host. The host's peak resident memory above its
// idle size is reported against the file's size.
#include "BenchTempFolder.h"
#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "HostEvents.h"
#include "Signing/VerifyProcessor.h"
#include "nmdriver/NativeMessagingDriver.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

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

    Json::Value startEvent() const { return NativeServiceTest::startPluginEvent(parameters_); }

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

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One upload through the host, from Next on the file page with the file to
// the posted result, in two parts: reading the file to its summary, and
// from the password to the posted result (the key derivation, SHA-256, zlib,
// Base64 and the chunks through the pipe, received and parsed here).
struct HostRun {
    bool succeeded = false;
    double readSeconds = 0;
    double postSeconds = 0;
    // CPU time of the host process, and of this thread receiving and
    // reading the posted result (the browser's part).
    double hostCpuSeconds = 0;
    double receiveCpuSeconds = 0;
    long peakAboveIdleKilobytes = 0;
};

// User and system CPU time of a process so far, from /proc/<pid>/stat.
double processCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name in parentheses: state is field 3,
    // utime 14 and stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::atof(field.c_str());
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

HostRun uploadThroughHost(const Fixture& f)
{
    HostRun run;
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(600000);
    options.maximumFrameLength = 0;
    ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
    driver.send(f.startEvent());
    nextPage(driver); // the file page
    driver.send(NativeServiceTest::buttonClick("button3"));
    nextPage(driver); // the file page with the file
    const long idle = statusKilobytes(driver.pid(), "VmRSS");
    const double hostCpuBefore = processCpuSeconds(driver.pid());
    const auto started = std::chrono::steady_clock::now();
    driver.send(NativeServiceTest::buttonClick("button1"));
    nextPage(driver); // the summary
    run.readSeconds = secondsSince(started);
    driver.send(NativeServiceTest::buttonClick("button1"));
    nextPage(driver); // the key file
    driver.send(NativeServiceTest::buttonClick("button1"));
    nextPage(driver); // the password
    const auto password = std::chrono::steady_clock::now();
    driver.send(NativeServiceTest::buttonClick("button1", kPassword));
    const double receiveCpuBefore = threadCpuSeconds();
    std::map<std::string, std::string> posted;
    for (;;) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        if (message.value["eventName"] == "sendHttpPostRequest") {
            posted = NativeServiceTest::postedFields(message.value);
            break;
        }
    }
    run.postSeconds = secondsSince(password);
    run.receiveCpuSeconds = threadCpuSeconds() - receiveCpuBefore;
    run.hostCpuSeconds = processCpuSeconds(driver.pid()) - hostCpuBefore;
    run.succeeded = posted["ReturnCode"] == "0";
    run.peakAboveIdleKilobytes = statusKilobytes(driver.pid(), "VmHWM") - idle;
    driver.closeInput();
    while (driver.receive()) {
    }
    driver.waitForExit();
    return run;
}

// Figures per run (wall time, milliseconds):
//   host_ms          Next on the file page to the posted result, made of
//   host_read_ms     reading the file to its summary and
//   host_post_ms     the password to the posted result
//   host_cpu_ms      the host's CPU time in host_ms (its zlib call is the
//                    same as the reference's)
//   receive_cpu_ms   this thread's CPU time receiving and reading the posted
//                    result, the browser's part of host_post_ms
//   ref_ms           SHA-256 (ref_sha256_ms) plus zlib's default compression
//                    (ref_zlib_ms) of the same bytes in this process
//   ratio            host_ms / ref_ms (goal: 1.5 at most)
//   over_goal_ms     host_ms - 1.5 * ref_ms: what stands between the host and
//                    the goal (0 or less when it is reached)
//   peak_per_file    the host's peak resident memory above its idle size per
//                    byte of the file (goal: 2 at most)
void UploadAgainstSha256AndZlib(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string& bytes = f.bytes();
    std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(bytes.size())));
    double hostRead = 0;
    double hostPost = 0;
    double refSha = 0;
    double refZlib = 0;
    double hostCpu = 0;
    double receiveCpu = 0;
    long peakAboveIdle = 0;
    for (auto _ : state) {
        // Host and reference take turns, so that the machine's load weighs
        // on both alike.
        const HostRun run = uploadThroughHost(f);
        if (!run.succeeded) {
            state.SkipWithError("the run did not succeed");
            return;
        }
        hostRead += run.readSeconds;
        hostPost += run.postSeconds;
        hostCpu += run.hostCpuSeconds;
        receiveCpu += run.receiveCpuSeconds;
        peakAboveIdle = std::max(peakAboveIdle, run.peakAboveIdleKilobytes);

        const auto shaStarted = std::chrono::steady_clock::now();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
        refSha += secondsSince(shaStarted);
        const auto zlibStarted = std::chrono::steady_clock::now();
        uLongf compressedLength = static_cast<uLongf>(compressed.size());
        if (compress2(compressed.data(), &compressedLength,
                      reinterpret_cast<const Bytef*>(bytes.data()),
                      static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
            state.SkipWithError("zlib failed");
            return;
        }
        benchmark::DoNotOptimize(compressedLength);
        refZlib += secondsSince(zlibStarted);
    }
    const double n = static_cast<double>(state.iterations());
    const double host = (hostRead + hostPost) / n;
    const double ref = (refSha + refZlib) / n;
    state.counters["host_ms"] = 1000 * host;
    state.counters["host_read_ms"] = 1000 * hostRead / n;
    state.counters["host_post_ms"] = 1000 * hostPost / n;
    state.counters["host_cpu_ms"] = 1000 * hostCpu / n;
    state.counters["receive_cpu_ms"] = 1000 * receiveCpu / n;
    state.counters["ref_ms"] = 1000 * ref;
    state.counters["ref_sha256_ms"] = 1000 * refSha / n;
    state.counters["ref_zlib_ms"] = 1000 * refZlib / n;
    state.counters["ratio"] = ref > 0 ? host / ref : 0;
    state.counters["over_goal_ms"] = 1000 * (host - 1.5 * ref);
    state.counters["peak_above_idle_mb"] = static_cast<double>(peakAboveIdle) / 1024.0;
    state.counters["peak_per_file"] =
        static_cast<double>(peakAboveIdle) * 1024.0 / static_cast<double>(bytes.size());
}
BENCHMARK(UploadAgainstSha256AndZlib)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
