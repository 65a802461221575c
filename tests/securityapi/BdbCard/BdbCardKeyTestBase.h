#pragma once

#include "BdbCardTestBase.h"

#include "BdbCard/BdbCardBankManager.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"
#include "bdbapplet/BdbRsa.h"

#include <memory>

namespace ZsTest {

// A BDB card with its PIN and terminal code set and the PIN verified, for
// the companions that sign, verify and keep keys.
class BdbCardKeyTest : public BdbCardTest {
protected:
    void startReady(int variant = 2, int slots = 3, bool complement = false)
    {
        options.variant = variant;
        options.slots = slots;
        options.initialPin = false;
        options.initialEgPin = false;
        options.answersComplement = complement;
        host.alwaysAnswerPin("24680");
        medium = startOn(options);
        medium->verify();
        card->clearLog();
    }

    static SecurityApi::BankingAccount account(const std::string& userId = "USER1")
    {
        SecurityApi::BankingAccount bank;
        bank.setCountryCode("280");
        bank.setBankCode("12345678");
        bank.setUserId(userId);
        bank.setCommunicationService(2);
        bank.setCommunicationAddress("hbci.example.de");
        return bank;
    }

    // Adds a bank access without generating keys; its bank reference set.
    SecurityApi::BankingAccount addBank(const std::string& userId = "USER1")
    {
        SecurityApi::BankingAccount bank = account(userId);
        SecurityApi::BdbCardBankManager(medium.get(), false).addBankingAccount(bank);
        return bank;
    }

    // The status byte of a key's descriptor as the card holds it.
    uint8_t statusOf(uint8_t keyNumber) const
    {
        return card->transparentContent(Bdb::kKeyLog).at(Bdb::keyLogOffset(keyNumber, options));
    }
    uint8_t keyLogHeader() const { return card->transparentContent(Bdb::kKeyLog).at(0); }

    SecurityApi::BdbCardKeyManager keys;
    Bdb::Options options;
    std::unique_ptr<SecurityApi::BdbCard> medium;
};

// The message of the exception the call ends with.
template <typename Exception, typename Call> std::string failureOf(Call&& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "no failure";
    return std::string();
}

inline CardSim::Bytes bytesOf(const SecurityApi::ByteArray& value)
{
    return CardSim::Bytes(value.get(), value.get() + value.size());
}

inline SecurityApi::ByteArray byteArrayOf(const CardSim::Bytes& value)
{
    return SecurityApi::ByteArray(value.data(), static_cast<uint32_t>(value.size()));
}

// What a bank signs: the ISO/IEC 9796-1 block of the RIPEMD-160 hash, raw,
// the smaller of s and n - s.
inline SecurityApi::ByteArray bankSignature(const CardSim::BdbRsaKey& key,
                                            const SecurityApi::ByteArray& data)
{
    const CardSim::Bytes s = *key.privateOperation(
        CardSim::iso9796p1Block(CardSim::ripemd160(bytesOf(data)), key.bits()));
    const CardSim::Bytes other = CardSim::complement(key.modulus(), s);
    return byteArrayOf(other < s ? other : s);
}

} // namespace ZsTest
