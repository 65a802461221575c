/*
 * Runs the openssl program on files in a directory the caller supplies, so that results of the
 * library are checked by separate code. Inputs are written to files with fixed names, the program
 * runs, and its output file is read back. Because of those names, calls that share a directory
 * must follow one another. Failures are reported as gtest expectations, and the helpers that
 * return a value carry on after one.
 */
#include "RdhOpensslPeer.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "platform/ChildProcess.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>

using SecurityApi::ByteArray;

namespace RdhOpensslPeer {

bool succeeds(const std::vector<std::string>& arguments)
{
    const std::string program = Platform::findExecutable("openssl");
    EXPECT_FALSE(program.empty()) << "openssl is not installed";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The program's own path goes first in the argument list, ahead of the caller's arguments.
    const Platform::ChildProcessResult result = Platform::runChildProcess(argv, {}, true);
    return result.started && result.exitCode == 0;
}

void writeFile(const std::filesystem::path& path, const ByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.get()), bytes.size());
    // ASSERT leaves just this function, and gtest permits it only where the return type is void;
    // the caller goes on.
    ASSERT_TRUE(out.good()) << path;
}

ByteArray readFile(const std::filesystem::path& path)
{
    const std::string text = ZsTest::readTestFile(path);
    return ByteArray(text.data(), static_cast<uint32_t>(text.size()));
}

std::filesystem::path writePublicKey(const std::filesystem::path& dir,
                                     const SecurityApi::RsaPublicKey& key)
{
    // Named after the first 8 bytes of the modulus, so different keys can lie side by side in one
    // directory.
    const std::filesystem::path path =
        dir / (key.getModulus().toHexString().substr(0, 16) + ".pem");
    const SecurityApi::OpensslRsaPtr rsa(key);
    EXPECT_FALSE(rsa.isNull());
    // Closed on return, which flushes the PEM text before openssl opens the path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    EXPECT_TRUE(file != nullptr);
    EXPECT_EQ(PEM_write_PUBKEY(file.get(), rsa.get()), 1);
    return path;
}

ByteArray recover(const std::filesystem::path& dir, const std::filesystem::path& publicKey,
                  const ByteArray& signature)
{
    writeFile(dir / "signature.bin", signature);
    EXPECT_TRUE(
        succeeds({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", publicKey.string(), "-pkeyopt",
                  "rsa_padding_mode:none", "-in", (dir / "signature.bin").string(), "-out",
                  (dir / "recovered.bin").string()}));
    return readFile(dir / "recovered.bin");
}

// Without padding, openssl takes a block exactly as long as the modulus, and its value must be
// below n.
ByteArray encryptRaw(const std::filesystem::path& dir, const std::filesystem::path& publicKey,
                     const ByteArray& block)
{
    writeFile(dir / "plain.bin", block);
    EXPECT_TRUE(succeeds({"pkeyutl", "-encrypt", "-pubin", "-inkey", publicKey.string(), "-pkeyopt",
                          "rsa_padding_mode:none", "-in", (dir / "plain.bin").string(), "-out",
                          (dir / "encrypted.bin").string()}));
    return readFile(dir / "encrypted.bin");
}

ByteArray complement(const ByteArray& modulus, const ByteArray& value)
{
    std::unique_ptr<BIGNUM, void (*)(BIGNUM*)> n(
        BN_bin2bn(modulus.get(), static_cast<int>(modulus.size()), nullptr), &BN_free);
    std::unique_ptr<BIGNUM, void (*)(BIGNUM*)> v(
        BN_bin2bn(value.get(), static_cast<int>(value.size()), nullptr), &BN_free);
    // The difference replaces n, which BN_sub permits.
    EXPECT_EQ(BN_sub(n.get(), n.get(), v.get()), 1);
    ByteArray result(modulus.size(), 0);
    // Pads with zeros on the left to the modulus length. With modulus C501 and value C4FF the
    // difference is 2, written as 0002 and not as the single byte 02.
    EXPECT_EQ(BN_bn2binpad(n.get(), result.get(), static_cast<int>(result.size())),
              static_cast<int>(result.size()));
    return result;
}

} // namespace RdhOpensslPeer
