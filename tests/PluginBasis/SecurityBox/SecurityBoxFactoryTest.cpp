/*
 * Checks the six security box factories, which differ in medium and protocol family. The tests ask
 * them for their capabilities, for the security methods they accept and for the medium kinds and
 * file names they derive from disk types and paths; the last one lets the two key file factories
 * create a box and reads the arguments back. The factories are constant objects shared by the
 * tests, so no test changes them for another. New file names depend on the files in the folder
 * instead.
 */
#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CardSecurityBoxFactorySecoder.h"
#include "SecurityBox/SoftSecurityBoxEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"
#include "SecurityBox/SoftSecurityBoxHBCI.h"
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ZeroradaRudazazUdozar;

namespace {

const CardSecurityBoxFactoryHBCI cardHbci;
const CardSecurityBoxFactoryEBICS cardEbics;
const CardSecurityBoxFactorySecoder cardSecoder;
const SoftSecurityBoxFactoryHBCI softHbci;
const SoftSecurityBoxFactoryEBICS softEbics;
const SystemStoreSecurityBoxFactory systemStore;

TEST(SecurityBoxFactory, ProtocolFamilyAndCapabilitiesPerFactory)
{
    struct Row {
        const char* name;
        // Held by reference because the rows name objects of different derived classes, which a
        // copy as the base type would cut down.
        const SecurityBoxFactory& factory;
        int32_t family;
        bool digital;
    };
    // Secoder has the family 2 to itself, while the system store shares 1 with EBICS. Digital
    // signatures go with family 1: its three rows are true, the others false.
    const Row rows[] = {
        {"card HBCI", cardHbci, 0, false},       {"card EBICS", cardEbics, 1, true},
        {"card Secoder", cardSecoder, 2, false}, {"soft HBCI", softHbci, 0, false},
        {"soft EBICS", softEbics, 1, true},      {"system store", systemStore, 1, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.factory.protocolFamily, row.family) << row.name;
        EXPECT_EQ(row.factory.supportsDigitalSignature(), row.digital) << row.name;
    }
    EXPECT_FALSE(cardHbci.isSecoder());
    EXPECT_FALSE(cardEbics.isSecoder());
    EXPECT_TRUE(cardSecoder.isSecoder());
    EXPECT_FALSE(softHbci.supportsDigitalSignature2());
    EXPECT_TRUE(softEbics.supportsDigitalSignature2());
}

TEST(SecurityBoxFactory, SecurityMethodsFollowThePluginType)
{
    struct Row {
        const char* text;
        bool hbci;   // card HBCI, card Secoder, soft HBCI
        bool ebics;  // card EBICS, soft EBICS
        bool system; // certificate store
    };
    // The system store is narrower than the EBICS factories: it takes A005 with X001 or X002 but
    // refuses A004 and A006. Empty or senseless text gives false and no exception.
    const Row rows[] = {
        {"RDH9", true, false, false},      {"RDH10", true, false, false},
        {"RDH4", false, false, false},     {"X002/A006", false, true, false},
        {"X001/A005", false, true, true},  {"X002/A005", false, true, true},
        {"X001/A004", false, true, false}, {"", false, false, false},
        {"nonsense", false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cardHbci.isValidSecurityMethod(row.text), row.hbci) << row.text;
        EXPECT_EQ(cardSecoder.isValidSecurityMethod(row.text), row.hbci) << row.text;
        EXPECT_EQ(softHbci.isValidSecurityMethod(row.text), row.hbci) << row.text;
        EXPECT_EQ(cardEbics.isValidSecurityMethod(row.text), row.ebics) << row.text;
        EXPECT_EQ(softEbics.isValidSecurityMethod(row.text), row.ebics) << row.text;
        EXPECT_EQ(systemStore.isValidSecurityMethod(row.text), row.system) << row.text;
    }
    EXPECT_EQ(cardSecoder.parseSecurityMethod("RDH9").toString(), "RDH9");
    // Parsing accepts more than the validity check: the store parses X002/A006 although the table
    // above shows it as invalid. A parsed method therefore still needs isValidSecurityMethod. Text
    // of the other family, such as RDH9 for EBICS, throws.
    EXPECT_EQ(systemStore.parseSecurityMethod("X002/A006").toString(), "X002/A006");
    EXPECT_THROW(cardEbics.parseSecurityMethod("RDH9"), SecurityApi::NotSupportedException);
}

TEST(SecurityBoxFactory, DiskTypeToMediumKind)
{
    struct Row {
        const char* diskType;
        int32_t hbci;
        int32_t ebics;
    };
    // Upper and lower case make no difference, and an empty or unknown disk type falls back to 1
    // in both columns. EBICS just separates PKCS12, which gives 3, from the rest. HBCI separates
    // rdh1 and RDH10, while PKCS12 gets the same 1 as the fallback.
    const Row rows[] = {
        {"PKCS12", 1, 3}, {"pkcs12", 1, 3}, {"rdh1", 0, 1}, {"RDH10", 2, 1},
        {"rdh2", 1, 1},   {"", 1, 1},       {"disk", 1, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(softHbci.diskTypeToMediumKind(row.diskType), row.hbci) << row.diskType;
        EXPECT_EQ(softEbics.diskTypeToMediumKind(row.diskType), row.ebics) << row.diskType;
    }
}

TEST(SecurityBoxFactory, MediumFileNames)
{
    // The HBCI factory returns the path untouched, even an empty one; the version numbers below
    // come from the EBICS factory.
    EXPECT_EQ(softHbci.makeMediumFileName(""), "");
    EXPECT_EQ(softHbci.makeMediumFileName("/keys/user.key"), "/keys/user.key");

    ZsTest::TempDir dir;
    // The closing slash matters for the call with the bare folder: without it the folder's own
    // name would look like a file name without extension, as in the "plain" case.
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "user.p12"), folder + "user-V0001.p12");
    // The free version was claimed: the next new name takes the following one.
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "user.p12"), folder + "user-V0002.p12");
    // The temporary stream is closed at the end of this statement, so the file exists when the
    // next call looks for it. Version 3 is then taken, and the number in the name is raised to 4
    // instead of a second suffix being added.
    std::ofstream(folder + "bank-V0003.key") << "x";
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "bank-V0003.key"), folder + "bank-V0004.key");
    // The version goes before the last dot, so "a.b.c" becomes "a.b-V0001.c". A name without
    // extension gets ".key", and a bare folder gets a default name as well.
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "a.b.c"), folder + "a.b-V0001.c");
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "plain"), folder + "plain-V0001.key");
    EXPECT_EQ(softEbics.makeMediumFileName(folder), folder + "Zantrel-V0001.key");
    // A version already in the name is kept when it is free, but written with four digits: V7
    // becomes V0007.
    EXPECT_EQ(softEbics.makeMediumFileName(folder + "key-V7.p12"), folder + "key-V0007.p12");
}

