#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The current user's certificate stores, in place of the Windows system
// stores. A store is a folder:
//
//     $XDG_DATA_HOME/zantrel-sign/certstore/<store name>/
//         alice.pem    a certificate (PEM or DER; .pem, .crt, .cer or .der)
//         alice.key    its private key, if any (PKCS#8, PEM or DER, mode 0600)
//
// ($XDG_DATA_HOME defaults to ~/.local/share.) Certificates are listed in
// the order of their file names. Files that hold no certificate are left
// out. Failures are reported as the system's error numbers
// (platform/SystemMessages.h).
namespace Platform {

struct X509Deleter {
    void operator()(X509* certificate) const noexcept;
};
using X509Holder = std::unique_ptr<X509, X509Deleter>;

struct PrivateKeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept;
};
using PrivateKeyHolder = std::unique_ptr<EVP_PKEY, PrivateKeyDeleter>;

// One certificate of a store.
class CertificateContext {
public:
    CertificateContext(X509Holder certificate, std::string encoded, std::string path,
                       std::string keyPath);

    // The encoded (DER) form.
    const std::string& encoded() const { return encoded_; }
    X509* certificate() const { return certificate_.get(); }
    const std::string& path() const { return path_; }

    // The common names of subject and issuer (the whole name when it has no
    // common name), and the end of validity as "YYYY-MM-DD" in UTC.
    std::string subjectName() const;
    std::string issuerName() const;
    std::string validUntil() const;

    // The SHA-1 hash of the encoded form (20 bytes).
    std::string sha1Hash() const;

    // True when a key file lies beside the certificate.
    bool hasPrivateKey() const;
    // Reads the private key: ErrorSuccess, ErrorNoKeyProperty without a key
    // file, ErrorKeyAccessDenied when others than the user may read or
    // change it, ErrorBadData when it cannot be read (an encrypted key
    // among them), ErrorKeysetMissing when it does not belong to the
    // certificate. The key read last is kept while its file stays the same
    // (a signature needs no new decoding); the file's mode is checked
    // every time.
    uint32_t acquirePrivateKey(PrivateKeyHolder& key) const;

    std::unique_ptr<CertificateContext> duplicate() const;

private:
    X509Holder certificate_;
    std::string encoded_;
    std::string path_;
    std::string keyPath_;

    // The file of the kept key, as stat reported it.
    struct KeyFileStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const KeyFileStamp& other) const noexcept;
    };
    mutable std::mutex keyMutex_;
    mutable PrivateKeyHolder keptKey_;
    mutable KeyFileStamp keptStamp_;
};

class CertificateStore {
public:
    // The folder of every store of the user; empty without a home folder.
    static std::string storesFolder();

    // The current user's store of that name, created when missing. Null,
    // with the error number in `error`, when it cannot be opened.
    static std::unique_ptr<CertificateStore> openSystemStore(std::string_view name,
                                                             uint32_t& error);
    // A store in the given folder, which must exist.
    static std::unique_ptr<CertificateStore> openFolder(const std::string& folder, uint32_t& error);

    const std::string& folder() const { return folder_; }

    // A fresh list of the certificates, ordered by file name; empty once the
    // store is closed.
    std::vector<std::unique_ptr<CertificateContext>> certificates() const;

    // Closes the store. False when it was closed already. Certificates taken
    // from it stay usable.
    bool close() noexcept;

private:
    explicit CertificateStore(std::string folder) : folder_(std::move(folder)) {}

    std::string folder_;
    bool open_ = true;
};

} // namespace Platform
