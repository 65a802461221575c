/*
 * Checks which bytes go into the hash of order data and which algorithm is used for each signature
 * type, and what the logger records about it. The expected digests come from calling the hash
 * functions directly on bytes written out by hand. The A types drop line breaks and Ctrl-Z unless
 * the call without filter is used; the RDH types hash the data unchanged either way.
 */
#include "Signing/HashValues.h"

#include "Common/Crypto/HashFunctions.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Holds all three characters that the filter drops: CR, LF and Ctrl-Z (1A). Filtered, "ABCD" is
// left.
const ByteArray kOrderData(std::string("AB\r\nCD\x1A"));

TEST(HashValues, DigitalTypesHashWithOrWithoutTheFilter)
{
    const ByteArray letters(std::string("ABCD"));
    // In the A006 case the filter leaves nothing, so the digest is that of empty input and not an
    // error. The RDH3 case has the filter on and still expects the hash of the unfiltered bytes.
    const struct {
        int32_t type;
        bool filter;
        ByteArray data;
        ByteArray expected;
    } cases[] = {
        {DigitalSignatureType::A005, true, kOrderData, SecurityApi::sha256(letters)},
        {DigitalSignatureType::A005, false, kOrderData, SecurityApi::sha256(kOrderData)},
        {DigitalSignatureType::A004, true, kOrderData, SecurityApi::ripemd160(letters)},
        {DigitalSignatureType::A006, true, ByteArray(std::string("\r\n\x1A")),
         SecurityApi::sha256(ByteArray())},
        {DigitalSignatureType::RDH3, true, kOrderData, SecurityApi::ripemd160(kOrderData)},
        {DigitalSignatureType::RDH10, true, ByteArray(), SecurityApi::sha256(ByteArray())},
    };
    for (const auto& c : cases) {
        const DigitalSignatureType type(c.type);
        const ByteArray digest = c.filter
                                     ? computeDigitalHashValue(nullptr, type, c.data)
                                     : computeDigitalHashValueWithoutFilter(nullptr, type, c.data);
        EXPECT_EQ(digest, c.expected) << type.getName() << c.filter;
    }
}

// Neither type filters: the line break and Ctrl-Z are part of both expected digests.
TEST(HashValues, AuthenticationTypesHashByTheirKind)
{
    EXPECT_EQ(computeAuthHashValue(nullptr, AuthSignatureType(AuthSignatureType::RDH3), kOrderData),
              SecurityApi::sha1(kOrderData));
    EXPECT_EQ(computeAuthHashValue(nullptr, AuthSignatureType(AuthSignatureType::X002), kOrderData),
              SecurityApi::sha256(kOrderData));
}

TEST(HashValues, TheDebugEntryNamesTypeFilterAndDigest)
{
    const ZsTest::SettingsSandbox settings;
    const struct {
        int which; // 0 filtered, 1 unfiltered
        int32_t type;
        // The RDH types have no suffix, as the filter does not apply to them. The search text ends
        // with a line break right after it, so an unexpected note would make the search fail.
        const char* suffix;
    } cases[] = {{0, DigitalSignatureType::A005, " (with hashing filter)"},
                 {1, DigitalSignatureType::A005, " (without hashing filter)"},
                 {0, DigitalSignatureType::RDH10, ""},
                 {1, DigitalSignatureType::RDH10, ""}};
    for (const auto& c : cases) {
        // A new logger for each case, so that an entry of an earlier case cannot satisfy the
        // search.
        const HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
        const DigitalSignatureType type(c.type);
        const ByteArray digest =
            c.which == 0 ? computeDigitalHashValue(logger, type, kOrderData)
                         : computeDigitalHashValueWithoutFilter(logger, type, kOrderData);
        const std::string entry = "[DBG]";
        const std::string text = logger->getTraceText();
        EXPECT_NE(text.find(entry), std::string::npos);
        EXPECT_NE(text.find("HashValue computed.\n"), std::string::npos);
        EXPECT_NE(text.find("SignatureType : " + type.getName() + c.suffix + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("HashValue     : " + digest.toHexString() + "\n"), std::string::npos);
    }
}

} // namespace
