/*
 * Tests the block-wise hashers, the filter that drops line breaks before hashing, and the one-shot
 * and streaming functions built around them. A hasher takes data in pieces, moves whole 64-byte
 * blocks into its chaining value and keeps the rest until more data or finish comes. Its exported
 * state and bit count therefore cover whole blocks only. Digests are compared with OpenSSL's EVP
 * interface, with known answers or with each other, and the data is cut at many places to show
 * that the cuts do not matter.
 */
#include "Common/Crypto/EbicsA00xHashFilter.h"
#include "Common/Crypto/HashFilter.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/NotSupportedException.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace SecurityApi;

namespace {

ByteArray hex(std::string_view text)
{
    return ByteArray::fromHex(text);
}

// Reference digests from OpenSSL's EVP interface, independent of the
// block-wise contexts under test.
ByteArray evpDigest(const char* name, const ByteArray& data)
{
    // The fetched digest belongs to this function and is freed below, after its use.
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.get(), data.size(), out, &length, md, nullptr);
    EVP_MD_free(md);
    return ByteArray(out, length);
}

// Repeatable test data. As 31 is odd, the bytes run through all 256 values before they repeat, so
// swapped or lost blocks change the digest.
ByteArray pattern(uint32_t length, unsigned seed = 7)
{
    ByteArray data(length, 0);
    for (uint32_t i = 0; i < length; ++i) {
        data.at(i) = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
    }
    return data;
}

// What one algorithm must show: its factory id, its OpenSSL name, its digest length in bytes and
// the chaining value before any data, in hex.
struct HasherCase {
    int32_t id;
    const char* evpName;
    uint32_t digestLength;
    const char* initialState;
};

// The state is exported in the byte order of the algorithm. SHA-1 and RIPEMD-160 both start with
// the word 67452301, but RIPEMD-160 is little-endian and so begins with 01234567.
const HasherCase kHashers[] = {
    {0, "SHA1", 20, "67452301EFCDAB8998BADCFE10325476C3D2E1F0"},
    {1, "SHA256", 32, "6A09E667BB67AE853C6EF372A54FF53A510E527F9B05688C1F83D9AB5BE0CD19"},
    {2, "RIPEMD160", 20, "0123456789ABCDEFFEDCBA9876543210F0E1D2C3"},
};

} // namespace

TEST(Hasher, FactoryRefusesUnknownIds)
{
    // The nearest ids on either side of the known 0 to 2.
    for (int32_t id : {3, -1}) {
        try {
            HasherFactory::createHasher(id);
            FAIL() << id;
        } catch (const NotSupportedException& e) {
            EXPECT_EQ(e.getMessage(), "SignHashalg '" + std::to_string(id) + "' not supported.");
            EXPECT_EQ(e.getSourceFile(), "../securityapi/source/Common/HasherFactory");
        }
    }
}

TEST(Hasher, NewHasherExportsInitialStateAndZeroCount)
{
    for (const HasherCase& c : kHashers) {
        SCOPED_TRACE(c.evpName);
        auto hasher = HasherFactory::createHasher(c.id);
        EXPECT_EQ(hasher->getAlgorithm(), c.id);
        EXPECT_EQ(hasher->getBlockSize(), 64u);
        EXPECT_EQ(hasher->getDigestLength(), c.digestLength);
        EXPECT_FALSE(hasher->hasProcessedData());
        // The count is an 8-byte number, present in full even when it is zero.
        EXPECT_EQ(hasher->getProcessedBitCount(), ByteArray(8, 0));
        EXPECT_EQ(hasher->getIntermediateHash(), hex(c.initialState));
    }
}

