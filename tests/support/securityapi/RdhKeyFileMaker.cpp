#include "support/RdhKeyFileMaker.h"

#include "Common/DiskFile.h"
#include "Common/KeyState.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"
#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhKeyDerivation.h"

#include <vector>

using SecurityApi::ByteArray;

namespace ZsTest {

namespace {

ByteArray text(const std::string& value)
{
    return ByteArray(value);
}

// A header of the variant with a salt and a count, as if read from a file.
template <class Header> Header headerWith(const ByteArray& salt, uint32_t count)
{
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
    connection.setCustomerId(text(account.getCustomerId(0)));
    connection.setCustSysId(text(account.getCustSysId()));
    connection.setCommunicationService(account.getCommunicationService());
    connection.setCommunicationAddress(text(account.getCommunicationAddress()));
    connection.setSigningKey(1, made.userSigningKey->privateKey);
    connection.setDecryptionKey(1, made.userDecryptionKey->privateKey);
    connection.setKeyState(
        SecurityApi::KeyState(true, true, true, true, false, false, false, false));

    const SecurityApi::RdhKeyDerivation derivation(variant);
    const SecurityApi::RdhKeyDerivation::FileKeys keys =
        derivation.deriveKeys(text(options.password), made.salt, options.iterationCount);
    const ByteArray exponent = ByteArray::fromHex("010001");
    const BankKey bankSigning(account.getCountryCode(), account.getBankCode(), 1, 1, 1, "",
                              made.bankSigningKey->publicKey.getModulus(), exponent);
    const BankKey bankEncryption(account.getCountryCode(), account.getBankCode(), 2, 1, 1, "",
                                 made.bankEncryptionKey->publicKey.getModulus(), exponent);
    Date date;
    return SecurityApi::RdhDiskFileLayout::write(
        headerWith<Header>(made.salt, options.iterationCount).encode(),
        {connection.encode(keys.cipherKey)}, {bankSigning.encode(), bankEncryption.encode()},
        date.encode(), keys.macKey, derivation);
}

} // namespace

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
    account.setBankReference(1);
    return account;
}

RdhKeyFile writeRdhKeyFile(const std::filesystem::path& path, const RdhKeyFileOptions& options)
{
    RdhKeyFile made;
    made.path = path;
    made.options = options;
    made.salt = ByteArray(SecurityApi::RdhDiskFileHeader::kSaltLength, 0x5A);
    made.account = rdhTestAccount();
    made.userSigningKey = &rsaTestKey(options.userKeyBits);
    made.userDecryptionKey = &rsaTestKey(options.userKeyBits + 8);
    made.bankSigningKey = &rsaTestKey(options.bankKeyBits);
    made.bankEncryptionKey = &rsaTestKey(options.bankKeyBits + 8);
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

std::unique_ptr<SecurityApi::AbstractRdhDisk>
makeRdhMedium(RdhKind kind, const std::filesystem::path& path,
              const SecurityApi::CallBackContainer& callbacks, bool relaxedPassword)
{
    switch (kind) {
    case RdhKind::Rdh10:
        return std::make_unique<SecurityApi::Rdh10Disk>(path.u16string(), callbacks,
                                                        relaxedPassword);
    case RdhKind::Rdh2Ebics:
    case RdhKind::Rdh2:
        break;
    }
    return std::make_unique<SecurityApi::Rdh2Disk>(SecurityApi::DiskFile(path.string()), callbacks,
                                                   relaxedPassword);
}

} // namespace ZsTest
