#pragma once

#include "Common/Values/ByteArray.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"

#include "support/RsaKeyMaker.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// The MAC-key constant of the suites' RDH-1 files (a deployment sets its
// own).
const SecurityApi::ByteArray& rdh1TestMacKeyConstant();

// The keys of the default file: user signing key 768 bits, user cipher key
// 776 bits, bank signing key 1024 bits, bank cipher key 1016 bits.
const TestRsaKey& rdh1UserSigningKey();
const TestRsaKey& rdh1UserCipherKey();
const TestRsaKey& rdh1BankSigningKey();
const TestRsaKey& rdh1BankCipherKey();

// The bank access of the default file: country "280", bank code
// "12030000", bank "Testbank", user "USER1", customer system id "SYS1",
// address "hbci.example.org", service 2, ring 1, user keys active and bank
// keys validated.
SecurityApi::Rdh1DiskFileBankConnection rdh1TestConnection(uint16_t keyRingNumber = 1);

// A ring for the key name with a signing key first and a cipher key second.
SecurityApi::Rdh1DiskFileUserKeyRing
makeRdh1Ring(const SecurityApi::ByteArray& keyName, uint16_t number,
             const SecurityApi::RsaPrivateKey& signingKey,
             const SecurityApi::RsaPrivateKey& cipherKey, unsigned char signingKeyVersion = 1,
             unsigned char cipherKeyVersion = 1, int32_t signatureCounter = 0);

// The bank's signing key (version 1, number 1) or cipher key of the test
// connection's bank.
SecurityApi::Rdh1DiskFileBankKey rdh1TestBankKey(int32_t keyType);

// What a test RDH-1 file holds. Lists left unset get the defaults: one
// connection (rdh1TestConnection), ring 1 with the default user keys and the
// bank's two keys.
struct Rdh1KeyFileOptions {
    std::string password = "secret.word+1";
    // As the medium gets it: bytes, Windows-1252 for a non-ASCII id.
    SecurityApi::ByteArray userId = SecurityApi::ByteArray(std::string_view("userid42"));
    SecurityApi::ByteArray macKeyConstant = rdh1TestMacKeyConstant();
    std::optional<std::vector<SecurityApi::Rdh1DiskFileBankConnection>> connections;
    std::optional<std::vector<SecurityApi::Rdh1DiskFileUserKeyRing>> rings;
    std::optional<std::vector<SecurityApi::Rdh1DiskFileBankKey>> bankKeys;
};

// A file written from the records themselves, not through a medium, so it
// can stand as the medium's input; with the values it was made from.
struct Rdh1KeyFile {
    std::filesystem::path path;
    Rdh1KeyFileOptions options;
    SecurityApi::ByteArray keyName;
    SecurityApi::ByteArray passwordKey;
    SecurityApi::ByteArray macKey;
    std::vector<SecurityApi::Rdh1DiskFileBankConnection> connections;
    std::vector<SecurityApi::Rdh1DiskFileUserKeyRing> rings;
    std::vector<SecurityApi::Rdh1DiskFileBankKey> bankKeys;
    SecurityApi::ByteArray bytes;
};

// The bytes only; the path stays empty.
Rdh1KeyFile makeRdh1KeyFile(const Rdh1KeyFileOptions& options = {});
Rdh1KeyFile writeRdh1KeyFile(const std::filesystem::path& path,
                             const Rdh1KeyFileOptions& options = {});

} // namespace ZsTest