TEST(Hasher, OnlyWholeBlocksReachTheChainingValue)
{
    for (const HasherCase& c : kHashers) {
        SCOPED_TRACE(c.evpName);
        auto hasher = HasherFactory::createHasher(c.id);
        const ByteArray data = pattern(64);
        hasher->update(data.subArray(0, 63));
        // 63 bytes are one short of a block, so the hasher still looks unused from outside: no
        // count, no processed data, initial state.
        EXPECT_EQ(hasher->getProcessedBitCount(), ByteArray(8, 0));
        EXPECT_FALSE(hasher->hasProcessedData());
        EXPECT_EQ(hasher->getIntermediateHash(), hex(c.initialState));

        hasher->update(data.subArray(63, 1));
        // The 64th byte completes the block: 64 times 8 is 512 bits, or 0x200.
        EXPECT_EQ(hasher->getProcessedBitCount(), hex("0000000000000200"));
        EXPECT_TRUE(hasher->hasProcessedData());
        EXPECT_NE(hasher->getIntermediateHash(), hex(c.initialState));
        // Nothing pending: the digest is that of the 64 bytes.
        EXPECT_EQ(hasher->finish(), evpDigest(c.evpName, data));
    }
}

TEST(Hasher, PendingBytesWaitForTheNextBlock)
{
    for (const HasherCase& c : kHashers) {
        SCOPED_TRACE(c.evpName);
        auto split = HasherFactory::createHasher(c.id);
        auto whole = HasherFactory::createHasher(c.id);
        const ByteArray data = pattern(70);
        split->update(data.subArray(0, 10));
        // The ten waiting bytes and the first 54 of these 60 fill one block, which leaves six.
        split->update(data.subArray(10, 60));
        whole->update(data.subArray(0, 64));
        // Exactly one block reached the context, six bytes wait.
        EXPECT_EQ(split->getProcessedBitCount(), hex("0000000000000200"));
        // The state must be that of a hasher given just the first 64 bytes, so the waiting six
        // have not leaked into it.
        EXPECT_EQ(split->getIntermediateHash(), whole->getIntermediateHash());
        EXPECT_EQ(split->finish(), evpDigest(c.evpName, data));
    }
}

TEST(Hasher, ChunkingNeverChangesTheDigest)
{
    const ByteArray data = pattern(1000, 3);
    for (const HasherCase& c : kHashers) {
        SCOPED_TRACE(c.evpName);
        const ByteArray expected = evpDigest(c.evpName, data);
        // Sizes just below, at and just above a block, plus the smallest piece and nearly all or
        // all of the data at once.
        for (uint32_t chunk : {1u, 7u, 63u, 64u, 65u, 128u, 999u, 1000u}) {
            auto hasher = HasherFactory::createHasher(c.id);
            for (uint32_t offset = 0; offset < data.size(); offset += chunk) {
                // The last piece may be shorter: in steps of 7 the final one starts at 994 and has
                // 6 bytes.
                hasher->update(data.subArray(offset, std::min(chunk, data.size() - offset)));
                // Reads the low half of the count, which must stay a multiple of one block after
                // each piece.
                EXPECT_EQ(hasher->getProcessedBitCount().getUInt32(4) % 512, 0u);
            }
            EXPECT_EQ(hasher->finish(), expected) << chunk;
        }
    }
}

TEST(Hasher, FinishAndResetStartAfresh)
{
    for (const HasherCase& c : kHashers) {
        SCOPED_TRACE(c.evpName);
        auto hasher = HasherFactory::createHasher(c.id);
        // finish without any update gives the digest of empty data.
        EXPECT_EQ(hasher->finish(), evpDigest(c.evpName, ByteArray()));
        hasher->update(pattern(100));
        EXPECT_EQ(hasher->finish(), evpDigest(c.evpName, pattern(100)));
        // finish also puts the hasher back to its initial state, so it can be used again without
        // reset.
        EXPECT_EQ(hasher->getIntermediateHash(), hex(c.initialState));
        hasher->update(pattern(200));
        // Must discard both kinds of state: of the 200 bytes, three blocks are in the chaining
        // value and 8 bytes wait.
        hasher->reset();
        EXPECT_FALSE(hasher->hasProcessedData());
        hasher->update(ByteArray(std::string_view("abc")));
        EXPECT_EQ(hasher->finish(), evpDigest(c.evpName, ByteArray(std::string_view("abc"))));
    }
}

