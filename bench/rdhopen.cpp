// Opening an RDH-2 key file with 10 bank accesses: read and split the file,
// derive both file keys from the password (10000 iterations), check the MAC
// and decrypt the 20 user keys. The derivation should dominate; the
// reference is what two separate PKCS5_PBKDF2_HMAC runs for the two keys
// cost, measured in the same run.
#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhKeyDerivation.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace SecurityApi;

namespace {

// The file's key derivation, its header and the reference runs all use this count, so both
// benchmarks stay comparable when it changes.
constexpr uint32_t kIterations = 10000;
constexpr int kAccesses = 10;
constexpr std::string_view kPassword = "Pa55wort-fuer-die-Schluesseldatei.";

const ByteArray& salt()
{
    static const ByteArray bytes(RdhDiskFileHeader::kSaltLength, 0x5A);
    return bytes;
}

// The key file, written once per process into the temporary folder.
const std::string& keyFile()
{
    // The static initialiser runs on the first call only, and later calls just return the path.
    // The RSA key generation and the derivation in here are slow, so the first call has to come
    // before a timed loop.
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / "zs-bench-rdhopen.key").string();
        const RdhKeyDerivation derivation(RdhKeyDerivation::Variant::Rdh2);
        const RdhKeyDerivation::FileKeys keys =
            derivation.deriveKeys(ByteArray(kPassword), salt(), kIterations);
        // Lengths are in bytes, so 256 means 2048 bits. All accesses share these two keys, which
        // saves generating 20, yet each access still carries its own two encrypted copies to
        // decrypt.
        const RsaPrivateKey signing = RsaPrivateKey::generate(256);
        const RsaPrivateKey decryption = RsaPrivateKey::generate(256);
        std::vector<ByteArray> accesses;
        for (int i = 0; i < kAccesses; ++i) {
            Rdh2DiskFileBankConnection access;
            access.setCountryCode(ByteArray(std::string_view("280")));
            // Gives each access its own eight-digit bank code, 10000000 to 10000009. An index of
            // 10 would make it nine digits long.
            access.setBankCode(ByteArray("1000000" + std::to_string(i)));
            access.setUserId(ByteArray(std::string_view("USER")));
            access.setSigningKey(1, signing);
            access.setDecryptionKey(1, decryption);
            accesses.push_back(access.encode(keys.cipherKey));
        }
        // The salt and count stored here must be the ones passed to deriveKeys above. Opening the
        // file derives its keys from them, and with other values the MAC check would fail.
        ByteArray header = ByteArray::fromHex("0100");
        header.append(salt());
        header.append(ByteArray(static_cast<int32_t>(kIterations), 4, true));
        Rdh2DiskFileDate date;
        DiskFile(file).write(
            RdhDiskFileLayout::write(header, accesses, {}, date.encode(), keys.macKey, derivation));
        return file;
    }();
    return path;
}

void onStatus(void*, int32_t) {}

int32_t onMedia(void*, int32_t)
{
    return 0;
}

int32_t onPin(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
{
    // The buffer comes from the caller's allocator. The 34 characters need 35 bytes, as the
    // terminating zero is not part of the view's size.
    char* text = static_cast<char*>(allocate(kPassword.size() + 1));
    std::memcpy(text, kPassword.data(), kPassword.size());
    text[kPassword.size()] = '\0';
    *pin = text;
    return 0;
}

void openFileWithTenAccesses(benchmark::State& state)
{
    const CallBackContainer callbacks(nullptr, &onStatus, &onMedia, &onPin, nullptr);
    const DiskFile file(keyFile());
    for (auto _ : state) {
        // A new medium in each pass makes start() do the whole opening again, with no state kept
        // from the pass before.
        Rdh2Disk medium(file, callbacks, false);
        medium.start();
        benchmark::DoNotOptimize(medium.getBankConnections().count());
    }
}

void twoPbkdf2Runs(benchmark::State& state)
{
    unsigned char cipherKey[RdhKeyDerivation::kCipherKeyLength];
    // 20 bytes are one SHA-1 output, so this key takes a single PBKDF2 block of 10000 iterations.
    unsigned char macKey[20];
    for (auto _ : state) {
        // Each call begins again at the first block, so the bytes both keys have in common are
        // computed twice.
        PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), salt().get(),
                          static_cast<int>(salt().size()), kIterations, EVP_sha1(), sizeof(macKey),
                          macKey);
        PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), salt().get(),
                          static_cast<int>(salt().size()), kIterations, EVP_sha1(),
                          sizeof(cipherKey), cipherKey);
        benchmark::DoNotOptimize(cipherKey);
        benchmark::DoNotOptimize(macKey);
    }
}

} // namespace

BENCHMARK(openFileWithTenAccesses)->Unit(benchmark::kMillisecond);
BENCHMARK(twoPbkdf2Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
