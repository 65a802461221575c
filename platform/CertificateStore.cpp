/*
 * Finds X.509 certificates in folders on disk and decodes them, and their private keys, with
 * OpenSSL. An open store scans its folder anew for each listing and hands out contexts that own
 * their certificate and refer to nothing in the store. Listing only works out where a key file
 * would lie; the key itself is read when a caller acquires it, and is then kept in that context
 * under a mutex. Failures of system calls on folders are turned into the error numbers callers
 * expect.
 */
#include "platform/CertificateStore.h"

#include "platform/SystemMessages.h"
#include "platform/UserFiles.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace Platform {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using BioHolder = std::unique_ptr<BIO, BioDeleter>;

BioHolder memoryBio(const std::string& bytes)
{
    // The BIO reads straight from the string's memory without copying it, so the string must
    // outlive the BIO and stay unchanged while it is in use.
    return BioHolder(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool isPem(const std::string& bytes)
{
    // PEM files may carry other text before the first header, so the marker is looked for
    // anywhere; bytes without it are taken as DER.
    return bytes.find("-----BEGIN ") != std::string::npos;
}

// Keys of the store carry no password; a key that asks for one is refused
// instead of prompting on a terminal.
int noPassword(char*, int, int, void*)
{
    // A negative result reports an error to OpenSSL, while 0 would be the length of an empty
    // password.
    return -1;
}

X509Holder parseCertificate(const std::string& bytes)
{
    BioHolder bio = memoryBio(bytes);
    if (!bio) {
        return nullptr;
    }
    if (isPem(bytes)) {
        return X509Holder(PEM_read_bio_X509(bio.get(), nullptr, noPassword, nullptr));
    }
    return X509Holder(d2i_X509_bio(bio.get(), nullptr));
}

std::string encode(X509* certificate)
{
    // With a null pointer i2d_X509 allocates the buffer itself, so it has to be released with
    // OPENSSL_free once copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) {
        return {};
    }
    std::string encoded(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return encoded;
}

std::string nameText(const X509_NAME* name)
{
    if (name == nullptr) {
        return {};
    }
    // Starting at -1 searches from the first entry, so the first of several common names wins. One
    // that cannot be converted to UTF-8 falls through to the whole name below.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        if (length >= 0) {
            std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
            OPENSSL_free(utf8);
            return text;
        }
    }
    BioHolder bio(BIO_new(BIO_s_mem()));
    // Without the ESC_MSB flag, bytes above 127 stay as UTF-8 instead of becoming backslash
    // escapes.
    if (!bio ||
        X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

bool hasCertificateExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // A leading dot alone starts a hidden name, not an extension: "alice.CER" passes as "cer",
    // while ".pem" and "alice" do not.
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "pem" || extension == "crt" || extension == "cer" || extension == "der";
}

uint32_t errorOf(int error)
{
    switch (error) {
    case ENOENT:
        return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorAccessDenied;
    // Any other cause, a full disk for example, ends up here.
    default:
        return ErrorInvalidParameter;
    }
}

} // namespace

void X509Deleter::operator()(X509* certificate) const noexcept
{
    // This gives up one reference; the certificate itself goes with the last one, which lets
    // duplicate() share it.
    X509_free(certificate);
}

void PrivateKeyDeleter::operator()(EVP_PKEY* key) const noexcept
{
    EVP_PKEY_free(key);
}

CertificateContext::CertificateContext(X509Holder certificate, std::string encoded,
                                       std::string path, std::string keyPath)
    : certificate_(std::move(certificate)), encoded_(std::move(encoded)), path_(std::move(path)),
      keyPath_(std::move(keyPath))
{
}

std::string CertificateContext::subjectName() const
{
    return nameText(X509_get_subject_name(certificate_.get()));
}

std::string CertificateContext::issuerName() const
{
    return nameText(X509_get_issuer_name(certificate_.get()));
}

std::string CertificateContext::validUntil() const
{
    std::tm time{};
    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate_.get());
    if (notAfter == nullptr || ASN1_TIME_to_tm(notAfter, &time) != 1) {
        return {};
    }
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &time);
    return text;
}

