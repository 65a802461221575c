/*
 * Builds RDH-2 and RDH-10 key files for tests straight from the record classes, and opens media on
 * such files. writeRdhKeyFile chooses the salt and the RSA keys, picks the record types that fit
 * the kind, and lets fileBytes encode the records, derive the file keys and join everything into
 * the bytes it then writes to disk. The two medium functions work from a path alone and share no
 * state with the writer. Where companions are made, each gets a raw pointer to the medium, so the
 * medium must exist first and outlive them.
 */
#include "support/RdhKeyFileMaker.h"

#include "Common/Files/DiskFile.h"
#include "Common/Values/KeyState.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskBankManager.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"
#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh10Disk/Rdh10DiskKeyGenerator.h"
#include "Rdh10Disk/Rdh10DiskKeyInfoManager.h"
#include "Rdh10Disk/Rdh10DiskKeyManager.h"
#include "Rdh10Disk/Rdh10DiskKeyStateManager.h"
#include "Rdh10Disk/Rdh10DiskPublicKeyStore.h"
#include "Rdh10Disk/Rdh10DiskSignatureCountManager.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskBankManager.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "Rdh2Disk/Rdh2DiskKeyGenerator.h"
#include "Rdh2Disk/Rdh2DiskKeyInfoManager.h"
#include "Rdh2Disk/Rdh2DiskKeyManager.h"
#include "Rdh2Disk/Rdh2DiskKeyStateManager.h"
#include "Rdh2Disk/Rdh2DiskPublicKeyStore.h"
#include "Rdh2Disk/Rdh2DiskSignatureCountManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyGenerator.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyInfoManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyStateManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsPublicKeyStore.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureCountManager.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhKeyDerivation.h"

#include <vector>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

// Serves the media whose companions are constructed from the medium pointer and nothing else. The
// type arguments must stand in the order of the template's parameters, as each one fills a fixed
// member of the result.
template <class Medium, class KeyStates, class Banks, class PublicKeys, class KeyInfo,
          class Counter, class Keys, class Generator>
RdhMediumWithCompanions withCompanions(std::unique_ptr<Medium> medium)
{
    RdhMediumWithCompanions made;
    // Taken before the move below, after which medium.get() would give null.
    Medium* raw = medium.get();
    made.keyStates = std::make_unique<KeyStates>(raw);
    made.banks = std::make_unique<Banks>(raw);
    made.publicKeys = std::make_unique<PublicKeys>(raw);
    made.keyInfo = std::make_unique<KeyInfo>(raw);
    made.counter = std::make_unique<Counter>(raw);
    made.keys = std::make_unique<Keys>(raw);
    made.generator = std::make_unique<Generator>(raw);
    // Moving the unique_ptr hands over ownership but leaves the medium at its address, so the
    // pointers the companions hold stay valid.
    made.medium = std::move(medium);
    return made;
}

ByteArray text(const std::string& value)
{
    return ByteArray(value);
}

// A header of the variant with a salt and a count, as if read from a file.
template <class Header> Header headerWith(const ByteArray& salt, uint32_t count)
{
    // The order of the parts is fixed: for RDH-10 two leading bytes, then the two bytes common to
    // both variants, the salt and the count. An RDH-10 value is thus two bytes longer than an
    // RDH-2 value with the same salt.
    ByteArray value;
    if constexpr (std::is_same_v<Header, SecurityApi::Rdh10DiskFileHeader>) {
        value.append(ByteArray::fromHex("0A00"));
    }
    value.append(ByteArray::fromHex("0100"));
    value.append(salt);
    value.append(ByteArray(static_cast<int32_t>(count), 4, true));
    Header header;
    header.parse({SecurityApi::RdhTlvCodec::headerTag(), value});
    return header;
}

