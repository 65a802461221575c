/*
 * Recovers a message key by checking the state of the bank access, picking the user's private
 * cipher key, deciphering with it and stripping the zero bytes in front. The key comes from the
 * ring in use or, for the buffered type, from the renewed ring. An access without active keys is
 * refused before its key type is looked at.
 */
#include "Rdh1Disk/Rdh1DiskHybridDecrypter.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RsaDeCypher.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskHybridDecrypter"};
}

Rdh1DiskHybridDecrypter::Rdh1DiskHybridDecrypter(Rdh1Disk* medium) : Rdh1DiskCompanion(medium) {}

Rdh1DiskHybridDecrypter::~Rdh1DiskHybridDecrypter() = default;

ByteArray Rdh1DiskHybridDecrypter::deCryptMessageKey(const KeyIdentifier& key,
                                                     const ByteArray& encryptedMessageKey,
                                                     int32_t /*kind*/)
{
    checkUserKeysActive(key);
    const RsaPrivateKey privateKey = decryptionKeyOf(key);
    ByteArray block = RsaDeCypher::decipher(privateKey, encryptedMessageKey);
    ByteArray messageKey = removeKeyPadding(block);
    block.clear();
    return messageKey;
}

ByteArray Rdh1DiskHybridDecrypter::removeKeyPadding(const ByteArray& block)
{
    // Without this check the unsigned subtraction below would wrap for a short block. A block of
    // exactly 16 bytes passes with start 0 and no padding to test.
    if (block.size() < kMessageKeyLength) {
        raise<PaddingException>(kSource, MessageId::RevocationKeyPaddingNotPossible);
    }
    // For a 96-byte block start is 80: bytes 0 to 79 must be zero and bytes 80 to 95 are the key.
    const uint32_t start = block.size() - kMessageKeyLength;
    for (uint32_t i = 0; i < start; ++i) {
        if (block.at(i) != 0x00) {
            raise<PaddingException>(kSource, MessageId::RevocationKeyPaddingNotPossible);
        }
    }
    ByteArray messageKey = block.subArray(start, kMessageKeyLength);
    messageKey.setSensitive();
    return messageKey;
}

void Rdh1DiskHybridDecrypter::checkUserKeysActive(const KeyIdentifier& key) const
{
    const KeyState state = connectionOf(key.getBankingAccount()).getKeyState();
    // The signing key must be active too, although only the cipher key is used for decryption.
    if (!state.isUserCipherKeyActive() || !state.isUserSigningKeyActive()) {
        raise<KeyNotValidatedException>(kSource, MessageId::NotBothUserKeysValidated);
    }
}

RsaPrivateKey Rdh1DiskHybridDecrypter::decryptionKeyOf(const KeyIdentifier& key) const
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserDecryption && type != KeyType::UserDecryptionBuffer) {
        raise<ParameterException>(kSource, MessageId::InvalidDecryptionKey);
    }
    const Rdh1DiskFileBankConnection connection = connectionOf(key.getBankingAccount());
    if (type == KeyType::UserDecryptionBuffer) {
        return bufferedRing(connection).getCipherUserKey().getKeyPair().getPrivateKey();
    }
    const Rdh1DiskFileUserKeyRing ring = ringInUse(connection);
    // Matches on the entry's key descriptor, whereas getCipherUserKey on the buffered path goes by
    // the type of the key pair; the two paths also raise different message ids when nothing
    // matches.
    for (const Rdh1DiskFileUserKey& userKey : ring.getUserKeys()) {
        if (userKey.getKeyDescriptor().getKeyType() == KeyType::UserDecryption) {
            return userKey.getKeyPair().getPrivateKey();
        }
    }
    raise<KeyNotFoundException>(kSource, MessageId::DecryptionKeyKeyBunchMissing);
}

} // namespace SecurityApi