TEST(HashFunctions, OneShotDigestsKnownAnswers)
{
    const ByteArray abc(std::string_view("abc"));
    EXPECT_EQ(sha1(abc), hex("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_EQ(sha256(abc), hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_EQ(ripemd160(abc), hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"));
    EXPECT_EQ(ripemd160(ByteArray()), hex("9C1185A5C5E9FC54612808977EE8F548B2258D31"));
    // A digest may be shown, so it does not carry the sensitive mark.
    EXPECT_FALSE(sha256(abc).isSensitive());
}

TEST(HashFilter, CreateChoosesTheEbicsFilterOnlyForOne)
{
    // No filter means a null pointer, not a filter that passes everything, so callers must check
    // before use.
    EXPECT_TRUE(HashFilter::create(0).isNull());
    EXPECT_TRUE(HashFilter::create(2).isNull());
    auto filter = HashFilter::create(1);
    ASSERT_FALSE(filter.isNull());
    EXPECT_NE(dynamic_cast<EbicsA00xHashFilter*>(filter.get()), nullptr);
    filter->begin();
    EXPECT_TRUE(filter->end().empty());
}

TEST(HashFilter, DropsLineBreaksAndEndOfFileOnly)
{
    auto filter = HashFilter::create(1);
    EXPECT_EQ(filter->filter(hex("410D0A421A")), hex("4142"));
    // The neighbours 09, 0B, 0C and 1B must survive, and so must a zero byte.
    EXPECT_EQ(filter->filter(hex("00090D0A1A0B0C1B")), hex("00090B0C1B"));
    EXPECT_TRUE(filter->filter(hex("0D0A1A0D")).empty());
    EXPECT_TRUE(filter->filter(ByteArray()).empty());
    // Long runs with breaks at every alignment of the word-wise scan.
    ByteArray data;
    ByteArray expected;
    // A line feed every seven bytes falls on a different position in each successive word or
    // block.
    for (int i = 0; i < 300; ++i) {
        const unsigned char c =
            static_cast<unsigned char>(i % 7 == 0 ? 0x0A : (i % 11 == 0 ? 0x1A : 'a' + i % 26));
        data.append(c);
        if (c != 0x0A && c != 0x1A) {
            expected.append(c);
        }
    }
    EXPECT_EQ(filter->filter(data), expected);
}

TEST(HashFilter, AgreesWithAPlainLoopForAnyPlacementOfBreaks)
{
    // The filter works on 16-byte blocks with a different path near the end
    // of the data; compare it with the obvious loop on dense random breaks.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the upper half is used.
        return state >> 16;
    };
    auto filter = HashFilter::create(1);
    // Lengths up to 199 cover every remainder modulo 16, and data shorter than one block.
    for (uint32_t length = 0; length < 200; ++length) {
        for (int round = 0; round < 4; ++round) {
            ByteArray data;
            ByteArray expected;
            for (uint32_t i = 0; i < length; ++i) {
                const uint32_t r = next() % 16;
                const unsigned char c = r == 0   ? 0x0D
                                        : r == 1 ? 0x0A
                                        : r == 2 ? 0x1A
                                                 : static_cast<unsigned char>(next());
                data.append(c);
                // Tests the byte itself and not r, because the random branch can also produce one
                // of the three dropped values.
                if (c != 0x0D && c != 0x0A && c != 0x1A) {
                    expected.append(c);
                }
            }
            const ByteArray filtered = filter->filter(data);
            ASSERT_EQ(filtered.size(), expected.size()) << length;
            EXPECT_TRUE(expected.empty() || filtered == expected) << length;
        }
    }
}

TEST(HashFunctions, FilteredDigestsLeaveOutLineBreaks)
{
    EXPECT_EQ(sha256WithoutLineBreaks(hex("410D0A421A")), sha256(hex("4142")));
    EXPECT_EQ(ripemd160WithoutLineBreaks(hex("410D0A421A")), ripemd160(hex("4142")));
    // Data made only of dropped bytes hashes like empty data.
    EXPECT_EQ(sha256WithoutLineBreaks(hex("0D0A1A")), sha256(ByteArray()));
    EXPECT_EQ(sha256WithoutLineBreaks(ByteArray()), sha256(ByteArray()));
}

