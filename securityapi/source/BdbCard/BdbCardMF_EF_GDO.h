#pragma once

#include "BdbCard/BdbCardCardBinaryFile.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// EF_GDO of the MF: bytes 2..11 are the card number (the medium id), bytes
// 6..10 the source of the standard terminal code and of the initial PIN.
// The content is kept after the first read; the read is a sensitive command,
// so its answer stays out of traces.
class BdbCardMF_EF_GDO : public BdbCardCardBinaryFile {
public:
    explicit BdbCardMF_EF_GDO(BdbCard* card);
    ~BdbCardMF_EF_GDO() override;

    // Selects the MF and reads the 12 bytes (again, when read before).
    void readContent();
    ByteArray getStandardCodeBytes();
    ByteArray getCardNumber();

private:
    ByteArray content_;
    ByteArray standardCode_;
    ByteArray cardNumber_;
    bool read_ = false;
};

} // namespace SecurityApi
