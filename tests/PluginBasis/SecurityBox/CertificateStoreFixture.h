/*
 * Gives the certificate tests a personal store holding one RSA certificate with its key, and a log
 * they can read back. A test gets the certificate context from the store, makes a provider from it
 * or one with a planted fault, signs a digest and checks the result against the same key with
 * OpenSSL. The log is shared by what the fixture creates, so a test can count the lines its calls
 * left behind.
 */
#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/WinCertContext.h"
#include "Dialog/WinCertStore.h"
#include "SecurityBox/WinCryptoProvider.h"
#include "support/FaultyKeyProvider.h"
#include "support/OpensslKeyMaker.h"
#include "support/PersonalStore.h"
#include "support/RecordingLogger.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ZsTest {

// One certificate with its key in the user's store, and the ways to sign
// with it and check the signatures.
class CertificateStoreFixture : public ::testing::Test {
protected:
    // The order of these members matters: they are initialized from top to bottom, and adding the
    // certificate needs both the store and the key.
    PersonalStore store;
    EvpPkeyPtr key = makeOpensslRsaKey(1024);
    StoreCertificate anna = store.add("anna", key.get(), "Anna");
    SecurityApi::HeapObjectPtr<RecordingLogger> trace =
        SecurityApi::makeHeapObject<RecordingLogger>();

    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::WinCertContext> annaContext()
    {
        auto opened = ZeroradaRudazazUdozar::WinCertStore::create(trace);
        auto context = opened->findBySha1Digest(SecurityApi::ByteArray::fromHex(anna.sha1Hex));
        // EXPECT is used because a fatal ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_NE(context, nullptr);
        return context;
    }

    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::WinCryptoProvider>
    faultyProvider(KeyProviderFault fault)
    {
        auto context = annaContext();
        // The provider belongs to the real certificate, but its key handle comes from the faulty
        // key provider, so the chosen fault shows up in otherwise normal signing.
        return context->createCryptoProvider(makeFaultyKeyProvider(context->getContext(), fault),
                                             Platform::KeySpecKeyExchange, true);
    }

    static SecurityApi::ByteArray sha256(const std::string& data)
    {
        unsigned char digest[32];
        SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
        return SecurityApi::ByteArray(digest, 32);
    }

    static SecurityApi::ByteArray sha1(const std::string& data)
    {
        unsigned char digest[20];
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
        return SecurityApi::ByteArray(digest, 20);
    }

    // OpenSSL's PKCS#1 v1.5 verification of a big-endian signature.
    bool verifies(const SecurityApi::ByteArray& hash, const SecurityApi::ByteArray& signature,
                  const EVP_MD* md = EVP_sha256()) const
    {
        // The caller passes the digest and not the data, and md must name the algorithm that made
        // it. OpenSSL reports some errors with negative numbers, which would count as true, so
        // each step is compared with 1.
        PkeyCtxPtr context(EVP_PKEY_CTX_new(key.get(), nullptr));
        return EVP_PKEY_verify_init(context.get()) == 1 &&
               EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
               EVP_PKEY_CTX_set_signature_md(context.get(), md) == 1 &&
               EVP_PKEY_verify(context.get(), signature.get(), signature.size(), hash.get(),
                               hash.size()) == 1;
    }

    // Counts lines equal to the whole text, level prefix included: a line ending in "rc=0" does
    // not count for one ending in "rc=1".
    long countLines(const std::string& line) const
    {
        const auto lines = trace->snapshot();
        return std::count(lines.begin(), lines.end(), line);
    }
};

} // namespace ZsTest