TEST(SecurityBoxFactory, KeyFileFactoriesCreateTheirBoxWithTheArgumentsGiven)
{
    const SecurityApi::HeapObjectPtr<InputParameters> params =
        SecurityApi::makeHeapObject<InputParameters>();
    // The test creates no file under this path, so making the box must not need one. The flags on
    // either side of params are true and false here and the other way round in the EBICS call, so
    // mixing them up would show in the checks.
    const SecurityApi::HeapObjectPtr<BaseSecurityBox> hbci =
        softHbci.createSecurityBox(std::nullopt, SignatureKindAuthentication, nullptr,
                                   "/keys/a.key", nullptr, MediumKind::Rdh10, true, params, false);
    // The factory returns a base class pointer; the cast gives null for any other class and so
    // proves the concrete type.
    const auto* hbciBox = dynamic_cast<SoftSecurityBoxHBCI*>(hbci.get());
    ASSERT_NE(hbciBox, nullptr);
    EXPECT_EQ(hbci->getKeyFileKind(), MediumKind::Rdh10);
    EXPECT_FALSE(hbci->isBankKeySupported());
    EXPECT_TRUE(hbci->isAnnexACorrectionDisabled());
    EXPECT_FALSE(hbci->getSecurityMethod().isValid());
    EXPECT_EQ(hbci->getInputParameters(), params);

    const SecurityApi::HeapObjectPtr<BaseSecurityBox> ebics = softEbics.createSecurityBox(
        softEbics.parseSecurityMethod("X002/A006"), SignatureKindDigital, nullptr, "/keys/a.p12",
        nullptr, MediumKind::Pkcs12, false, params, true);
    ASSERT_NE(dynamic_cast<SoftSecurityBoxEBICS*>(ebics.get()), nullptr);
    EXPECT_EQ(ebics->getKeyFileKind(), MediumKind::Pkcs12);
    EXPECT_EQ(ebics->getSecurityMethod().toString(), "X002/A006");
    EXPECT_EQ(ebics->getSignatureKind(), SignatureKindDigital);
    // The call has no argument for this: the minimum of 6 comes with the box the factory creates.
    EXPECT_EQ(ebics->getMinPinLength(), 6);
    EXPECT_TRUE(ebics->isBankKeySupported());
    EXPECT_FALSE(ebics->isAnnexACorrectionDisabled());
}

} // namespace
