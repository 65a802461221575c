/*
 * Holds one bank's identification next to its signature and encryption keys and pushes each
 * identification change down to them. A key that comes in through a setter is aligned with the
 * connection, which rewrites only the fields that differ. The identification setters write to both
 * present keys without comparing. Both paths end in the key's own setters, which mark it modified,
 * so it builds a new certificate when next asked for one.
 */
#include "Pkcs12File/Pkcs12FileBankConnection.h"

namespace SecurityApi {

Pkcs12FileBankConnection::Pkcs12FileBankConnection(const ByteArray& countryCode,
                                                   const ByteArray& bankCode,
                                                   const ByteArray& userId)
    : countryCode_(countryCode), bankCode_(bankCode), userId_(userId)
{
}

Pkcs12FileBankConnection::Pkcs12FileBankConnection(
    const HeapObjectPtr<Pkcs12FileBankKey>& signatureKey,
    const HeapObjectPtr<Pkcs12FileBankKey>& encryptionKey)
    : signatureKey_(signatureKey), encryptionKey_(encryptionKey)
{
    // The signature key wins when both are present. With neither, the three identification fields
    // stay empty.
    const HeapObjectPtr<Pkcs12FileBankKey>& first = signatureKey ? signatureKey : encryptionKey;
    if (first) {
        countryCode_ = first->getCountryCode();
        bankCode_ = first->getBankCode();
        userId_ = first->getUserId();
    }
}

Pkcs12FileBankConnection::~Pkcs12FileBankConnection() = default;

HeapObjectPtr<Pkcs12FileBankKey> Pkcs12FileBankConnection::getBankKey(int32_t usage) const
{
    if (usage == 1) {
        return signatureKey_;
    }
    if (usage == 2) {
        return encryptionKey_;
    }
    return nullptr;
}

void Pkcs12FileBankConnection::setBankKey(const HeapObjectPtr<Pkcs12FileBankKey>& key)
{
    if (!key) {
        return;
    }
    // The usage picks the slot, and the slot's setter replaces the key that was there.
    const int32_t usage = key->getKeyUsage();
    if (usage == 1) {
        setSignatureKey(key);
    } else if (usage == 2) {
        setEncryptionKey(key);
    }
}

void Pkcs12FileBankConnection::setSignatureKey(const HeapObjectPtr<Pkcs12FileBankKey>& key)
{
    signatureKey_ = key;
    if (signatureKey_) {
        alignKey(*signatureKey_);
    }
}

void Pkcs12FileBankConnection::setEncryptionKey(const HeapObjectPtr<Pkcs12FileBankKey>& key)
{
    encryptionKey_ = key;
    if (encryptionKey_) {
        alignKey(*encryptionKey_);
    }
}

// Compares before writing because the key's setters mark it modified even for an equal value. A
// key read from a certificate that already matches therefore keeps that certificate.
void Pkcs12FileBankConnection::alignKey(Pkcs12FileBankKey& key) const
{
    if (key.getCountryCode() != countryCode_) {
        key.setCountryCode(countryCode_);
    }
    if (key.getBankCode() != bankCode_) {
        key.setBankCode(bankCode_);
    }
    if (key.getUserId() != userId_) {
        key.setUserId(userId_);
    }
}

void Pkcs12FileBankConnection::setCountryCode(const ByteArray& value)
{
    countryCode_ = value;
    // The list copies the pointers, not the keys, so the calls reach the shared key objects.
    for (const HeapObjectPtr<Pkcs12FileBankKey>& key : {signatureKey_, encryptionKey_}) {
        if (key) {
            key->setCountryCode(value);
        }
    }
}

void Pkcs12FileBankConnection::setBankCode(const ByteArray& value)
{
    bankCode_ = value;
    for (const HeapObjectPtr<Pkcs12FileBankKey>& key : {signatureKey_, encryptionKey_}) {
        if (key) {
            key->setBankCode(value);
        }
    }
}

void Pkcs12FileBankConnection::setUserId(const ByteArray& value)
{
    userId_ = value;
    for (const HeapObjectPtr<Pkcs12FileBankKey>& key : {signatureKey_, encryptionKey_}) {
        if (key) {
            key->setUserId(value);
        }
    }
}

} // namespace SecurityApi
