/*
 * Stands in for a signature counter on a medium without one: reads give 1, writes are accepted and
 * dropped, and the medium passed in is not kept.
 */
#include "Pkcs12File/Pkcs12FileSignatureCountManager.h"

namespace SecurityApi {

Pkcs12FileSignatureCountManager::Pkcs12FileSignatureCountManager(Pkcs12File* /*medium*/) {}

Pkcs12FileSignatureCountManager::~Pkcs12FileSignatureCountManager() = default;

int32_t Pkcs12FileSignatureCountManager::getSignatureCounter(const KeyIdentifier& /*key*/)
{
    return 1;
}

void Pkcs12FileSignatureCountManager::setSignatureCounter(const KeyIdentifier& /*key*/,
                                                          int32_t /*value*/)
{
}

} // namespace SecurityApi
