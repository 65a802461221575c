/*
 * Turns what a box reports into a letter object; the signing key is fetched once, so modulus,
 * exponent, number and version all describe the same key.
 */
#include "SecurityBox/IniLetterOfBox.h"

#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/IniLetter.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<IniLetter> makeIniLetterOfBox(BaseSecurityBox& box, int32_t kind)
{
    const SecurityApi::PublicKeyRSA key = box.getPublicUserSignKey();
    std::string bankCode = box.getBankCode();
    std::string userId = box.getUserId();
    return SecurityApi::makeHeapObject<IniLetter>(
        kind, key.getModulus(), key.getExponent(), key.getKeyNumber(), key.getKeyVersion(),
        std::move(bankCode), std::move(userId), box.getSecurityMethod());
}

} // namespace ZeroradaRudazazUdozar
