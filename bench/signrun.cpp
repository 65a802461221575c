// Whole sign runs of scripts/run (host information, start, Next on the
// key-file page, the password) through the shipped nativehost, each run its
// own process, beside a reference made in the same run: the crypto of the
// run done directly (PBKDF2 of the key file's password with its parameters,
// one RSA signature with a key of the size of the run's signing key, one
// atomic replace with fsync of a file of the key file's size) plus the start
// of an empty C++ program. The run signs with the key file's authentication
// key, which zs_demokeyfile makes 8 bits longer than asked (2056 bits): the
// reference key has that size too: OpenSSL's fast paths for primes of 1024
// bits do not take its primes of 1028, and its signature costs some 1.7
// times a 2048-bit one.
//
// Figures are CPU time (user + system) per run, from the kernel's account of
// each child process and of this thread:
//   host_ms            the host's whole run
//   host_start_ms      the host answering getNativeHostInfo alone (start and end)
//   ref_ms             the reference: ref_start_ms + ref_sign_ms + ref_files_ms
//   ratio              host_ms / ref_ms (goal: 1.5 at most)
//   over_goal_ms       host_ms - 1.5 * ref_ms: what stands between the host
//                      and the goal (0 or less when it is reached), made of
//   over_start_ms      host_start_ms - ref_start_ms: what the host's start
//                      and end cost beyond an empty program's (mapping and
//                      relocating OpenSSL, jsoncpp, PCRE2, minizip and zlib
//                      beside the host itself, OpenSSL's set-up), and
//   over_run_ms        (host_ms - host_start_ms) - (ref_sign_ms + ref_files_ms):
//                      what the run itself costs beyond its crypto and its
//                      one file replace (reading and checking the key file,
//                      the bank's signature, the pages and messages)
//   key_bits           the size of the run's signing key and the reference's
// and, to show apart what a new process costs OpenSSL (which the reference,
// done in this long-running process, does not pay, but every host run does):
//   fresh_crypto_ms    the reference crypto in a fresh program of its own
//                      (zs_signrun_crypto_program, its start included; the
//                      key made from its parts as the host makes a key
//                      file's key)
//   openssl_start_ms   fresh_crypto_ms - ref_start_ms - ref_sign_ms: mapping
//                      and relocating libcrypto, its providers, name map and
//                      method stores, a new key's blinding and Montgomery
//                      set-up
//   over_fresh_ms      host_ms - fresh_crypto_ms - ref_files_ms: the host's
//                      own part beyond that floor (its other libraries and
//                      image, the triple-DES and bank-signature crypto, the
//                      pages, messages and trace); over_goal_ms is
//                      openssl_start_ms + over_fresh_ms - 0.5 * ref_ms
#include "SignRunCrypto.h"

#include <benchmark/benchmark.h>

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using SignRunCrypto::Key;
using SignRunCrypto::kPassword;

fs::path buildFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpuOf(const rusage& usage)
{
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpu()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return cpuOf(usage);
}

std::string frame(const std::string& text)
{
    const auto n = static_cast<uint32_t>(text.size());
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
    }
    return out + text;
}

std::string base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A PEM key file read with PEM_read_PrivateKey or PEM_read_PUBKEY.
Key readPemKey(const fs::path& path, EVP_PKEY* (*read)(FILE*, EVP_PKEY**, pem_password_cb*, void*))
{
    const std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "r"), &fclose);
    Key key(file ? read(file.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return key;
}

// A child with its standard input and output on pipes; what it writes is
// read whole, and its CPU time comes from the kernel.
struct ChildRun {
    std::string output;
    double cpu = 0;
    int status = -1;
};

ChildRun runChild(const std::vector<std::string>& command, const std::string& input,
                  const std::vector<std::string>& extraEnvironment)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e) {
        environment.emplace_back(*e);
    }
    std::vector<char*> argv;
    for (const std::string& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("cannot start " + command[0]);
    }
    // The host reads one event at a time and handles it to its end: all of
    // them can wait in the pipe, which holds far more than they take.
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(in[1]);
    ChildRun run;
    char block[65536];
    ssize_t got = 0;
    while ((got = ::read(out[0], block, sizeof block)) > 0) {
        run.output.append(block, static_cast<size_t>(got));
    }
    ::close(out[0]);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.cpu = cpuOf(usage);
    return run;
}

// The demonstration key file, the page and the bank's signature of
// scripts/run, made once in a folder of their own.
struct Demo {
    fs::path folder;
    fs::path host;
    fs::path emptyProgram;
    fs::path freshCryptoProgram;
    std::string events;
    std::string infoEvent;
    std::vector<std::string> environment;
    size_t keyFileSize = 0;
    std::string keyFileBytes;
    int signingKeyBits = 0;