TEST(HashFunctions, DigestStreamMatchesTheOneShotDigestsWhereverThePiecesAreCut)
{
    // Beyond the filter's buffer, with line breaks on both sides of its
    // border.
    std::string data(65536 * 2 + 1001, 'x');
    // The step is odd, so the positions alternate between even and odd, and with them CR and LF.
    for (size_t i = 0; i < data.size(); i += 61) {
        data[i] = i % 2 == 0 ? '\r' : '\n';
    }
    // Dropped bytes on the last place before the 65536 border and the first one after it.
    data[65535] = '\x1A';
    data[65536] = '\n';
    const ByteArray whole(data);
    const struct {
        HashAlgorithmId algorithm;
        bool withoutLineBreaks;
        // The function for whole data that the stream must agree with.
        ByteArray (*oneShot)(const ByteArray&);
    } cases[] = {
        {HashAlgorithmSha1, false, &sha1},
        {HashAlgorithmSha256, false, &sha256},
        {HashAlgorithmRipemd160, false, &ripemd160},
        {HashAlgorithmSha256, true, &sha256WithoutLineBreaks},
        {HashAlgorithmRipemd160, true, &ripemd160WithoutLineBreaks},
    };
    for (const auto& c : cases) {
        const ByteArray expected = c.oneShot(whole);
        // Cuts at 0 and at the full size make one of the two pieces empty; the others lie around
        // the border and next to the ends.
        for (const size_t cut : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537),
                                 data.size() - 1, data.size()}) {
            DigestStream stream(c.algorithm, c.withoutLineBreaks);
            stream.update(std::string_view(data).substr(0, cut));
            stream.update(std::string_view(data).substr(cut));
            EXPECT_EQ(stream.finish(), expected) << c.algorithm << c.withoutLineBreaks << cut;
        }
    }
    DigestStream empty(HashAlgorithmSha256, true);
    EXPECT_EQ(empty.finish(), sha256(ByteArray()));
    // An unknown algorithm is refused on construction, before any data is given.
    EXPECT_THROW(DigestStream(static_cast<HashAlgorithmId>(7), false), NotSupportedException);
}

TEST(HashFunctions, FilteredDigestOfDataBeyondTheBufferMatchesOneCall)
{
    // 1 MiB + some, with line breaks across the buffer border.
    const uint32_t size = 1048576 + 4099;
    ByteArray data(size, 'x');
    for (uint32_t i = 0; i < size; i += 77) {
        data.at(i) = 0x0D;
        // Keeps the second byte of a pair inside the data if a pair should start on the last byte.
        if (i + 1 < size) {
            data.at(i + 1) = 0x0A;
        }
    }
    // The last byte of the first MiB is dropped, so filtering changes the data right at the
    // border.
    data.at(1048575) = 0x1A;
    const ByteArray filtered = HashFilter::create(1)->filter(data);
    EXPECT_LT(filtered.size(), size);
    EXPECT_EQ(sha256WithoutLineBreaks(data), sha256(filtered));
    EXPECT_EQ(ripemd160WithoutLineBreaks(data), ripemd160(filtered));

    // The streaming order of the signing code gives the same digest.
    auto hasher = HasherFactory::createHasher(1);
    auto filter = HashFilter::create(1);
    // Both objects are started before the first piece. The loop then runs twice, with 1048576 and
    // 4099 bytes.
    hasher->reset();
    filter->begin();
    for (uint32_t offset = 0; offset < size; offset += 1048576) {
        hasher->update(filter->filter(data.subArray(offset, std::min(1048576u, size - offset))));
    }
    // What the filter hands out at its end belongs to the data as well and must be hashed before
    // finish.
    hasher->update(filter->end());
    EXPECT_EQ(hasher->finish(), sha256(filtered));
}
