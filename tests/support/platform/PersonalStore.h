#pragma once

#include "support/ScopedEnvironment.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include <openssl/evp.h>

#include <filesystem>
#include <string>

namespace ZsTest {

// The user's personal certificate store ("MY") in a fresh XDG_DATA_HOME for
// one test, filled with certificates and, where asked, their keys.
class PersonalStore {
public:
    PersonalStore();

    std::filesystem::path folder() const;
    // `<name>.pem` with a self-signed certificate of the key, and with
    // `withKey` its private key beside it as `<name>.key` (mode 0600).
    StoreCertificate add(const std::string& name, EVP_PKEY* key, const std::string& commonName,
                         bool withKey = true);

private:
    TempDir data_;
    ScopedEnvironment dataHome_;
};

} // namespace ZsTest
