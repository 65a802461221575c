/*
 * Presents an RDH-2 key file as an EBICS medium by translating key types, as the file holds two
 * key pairs for three EBICS keys. toFileKey translates an identifier for code that works on file
 * keys, while getUserPrivateKey takes the untranslated EBICS type and goes straight to the entry.
 * A bank access can also be copied into another RDH-2 medium.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Values/KeyTypes.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh2DiskEbics/Rdh2DiskEbics"};

// Trims a copy, so the record keeps its space padding: "AB  " gives "AB".
std::string trimmedRight(const ByteArray& field)
{
    ByteArray text(field);
    text.trimRight(' ');
    return text.toStdString();
}

} // namespace

// kMediaType is this class's 15, which hides the inherited 7.
Rdh2DiskEbics::Rdh2DiskEbics(const DiskFile& file, const CallBackContainer& callbacks)
    : Rdh2Disk(file, callbacks, true, kMediaType)
{
}

Rdh2DiskEbics::~Rdh2DiskEbics() = default;

bool Rdh2DiskEbics::isDigitalSignatureSupported() const
{
    return true;
}

// Apply this once only: a second pass would turn 6 into 0 and then into 3, the decryption key
// instead of the signing key.
HeapObjectPtr<KeyIdentifier> Rdh2DiskEbics::toFileKey(const KeyIdentifier& key)
{
    int32_t type = key.getKeyType();
    switch (type) {
    case KeyType::UserSigning:
        type = KeyType::UserDecryption;
        break;
    case KeyType::UserSigningBuffer:
        type = KeyType::UserDecryptionBuffer;
        break;
    case KeyType::UserDigitalSigning:
        type = KeyType::UserSigning;
        break;
    case KeyType::UserDigitalSigningBuffer:
        type = KeyType::UserSigningBuffer;
        break;
    default:
        break;
    }
    return KeyIdentifier::create(type, key.getBankingAccount());
}

// Expects the EBICS type, not the result of toFileKey; a 6 already translated to 0 would yield the
// decryption key.
RsaPrivateKey Rdh2DiskEbics::getUserPrivateKey(const KeyIdentifier& key)
{
    const BankingAccount account = key.getBankingAccount();
    // Bank references count from 1, container positions from 0, so reference 1 is position 0.
    const auto position = static_cast<uint16_t>(account.getBankReference() - 1);
    switch (key.getKeyType()) {
    case KeyType::UserDigitalSigning:
        return getBankConnections().at(position).getSigningKey().getPrivateKey();
    case KeyType::UserDigitalSigningBuffer:
        return getBankConnections().at(position).getSigningKeyBuffer().getPrivateKey();
    case KeyType::UserSigning:
        return getBankConnections().at(position).getDecryptionKey().getPrivateKey();
    case KeyType::UserSigningBuffer:
        return getBankConnections().at(position).getDecryptionKeyBuffer().getPrivateKey();
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

void Rdh2DiskEbics::copyBankAccountTo(const BankingAccount& account, Rdh2Disk& target)
{
    const auto reference = static_cast<uint8_t>(account.getBankReference());
    auto& connections = getBankConnections();
    // Checked before anything is appended, so a reference of 3 with two accesses leaves the target
    // untouched.
    if (reference > connections.count()) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    const Rdh2DiskFileBankConnection copied = connections.at(static_cast<uint16_t>(reference - 1));
    target.getBankConnections().append(copied);
    // Bank keys belong to a bank, not to an access, so they are matched by bank code and country
    // code together.
    for (const Rdh2DiskFileBankKey& key : getBankKeys()) {
        if (trimmedRight(key.getBankCode()) == account.getBankCode() &&
            trimmedRight(key.getCountryCode()) == account.getCountryCode()) {
            target.getBankKeys().append(key);
        }
    }
    // Written last, so that the access and its bank keys reach the file in one write.
    target.writeFile();
}

} // namespace SecurityApi
