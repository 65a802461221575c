#pragma once

#include "Common/Media/BankManager.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyState.h"
#include "RdhDisk/AbstractRdhDisk.h"

#include "support/RsaKeyMaker.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ZsTest {

// The three kinds of RDH key-file media. The EBICS medium reads and writes
// RDH-2 files.
enum class RdhKind { Rdh2, Rdh10, Rdh2Ebics };

// What a test key file holds besides its one bank access.
struct RdhKeyFileOptions {
    RdhKind kind = RdhKind::Rdh2;
    std::string password = "secret.word";
    uint32_t iterationCount = 10000;
    // The user's signing key has this many bits, the decryption key 8 more.
    int userKeyBits = 1024;
    // The bank's signing key has this many bits, its encryption key 8 more.
    int bankKeyBits = 1024;
    bool withBankSigningKey = true;
    bool withBankEncryptionKey = true;
    bool withUserKeys = true;
    // The flags of the access: by default user keys active, bank keys
    // validated.
    SecurityApi::KeyState keyState{true, true, true, true, false, false, false, false};
    // A keyless access of another bank (bank code 87654321, user OTHER)
    // comes first, so the file's own access is record 2.
    bool otherAccessFirst = false;
};

// A key file as the tests find it on disk: one bank access (bank reference
// 1) with both user keys active, both bank keys of its bank present and
// validated, and a fixed salt. It is written from the records themselves,
// not through a medium, so it can stand as the medium's input.
struct RdhKeyFile {
    std::filesystem::path path;
    RdhKeyFileOptions options;
    SecurityApi::ByteArray salt;
    // The account as the bank manager reads it back.
    SecurityApi::BankingAccount account;
    const TestRsaKey* userSigningKey = nullptr;
    const TestRsaKey* userDecryptionKey = nullptr;
    const TestRsaKey* bankSigningKey = nullptr;
    const TestRsaKey* bankEncryptionKey = nullptr;
};

// The bank access of every test file: country "280", bank code "12345678",
// user "USER1", customer "CUST1" and so on.
SecurityApi::BankingAccount rdhTestAccount();

RdhKeyFile writeRdhKeyFile(const std::filesystem::path& path,
                           const RdhKeyFileOptions& options = {});

// A medium of the kind on the file at `path`; the EBICS medium always has the
// relaxed password rule.
std::unique_ptr<SecurityApi::AbstractRdhDisk>
makeRdhMedium(RdhKind kind, const std::filesystem::path& path,
              const SecurityApi::CallBackContainer& callbacks, bool relaxedPassword = false);

// A medium with the companions that work on its records, as a factory makes
// them; the companions go before the medium.
struct RdhMediumWithCompanions {
    std::unique_ptr<SecurityApi::AbstractRdhDisk> medium;
    std::unique_ptr<SecurityApi::KeyStateManager> keyStates;
    std::unique_ptr<SecurityApi::BankManager> banks;
    std::unique_ptr<SecurityApi::PublicKeyStore> publicKeys;
    std::unique_ptr<SecurityApi::KeyInfoManager> keyInfo;
    std::unique_ptr<SecurityApi::SignatureCountManager> counter;
    std::unique_ptr<SecurityApi::KeyManager> keys;
    std::unique_ptr<SecurityApi::KeyGenerator> generator;
};

// The key lengths in bytes the EBICS companions are given.
inline constexpr uint16_t kEbicsAuthenticationKeyLength = 128;
inline constexpr uint16_t kEbicsSignatureKeyLength = 96;

RdhMediumWithCompanions makeRdhMediumWithCompanions(RdhKind kind, const std::filesystem::path& path,
                                                    const SecurityApi::CallBackContainer& callbacks,
                                                    bool relaxedPassword = false);

} // namespace ZsTest
