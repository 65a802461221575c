/*
 * Checks the default behaviour of the box base class through a bare test box. A table lists the
 * operations as rows holding a name, an expected outcome and a call, and one test runs the
 * callable rows and compares the text that describes what happened. Rows marked abstract or
 * concrete carry no call; the concrete defaults are exercised by the later tests, which look at
 * how the signature kind and the security method choose names, padding, hash and signing target.
 * The last tests cover ownership: the hasher handed to a default, and the parameters and logger a
 * box holds.
 */
#include "SecurityBox/BaseSecurityBox.h"

#include "BareSecurityBox.h"

#include "Common/Crypto/HasherFactory.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
#include "Core/PluginExceptions.h"
#if __has_include("Signing/IniLetter.h")
#include "Signing/IniLetter.h"
#endif
#include "SecurityBox/UnsupportedOperationException.h"
#include "support/ExceptionMessage.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using SecurityApi::PublicKeyRSA;
using ZsTest::BareSecurityBox;

namespace {

using Box = BaseSecurityBox;

// The name of an operation; taking the member's address makes sure the box
// declares it.
template <class Member> const char* named(Member, const char* name)
{
    return name;
}

// The first two texts mark rows whose call is null, so they are not compared with an outcome. The
// third must match what outcome() builds, which is the exception name, a colon, a space and the
// message. The last is the result of a call that came back although it was expected to throw, so
// such a row fails with a readable difference.
const std::string kAbstract = "(abstract)";
const std::string kConcrete = "(concrete)";
const std::string kNotImplemented = "UnsupportedOperationException: not implemented";
const std::string kReturned = "(returned)";

// The describe overloads turn an answer into the text written in the table, and overload
// resolution picks one by the exact return type. An int32_t result would be ambiguous between bool
// and uint8_t, and a char pointer would convert to bool and read "true", so an operation with a
// new return type needs its own overload.
std::string describe(bool value)
{
    return value ? "true" : "false";
}
// std::to_string promotes the byte to a number, so a zero becomes the text "0" and not a NUL
// character. This is the text the isPinBlocked and isDigitalPinBlocked rows expect.
std::string describe(uint8_t value)
{
    return std::to_string(value);
}
// The added quotes keep an empty answer visible: an empty string becomes two quote characters,
// which the table writes as the raw literal R"("")".
std::string describe(const std::string& value)
{
    return "\"" + value + "\"";
}

// The INI letter is only declared for the box; its default can be called
// where the signing code defines it.
#if __has_include("Signing/IniLetter.h")
std::string (*const kCallGetIniLetter)(Box&) = [](Box& b) {
    (void)b.getIniLetter();
    // Reached only when the default did not throw. The row expects the unsupported exception, so
    // this text makes the comparison fail.
    return kReturned;
};
#else
// With a null pointer the row stays in the table and its member is still checked at compile time,
// but the test loop skips the call.
std::string (*const kCallGetIniLetter)(Box&) = nullptr;
#endif

// One table row. Everything needed to run it is a plain function pointer taking the box, so the
// rows hold no state and can be used on whichever box the test creates.
struct Operation {
    const char* name;
    std::string expected; // what the default does, for a box that keeps it
    // Null means the row is not run. Its expected text then serves as a label only.
    std::string (*call)(Box&);
};

// Members that share a name with another operation.
using TypeNameOfMethod = std::string (Box::*)(const SecurityMethod&);
using SelectByIds = void (Box::*)(const std::string&, const std::string&, const std::string&);
using SelectByPosition = void (Box::*)(int32_t);
using MatchingAccounts = std::vector<BankingAccount> (Box::*)(const std::string&,
                                                              const std::string&,
                                                              const std::string&,
                                                              const std::string&,
                                                              const std::string&);
using NonEmptyAccounts = std::vector<BankingAccount> (Box::*)();
using StoreKey = void (Box::*)(const PublicKeyRSA&);
using StoreKeyParts = void (Box::*)(const ByteArray&, const ByteArray&, int32_t, int32_t,
                                    const std::string&);

// One row of the table by the kind of default; the member's type picks one
// of several operations of the same name.
// clang-format off
#define ABSTRACT(op) Operation{named(&Box::op, #op), kAbstract, nullptr}
// For defaults that do real work and need arguments or a particular box to be judged. Nothing is
// called from the table; the tests further down exercise them.
#define CONCRETE(op) Operation{named(&Box::op, #op), kConcrete, nullptr}
// Taking the address of an overloaded member is ambiguous without a target type, so the cast to
// the given member type selects the overload. Only the address needs this, as no call is made.
#define CONCRETE_AS(op, Member) Operation{named(static_cast<Member>(&Box::op), #op), kConcrete, nullptr}
// The extra macro arguments become the call's arguments. The lambda captures nothing, so it
// converts to the function pointer in Operation, and the cast to void lets the same macro serve
// operations with and without a result. The values merely have to fit the parameter types, because
// the row expects the call to throw.
#define NOT_IMPLEMENTED(op, ...)                                                      \
    Operation{named(&Box::op, #op), kNotImplemented,                                  \
              [](Box& b) { (void)b.op(__VA_ARGS__); return kReturned; }}
// The cast settles only which overload has its address taken. The one really called is chosen by
// the arguments, so both must point to the same overload: SelectByIds goes with three strings and
// SelectByPosition with a single 0. Nothing checks that they agree, and a mismatch would test one
// overload twice.
#define NOT_IMPLEMENTED_AS(op, Member, ...)                                           \
    Operation{named(static_cast<Member>(&Box::op), #op), kNotImplemented,             \
              [](Box& b) { (void)b.op(__VA_ARGS__); return kReturned; }}
// The answer is compared as text, so it has to be written the way describe prints it: "false" for
// a bool, "0" for a byte. If the default throws instead, outcome() yields the exception text and
// the row fails.
#define ANSWERS(op, answer)                                                           \
    Operation{named(&Box::op, #op), answer, [](Box& b) { return describe(b.op()); }}
// Proves that the call comes back without an exception, since the text is returned after it.
// Effects on the box are not looked at.
#define DOES_NOTHING(op)                                                              \
    Operation{named(&Box::op, #op), "nothing",                                        \
              [](Box& b) { b.op(); return std::string("nothing"); }}
// clang-format on

// Every operation in the order of the interface, with its default.
const std::vector<Operation>& operations()
{
    // Built on the first call and kept for the rest of the run. The order of the rows matters: the
    // not-implemented ones must follow the order of their declarations, because the test requires
    // the reported source lines to rise from row to row. A new operation therefore belongs at the
    // place its declaration has in the interface, not at the end of the list.
    static const std::vector<Operation> table = {
        // Medium capabilities and the card reader
        ABSTRACT(setCardReaderShared),
        ANSWERS(isAnnexACorrectionDisabled, "false"),
        ABSTRACT(isBankKeySupported),
        ABSTRACT(isMediumStoreSupported),
        ABSTRACT(isBankKeyStoreSupported),
        ABSTRACT(isUserIdSupported),
        ABSTRACT(isBankAccountSupported),
        ABSTRACT(getMediaId),
        ABSTRACT(getCardReaderClass),
        ABSTRACT(getSecoderCardReaderId),
        // Secoder readers
        NOT_IMPLEMENTED(getSecoderSpecification),
        ANSWERS(isChipTanSupported, "false"),
        ANSWERS(getChipTanSupportedText, R"("")"),
        NOT_IMPLEMENTED(getSecoderCharsPerLine),
        ANSWERS(isSecoderCardReader, "false"),
        ANSWERS(isSecoderTanApplicationSupported, "false"),
        ANSWERS(isSecoder2Supported, "false"),
        NOT_IMPLEMENTED(selectSecoderDefaultApplication),
        NOT_IMPLEMENTED(selectSecoderAutApplication),
        NOT_IMPLEMENTED(selectSecoderSigApplication),
        NOT_IMPLEMENTED(selectSecoderTanApplication),
        NOT_IMPLEMENTED(setSecoderCardPinMessageIndex, uint8_t{0}),
        NOT_IMPLEMENTED(setSecoderSignaturePinMessageIndex, uint8_t{0}),
        NOT_IMPLEMENTED(setSecoderTanPinMessageIndex, uint8_t{0}),
        NOT_IMPLEMENTED(confirmSecoderData, "", "", 0, ByteArray()),
        ANSWERS(isSecoderDataConfirmed, "false"),
        NOT_IMPLEMENTED(generateSecoderAC),
        NOT_IMPLEMENTED(generateSecoderACSignature),
        NOT_IMPLEMENTED(createAutHasher),
        NOT_IMPLEMENTED(createDigHasher),
        CONCRETE(generateSecoderSignature),
        // User keys and the security method
        ABSTRACT(isChipCard),
        ABSTRACT(isCustSysIdSupported),
        ABSTRACT(getCustSysId),
        ABSTRACT(getUserSignKeyNumber),
        ABSTRACT(getUserSignKeyVersion),
        NOT_IMPLEMENTED(getUserCiphKeyNumber),
        NOT_IMPLEMENTED(getUserCiphKeyVersion),
        NOT_IMPLEMENTED(updateUserKeyInfoFromSecurityMethod),
        NOT_IMPLEMENTED(updateUserKeyInfo, 0, 0, 0, 0, 0, 0),
        ABSTRACT(getUserDigSignKeyNumber),
        ABSTRACT(getUserDigSignKeyVersion),
        ABSTRACT(supportsDigitalSignature),
        ABSTRACT(getCardType),
        ABSTRACT(parseSecurityMethod),
        ABSTRACT(isValidSecurityMethod),
        ABSTRACT(getSecurityMethod),
        CONCRETE(getSecurityMethodName),
        CONCRETE_AS(getSignatureTypeName, TypeNameOfMethod),
        CONCRETE(getAuthSignatureTypeName),
        CONCRETE(getPaddingKind),
        CONCRETE(getHashKind),
        CONCRETE(getDigitalSignatureTypeName),
        CONCRETE(getDigitalPaddingKind),
        CONCRETE(getDigitalHashKind),
        // Bank-access data of the selected bank account
        ABSTRACT(getCountryCode),
        NOT_IMPLEMENTED(setCountryCode, ""),
        NOT_IMPLEMENTED(setBankCode, ""),
        ABSTRACT(getBankCode),
        ABSTRACT(getUserId),
        NOT_IMPLEMENTED(setUserId, ""),
        NOT_IMPLEMENTED(setCustSysId, ""),
        NOT_IMPLEMENTED(setCommunicationAddress, ""),
        NOT_IMPLEMENTED(getCommunicationAddress),
        NOT_IMPLEMENTED(setCommunicationAddressAddOn, ""),
        NOT_IMPLEMENTED(getCommunicationAddressAddOn),
        NOT_IMPLEMENTED(setCommunicationService, 0),
        NOT_IMPLEMENTED(getCommunicationService),
        NOT_IMPLEMENTED(setSystemId, ""),
        NOT_IMPLEMENTED(getSystemId),
        NOT_IMPLEMENTED(getCustomerIds),
        // Signature counters and bank keys
        ABSTRACT(isUserCiphKeySupported),
        ABSTRACT(isSignatureCounterSupported),
        ABSTRACT(getSignatureCounter),
        ABSTRACT(getDigitalSignatureCounter),
        ABSTRACT(isDesMedium),
        ABSTRACT(getBankSignKeyNumber),
        ABSTRACT(getBankSignKeyVersion),
        NOT_IMPLEMENTED(getBankSignKey),
        NOT_IMPLEMENTED(getBankCiphKey),
        // Signing and hashing
        CONCRETE(sign),
        ABSTRACT(signAut),
        ABSTRACT(signDig),
        CONCRETE(signHashValue),
        ABSTRACT(signHashValueAut),
        ABSTRACT(signHashValueDig),
        CONCRETE(computeHashValue),
        ABSTRACT(computeHashValueAut),
        ABSTRACT(computeHashValueDig),
        ABSTRACT(signDigitally),
        ABSTRACT(signHashValueDigitally),
        ABSTRACT(computeHashValueDigitally),
        ABSTRACT(verifySignature),
        // Public user keys and certificates
        ABSTRACT(isUserSignKeyActive),
        ABSTRACT(isUserCiphKeyActive),
        ABSTRACT(getPublicUserSignKey),
        ABSTRACT(getNewPublicUserSignKey),
        ABSTRACT(getPublicUserSignKeyModulus),
        ABSTRACT(getPublicUserSignKeyExponent),
        ABSTRACT(getPublicUserCiphKey),
        ABSTRACT(getNewPublicUserCiphKey),
        ABSTRACT(getPublicUserCiphKeyModulus),
        ABSTRACT(getPublicUserCiphKeyExponent),
        ABSTRACT(getPublicUserDigSignKey),
        ABSTRACT(getNewPublicUserDigSignKey),
        ABSTRACT(getPublicUserDigSignKeyModulus),
        ABSTRACT(getPublicUserDigSignKeyExponent),
        ABSTRACT(isCertificateSupported),
        ABSTRACT(hasUserSignKeyCertificate),
        ABSTRACT(getUserSignKeyCertificate),
        ABSTRACT(getNewUserSignKeyCertificate),
        ABSTRACT(getUserDigSignKeyCertificate),
        ABSTRACT(getNewUserDigSignKeyCertificate),
        ANSWERS(isReservedCapabilityA, "false"),
        // Bank-key updates
        NOT_IMPLEMENTED(verifyBankKeyHashValue),
        NOT_IMPLEMENTED(getBankCiphKeyNumber),
        NOT_IMPLEMENTED(getBankCiphKeyVersion),
        NOT_IMPLEMENTED(updateBankSignKey, ByteArray(), ByteArray(), 0, 0),
        NOT_IMPLEMENTED_AS(setBankSignKey, StoreKey, PublicKeyRSA()),
        NOT_IMPLEMENTED_AS(setBankSignKey, StoreKeyParts, ByteArray(), ByteArray(), 0, 0, ""),
        NOT_IMPLEMENTED(updateBankCiphKey, ByteArray(), ByteArray(), 0, 0),
        NOT_IMPLEMENTED_AS(setBankCiphKey, StoreKey, PublicKeyRSA()),
        NOT_IMPLEMENTED_AS(setBankCiphKey, StoreKeyParts, ByteArray(), ByteArray(), 0, 0, ""),
        NOT_IMPLEMENTED(activateBankSignKey),
        NOT_IMPLEMENTED(activateBankCiphKey),
        // PIN retry counters, secure messaging and transport PINs
        ANSWERS(hasCardTanApplication, "false"),
        NOT_IMPLEMENTED(getLastPinRetryCounter),
        NOT_IMPLEMENTED(resetPinRetryCounter),
        NOT_IMPLEMENTED(resetDigitalPinRetryCounter),
        NOT_IMPLEMENTED(sendSecureMessagingCommand, ByteArray()),
        NOT_IMPLEMENTED(forceSelectMF),
        ANSWERS(isReservedCapabilityB, "false"),
        ANSWERS(isPinInitial, "false"),
        ANSWERS(isDigitalPinInitial, "false"),
        NOT_IMPLEMENTED(isTransportPinSupported),
        NOT_IMPLEMENTED(isDigitalTransportPinSupported),
        NOT_IMPLEMENTED(isPinChangeOnReaderSupported),
        NOT_IMPLEMENTED(changeTransportDigitalPin),
        NOT_IMPLEMENTED(changeTransportPin),
        ANSWERS(isPinBlocked, "0"),
        ANSWERS(isDigitalPinBlocked, "0"),
        // PINs, PUKs and their rules
        NOT_IMPLEMENTED(setPin, ByteArray()),
        NOT_IMPLEMENTED(setDigitalPin, ByteArray()),
        NOT_IMPLEMENTED(setNewPin, ByteArray()),
        NOT_IMPLEMENTED(setNewDigitalPin, ByteArray()),
        ABSTRACT(isPinSet),
        ABSTRACT(isPinValid),
        ABSTRACT(isNewPinValid),
        ABSTRACT(isDigitalPinValid),
        ABSTRACT(isNewDigitalPinValid),
        ABSTRACT(getMinPinLength),
        ABSTRACT(getMaxPinLength),
        ABSTRACT(isPinNumeric),
        ABSTRACT(getMinDigitalPinLength),
        ABSTRACT(getMaxDigitalPinLength),
        ABSTRACT(isDigitalPinNumeric),
        NOT_IMPLEMENTED(hasDigitalPin),
        ANSWERS(isPinChangeSupported, "false"),
        ANSWERS(isDigitalPinChangeSupported, "false"),
        DOES_NOTHING(verifyPin),
        NOT_IMPLEMENTED(changePin),
        NOT_IMPLEMENTED(changeDigitalPin),
        ANSWERS(isPinResetSupported, "false"),
        NOT_IMPLEMENTED(setPuk, ByteArray()),
        ANSWERS(isDigitalPinResetSupported, "false"),
        NOT_IMPLEMENTED(setDigitalPuk, ByteArray()),
        NOT_IMPLEMENTED(isPukValid, ByteArray()),
        NOT_IMPLEMENTED(isDigitalPukValid, ByteArray()),
        NOT_IMPLEMENTED(getMinPukLength),
        NOT_IMPLEMENTED(getMaxPukLength),
        NOT_IMPLEMENTED(getMinDigitalPukLength),
        NOT_IMPLEMENTED(getMaxDigitalPukLength),
        // User-key activation and the INI letter
        NOT_IMPLEMENTED(activateUserKeys),
        NOT_IMPLEMENTED(activateNewUserKeys),
        NOT_IMPLEMENTED(deactivateUserKeys),
        {named(&Box::getIniLetter, "getIniLetter"), kNotImplemented, kCallGetIniLetter},
        // Bank accounts on the medium
        NOT_IMPLEMENTED_AS(selectBankAccount, SelectByIds, "", "", ""),
        NOT_IMPLEMENTED_AS(selectBankAccount, SelectByPosition, 0),
        NOT_IMPLEMENTED(getSelectedBankAccount),
        NOT_IMPLEMENTED(selectBankAccountByBankCodePattern, "", "", ""),
        NOT_IMPLEMENTED(addBankAccount, "", "", ""),
        NOT_IMPLEMENTED_AS(getBankAccounts, MatchingAccounts, "", "", "", "", ""),
        NOT_IMPLEMENTED_AS(getBankAccounts, NonEmptyAccounts),
        NOT_IMPLEMENTED(getAllBankAccounts),
        NOT_IMPLEMENTED(deleteBankAccount, 0),
        NOT_IMPLEMENTED(writeBankAccount, 0, "", "", "", "", "", ByteArray(), ByteArray(), 0, 0,
                        ByteArray(), ByteArray(), 0, 0, "", ""),
        NOT_IMPLEMENTED(updateBankAccount, "", "", "", "", 0, std::vector<std::string>()),
        NOT_IMPLEMENTED(getBankAccount),
        NOT_IMPLEMENTED(getKeyState),
        // Key files
        NOT_IMPLEMENTED(getKeyFileKind),
        NOT_IMPLEMENTED(createMedium),
        NOT_IMPLEMENTED(getMediumUserId),
        NOT_IMPLEMENTED(setMediumUserId, ByteArray()),
        NOT_IMPLEMENTED(generateUserDigSignKey),
        NOT_IMPLEMENTED(copyBankAccountToNewDisk, ""),
        NOT_IMPLEMENTED(generateSelfSignedUserKeys),
        NOT_IMPLEMENTED(createPkcs12UploadData, ByteArray()),
        // Start and release of the medium and the card reader
        NOT_IMPLEMENTED(initMedium),
        NOT_IMPLEMENTED(releaseMedium),
        NOT_IMPLEMENTED(initCardReader, nullptr),
        NOT_IMPLEMENTED(deselectCardReader),
        NOT_IMPLEMENTED(isMediumInitialized),
        NOT_IMPLEMENTED(releaseCardReader),
        ANSWERS(hasPinPad, "false"),
        ANSWERS(isSeccosCard, "false"),
        ANSWERS(isSeccos5Card, "false"),
        ANSWERS(isSeccos6Card, "false"),
        ANSWERS(isSeccos7Card, "false"),
        ANSWERS(isBdbCard, "false"),
        DOES_NOTHING(abortCardReader),
    };
    // The reference stays valid because the table is a static local, so callers can iterate over
    // it without a copy.
    return table;
}

#undef ABSTRACT
#undef CONCRETE
#undef CONCRETE_AS
#undef NOT_IMPLEMENTED
#undef NOT_IMPLEMENTED_AS
#undef ANSWERS
#undef DOES_NOTHING

// What a call does: its answer, or the class and message of what it threw.
std::string outcome(const Operation& operation, Box& box, int32_t* line)
{
    // Only exceptions derived from BaseException are turned into text. Anything else leaves this
    // function and is reported by GoogleTest as a failure of the whole test, ending the loop over
    // the remaining rows.
    try {
        return operation.call(box);
    } catch (const SecurityApi::BaseException& e) {
        // The name and the C++ class are checked separately, since an exception could carry the
        // right name without being of the right type. Catching by reference keeps the dynamic
        // type, which the cast depends on. The caller's line is written only in this branch and
        // otherwise keeps the value it came in with.
        if (e.is(UnsupportedOperationException::Name)) {
            EXPECT_NE(dynamic_cast<const UnsupportedOperationException*>(&e), nullptr);
            EXPECT_EQ(e.getSourceFile(), "pluginbasis/BaseSecurityBox") << operation.name;
            *line = e.getLine();
        }
        // Gives for example "UnsupportedOperationException: not implemented", the exact form of
        // kNotImplemented. A different exception produces its own name and message, so the failure
        // output shows what was thrown.
        return e.getName() + ": " + e.getMessage();
    }
}

// Builds a method with both parts. Which of the two a box uses for its general getters depends on
// the signature kind of the box, not on the method.
SecurityMethod ebics(int32_t auth, int32_t digital)
{
    return SecurityMethod(AuthSignatureType(auth), DigitalSignatureType(digital));
}

// Builds a method that lacks the digital part, for the cases where reading that part must fail or
// where a dispatch has no digital type to pass on.
SecurityMethod authOnly(int32_t auth)
{
    return SecurityMethod(AuthSignatureType(auth));
}

} // namespace

TEST(BaseSecurityBox, EveryOperationKeepsItsDefault)
{
    BareSecurityBox box(SignatureKindAuthentication);
    // Starting at 0 means that the first not-implemented default must report a positive line.
    int32_t previousLine = 0;
    for (const Operation& operation : operations()) {
        // Skips the abstract and concrete rows, and the INI letter row when its call is not
        // available.
        if (operation.call == nullptr) {
            continue;
        }
        // Reset for each row, so a default that fails to throw leaves 0 here and also fails the
        // line check, instead of passing with the value of the row before.
        int32_t line = 0;
        EXPECT_EQ(outcome(operation, box, &line), operation.expected) << operation.name;
        if (operation.expected == kNotImplemented) {
            // Each default reports the line of its own declaration, and the
            // declarations follow the order of the table.
            EXPECT_GT(line, previousLine) << operation.name;
            previousLine = line;
        }
    }
    // outcome() recognises the exception by the name in the class, while other code may compare
    // with the constant in ExceptionName, so the two must stay equal.
    EXPECT_EQ(UnsupportedOperationException::Name, ExceptionName::UnsupportedOperation);
}

TEST(BaseSecurityBox, SecurityMethodOperationsFollowTheSignatureKind)
{
    // Each method appears with both kinds to show that the general getters switch parts. For
    // X002/A006 the authentication kind gives X002 with padding 1 and hash 1, while the digital
    // kind gives A006 with padding 0 and hash 1. The combined name holds both parts whatever the
    // kind is.
    const struct {
        SignatureKind kind;
        SecurityMethod method;
        const char* name;
        const char* signatureTypeName;
        int32_t paddingKind;
        int32_t hashKind;
    } cases[] = {
        {SignatureKindAuthentication, ebics(AuthSignatureType::X002, DigitalSignatureType::A006),
         "X002/A006", "X002", 1, 1},
        {SignatureKindDigital, ebics(AuthSignatureType::X002, DigitalSignatureType::A006),
         "X002/A006", "A006", 0, 1},
        {SignatureKindAuthentication, ebics(AuthSignatureType::X001, DigitalSignatureType::A004),
         "X001/A004", "X001", 1, 0},
        {SignatureKindDigital, ebics(AuthSignatureType::X001, DigitalSignatureType::A004),
         "X001/A004", "A004", 2, 2},
        // Only kind 1 is digital.
        {2, ebics(AuthSignatureType::X001, DigitalSignatureType::A004), "X001/A004", "X001", 1, 0},
        {-1, ebics(AuthSignatureType::X001, DigitalSignatureType::A005), "X001/A005", "X001", 1, 0},
    };
    for (const auto& c : cases) {
        BareSecurityBox box(c.kind, c.method);
        // The method name alone would not tell the rows apart, as X001/A004 occurs with three
        // different kinds, so the kind is added to the failure output.
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(box.getSecurityMethodName(), c.name);
        EXPECT_EQ(box.getSignatureTypeName(), c.signatureTypeName);
        EXPECT_EQ(box.getPaddingKind(), c.paddingKind);
        EXPECT_EQ(box.getHashKind(), c.hashKind);
        // From here on the getters name their part explicitly. They are compared with the method's
        // own values in every row, which shows that the kind of the box has no influence on them.
        EXPECT_EQ(box.getAuthSignatureTypeName(), c.method.getAuthSignatureType().getName());
        const DigitalSignatureType digital = c.method.getDigitalSignatureType();
        // An empty optional asks for the digital type of the box's own method; a filled one would
        // be named instead.
        EXPECT_EQ(box.getDigitalSignatureTypeName(std::nullopt), digital.getName());
        EXPECT_EQ(box.getDigitalPaddingKind(), digital.getPaddingKind());
        EXPECT_EQ(box.getDigitalHashKind(), digital.getHashKind());
    }
}

TEST(BaseSecurityBox, MissingPartsFailOnlyWhereTheyAreRead)
{
    // With the authentication kind the general getters read only the authentication part, so the
    // missing digital part goes unnoticed until a digital getter asks for it.
    BareSecurityBox authBox(SignatureKindAuthentication, authOnly(AuthSignatureType::X002));
    EXPECT_EQ(authBox.getSignatureTypeName(), "X002");
    EXPECT_EQ(authBox.getPaddingKind(), 1);
    EXPECT_EQ(authBox.getHashKind(), 1);
    EXPECT_EQ(ZsTest::exactMessageOf<SecurityApi::SimpleException>(
                  [&] { authBox.getDigitalPaddingKind(); }),
              "invalid SecurityMethod");
    EXPECT_EQ(ZsTest::exactMessageOf<SecurityApi::SimpleException>(
                  [&] { authBox.getDigitalSignatureTypeName(std::nullopt); }),
              "invalid SecurityMethod");
    // A given type is named even when the box has no digital part.
    EXPECT_EQ(authBox.getDigitalSignatureTypeName(DigitalSignatureType(DigitalSignatureType::A005)),
              "A005");

    // The same method in a box of the digital kind: now the general getters lead to the missing
    // part and must throw, although the authentication part is there. They must not fall back to
    // X002.
    BareSecurityBox digitalBox(SignatureKindDigital, authOnly(AuthSignatureType::X002));
    // The unary plus turns each lambda into a plain function pointer. Without it the four lambdas
    // would have four different types and the braced list could not be deduced.
    for (auto call :
         {+[](Box& b) { b.getSignatureTypeName(); }, +[](Box& b) { b.getPaddingKind(); },
          +[](Box& b) { b.getHashKind(); }, +[](Box& b) { b.getDigitalHashKind(); }}) {
        EXPECT_EQ(ZsTest::exactMessageOf<SecurityApi::SimpleException>([&] { call(digitalBox); }),
                  "invalid SecurityMethod");
    }
    // Asking for the authentication part by name still works, since the kind of the box plays no
    // role there.
    EXPECT_EQ(digitalBox.getAuthSignatureTypeName(), "X002");
    // The method passed in replaces the box's own, but the kind still comes from the box. That is
    // why the answer is A004 and not X001, and why the box's missing digital part does no harm.
    EXPECT_EQ(
        digitalBox.getSignatureTypeName(ebics(AuthSignatureType::X001, DigitalSignatureType::A004)),
        "A004");
}

TEST(BaseSecurityBox, SecurityMethodIsReadOnEveryCall)
{
    // A005 and A006 are chosen because they differ in padding, 1 against 0. A box that remembered
    // the name or the padding from the first calls would still answer A005 and 1 after the method
    // is changed.
    BareSecurityBox box(SignatureKindDigital,
                        ebics(AuthSignatureType::X002, DigitalSignatureType::A005));
    EXPECT_EQ(box.getSignatureTypeName(), "A005");
    EXPECT_EQ(box.getPaddingKind(), 1);
    box.setSecurityMethod(ebics(AuthSignatureType::X002, DigitalSignatureType::A006));
    EXPECT_EQ(box.getSignatureTypeName(), "A006");
    EXPECT_EQ(box.getPaddingKind(), 0);
    EXPECT_EQ(box.getSecurityMethodName(), "X002/A006");
}

TEST(BaseSecurityBox, SignAndHashDispatchBySignatureKind)
{
    using Dispatch = ByteArray (*)(Box&, const ByteArray&, const Optional<SecurityMethod>&);
    // The three operations share one signature and one rule, so wrapping them as function pointers
    // lets the same cases run against each: three dispatchers with six cases make eighteen checks.
    const struct {
        const char* name;
        Dispatch dispatch;
    } dispatchers[] = {
        {"sign", [](Box& b, const ByteArray& d,
                    const Optional<SecurityMethod>& m) { return b.sign(d, m); }},
        {"signHashValue", [](Box& b, const ByteArray& d,
                             const Optional<SecurityMethod>& m) { return b.signHashValue(d, m); }},
        {"computeHashValue",
         [](Box& b, const ByteArray& d, const Optional<SecurityMethod>& m) {
             return b.computeHashValue(d, m);
         }},
    };
    const struct {
        SignatureKind kind;
        Optional<SecurityMethod> method;
        // The suffix of the member that must be reached, Aut or Dig, followed by the type it must
        // receive. A dash stands for no type being passed on.
        const char* target;
        const char* type;
    } cases[] = {
        {SignatureKindAuthentication, std::nullopt, "Aut", "-"},
        {SignatureKindAuthentication, ebics(AuthSignatureType::X001, DigitalSignatureType::A006),
         "Aut", "X001"},
        {SignatureKindDigital, std::nullopt, "Dig", "-"},
        {SignatureKindDigital, ebics(AuthSignatureType::X001, DigitalSignatureType::A006), "Dig",
         "A006"},
        // Without a digital part the box's own digital type applies.
        {SignatureKindDigital, authOnly(AuthSignatureType::X001), "Dig", "-"},
        // An empty method has neither part.
        {SignatureKindAuthentication, SecurityMethod(), "Aut", "-"},
    };
    for (const auto& d : dispatchers) {
        for (const auto& c : cases) {
            // The box's own method, X002/A005, shares no type with the cases. If a dispatcher
            // filled in the box's type instead of passing nothing, X002 or A005 would show up
            // where a dash is expected.
            BareSecurityBox box(c.kind, ebics(AuthSignatureType::X002, DigitalSignatureType::A005));
            const ByteArray answer = d.dispatch(box, ByteArray(std::string("data")), c.method);
            // The test box answers with a text that names the call it received. For sign with the
            // digital kind and the method X001/A006 this is "signDig(data, A006)", which covers
            // the target, the data and the type in one comparison.
            EXPECT_EQ(answer.toStdString(),
                      std::string(d.name) + c.target + "(data, " + c.type + ")")
                << d.name << " kind " << c.kind;
        }
    }
}

TEST(BaseSecurityBox, SecoderSignatureDefaultIsEmptyAndLetsTheHasherGo)
{
    BareSecurityBox box(SignatureKindAuthentication);
    HeapObjectPtr<SecurityApi::Hasher> hasher =
        SecurityApi::HasherFactory::createHasher(SecurityApi::HashAlgorithmSha256);
    // The weak pointer has to be taken before the move, because hasher no longer refers to the
    // object afterwards. It does not count as an owner and so cannot keep the hasher alive itself.
    const SecurityApi::HeapObjectWeakPtr<SecurityApi::Hasher> watch(hasher);
    // The move hands over the only strong reference. When the call is done, a hasher that is still
    // alive would have to be held by the box.
    const ByteArray signature = box.generateSecoderSignature(std::move(hasher));
    EXPECT_EQ(signature.size(), 0u);
    EXPECT_EQ(watch.get(), nullptr);
    // A null hasher is accepted too and leads to the same empty signature.
    EXPECT_EQ(box.generateSecoderSignature(nullptr).size(), 0u);
}

TEST(BaseSecurityBox, KeepsParametersAndLoggerAndReleasesLoggerFirst)
{
    const ZsTest::SettingsSandbox settings;

    // Tells at its end whether the parameters were still held.
    class WatchingLogger : public Logger {
    public:
        WatchingLogger(SecurityApi::HeapObjectWeakPtr<InputParameters> parameters, bool* alive)
            : parameters_(std::move(parameters)), alive_(alive)
        {
        }
        // Runs when the last reference to the logger goes. A weak pointer that has already become
        // null means the parameters were destroyed before the logger.
        ~WatchingLogger() override { *alive_ = parameters_.get() != nullptr; }

    private:
        // Must be weak: a strong reference would keep the parameters alive until the logger ends,
        // making the check pass in either order, and it would also raise the reference count
        // tested below.
        SecurityApi::HeapObjectWeakPtr<InputParameters> parameters_;
        // Points to a local variable of the test, which is declared before the logger and so
        // outlives it.
        bool* alive_;
    };

    HeapObjectPtr<InputParameters> parameters = makeHeapObject<InputParameters>();
    const SecurityApi::HeapObjectWeakPtr<InputParameters> watchParameters(parameters);
    // Starts as false, so the test also fails when the logger is not destroyed at all by the time
    // it is read.
    bool parametersAliveWhenLoggerEnded = false;
    HeapObjectPtr<Logger> logger(
        new WatchingLogger(watchParameters, &parametersAliveWhenLoggerEnded));

    HeapObjectPtr<BareSecurityBox> box = makeHeapObject<BareSecurityBox>(
        SignatureKindAuthentication, SecurityMethod(), parameters, logger);
    EXPECT_EQ(box->getInputParameters(), parameters);
    EXPECT_EQ(box->getLogger(), logger);
    EXPECT_EQ(parameters->getReferenceCount(), 2); // ours and the box's
    // Giving up the test's own references leaves the box as the sole owner, so that its end
    // decides the order in which both objects go.
    parameters.release();
    logger.release();
    // Stops the test here if the box did not hold the parameters, since the order seen after its
    // release would then mean nothing.
    ASSERT_NE(watchParameters.get(), nullptr);

    // Destroying the box must first let the logger go and then the parameters. In the opposite
    // order the logger's destructor would find the weak pointer null and write false.
    box.release();
    EXPECT_EQ(watchParameters.get(), nullptr);
    EXPECT_TRUE(parametersAliveWhenLoggerEnded);

    // Both arguments are optional; a box made without them answers null pointers, so callers have
    // to check before they use the logger or the parameters.
    BareSecurityBox quiet(SignatureKindAuthentication);
    EXPECT_TRUE(quiet.getLogger().isNull());
    EXPECT_TRUE(quiet.getInputParameters().isNull());
}