std::string CertificateContext::sha1Hash() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(encoded_.data(), encoded_.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        return {};
    }
    // The digest is raw bytes, not hex, and may contain zeros, hence the explicit length.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool CertificateContext::hasPrivateKey() const
{
    // Only the file's presence is tested, so acquirePrivateKey can still refuse the key for its
    // mode or content.
    struct stat status {};
    return ::stat(keyPath_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool CertificateContext::KeyFileStamp::operator==(const KeyFileStamp& other) const noexcept
{
    // Device and inode reveal a replaced file, size and modification time an edit in place, and
    // the change time an edit whose modification time was set back.
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

uint32_t CertificateContext::acquirePrivateKey(PrivateKeyHolder& key) const
{
    // Clearing the caller's key first means every failing return leaves it null.
    key.reset();
    struct stat status {};
    if (::stat(keyPath_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return ErrorNoKeyProperty;
    }
    // Any permission bit for group or others refuses the key: 0600 leaves 0 under this mask, 0640
    // leaves 0040. The test comes before the kept key is considered, so loosening the mode also
    // blocks a key already read.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return ErrorKeyAccessDenied;
    }
    // The stamp is taken before the file is read. If the file changes in between, the stored stamp
    // is the older one, and the next call reads the file again.
    KeyFileStamp stamp;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.size = static_cast<int64_t>(status.st_size);
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    // Held through reading and decoding, so a second thread waits and can then use the key the
    // first one kept.
    const std::lock_guard lock(keyMutex_);
    // The extra reference belongs to the caller's holder; the kept one retains its own, and each
    // releases one.
    if (keptKey_ && keptStamp_ == stamp && EVP_PKEY_up_ref(keptKey_.get()) == 1) {
        key.reset(keptKey_.get());
        return ErrorSuccess;
    }
    // The old key is dropped before reading, so no failure below can leave it behind.
    keptKey_.reset();
    std::string bytes;
    if (!readWholeFile(keyPath_, bytes)) {
        return ErrorKeyAccessDenied;
    }
    BioHolder bio = memoryBio(bytes);
    PrivateKeyHolder read;
    if (bio) {
        read.reset(isPem(bytes) ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr)
                                : d2i_PrivateKey_bio(bio.get(), nullptr));
    }
    // The BIO points into these bytes, so they can be wiped only after decoding has finished.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    ERR_clear_error(); // a refused key leaves nothing for later OpenSSL calls to trip over
    if (!read) {
        return ErrorBadData;
    }
    if (X509_check_private_key(certificate_.get(), read.get()) != 1) {
        return ErrorKeysetMissing;
    }
    // Only a key that matches the certificate gets this far and is kept. If the reference cannot
    // be added, the caller still receives the key and the next call reads the file again.
    if (EVP_PKEY_up_ref(read.get()) == 1) {
        keptKey_.reset(read.get());
        keptStamp_ = stamp;
    }
    key = std::move(read);
    return ErrorSuccess;
}

std::unique_ptr<CertificateContext> CertificateContext::duplicate() const
{
    // Both contexts share one X509, so the count is raised before a second holder adopts the
    // pointer. The copy starts without a kept key and reads the file itself when asked.
    X509_up_ref(certificate_.get());
    return std::make_unique<CertificateContext>(X509Holder(certificate_.get()), encoded_, path_,
                                                keyPath_);
}

std::string CertificateStore::storesFolder()
{
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "/zantrel-sign/certstore";
}

std::unique_ptr<CertificateStore> CertificateStore::openSystemStore(std::string_view name,
                                                                    uint32_t& error)
{
    // The name becomes a single folder below the stores folder, so separators and dots are
    // refused: "my-store" passes, "../x" does not.
    const bool plainName =
        !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) != 0 || c == '_' || c == '-';
        });
    const std::string stores = storesFolder();
    if (!plainName || stores.empty()) {
        error = ErrorInvalidParameter;
        return nullptr;
    }
    const std::string folder = stores + "/" + std::string(name);
    if (!makeFolders(folder)) {
        error = errorOf(errno);
        return nullptr;
    }
    return openFolder(folder, error);
}

std::unique_ptr<CertificateStore> CertificateStore::openFolder(const std::string& folder,
                                                               uint32_t& error)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        error = errorOf(errno);
        return nullptr;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = ErrorPathNotFound;
        return nullptr;
    }
    error = ErrorSuccess;
    // The constructor is private, which puts it out of reach of std::make_unique.
    return std::unique_ptr<CertificateStore>(new CertificateStore(folder));
}

std::vector<std::unique_ptr<CertificateContext>> CertificateStore::certificates() const
{
    if (!open_) {
        return {};
    }
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list, just as one without certificates does.
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.front() != '.' && hasCertificateExtension(name)) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir promises no order. The comparison is by bytes, so "Z.pem" comes before "a.pem".
    std::sort(names.begin(), names.end());

    std::vector<std::unique_ptr<CertificateContext>> list;
    for (const std::string& name : names) {
        const std::string path = folder_ + "/" + name;
        std::string bytes;
        if (!readWholeFile(path, bytes)) {
            continue;
        }
        X509Holder certificate = parseCertificate(bytes);
        // A file that fails to decode leaves entries in OpenSSL's error queue, which later calls
        // could mistake for their own.
        ERR_clear_error();
        if (!certificate) {
            continue;
        }
        std::string encoded = encode(certificate.get());
        if (encoded.empty()) {
            continue;
        }
        // Only the last extension is replaced: "a.b.crt" leads to "a.b.key", and "alice.pem" and
        // "alice.crt" share "alice.key". The path is set whether or not that file exists.
        const std::string keyPath = folder_ + "/" + name.substr(0, name.rfind('.')) + ".key";
        list.push_back(std::make_unique<CertificateContext>(std::move(certificate),
                                                            std::move(encoded), path, keyPath));
    }
    return list;
}

bool CertificateStore::close() noexcept
{
    const bool wasOpen = open_;
    open_ = false;
    return wasOpen;
}

} // namespace Platform
