#pragma once

#include "Common/Exceptions/Raise.h"

#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/MediaCodes.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace SecurityApi {

// The PKCS#12 medium of the EBICS key-file modes: four key pairs in one
// file, each with a self-made certificate, told apart by the friendly names
// of their bags (which also carry key number, version and state): the
// current authentication (0) and signature (1) keys and a new one of each
// (2, 3) that waits for activation. The authentication store is the
// inherited user key and certificate.
class Pkcs12File2 : public Pkcs12File {
public:
    static constexpr int32_t kAuthStore = 0;
    static constexpr int32_t kDigStore = 1;
    static constexpr int32_t kNewAuthStore = 2;
    static constexpr int32_t kNewDigStore = 3;
    // The store of a user key type; ParameterException, raised at `site`,
    // for any other type.
    static int32_t storeOfKeyType(int32_t keyType, RaiseSite site);
    // Shorter keys are refused: a key length of 0 would give a degenerate key.
    static constexpr uint32_t kMinGeneratedKeyBits = 1024;

    // What one store holds, as buildFile takes it.
    struct Store {
        Pkcs12RsaPrivateKey key;
        X509CertificatePtr certificate;
        int32_t number = 2;
        int32_t version = 1;
        int32_t state = 0;
    };
    using Stores = std::array<Store, 4>;

    Pkcs12File2(const DiskFile& diskFile, const CallBackContainer& callBackContainer,
                std::string issuerName, std::string issuerEmail,
                const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
                uint16_t digSignKeyLength, std::string userName, std::string userEmail);
    ~Pkcs12File2() override;

    // Opens the file unless both current stores hold key and certificate.
    void start() override;
    // Two new key pairs (number 2, version 1), written under a new password.
    void create() override;
    // Holds writes back until endUpdate.
    void beginUpdate() override;
    // Writes what was held back, once; when that write fails, the key stores
    // go back to what the file holds.
    void endUpdate() override;
    // "PKCS12 File2::" and the path.
    ByteArray readMediaId() override;
    // Reads the file again on every call: VerificationException 296 when
    // the MAC fails or a current store is missing.
    void verifyMediaPassword(int32_t request) override;
    // Held back between beginUpdate and endUpdate.
    void save() override;
    void write(int32_t pinKind) override;

    // Puts a key pair into a store; an empty key has one generated, a
    // negative version or number is derived from the partner store. Writes
    // nothing.
    void setUserKey(int32_t store, const Pkcs12RsaPrivateKey& key, int32_t version, int32_t number);
    // A new key pair into the store, number and version derived, then saved.
    void generateUserKey(int32_t store);
    // The user's existing keys in this new medium, written under the new
    // password at once, or by endUpdate when writes are held back.
    void setNewUserKeys(const Pkcs12RsaPrivateKey& authKey, const Pkcs12RsaPrivateKey& digKey,
                        int32_t authVersion, int32_t digVersion, int32_t authNumber,
                        int32_t digNumber);
    // Sets the key state of a current store, or moves a waiting key pair into
    // its current store. Writes nothing.
    void activateStore(int32_t store);
    // activateStore, then saved.
    void activateStoreAndSave(int32_t store);
    // The PKCS#12 bytes of the medium as it is now, under this password.
    ByteArray serialize(const ByteArray& password) const;
    void readFile(const ByteArray& password);

    static ByteArray createUploadData(const std::string& issuerName, const std::string& issuerEmail,
                                      const Pkcs12RsaPrivateKey& issuerKey,
                                      const ByteArray& password,
                                      const BankConnections& bankConnections,
                                      const std::string& userName, const std::string& userEmail,
                                      const Pkcs12RsaPrivateKey& authKey, int32_t authNumber,
                                      int32_t authVersion, const Pkcs12RsaPrivateKey& digKey,
                                      int32_t digNumber, int32_t digVersion);
    static ByteArray buildFile(const std::string& issuerName, const std::string& issuerEmail,
                               const Pkcs12RsaPrivateKey& issuerKey, const ByteArray& password,
                               const BankConnections& bankConnections, const Stores& stores);
    static X509CertificatePtr makeSelfSignedCertificate(const std::string& commonName,
                                                        const std::string& email,
                                                        const Pkcs12RsaPrivateKey& key,
                                                        uint32_t keyUsage);
    // " AuthKeyStore", " DigKeyStore", " NewAuthKeyStore", " NewDigKeyStore".
    static const char* storeSuffix(int32_t store);

    bool isFourStoreOpened() const noexcept
    {
        return !userKey.isNull() && !userCertificate.isNull() && !digKey.isNull() &&
               !digCertificate.isNull();
    }

    bool deferWrite = false;
    bool writePending = false;
    // The password the held-back write asks for: the new one when the keys
    // of a new medium are among what waits.
    int32_t pendingPinKind = PinRequest::CurrentPin;
    int32_t authKeyNumber = 2;
    int32_t authKeyVersion = 1;
    int32_t authKeyState = 0;
    Pkcs12RsaPrivateKey newAuthKey;
    int32_t newAuthKeyNumber = 2;
    int32_t newAuthKeyVersion = 1;
    int32_t newAuthKeyState = 0;
    X509CertificatePtr newAuthCertificate;
    ByteArray newAuthCertificateDer;
    Pkcs12RsaPrivateKey digKey;
    int32_t digKeyNumber = 2;
    int32_t digKeyVersion = 1;
    int32_t digKeyState = 0;
    X509CertificatePtr digCertificate;
    ByteArray digCertificateDer;
    Pkcs12RsaPrivateKey newDigKey;
    int32_t newDigKeyNumber = 2;
    int32_t newDigKeyVersion = 1;
    int32_t newDigKeyState = 0;
    X509CertificatePtr newDigCertificate;
    ByteArray newDigCertificateDer;

    // The members of one store, by index 0 to 3.
    struct StoreRef {
        Pkcs12RsaPrivateKey& key;
        X509CertificatePtr& certificate;
        ByteArray& certificateDer;
        int32_t& number;
        int32_t& version;
        int32_t& state;
    };
    StoreRef store(int32_t index);
    Store storeCopy(int32_t index) const;
    Stores storeCopies() const;

private:
    void clearStore(int32_t index);
    void fillStore(int32_t index, const Store& from);
    void takeStores(const Stores& from);
    ByteArray askPassword(int32_t pinKind);
    // The key pair of setUserKey, put into a copy of the stores.
    void putUserKey(Stores& stores, int32_t index, const Pkcs12RsaPrivateKey& key, int32_t version,
                    int32_t number);
    // Applies the change to a copy of the stores and writes the file from
    // the copy with the password of the request; the medium takes the copy
    // over only once it is written, so a refused write changes nothing.
    // While writes are held back the copy is taken over at once and the
    // write left to endUpdate.
    void updateStores(const std::function<void(Stores&)>& change, int32_t pinKind);
    void writeStores(const Stores& stores, int32_t pinKind);

    // The stores as the file held them when writes began to be held back:
    // what the medium goes back to when the held-back write fails.
    std::optional<Stores> storesBeforeUpdate_;
};

} // namespace SecurityApi
