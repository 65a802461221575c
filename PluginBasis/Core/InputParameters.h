#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/ParamMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// One numbered group of new bank keys, in the order of its parameter names
// (ParamName::NewBankKeys*). The group number travels beside the record.
struct NewBankKeys {
    std::string signature;
    std::string signKeyNumber;
    std::string signKeyVersion;
    std::string signKeyModulus;
    std::string signKeyExponent;
    std::string signKeyCertificate;

    bool operator==(const NewBankKeys&) const = default;
};

// The plug-in parameters of a run, all texts by name. The host creates the
// set, copies the page's parameters into it and hands it to the mode object;
// every component then reads parameters only through it. Holders of
// counted references share one map. An absent name reads as the empty text;
// a name set to the empty text is present. No operation fails on content.
class InputParameters : public SecurityApi::HeapObject {
public:
    InputParameters();

    void set(std::string_view name, std::string value);
    std::string get(std::string_view name) const;
    // The value when the name is present (also when empty), else the default.
    std::string get(std::string_view name, std::string_view defaultValue) const;
    bool isEmpty() const noexcept;
    // The trace text of the set (ParamMap::toText): secret values hidden.
    std::string toText() const;

    // True when one entry of the comma list "ModeFlags" (entries trimmed,
    // empty ones skipped) equals the flag exactly.
    bool hasModeFlag(std::string_view flag) const;
    // "Mode" lower-cased and trimmed of blanks, tabs, CR and LF; "sign" when
    // that is empty.
    std::string getMode() const;
    // True when getMode() equals the name lower-cased and trimmed the same
    // way.
    bool isMode(std::string_view mode) const;

    // Number of complete groups (signature, number and version non-empty)
    // from group 1 on; a group after the first incomplete one never counts.
    int32_t countNewBankKeys() const;
    // The six values of group n; six empty texts for n below 1.
    NewBankKeys getNewBankKeys(int32_t n) const;
    // Writes all six names of group n, empty texts included; nothing for n
    // below 1.
    void setNewBankKeys(const NewBankKeys& keys, int32_t n);
    // Writes the group after the last complete one. False, and nothing
    // stored, when the signature, the number or the version is empty.
    bool addNewBankKeys(std::string signature, std::string number, std::string version,
                        std::string modulus, std::string exponent, std::string certificate);

    // Number of consecutive non-empty order-data values from number 1 on.
    int32_t countOrderData() const;
    // "OrderData" followed by n; the empty text for n below 1.
    std::string getOrderData(int32_t n) const;
    // Stores the value (also an empty one) as number countOrderData() + 1.
    void addOrderData(std::string value);

    SecurityApi::HeapObjectPtr<ParamMap> getParamMap() const { return map_; }

private:
    bool isPresentAndNotEmpty(std::string_view baseName, int32_t n) const;

    SecurityApi::HeapObjectPtr<ParamMap> map_;
};

} // namespace ZeroradaRudazazUdozar
