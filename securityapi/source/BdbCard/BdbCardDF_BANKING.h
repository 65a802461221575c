/*
 * Owns one object for each file of the banking application and lends them out as plain pointers.
 */
#pragma once

#include <memory>

namespace SecurityApi {

class BdbCard;
class BdbCardDF_BANKING_EF_BNK;
class BdbCardDF_BANKING_EF_KD_ID;
class BdbCardDF_BANKING_EF_KEY_LOG;
class BdbCardDF_BANKING_EF_SEQ;
class BdbCardDF_BANKING_IPF;

// The banking application's files. BdbCard::getDF_BANKING selects the
// application before it hands them out.
class BdbCardDF_BANKING {
public:
    explicit BdbCardDF_BANKING(BdbCard* card);
    // Defined in the source file, because destroying the unique_ptr members needs the complete
    // types that are only forward-declared here.
    ~BdbCardDF_BANKING();
    BdbCardDF_BANKING(const BdbCardDF_BANKING&) = delete;
    BdbCardDF_BANKING& operator=(const BdbCardDF_BANKING&) = delete;

    // The pointers these getters return stay owned by this object and must not be deleted or used
    // after it is gone.
    BdbCardDF_BANKING_EF_BNK* getEF_BNK() const noexcept { return efBnk_.get(); }
    BdbCardDF_BANKING_EF_SEQ* getEF_SEQ() const noexcept { return efSeq_.get(); }
    BdbCardDF_BANKING_EF_KEY_LOG* getEF_KEY_LOG() const noexcept { return efKeyLog_.get(); }
    BdbCardDF_BANKING_IPF* getIPF() const noexcept { return ipf_.get(); }
    BdbCardDF_BANKING_EF_KD_ID* getEF_KD_ID() const noexcept { return efKdId_.get(); }

private:
    std::unique_ptr<BdbCardDF_BANKING_EF_BNK> efBnk_;
    std::unique_ptr<BdbCardDF_BANKING_EF_SEQ> efSeq_;
    std::unique_ptr<BdbCardDF_BANKING_EF_KEY_LOG> efKeyLog_;
    std::unique_ptr<BdbCardDF_BANKING_IPF> ipf_;
    std::unique_ptr<BdbCardDF_BANKING_EF_KD_ID> efKdId_;
};

} // namespace SecurityApi
