#pragma once

#include "Common/Exceptions/Raise.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyState.h"
#include "RdhDisk/RdhDiskFileBankConnectionData.h"
#include "RdhDisk/RdhDiskFileKeyEntry.h"
#include "RdhDisk/RdhTlvCodec.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SecurityApi {

// The failures of a bank connection record, raised on behalf of the record's
// operation.
namespace RdhBankConnectionChecks {
// SecurityFileException 30 unless exactly one "KD" element was found.
void requireOneData(size_t count, SourceLine where = SourceLine::current());
// SecurityFileException 442 for 1 or more than 4 "SE" elements.
void requireEntryCount(size_t count, SourceLine where = SourceLine::current());
// TagNotFoundException 502.
[[noreturn]] void raiseTagInvalid(SourceLine where = SourceLine::current());
// KeyNotFoundException with the message of the missing key.
[[noreturn]] void raiseKeyMissing(MessageId id, SourceLine where = SourceLine::current());
// SecurityFileException 450: one current key without the other.
[[noreturn]] void raiseUnpairedKeys(SourceLine where = SourceLine::current());
// SequenceException 526 while the user id field is empty.
void requireUserId(const ByteArray& userId, SourceLine where = SourceLine::current());
} // namespace RdhBankConnectionChecks

// One bank access of an RDH key file: the "KV" record, holding the "KD" data
// and up to four user key entries ("SE"): the current signing and decryption
// keys and one new key of each kind that waits in a buffer until it is put
// into use. A buffer counts only while its flag in the key state is set; the
// entry itself stays when the flag is cleared.
//
// `KeyEntry` is the variant's key entry (key number 2 or 10) and `Data` its
// "KD" record; the RDH-2 and RDH-10 records are this one design.
template <class KeyEntry, class Data> class RdhDiskFileBankConnection {
public:
    using KeyEntryType = KeyEntry;
    using DataType = Data;

    RdhDiskFileBankConnection() = default;
    RdhDiskFileBankConnection(const RdhDiskFileBankConnection&) = default;
    RdhDiskFileBankConnection& operator=(const RdhDiskFileBankConnection&) = default;
    virtual ~RdhDiskFileBankConnection() = default;

    // Equal data (as the data compares) and four equal key entries.
    virtual bool operator==(const RdhDiskFileBankConnection& other) const
    {
        return data_ == other.data_ && signingKey_ == other.signingKey_ &&
               decryptionKey_ == other.decryptionKey_ &&
               signingKeyBuffer_ == other.signingKeyBuffer_ &&
               decryptionKeyBuffer_ == other.decryptionKeyBuffer_;
    }
    virtual bool operator!=(const RdhDiskFileBankConnection& other) const
    {
        return !(*this == other);
    }

    // Decodes a "KV" element into a fresh record, the private keys under
    // `cipherKey`. Of two keys of one kind the lower version is the current
    // key and the higher the buffer; of equal versions the later one is
    // current. A third key of a kind overwrites the buffer by the same rule.
    virtual void parse(const RdhTlvCodec::Element& element, const ByteArray& cipherKey)
    {
        if (element.tag != RdhTlvCodec::bankConnectionTag()) {
            RdhBankConnectionChecks::raiseTagInvalid();
        }
        const std::vector<RdhTlvCodec::Element> data =
            RdhTlvCodec::findAll(element.value, RdhTlvCodec::bankConnectionDataTag());
        RdhBankConnectionChecks::requireOneData(data.size());
        data_.parse(data.front());
        const std::vector<RdhTlvCodec::Element> entries =
            RdhTlvCodec::findAll(element.value, RdhTlvCodec::keyEntryTag());
        RdhBankConnectionChecks::requireEntryCount(entries.size());
        for (const RdhTlvCodec::Element& entryElement : entries) {
            KeyEntry entry;
            entry.parse(entryElement, cipherKey);
            if (entry.getKeyUsage() == RdhDiskFileKeyEntry::kSigningKey) {
                file(signingKey_, signingKeyBuffer_, entry);
            } else {
                file(decryptionKey_, decryptionKeyBuffer_, entry);
            }
        }
    }

    virtual Data getBankConnectionData() const { return data_; }
    virtual void setBankConnectionData(const Data& data) { data_ = data; }

    virtual ByteArray getCountryCode() const { return data_.getCountryCode(); }
    virtual void setCountryCode(const ByteArray& text) { data_.setCountryCode(text); }
    virtual ByteArray getBankCode() const { return data_.getBankCode(); }
    virtual void setBankCode(const ByteArray& text) { data_.setBankCode(text); }
    virtual ByteArray getBankName() const { return data_.getBankName(); }
    virtual void setBankName(const ByteArray& text) { data_.setBankName(text); }
    virtual ByteArray getUserId() const { return data_.getUserId(); }
    virtual void setUserId(const ByteArray& text) { data_.setUserId(text); }
    virtual ByteArray getCustomerId() const { return data_.getCustomerId(); }
    virtual void setCustomerId(const ByteArray& text) { data_.setCustomerId(text); }
    virtual ByteArray getCustSysId() const { return data_.getCustSysId(); }
    virtual void setCustSysId(const ByteArray& text) { data_.setCustSysId(text); }
    virtual int32_t getSignatureCounter() const { return data_.getSignatureCounter(); }
    virtual void setSignatureCounter(int32_t counter) { data_.setSignatureCounter(counter); }
    virtual KeyState getKeyState() const { return data_.getKeyState(); }
    virtual void setKeyState(const KeyState& state) { data_.setKeyState(state); }
    virtual void setCommunicationService(unsigned char service)
    {
        data_.setCommunicationService(service);
    }
    virtual void setCommunicationAddress(const ByteArray& text)
    {
        data_.setCommunicationAddress(text);
    }
    virtual unsigned char getCommunicationService() const
    {
        return data_.getCommunicationService();
    }
    virtual ByteArray getCommunicationAddress() const { return data_.getCommunicationAddress(); }

    // The "KV" value: the "KD" element, both current keys (or neither:
    // SecurityFileException 450 for one alone), then each buffer that counts.
    // Nothing is returned when an entry cannot be written.
    virtual ByteArray encode(const ByteArray& cipherKey) const
    {
        ByteArray value = RdhTlvCodec::encode(data_.encode(), RdhTlvCodec::bankConnectionDataTag());
        const bool hasSigningKey = isFilled(signingKey_, RdhDiskFileKeyEntry::kSigningKey);
        const bool hasDecryptionKey = isFilled(decryptionKey_, RdhDiskFileKeyEntry::kCipherKey);
        if (hasSigningKey != hasDecryptionKey) {
            RdhBankConnectionChecks::raiseUnpairedKeys();
        }
        if (hasSigningKey) {
            value.append(encodeEntry(signingKey_, cipherKey));
            value.append(encodeEntry(decryptionKey_, cipherKey));
        }
        if (hasSigningKeyBuffer()) {
            value.append(encodeEntry(signingKeyBuffer_, cipherKey));
        }
        if (hasDecryptionKeyBuffer()) {
            value.append(encodeEntry(decryptionKeyBuffer_, cipherKey));
        }
        return value;
    }

    // A new current signing key; the signature counter starts again at 1.
    virtual void setSigningKey(int32_t version, const RsaPrivateKey& key)
    {
        fill(signingKey_, RdhDiskFileKeyEntry::kSigningKey, version, key);
        data_.setSignatureCounter(1);
    }
    // KeyNotFoundException 490 without a current signing key.
    virtual KeyEntry getSigningKey() const
    {
        if (!isFilled(signingKey_, RdhDiskFileKeyEntry::kSigningKey)) {
            RdhBankConnectionChecks::raiseKeyMissing(MessageId::SignatureKeyMissing);
        }
        return signingKey_;
    }
    virtual void setDecryptionKey(int32_t version, const RsaPrivateKey& key)
    {
        fill(decryptionKey_, RdhDiskFileKeyEntry::kCipherKey, version, key);
    }
    // KeyNotFoundException 143 without a current decryption key.
    virtual KeyEntry getDecryptionKey() const
    {
        if (!isFilled(decryptionKey_, RdhDiskFileKeyEntry::kCipherKey)) {
            RdhBankConnectionChecks::raiseKeyMissing(MessageId::DecryptionKeyMissing);
        }
        return decryptionKey_;
    }
    // KeyNotFoundException 45 unless a new signing key waits and its flag
    // is set.
    virtual KeyEntry getSigningKeyBuffer() const
    {
        if (!hasSigningKeyBuffer()) {
            RdhBankConnectionChecks::raiseKeyMissing(MessageId::BufferedSignatureKeyMissing);
        }
        return signingKeyBuffer_;
    }
    // KeyNotFoundException 43 unless a new decryption key waits and its
    // flag is set.
    virtual KeyEntry getDecryptionKeyBuffer() const
    {
        if (!hasDecryptionKeyBuffer()) {
            RdhBankConnectionChecks::raiseKeyMissing(MessageId::BufferedDecryptionKeyMissing);
        }
        return decryptionKeyBuffer_;
    }

    // The new signing key becomes the current one; its flag is cleared and
    // the counter is 2 (the first signature of the key is its activation).
    virtual void activateSigningKeyBuffer()
    {
        const KeyEntry buffer = getSigningKeyBuffer();
        setSigningKey(static_cast<int32_t>(buffer.getKeyVersion()), buffer.getPrivateKey());
        setKeyState(getKeyState().setSignatureKeyBuffered(false));
        data_.setSignatureCounter(2);
    }
    virtual void activateDecryptionKeyBuffer()
    {
        const KeyEntry buffer = getDecryptionKeyBuffer();
        setDecryptionKey(static_cast<int32_t>(buffer.getKeyVersion()), buffer.getPrivateKey());
        setKeyState(getKeyState().setDecryptionKeyBuffered(false));
    }

    // Both current keys, version 1, of 8 x `modulusLength` bits; SequenceException
    // 526 while the user id field is empty.
    virtual void generateUserKeys(uint16_t modulusLength)
    {
        RdhBankConnectionChecks::requireUserId(data_.getUserId());
        setSigningKey(1, RsaPrivateKey::generate(modulusLength));
        setDecryptionKey(1, RsaPrivateKey::generate(modulusLength));
    }
    // A new key in the buffer with the current key's version + 1 (1 when
    // there is no current key). The buffer flags are the caller's.
    virtual void generateSigningKeyBuffer(uint16_t modulusLength)
    {
        RdhBankConnectionChecks::requireUserId(data_.getUserId());
        setSigningKeyBuffer(nextVersion(signingKey_), RsaPrivateKey::generate(modulusLength));
    }
    virtual void generateDecryptionKeyBuffer(uint16_t modulusLength)
    {
        RdhBankConnectionChecks::requireUserId(data_.getUserId());
        setDecryptionKeyBuffer(nextVersion(decryptionKey_), RsaPrivateKey::generate(modulusLength));
    }
    virtual void setSigningKeyBuffer(int32_t version, const RsaPrivateKey& key)
    {
        fill(signingKeyBuffer_, RdhDiskFileKeyEntry::kSigningKey, version, key);
    }
    virtual void setDecryptionKeyBuffer(int32_t version, const RsaPrivateKey& key)
    {
        fill(decryptionKeyBuffer_, RdhDiskFileKeyEntry::kCipherKey, version, key);
    }

private:
    static void file(KeyEntry& current, KeyEntry& buffer, const KeyEntry& fresh)
    {
        if (current.getKeyUsage() == RdhDiskFileKeyEntry::kUsageNotSet) {
            current = fresh;
        } else if (static_cast<int32_t>(current.getKeyVersion()) <
                   static_cast<int32_t>(fresh.getKeyVersion())) {
            buffer = fresh;
        } else {
            buffer = current;
            current = fresh;
        }
    }

    static bool isFilled(const KeyEntry& entry, unsigned char usage)
    {
        return entry.getKeyUsage() == usage;
    }

    static void fill(KeyEntry& entry, unsigned char usage, int32_t version,
                     const RsaPrivateKey& key)
    {
        entry.setPrivateKey(key);
        entry.setKeyVersion(static_cast<uint32_t>(version));
        entry.setKeyUsage(usage);
    }

    static int32_t nextVersion(const KeyEntry& current)
    {
        return static_cast<int32_t>(current.getKeyVersion()) + 1;
    }

    static ByteArray encodeEntry(const KeyEntry& entry, const ByteArray& cipherKey)
    {
        return RdhTlvCodec::encode(entry.encode(cipherKey), RdhTlvCodec::keyEntryTag());
    }

    bool hasSigningKeyBuffer() const
    {
        return isFilled(signingKeyBuffer_, RdhDiskFileKeyEntry::kSigningKey) &&
               getKeyState().isSignatureKeyBuffered();
    }

    bool hasDecryptionKeyBuffer() const
    {
        return isFilled(decryptionKeyBuffer_, RdhDiskFileKeyEntry::kCipherKey) &&
               getKeyState().isDecryptionKeyBuffered();
    }

    Data data_;
    KeyEntry signingKey_;
    KeyEntry decryptionKey_;
    KeyEntry signingKeyBuffer_;
    KeyEntry decryptionKeyBuffer_;
};

} // namespace SecurityApi
