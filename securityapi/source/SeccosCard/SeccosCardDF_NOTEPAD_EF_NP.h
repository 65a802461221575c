#pragma once

#include "CardCommon/CardRecordFile.h"
#include "CardCommon/TlvElement.h"
#include "SeccosCard/SeccosCardEF_NP_Record.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The notepad EF_NP of the standard application (short EF identifier 1A):
// one bank entry per record. A record reads into SeccosCardEF_NP_Record
// values and is built from them; a record above 255 bytes is refused before
// any command, since UPDATE RECORD carries its length in one byte.
class SeccosCardDF_NOTEPAD_EF_NP : public CardRecordFile {
public:
    explicit SeccosCardDF_NOTEPAD_EF_NP(SeccosCard* card);
    ~SeccosCardDF_NOTEPAD_EF_NP() override;

    void selectParent() override;

    // ContentException when the record is not a well-formed entry.
    virtual SeccosCardEF_NP_Record readRecord(unsigned char recordNumber);
    virtual void writeRecord(unsigned char recordNumber, const SeccosCardEF_NP_Record& record);
    // Writes the single byte 00: the record is free.
    virtual void clearRecord(unsigned char recordNumber);
    // The bytes of a record, as writeRecord sends them.
    virtual ByteArray buildRecord(const SeccosCardEF_NP_Record& record);
    // The entry of record bytes, as readRecord reads them.
    virtual SeccosCardEF_NP_Record parseRecord(const ByteArray& bytes);
    // The same on a card of the media type, which decides the version of an
    // entry that names none; it needs no card, so record bytes from
    // elsewhere can be read too.
    SeccosCardEF_NP_Record parseRecord(const ByteArray& bytes, int32_t mediaType);

    virtual void readBankParameterBlock(const ByteArray& value, SeccosCardEF_NP_Record& record);
    virtual void readCommunicationParameterBlocks(const TlvElementList& blocks,
                                                  SeccosCardEF_NP_Record& record);
    virtual void readUserParameterBlock(const ByteArray& value, SeccosCardEF_NP_Record& record);
    // The top-level elements with the tag: ContentException 191 for a count
    // outside the bounds, 190 for a value length outside them.
    virtual TlvElementList findElements(const ByteArray& data, unsigned char tag,
                                        uint32_t leastCount, uint32_t greatestCount,
                                        uint32_t leastLength, uint32_t greatestLength);
    virtual ByteArray buildVersionElement(const SeccosCardEF_NP_Record& record);
    virtual ByteArray buildBankParameterBlock(const SeccosCardEF_NP_Record& record);
    virtual ByteArray buildCommunicationParameterBlocks(const SeccosCardEF_NP_Record& record);
    virtual ByteArray buildUserParameterBlock(const SeccosCardEF_NP_Record& record);

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
