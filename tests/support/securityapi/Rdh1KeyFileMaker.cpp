/*
 * Builds an RDH-1 key file in memory from options, with ready-made test values for whatever they
 * leave out, and can write it to disk. The password and the user id lead to a password key, and
 * that key leads to a MAC key; the user key rings are encoded with both. Connections and bank keys
 * are encoded without a key of their own, then the layout joins all parts and a timestamp using
 * the MAC key. The result keeps the derived keys and source objects beside the bytes, so tests can
 * compare them.
 */
#include "support/Rdh1KeyFileMaker.h"

#include "Common/Files/DiskFile.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1Protection.h"

using SecurityApi::ByteArray;
using SecurityApi::Rdh1DiskFileBankConnection;
using SecurityApi::Rdh1DiskFileBankKey;
using SecurityApi::Rdh1DiskFileUserKeyRing;

namespace ZsTest {

namespace {

ByteArray text(std::string_view value)
{
    return ByteArray(value);
}

} // namespace

const ByteArray& rdh1TestMacKeyConstant()
{
    // Built on the first call and kept, so the returned reference stays valid. The 32 hexadecimal
    // digits give 16 bytes.
    static const ByteArray constant = ByteArray::fromHex("5A53544553544B4559434F4E53543031");
    return constant;
}

// The four test keys are chosen by size alone, so each role needs its own size; two roles with one
// size would ask for the same key. The moduli have 96, 97, 128 and 127 bytes, so a mix-up also
// shows in the length.
const TestRsaKey& rdh1UserSigningKey()
{
    return rsaTestKey(768);
}

const TestRsaKey& rdh1UserCipherKey()
{
    return rsaTestKey(776);
}

const TestRsaKey& rdh1BankSigningKey()
{
    return rsaTestKey(1024);
}

const TestRsaKey& rdh1BankCipherKey()
{
    return rsaTestKey(1016);
}

// Country and bank code must stay equal to those in rdh1TestBankKey, or the connection and the
// bank keys name different banks. The ring number should be that of a ring in the same file.
Rdh1DiskFileBankConnection rdh1TestConnection(uint16_t keyRingNumber)
{
    Rdh1DiskFileBankConnection connection;
    connection.setCountryCode(text("280"));
    connection.setBankCode(text("12030000"));
    connection.setBankName(text("Testbank"));
    connection.setUserId(text("USER1"));
    connection.setCustSysId(text("SYS1"));
    connection.setKeyRingNumber(keyRingNumber);
    connection.setCommunicationService(2);
    connection.setCommunicationAddress(text("hbci.example.org"));
    connection.setCommunicationAddressAddOn(text("00"));
    connection.setKeyState(
        SecurityApi::KeyState(true, true, true, true, false, false, false, false));
    return connection;
}

Rdh1DiskFileUserKeyRing makeRdh1Ring(const ByteArray& keyName, uint16_t number,
                                     const SecurityApi::RsaPrivateKey& signingKey,
                                     const SecurityApi::RsaPrivateKey& cipherKey,
                                     unsigned char signingKeyVersion,
                                     unsigned char cipherKeyVersion, int32_t signatureCounter)
{
    Rdh1DiskFileUserKeyRing ring(keyName);
    ring.setKeyRingNumber(number);
    ring.addSigningKey(signingKeyVersion, signingKey);
    ring.addCipherKey(cipherKeyVersion, cipherKey);
    ring.setSignatureCounter(signatureCounter);
    return ring;
}

// Any type other than BankSignature gets the cipher key and the name "BANKENC", while keyType
// itself is passed on unchanged.
Rdh1DiskFileBankKey rdh1TestBankKey(int32_t keyType)
{
    const TestRsaKey& key =
        keyType == SecurityApi::KeyType::BankSignature ? rdh1BankSigningKey() : rdh1BankCipherKey();
    return Rdh1DiskFileBankKey(
        text("280"), text("12030000"), 1, 1, keyType,
        text(keyType == SecurityApi::KeyType::BankSignature ? "BANKSIG" : "BANKENC"),
        key.publicKey.getModulus(), key.publicKey.getExponent());
}

Rdh1KeyFile makeRdh1KeyFile(const Rdh1KeyFileOptions& options)
{
    Rdh1KeyFile file;
    file.options = options;
    // The order is fixed: the key name comes from the user id, the password key from password and
    // key name, and the MAC key from the password key and the constant. Another user id therefore
    // changes both keys even with the same password.
    file.keyName = SecurityApi::userIdToKeyName(options.userId);
    ByteArray password(options.password);
    password.setSensitive();
    file.passwordKey = SecurityApi::derivePasswordKey(password, file.keyName);
    file.macKey = SecurityApi::deriveMacKey(file.passwordKey, options.macKeyConstant);
    // An unset option gives the default, but an empty vector stays empty and makes a file without
    // such entries. value_or evaluates its argument either way, so the default objects are built
    // even when unused.
    file.connections =
        options.connections.value_or(std::vector<Rdh1DiskFileBankConnection>{rdh1TestConnection()});
    // The default ring takes the derived key name and number 1. Rings given in the options keep
    // their own names and numbers.
    file.rings = options.rings.value_or(std::vector<Rdh1DiskFileUserKeyRing>{makeRdh1Ring(
        file.keyName, 1, rdh1UserSigningKey().privateKey, rdh1UserCipherKey().privateKey)});
    file.bankKeys = options.bankKeys.value_or(
        std::vector<Rdh1DiskFileBankKey>{rdh1TestBankKey(SecurityApi::KeyType::BankSignature),
                                         rdh1TestBankKey(SecurityApi::KeyType::BankEncryption)});
    std::vector<ByteArray> ringValues;
    // Goes by reference, so the rings in the returned file are the very objects that were encoded.
    for (Rdh1DiskFileUserKeyRing& ring : file.rings) {
        ringValues.push_back(ring.encode(file.passwordKey, file.macKey));
    }
    std::vector<ByteArray> connectionValues;
    for (const Rdh1DiskFileBankConnection& connection : file.connections) {
        connectionValues.push_back(connection.encode());
    }
    std::vector<ByteArray> bankKeyValues;
    for (const Rdh1DiskFileBankKey& key : file.bankKeys) {
        bankKeyValues.push_back(key.encode());
    }
    SecurityApi::Rdh1DiskFileTimestamp timestamp;
    file.bytes = SecurityApi::Rdh1DiskFileLayout::write(ringValues, connectionValues, bankKeyValues,
                                                        timestamp.encode(), file.macKey);
    return file;
}

// The returned bytes are those handed to the disk file, so a test can alter a copy of them and
// still know the original.
Rdh1KeyFile writeRdh1KeyFile(const std::filesystem::path& path, const Rdh1KeyFileOptions& options)
{
    Rdh1KeyFile file = makeRdh1KeyFile(options);
    file.path = path;
    SecurityApi::DiskFile(path.string()).write(file.bytes);
    return file;
}

} // namespace ZsTest