// Encodes one whole file in memory and leaves both the disk and `made` unchanged. The caller must
// have set the options, the salt and the four key pointers before, and the four record types must
// belong to the same RDH variant as the `variant` argument, since the types decide the record
// format and the argument decides the key derivation.
template <class Connection, class BankKey, class Header, class Date>
ByteArray fileBytes(RdhKeyFile& made, SecurityApi::RdhKeyDerivation::Variant variant)
{
    const RdhKeyFileOptions& options = made.options;
    const SecurityApi::BankingAccount account = rdhTestAccount();
    Connection connection;
    connection.setCountryCode(text(account.getCountryCode()));
    connection.setBankCode(text(account.getBankCode()));
    connection.setBankName(text(account.getBankName()));
    connection.setUserId(text(account.getUserId()));
    // The record gets one customer id, the first; further ids of an account would not reach the
    // file.
    connection.setCustomerId(text(account.getCustomerId(0)));
    connection.setCustSysId(text(account.getCustSysId()));
    connection.setCommunicationService(account.getCommunicationService());
    connection.setCommunicationAddress(text(account.getCommunicationAddress()));
    // The key state below comes from the options in either case. A test that turns the user keys
    // off but keeps the default flags therefore gets a record that calls its keys active and holds
    // none.
    if (options.withUserKeys) {
        connection.setSigningKey(1, made.userSigningKey->privateKey);
        connection.setDecryptionKey(1, made.userDecryptionKey->privateKey);
    }
    connection.setKeyState(options.keyState);

    // The header written at the end carries the same salt and iteration count as are used here.
    // Both must come from `made`, or a reader would derive other keys from the right password and
    // could neither decrypt the connections nor confirm the MAC.
    const SecurityApi::RdhKeyDerivation derivation(variant);
    const SecurityApi::RdhKeyDerivation::FileKeys keys =
        derivation.deriveKeys(text(options.password), made.salt, options.iterationCount);
    // The public exponent 65537 as three bytes. It is fixed here and not read from the key, so the
    // bank's test keys must have this exponent for the records to match them.
    const ByteArray exponent = ByteArray::fromHex("010001");
    std::vector<ByteArray> bankKeys;
    // The two bank key records differ in the type argument, 1 for signing and 2 for encryption,
    // and in the modulus. They repeat the country and bank code of the account, which ties them to
    // its bank. Unlike the connections, they are encoded without the cipher key.
    if (options.withBankSigningKey) {
        bankKeys.push_back(BankKey(account.getCountryCode(), account.getBankCode(), 1, 1, 1, "",
                                   made.bankSigningKey->publicKey.getModulus(), exponent)
                               .encode());
    }
    if (options.withBankEncryptionKey) {
        bankKeys.push_back(BankKey(account.getCountryCode(), account.getBankCode(), 2, 1, 1, "",
                                   made.bankEncryptionKey->publicKey.getModulus(), exponent)
                               .encode());
    }
    std::vector<ByteArray> connections;
    // The order of the pushes decides the record numbers. This access goes in first, so the file's
    // own access becomes the second record, in step with the bank reference 2 that writeRdhKeyFile
    // then sets. No bank keys are added for this other bank.
    if (options.otherAccessFirst) {
        Connection other;
        other.setCountryCode(text(account.getCountryCode()));
        other.setBankCode(text("87654321"));
        other.setBankName(text(account.getBankName()));
        other.setUserId(text("OTHER"));
        other.setCommunicationService(account.getCommunicationService());
        other.setCommunicationAddress(text("other.example.test"));
        other.setKeyState(SecurityApi::KeyState());
        connections.push_back(other.encode(keys.cipherKey));
    }
    connections.push_back(connection.encode(keys.cipherKey));
    Date date;
    // The cipher key has done its work in the connection records by now; the layout gets the MAC
    // key and the derivation.
    return SecurityApi::RdhDiskFileLayout::write(
        headerWith<Header>(made.salt, options.iterationCount).encode(), connections, bankKeys,
        date.encode(), keys.macKey, derivation);
}

} // namespace

// The account serves both as the source of the record fields and as the value tests compare with,
// so a change here moves both sides together.
SecurityApi::BankingAccount rdhTestAccount()
{
    SecurityApi::BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("12345678");
    account.setBankName("Testbank");
    account.setUserId("USER1");
    account.addCustomerId("CUST1");
    account.setCustSysId("SYS1");
    account.setCommunicationService(2);
    account.setCommunicationAddress("hbci.example.test");
    // The reference is not written into the record. It stands for the position of the access in
    // the file, and writeRdhKeyFile raises it to 2 when another access comes first.
    account.setBankReference(1);
    return account;
}

// Everything in `made` that fileBytes reads must be filled in before it is called. The returned
// value keeps the inputs, so a test can compare what a medium reads with what was written.
RdhKeyFile writeRdhKeyFile(const std::filesystem::path& path, const RdhKeyFileOptions& options)
{
    RdhKeyFile made;
    made.path = path;
    made.options = options;
    made.salt = ByteArray(SecurityApi::RdhDiskFileHeader::kSaltLength, 0x5A);
    made.account = rdhTestAccount();
    if (options.otherAccessFirst) {
        made.account.setBankReference(2);
    }
    // The pointers refer to keys that rsaTestKey keeps for the whole run, so copies of the result
    // may share them. That cache has one key per size: with the default 1024 bits on both sides,
    // the user's and the bank's signing keys are the same key, and so are the two 1032-bit keys. A
    // test that must tell user and bank apart needs different sizes.
    made.userSigningKey = &rsaTestKey(options.userKeyBits);
    made.userDecryptionKey = &rsaTestKey(options.userKeyBits + 8);
    made.bankSigningKey = &rsaTestKey(options.bankKeyBits);
    made.bankEncryptionKey = &rsaTestKey(options.bankKeyBits + 8);
    // Rdh2 and Rdh2Ebics both take the second branch, since the EBICS medium works on RDH-2 files.
    const ByteArray bytes =
        options.kind == RdhKind::Rdh10
            ? fileBytes<SecurityApi::Rdh10DiskFileBankConnection, SecurityApi::Rdh10DiskFileBankKey,
                        SecurityApi::Rdh10DiskFileHeader, SecurityApi::Rdh10DiskFileDate>(
                  made, SecurityApi::RdhKeyDerivation::Variant::Rdh10)
            : fileBytes<SecurityApi::Rdh2DiskFileBankConnection, SecurityApi::Rdh2DiskFileBankKey,
                        SecurityApi::Rdh2DiskFileHeader, SecurityApi::Rdh2DiskFileDate>(
                  made, SecurityApi::RdhKeyDerivation::Variant::Rdh2);
    SecurityApi::DiskFile(path.string()).write(bytes);
    return made;
}

