/*
 * Gives the abstract bank key store its out-of-line virtual destructor.
 */
#include "SeccosCard/SeccosExternalBankKeyStore.h"

namespace SecurityApi {

SeccosExternalBankKeyStore::~SeccosExternalBankKeyStore() = default;

} // namespace SecurityApi
