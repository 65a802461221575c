/*
 * Empties the key list from the end, one key at a time.
 */
#include "Pkcs12File/Pkcs12FileBankKeyContainer.h"

namespace SecurityApi {

Pkcs12FileBankKeyContainer::~Pkcs12FileBankKeyContainer() = default;

void Pkcs12FileBankKeyContainer::clear()
{
    while (count() > 0) {
        remove(static_cast<uint16_t>(count() - 1));
    }
}

} // namespace SecurityApi
