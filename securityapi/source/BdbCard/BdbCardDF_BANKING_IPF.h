#pragma once

#include "BdbCard/BdbCardCardBinaryFile.h"
#include "BdbCard/BdbCardDF_BANKING_IPFRecord.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/PublicKeyRSA.h"

#include <cstdint>

namespace SecurityApi {

// The public keys of DF_BANKING (FID B300): 121-byte records from offset 1,
// first the user keys, then the bank signing keys (0x91 on) and the bank
// cipher keys (0x96 on). Variant-3 cards hand a key's record out by a card
// command; the others are scanned record by record.
class BdbCardDF_BANKING_IPF : public BdbCardCardBinaryFile {
public:
    explicit BdbCardDF_BANKING_IPF(BdbCard* card);
    ~BdbCardDF_BANKING_IPF() override;

    // ParameterException 253 when no record carries the key number.
    BdbCardDF_BANKING_IPFRecord getIPFRecord(unsigned char keyNumber);
    // The public key number of a card bank key or card holder key;
    // ParameterException 287 for any other identifier.
    BdbCardDF_BANKING_IPFRecord getIPFRecord(const HeapObjectPtr<KeyIdentifier>& key);
    // Writes a bank key into its slot; SimpleException 248 before writing
    // for a key number without a bank-key slot.
    void storeBankKey(const HeapObjectPtr<KeyIdentifier>& key, const PublicKeyRSA& publicKey);
    // Where the bank key of this number lies.
    uint16_t getBankKeyOffset(unsigned char keyNumber);
};

} // namespace SecurityApi