// The password rule is not passed on for the EBICS medium, so `relaxedPassword` has no effect
// there.
std::unique_ptr<SecurityApi::AbstractRdhDisk>
makeRdhMedium(RdhKind kind, const std::filesystem::path& path,
              const SecurityApi::CallBackContainer& callbacks, bool relaxedPassword)
{
    switch (kind) {
    case RdhKind::Rdh10:
        return std::make_unique<SecurityApi::Rdh10Disk>(path.u16string(), callbacks,
                                                        relaxedPassword);
    case RdhKind::Rdh2Ebics:
        return std::make_unique<SecurityApi::Rdh2DiskEbics>(SecurityApi::DiskFile(path.string()),
                                                            callbacks);
    // Leaves the switch for the return below it, so a path without a return value cannot arise.
    case RdhKind::Rdh2:
        break;
    }
    return std::make_unique<SecurityApi::Rdh2Disk>(SecurityApi::DiskFile(path.string()), callbacks,
                                                   relaxedPassword);
}

RdhMediumWithCompanions makeRdhMediumWithCompanions(RdhKind kind, const std::filesystem::path& path,
                                                    const SecurityApi::CallBackContainer& callbacks,
                                                    bool relaxedPassword)
{
    using namespace SecurityApi;
    // Built by hand because two of the EBICS companions need the key lengths as well, which
    // withCompanions cannot pass. The bank manager is the plain RDH-2 one.
    if (kind == RdhKind::Rdh2Ebics) {
        auto medium = std::make_unique<Rdh2DiskEbics>(DiskFile(path.string()), callbacks);
        Rdh2DiskEbics* raw = medium.get();
        RdhMediumWithCompanions made;
        // The state manager and the generator below must get the same pair of lengths in the same
        // order: 128 bytes (1024 bits) for authentication, then 96 bytes (768 bits) for
        // signatures.
        made.keyStates = std::make_unique<Rdh2DiskEbicsKeyStateManager>(
            raw, kEbicsAuthenticationKeyLength, kEbicsSignatureKeyLength);
        made.banks = std::make_unique<Rdh2DiskBankManager>(raw);
        made.publicKeys = std::make_unique<Rdh2DiskEbicsPublicKeyStore>(raw);
        made.keyInfo = std::make_unique<Rdh2DiskEbicsKeyInfoManager>(raw);
        made.counter = std::make_unique<Rdh2DiskEbicsSignatureCountManager>(raw);
        made.keys = std::make_unique<Rdh2DiskEbicsKeyManager>(raw);
        made.generator = std::make_unique<Rdh2DiskEbicsKeyGenerator>(
            raw, kEbicsAuthenticationKeyLength, kEbicsSignatureKeyLength);
        made.medium = std::move(medium);
        return made;
    }
    if (kind == RdhKind::Rdh10) {
        return withCompanions<Rdh10Disk, Rdh10DiskKeyStateManager, Rdh10DiskBankManager,
                              Rdh10DiskPublicKeyStore, Rdh10DiskKeyInfoManager,
                              Rdh10DiskSignatureCountManager, Rdh10DiskKeyManager,
                              Rdh10DiskKeyGenerator>(
            std::make_unique<Rdh10Disk>(path.u16string(), callbacks, relaxedPassword));
    }
    return withCompanions<Rdh2Disk, Rdh2DiskKeyStateManager, Rdh2DiskBankManager,
                          Rdh2DiskPublicKeyStore, Rdh2DiskKeyInfoManager,
                          Rdh2DiskSignatureCountManager, Rdh2DiskKeyManager, Rdh2DiskKeyGenerator>(
        std::make_unique<Rdh2Disk>(DiskFile(path.string()), callbacks, relaxedPassword));
}

} // namespace ZsTest
