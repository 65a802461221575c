#pragma once

#include "CardCommon/CardRecordFile.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The key descriptors of DF_SIG: record 1 describes the DS key, record 2 the
// AUT key, record 3 the KE key. The three records are read once, on first
// use.
class SeccosCardDF_SIG__EF_KEYD : public CardRecordFile {
public:
    explicit SeccosCardDF_SIG__EF_KEYD(SeccosCard* card);

    void selectParent() override;
    virtual ByteArray getDsKeyReferenceTail();
    virtual ByteArray getAutKeyReferenceTail();
    virtual ByteArray getKeKeyReferenceTail();
    virtual unsigned char getDsKeyReferenceHead();
    virtual unsigned char getAutKeyReferenceHead();
    virtual unsigned char getKeKeyReferenceHead();
    // Non-zero when the card uses a key-exchange key of its own.
    virtual uint32_t getKeKeyFlag();
    virtual uint32_t getDsSignatureCounter();
    virtual uint32_t getAutSignatureCounter();
    virtual void load();
    // The value of the one element with the tag in record 1, 2 or 3
    // (ContentException 201 for none or several).
    virtual ByteArray findElement(unsigned char recordNumber, unsigned char tag);

private:
    // The counter as the signatures made: the card counts down from the
    // largest number of the stored width.
    uint32_t signatureCounter(unsigned char recordNumber);

    SeccosCard* card_;
    ByteArray records_[3];
    bool loaded_ = false;
};

} // namespace SecurityApi
