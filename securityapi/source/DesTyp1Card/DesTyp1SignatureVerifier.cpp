/*
 * Checks a signature by letting the card compute the MAC anew and comparing the two. The four data
 * forms all end in verifyDataUncheckedDefault; those with kinds differ only in where the kinds are
 * tested. A mismatch gives false, whereas a card that refuses a command raises an exception.
 */
#include "DesTyp1Card/DesTyp1SignatureVerifier.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "DesTyp1Card/DesTyp1Signer.h"

#include <openssl/crypto.h>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1SignatureVerifier"};

} // namespace

DesTyp1SignatureVerifier::~DesTyp1SignatureVerifier() = default;

bool DesTyp1SignatureVerifier::verifyData(const KeyIdentifier& key, const ByteArray& data,
                                          const ByteArray& signature, int32_t padding, int32_t hash)
{
    return verifyDataUnchecked(key, data, signature, padding, hash);
}

bool DesTyp1SignatureVerifier::verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                                 const ByteArray& signature)
{
    return verifyDataUncheckedDefault(key, data, signature);
}

bool DesTyp1SignatureVerifier::verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                                                   const ByteArray& signature, int32_t padding,
                                                   int32_t hash)
{
    // The kinds are needed for this test alone; once they match, the default form already means
    // the same procedure.
    if (!DesTyp1Signer::isOwnProcedure(padding, hash)) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    return verifyDataUncheckedDefault(key, data, signature);
}

bool DesTyp1SignatureVerifier::verifyDataUncheckedDefault(const KeyIdentifier& key,
                                                          const ByteArray& data,
                                                          const ByteArray& signature)
{
    // The signer's counter-free form is used because a check must not use up a counter value. It
    // still overwrites the card's hash input record. The sizes are compared first below, since
    // CRYPTO_memcmp reads the same number of bytes from both arrays.
    const ByteArray expected =
        DesTyp1Signer(card_).signDataWithoutSettingSignatureCounter(key, data);
    // The MAC is compared in constant time: it is the card's answer to data
    // a caller may choose.
    return expected.size() == signature.size() &&
           CRYPTO_memcmp(expected.get(), signature.get(), expected.size()) == 0;
}

bool DesTyp1SignatureVerifier::verifyWithKey(const RsaPublicKey&, const ByteArray&,
                                             const ByteArray&)
{
    // The check rests on a MAC made inside the card, in which an RSA key has no part.
    raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
}

} // namespace SecurityApi
