// Four-store PKCS#12 key files as they reach the reader from disk. Whatever
// the bytes, the parser either throws one of the library's exceptions or
// returns pairs whose certificate holds the public key of their key, with a
// name that has no blank at its ends.

#include "Common/Exceptions/BaseException.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File2/Pkcs12File2Parser.h"

#include "support/FuzzCheck.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace SecurityApi;
    OpensslCrypto::init();
    const ByteArray bytes(data, static_cast<uint32_t>(size));
    for (const char* password : {"fuzz", "", "wrong"}) {
        try {
            const auto results = Pkcs12File2Parser::parse(bytes, ByteArray(std::string(password)));
            for (uint32_t i = 0; i < results->pairs.getCount(); ++i) {
                const auto& pair = results->pairs[i];
                ZsFuzz::check(pair->certificate.matchesPublicKey(pair->key.get()),
                              "a pair's certificate holds its key");
                const std::string& name = pair->name;
                ZsFuzz::check(name.empty() || (name.front() != ' ' && name.back() != ' '),
                              "a name is trimmed");
            }
        } catch (const BaseException&) {
            // Refused bytes or password: the library's own exception.
        }
        ERR_clear_error();
    }
    return 0;
}
