#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <filesystem>
#include <string>
#include <vector>

// The openssl program as the bank's side of the key-file suites: it checks
// signatures and encrypts message keys with public keys written to files.
namespace RdhOpensslPeer {

// Whether the openssl program ends with exit code 0 for these arguments.
bool succeeds(const std::vector<std::string>& arguments);

void writeFile(const std::filesystem::path& path, const SecurityApi::ByteArray& bytes);
SecurityApi::ByteArray readFile(const std::filesystem::path& path);

// The public key as a PEM file in `dir`; returns its path.
std::filesystem::path writePublicKey(const std::filesystem::path& dir,
                                     const SecurityApi::RsaPublicKey& key);

// signature^e mod n, as long as the modulus (pkeyutl -verifyrecover with no
// padding).
SecurityApi::ByteArray recover(const std::filesystem::path& dir,
                               const std::filesystem::path& publicKey,
                               const SecurityApi::ByteArray& signature);

// The modulus-length raw encryption of a block (pkeyutl -encrypt with no
// padding).
SecurityApi::ByteArray encryptRaw(const std::filesystem::path& dir,
                                  const std::filesystem::path& publicKey,
                                  const SecurityApi::ByteArray& block);

// n - value for a big-endian value below n, as long as n.
SecurityApi::ByteArray complement(const SecurityApi::ByteArray& modulus,
                                  const SecurityApi::ByteArray& value);

} // namespace RdhOpensslPeer
