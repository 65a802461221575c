#include "RdhDisk/RdhSignatureOperation.h"

#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Exceptions/CypherException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "RdhDisk/RsaDeCypher.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhSignatureOperation"};
}

ByteArray RdhSignatureOperation::raw(const RsaPrivateKey& key, const ByteArray& block)
{
    // The decipher step is the same modular power; only its failures are
    // the ones of a signature here.
    try {
        const ByteArray signature = RsaDeCypher::decipher(key, block);
        // A signature is public: it leaves the key file's protection.
        return ByteArray(signature.get(), signature.size());
    } catch (const CypherException&) {
        raise<SimpleException>(kSource, MessageId::SignatureGenerationFailed);
    } catch (const ParameterException&) {
        raise<SimpleException>(kSource, MessageId::SignatureGenerationFailed);
    }
}

ByteArray RdhSignatureOperation::pss(const RsaPrivateKey& key, const ByteArray& hash)
{
    // The encoding needs the key's size only; the key's own OpenSSL object
    // serves, so no second one is made for each signature.
    return raw(key, RSASSAPSSPadding().pad(key.opensslKey(), hash));
}

} // namespace SecurityApi
