// Decoding the user key rings of an RDH-1 key file: 10 rings, each with a
// 768-bit signing and cipher key, as an opened file decodes them (ring MAC,
// then per key pair the private key record decrypted and split, the RSA key
// made from its seven values and the checksum checked). The reference makes
// the same primitive calls directly on the same bytes (retail MAC,
// TripleDes::decrypt, the FF padding, mdc2, RsaPrivateKey from seven values),
// measured in the same run; the records should add little to them.
#include "CardCommon/TlvElement.h"
#include "Common/Crypto/Des.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

using namespace SecurityApi;

namespace {

constexpr int kRings = 10;

struct Rings {
    ByteArray keyName = userIdToKeyName(ByteArray(std::string_view("benchuser")));
    ByteArray passwordKey =
        derivePasswordKey(ByteArray(std::string_view("Pa55wort-fuer-RDH1.")), keyName);
    ByteArray macKey =
        deriveMacKey(passwordKey, ByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
    std::vector<TlvElement> elements;
};

const Rings& rings()
{
    static const Rings made = [] {
        Rings r;
        const RsaPrivateKey signing = RsaPrivateKey::generate(96);
        const RsaPrivateKey cipher = RsaPrivateKey::generate(96);
        for (int i = 0; i < kRings; ++i) {
            Rdh1DiskFileUserKeyRing ring(r.keyName);
            ring.setKeyRingNumber(static_cast<uint16_t>(i + 1));
            ring.addSigningKey(1, signing);
            ring.addCipherKey(1, cipher);
            r.elements.emplace_back(ByteArray(kRdh1UserKeyRingTag),
                                    ring.encode(r.passwordKey, r.macKey));
        }
        return r;
    }();
    return made;
}

void decodeTenRings(benchmark::State& state)
{
    const Rings& r = rings();
    for (auto _ : state) {
        for (const TlvElement& element : r.elements) {
            Rdh1DiskFileUserKeyRing ring(r.keyName);
            ring.decode(element, r.passwordKey, r.macKey);
            benchmark::DoNotOptimize(ring.getUserKeys().count());
        }
    }
}

// One key pair at offset k of the ring value, by the primitives alone.
uint32_t keyPairDirectly(const ByteArray& value, uint32_t k, const ByteArray& passwordKey)
{
    const ByteArray zero(8, 0);
    const uint32_t n = value.getUInt16(k + 264);
    const ByteArray plain =
        Padding::removeFFPadding(TripleDes::decrypt(passwordKey, value.subArray(k + 272, n), zero));
    ByteArray parts[7];
    for (uint32_t i = 0; i < 7; ++i) {
        parts[i] =
            plain.subArray(plain.getUInt16(12 + 4 * i), (plain.getUInt16(14 + 4 * i) + 7) / 8);
    }
    const RsaPrivateKey key(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    benchmark::DoNotOptimize(key.getModulusBitLength());
    const ByteArray digest = mdc2(Padding::addFFPadding(value.subArray(k, 272 + n)));
    const ByteArray checksum =
        TripleDes::decrypt(passwordKey, value.subArray(k + 272 + n, 16), zero);
    benchmark::DoNotOptimize(digest == checksum);
    return 288 + n;
}

void samePrimitivesDirectly(benchmark::State& state)
{
    const Rings& r = rings();
    std::vector<ByteArray> values;
    for (const TlvElement& element : r.elements) {
        values.push_back(element.getValue());
    }
    for (auto _ : state) {
        for (const ByteArray& value : values) {
            const uint32_t length = value.size();
            const ByteArray mac = Des::computeRetailMac(r.macKey, value.subArray(5, length - 13));
            benchmark::DoNotOptimize(mac == value.subArray(length - 8, 8));
            uint32_t offset = Rdh1DiskFileUserKeyRing::kHeaderLength;
            for (int entry = 0; entry < 2; ++entry) {
                offset += 15 + keyPairDirectly(value, offset + 15, r.passwordKey);
            }
        }
    }
}

} // namespace

BENCHMARK(decodeTenRings)->Unit(benchmark::kMillisecond);
BENCHMARK(samePrimitivesDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
