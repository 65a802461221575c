/*
 * Builds a certificate store in a temporary data folder that XDG_DATA_HOME names; data_ must stay
 * declared before dataHome_, which takes its path.
 */
#include "support/PersonalStore.h"

namespace ZsTest {

PersonalStore::PersonalStore() : dataHome_("XDG_DATA_HOME", data_.path().string())
{
    std::filesystem::create_directories(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
}

std::filesystem::path PersonalStore::folder() const
{
    return data_.path() / "zantrel-sign/certstore/MY";
}

StoreCertificate PersonalStore::add(const std::string& name, EVP_PKEY* key,
                                    const std::string& commonName, bool withKey)
{
    StoreCertificate certificate = makeStoreCertificate(key, commonName);
    writeTestFile(folder() / (name + ".pem"), certificate.pem);
    // Without the key file the store holds a certificate that has no private key beside it.
    if (withKey) {
        writeTestFile(folder() / (name + ".key"), privateKeyPkcs8Pem(key));
    }
    return certificate;
}

} // namespace ZsTest