    Demo()
    {
        const fs::path build = buildFolder();
        host = build / "NativeService" / "nativehost";
        emptyProgram = build / "bench" / "zs_empty_program";
        freshCryptoProgram = build / "bench" / "zs_signrun_crypto_program";
        char pattern[] = "/tmp/zs-signrun-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        folder = pattern;
        const fs::path demo = folder / "demo";
        const ChildRun made =
            runChild({(build / "tools" / "demokeyfile" / "zs_demokeyfile").string(), demo.string(),
                      kPassword},
                     "", {});
        if (made.status != 0) {
            throw std::runtime_error("zs_demokeyfile failed");
        }
        keyFileBytes = readFile(demo / "demo.key");
        keyFileSize = keyFileBytes.size();
        signingKeyBits =
            EVP_PKEY_get_bits(readPemKey(demo / "user-auth.pub.pem", &PEM_read_PUBKEY).get());
        const fs::path settings = folder / "settings";
        std::ofstream(settings) << "[Software\\Quenor\\Zantrel-Sign]\nRdhDiskPath="
                                << (demo / "demo.key").string() << "\n";
        environment = {"ZANTREL_SIGN_USER_SETTINGS=" + settings.string(),
                       "ZANTREL_SIGN_MACHINE_SETTINGS=" + (folder / "machine").string()};

        Json::Value parameters;
        std::istringstream(readFile(demo / "inputParameters.json")) >> parameters;
        const Key bank = readPemKey(demo / "bank.pem", &PEM_read_PrivateKey);
        parameters["BankSignature"] = base64(
            SignRunCrypto::signSha256(bank.get(), readFile(demo / "signed-text.bin"), false));
        Json::Value page(Json::objectValue);
        for (const std::string& name : parameters.getMemberNames()) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            page[lower] = parameters[name];
        }
        Json::Value status(Json::objectValue);
        status["width"] = 640;
        status["height"] = 480;
        Json::FastWriter writer;
        writer.omitEndingLineFeed();
        Json::Value info(Json::objectValue);
        info["eventName"] = "getNativeHostInfo";
        Json::Value start(Json::objectValue);
        start["eventName"] = "startPlugin";
        start["eventData"]["inputParameters"] = page;
        start["eventData"]["userAgent"] = "bench";
        Json::Value next(Json::objectValue);
        next["eventName"] = "buttonClick";
        next["eventData"]["buttonName"] = "button1";
        next["eventData"]["editBoxText"] = "";
        next["guiStatus"] = status;
        Json::Value password = next;
        password["eventData"]["editBoxText"] = kPassword;
        infoEvent = frame(writer.write(info));
        events = infoEvent + frame(writer.write(start)) + frame(writer.write(next)) +
                 frame(writer.write(password));
    }
    ~Demo() { fs::remove_all(folder); }
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
};

// The reference crypto of one run, on this thread.
struct Reference {
    Key userKey{nullptr, &EVP_PKEY_free};

    explicit Reference(int bits)
    {
        const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
            EVP_PKEY_keygen(context.get(), &key) != 1) {
            throw std::runtime_error("cannot make a key");
        }
        userKey.reset(key);
    }

    // The key file's key derivation and the X002 signature of the page's
    // hash value, with a key of the run's key's size.
    void sign() const
    {
        benchmark::DoNotOptimize(SignRunCrypto::deriveKeyFileKey());
        benchmark::DoNotOptimize(
            SignRunCrypto::signSha256(userKey.get(), SignRunCrypto::kSignedText, false));
    }

    // One atomic replace of a file of the key file's size.
    static void replaceFile(const fs::path& target, const std::string& bytes)
    {
        const fs::path temporary = target.string() + ".new";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.c_str(), target.c_str()) != 0) {
            throw std::runtime_error("cannot replace " + target.string());
        }
        const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
};

void WholeSignRun(benchmark::State& state)
{
    const Demo demo;
    const Reference reference(demo.signingKeyBits);
    const std::string keyParts = (demo.folder / "reference-key.parts").string();
    SignRunCrypto::writeKeyParts(reference.userKey.get(), keyParts);
    double host = 0;
    double hostStart = 0;
    double refStart = 0;
    double refSign = 0;
    double refFiles = 0;
    double freshCrypto = 0;
    for (auto _ : state) {
        // Host and reference take turns, so that the machine's load weighs
        // on both alike.
        const ChildRun run = runChild({demo.host.string()}, demo.events, demo.environment);
        if (run.status != 0 || run.output.find("sendHttpPostRequest") == std::string::npos) {
            state.SkipWithError("the host's run did not post its result");
            return;
        }
        host += run.cpu;
        hostStart += runChild({demo.host.string()}, demo.infoEvent, demo.environment).cpu;
        refStart += runChild({demo.emptyProgram.string()}, "", {}).cpu;
        const ChildRun fresh = runChild({demo.freshCryptoProgram.string(), keyParts}, "", {});
        if (fresh.status != 0) {
            state.SkipWithError("the reference crypto in a fresh process failed");
            return;
        }
        freshCrypto += fresh.cpu;
        const double beforeSign = threadCpu();
        reference.sign();
        const double afterSign = threadCpu();
        Reference::replaceFile(demo.folder / "reference.key", demo.keyFileBytes);
        const double afterFiles = threadCpu();
        refSign += afterSign - beforeSign;
        refFiles += afterFiles - afterSign;
    }
    const double n = static_cast<double>(state.iterations());
    const double ref = (refStart + refSign + refFiles) / n;
    state.counters["host_ms"] = 1000 * host / n;
    state.counters["host_start_ms"] = 1000 * hostStart / n;
    state.counters["ref_ms"] = 1000 * ref;
    state.counters["ref_start_ms"] = 1000 * refStart / n;
    state.counters["ref_sign_ms"] = 1000 * refSign / n;
    state.counters["ref_files_ms"] = 1000 * refFiles / n;
    state.counters["over_start_ms"] = 1000 * (hostStart - refStart) / n;
    state.counters["over_run_ms"] = 1000 * ((host - hostStart) - (refSign + refFiles)) / n;
    state.counters["over_goal_ms"] = 1000 * (host / n - 1.5 * ref);
    state.counters["ratio"] = ref > 0 ? host / n / ref : 0;
    state.counters["key_bits"] = demo.signingKeyBits;
    state.counters["fresh_crypto_ms"] = 1000 * freshCrypto / n;
    state.counters["openssl_start_ms"] = 1000 * (freshCrypto - refStart - refSign) / n;
    state.counters["over_fresh_ms"] = 1000 * (host - freshCrypto - refFiles) / n;
}

} // namespace

BENCHMARK(WholeSignRun)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
