#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"
#include "Core/SecurityMethod.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace ZeroradaRudazazUdozar {

// The paper letter with which a user confirms a public signing key to the
// bank: the key, its hash value and who sends it. The box of the medium
// builds it (BaseSecurityBox::getIniLetter); printIniLetter prints it.
class IniLetter : public SecurityApi::HeapObject {
public:
    // The bank's letter form: EBICS letters name neither recipient nor key
    // number and version.
    static constexpr int32_t KindEbics = 0;
    static constexpr int32_t KindHbci = 1;

    // The key as the medium holds it (big-endian, no leading zero bytes);
    // the user id is UTF-8. The letter is dated now.
    IniLetter(int32_t kind, SecurityApi::ByteArray modulus, SecurityApi::ByteArray exponent,
              int32_t keyNumber, int32_t keyVersion, std::string recipient, std::string userId,
              SecurityMethod securityMethod);

    int32_t getKind() const noexcept { return kind_; }
    int32_t getKeyNumber() const noexcept { return keyNumber_; }
    int32_t getKeyVersion() const noexcept { return keyVersion_; }
    const SecurityMethod& getSecurityMethod() const noexcept { return securityMethod_; }
    std::time_t getCreationTime() const noexcept { return creationTime_; }

    // Left-padded with zero bytes to 256 bytes when shorter, so that every
    // key up to 2048 bits fills the same lines on paper.
    SecurityApi::ByteArray getPaddedModulus() const;
    SecurityApi::ByteArray getPaddedExponent() const;
    std::string getRecipient() const { return recipient_; }
    std::string getUserId() const { return userId_; }
    SecurityApi::ByteArray getPublicKeyHash() const;
    // Local date "DD.MM.YYYY" and time "hh:mm" of the creation.
    std::string getDateText() const;
    std::string getTimeText() const;

    // The hash value by which the bank compares a public key, by the
    // security method's authentication type:
    //  - X001 (SHA-1) and X002 (SHA-256) hash the ASCII text of exponent and
    //    modulus in lower-case hexadecimal without leading "0" digits,
    //    joined by one blank;
    //  - RDH1 hashes exponent and modulus each left-padded to 128 bytes with
    //    RIPEMD-160; RDH2, RDH3 and RDH5 the exponent left-padded to the
    //    modulus' length and the modulus with RIPEMD-160, RDH6 to RDH10 the
    //    same with SHA-256.
    // Leading zero bytes of both values are dropped first. Any other type:
    // NotSupportedException "Security method not supported"; a value longer
    // than its padded length: the ByteArray padding error (message 51).
    static SecurityApi::ByteArray computePublicKeyHash(const SecurityApi::ByteArray& exponent,
                                                       const SecurityApi::ByteArray& modulus,
                                                       const SecurityMethod& securityMethod);

private:
    int32_t kind_;
    SecurityApi::ByteArray modulus_;
    SecurityApi::ByteArray exponent_;
    int32_t keyNumber_;
    int32_t keyVersion_;
    std::string recipient_;
    std::string userId_;
    SecurityMethod securityMethod_;
    std::time_t creationTime_;
};

} // namespace ZeroradaRudazazUdozar
