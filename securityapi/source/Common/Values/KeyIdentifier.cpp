/*
 * Pairs a key type with a copy of the bank account; create returns the new object already held by
 * a HeapObjectPtr.
 */
#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

KeyIdentifier::KeyIdentifier(int32_t keyType, const BankingAccount& account)
    : keyType_(keyType), account_(account)
{
}

KeyIdentifier::~KeyIdentifier() = default;

HeapObjectPtr<KeyIdentifier> KeyIdentifier::create(int32_t keyType, const BankingAccount& account)
{
    return makeHeapObject<KeyIdentifier>(keyType, account);
}

} // namespace SecurityApi
