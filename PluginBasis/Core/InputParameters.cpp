/*
 * Keeps a run's parameters as texts in one map and answers every question from it: the mode, its
 * flags, numbered key groups and order data. A numbered value lives under its base name with the
 * number appended, and no count is stored. The count methods probe the map from 1 until a required
 * value is absent or empty, and the add methods write at that count plus one. A gap therefore
 * hides the numbers behind it, and the next add fills the gap.
 */
#include "Core/InputParameters.h"

#include "Core/ParameterNames.h"
#include "Core/Tools.h"

#include "Common/Text/StringTokenizer.h"

#include <utility>

using SecurityApi::HeapObjectPtr;

namespace ZeroradaRudazazUdozar {

namespace {

// Plain decimal without padding: "OrderData" and 12 give "OrderData12".
std::string numbered(std::string_view baseName, int32_t n)
{
    std::string name(baseName);
    name += std::to_string(n);
    return name;
}

std::string normalizedMode(std::string_view mode)
{
    return Tools::trim(Tools::toLower(mode));
}

} // namespace

InputParameters::InputParameters() : map_(SecurityApi::makeHeapObject<ParamMap>()) {}

void InputParameters::set(std::string_view name, std::string value)
{
    map_->set(name, std::move(value));
}

std::string InputParameters::get(std::string_view name) const
{
    const std::string* value = map_->find(name);
    return value != nullptr ? *value : std::string();
}

std::string InputParameters::get(std::string_view name, std::string_view defaultValue) const
{
    const std::string* value = map_->find(name);
    return value != nullptr ? *value : std::string(defaultValue);
}

bool InputParameters::isEmpty() const noexcept
{
    return map_->getCount() == 0;
}

std::string InputParameters::toText() const
{
    return map_->toText();
}

bool InputParameters::hasModeFlag(std::string_view flag) const
{
    // Unlike the mode, the flag is passed on as given, without lower-casing; an absent list has no
    // flags.
    const std::string* flags = map_->find(ParamName::ModeFlags);
    return flags != nullptr && SecurityApi::containsToken(*flags, ',', std::string(flag));
}

std::string InputParameters::getMode() const
{
    // An absent, empty or blank-only mode ends as "sign"; " ChangePin " becomes "changepin".
    std::string mode = normalizedMode(get(ParamName::Mode));
    return mode.empty() ? std::string("sign") : mode;
}

bool InputParameters::isMode(std::string_view mode) const
{
    // getMode() is never empty, so an empty name matches nothing, not even the default mode.
    return getMode() == normalizedMode(mode);
}

bool InputParameters::isPresentAndNotEmpty(std::string_view baseName, int32_t n) const
{
    const std::string* value = map_->find(numbered(baseName, n));
    return value != nullptr && !value->empty();
}

int32_t InputParameters::countNewBankKeys() const
{
    int32_t n = 0;
    // Modulus, exponent and certificate are not needed for a group to count. With groups 1, 2 and
    // 4 complete the result is 2.
    while (isPresentAndNotEmpty(ParamName::NewBankKeysSignature, n + 1) &&
           isPresentAndNotEmpty(ParamName::NewBankKeysSignKeyNumber, n + 1) &&
           isPresentAndNotEmpty(ParamName::NewBankKeysSignKeyVersion, n + 1)) {
        ++n;
    }
    return n;
}

NewBankKeys InputParameters::getNewBankKeys(int32_t n) const
{
    if (n < 1) {
        return {};
    }
    // The values are assigned by position, so this order must stay that of the fields in
    // NewBankKeys.
    return {get(numbered(ParamName::NewBankKeysSignature, n)),
            get(numbered(ParamName::NewBankKeysSignKeyNumber, n)),
            get(numbered(ParamName::NewBankKeysSignKeyVersion, n)),
            get(numbered(ParamName::NewBankKeysSignKeyModulus, n)),
            get(numbered(ParamName::NewBankKeysSignKeyExponent, n)),
            get(numbered(ParamName::NewBankKeysSignKeyCertificate, n))};
}

// Storing empty texts too replaces whatever an earlier, incomplete group left under the same
// number.
void InputParameters::setNewBankKeys(const NewBankKeys& keys, int32_t n)
{
    if (n < 1) {
        return;
    }
    set(numbered(ParamName::NewBankKeysSignature, n), keys.signature);
    set(numbered(ParamName::NewBankKeysSignKeyNumber, n), keys.signKeyNumber);
    set(numbered(ParamName::NewBankKeysSignKeyVersion, n), keys.signKeyVersion);
    set(numbered(ParamName::NewBankKeysSignKeyModulus, n), keys.signKeyModulus);
    set(numbered(ParamName::NewBankKeysSignKeyExponent, n), keys.signKeyExponent);
    set(numbered(ParamName::NewBankKeysSignKeyCertificate, n), keys.signKeyCertificate);
}

bool InputParameters::addNewBankKeys(std::string signature, std::string number, std::string version,
                                     std::string modulus, std::string exponent,
                                     std::string certificate)
{
    // An incomplete group would not be counted, and the next add would overwrite it.
    if (signature.empty() || number.empty() || version.empty()) {
        return false;
    }
    const NewBankKeys keys{std::move(signature), std::move(number),   std::move(version),
                           std::move(modulus),   std::move(exponent), std::move(certificate)};
    setNewBankKeys(keys, countNewBankKeys() + 1);
    return true;
}

int32_t InputParameters::countOrderData() const
{
    // Order data can be megabytes per value: look, don't copy.
    int32_t n = 0;
    // An empty value ends the count, so the next addOrderData writes over it.
    while (isPresentAndNotEmpty(ParamName::OrderData, n + 1)) {
        ++n;
    }
    return n;
}

std::string InputParameters::getOrderData(int32_t n) const
{
    return n < 1 ? std::string() : get(numbered(ParamName::OrderData, n));
}

void InputParameters::addOrderData(std::string value)
{
    set(numbered(ParamName::OrderData, countOrderData() + 1), std::move(value));
}

} // namespace ZeroradaRudazazUdozar
