#pragma once

#include "Common/Values/ByteArray.h"

#include <string>

namespace SecurityApi {

class CardMedia;

// A record file of a chip card, read and written by record number through
// its medium. It is addressed by its short EF identifier or selected by its
// identifier bytes first. Card types derive their record files from it.
class CardRecordFile {
public:
    // The medium is not owned and must outlive the file. A record length of
    // 0 reads whole records (Le 00).
    CardRecordFile(CardMedia* card, unsigned char shortId, std::string name,
                   unsigned char recordLength);
    CardRecordFile(CardMedia* card, const ByteArray& identifier, std::string name,
                   unsigned char recordLength);
    virtual ~CardRecordFile();

    virtual ByteArray read(unsigned char recordNumber);
    virtual void update(unsigned char recordNumber, const ByteArray& data);
    // Whether the file can be selected by its identifier; a failing
    // selectParent is raised, a failing selection of the file is false.
    virtual bool fileExists();
    virtual void selectParent();
    virtual void setRecordLength(unsigned char length);

    const std::string& getName() const noexcept { return name_; }
    unsigned char getRecordLength() const noexcept { return recordLength_; }

protected:
    CardMedia* getCard() const noexcept { return card_; }

private:
    void selectByIdentifier(const std::string& operation);

    CardMedia* card_;
    unsigned char shortId_ = 0;
    ByteArray identifier_;
    unsigned char bySfi_;
    std::string name_;
    unsigned char recordLength_;
};

} // namespace SecurityApi
