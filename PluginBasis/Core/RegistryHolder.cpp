/*
 * The getters and setters go through three helpers that fix the hive and key, so most of them add
 * only a value name. Reads are trimmed before anything else looks at them. Product values then go
 * straight to the caller, while the two card terminal values must also pass a check and are tried
 * in the user's hive before the machine's.
 */
#include "Core/RegistryHolder.h"

#include "Core/Registry.h"

#include <algorithm>
#include <optional>

namespace ZeroradaRudazazUdozar {

namespace {

using Platform::SettingsHive;

// A text of white space alone gives an empty one. Otherwise both ends exist: in "  a.so\n" the
// first kept position is 2 and the last 5, so 5 - 2 + 1 = 4 characters remain.
std::string trim(const std::string& text)
{
    constexpr const char* kWhite = "\n\t\r ";
    const size_t first = text.find_first_not_of(kWhite);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

std::string readProductValue(const char* name)
{
    return trim(readRegistryString(SettingsHive::CurrentUser,
                                   std::string(RegistryHolder::ProductKey), name, ""));
}

int32_t writeProductValue(const char* name, const std::string& value)
{
    return writeRegistryString(SettingsHive::CurrentUser, std::string(RegistryHolder::ProductKey),
                               name, value);
}

std::string readDdbacValue(SettingsHive hive, const char* name)
{
    return trim(readRegistryString(hive, std::string(RegistryHolder::DdbacKey), name, ""));
}

// The value of a digit text, unless it does not fit 32 bits.
std::optional<int32_t> parseNonNegative(const std::string& text)
{
    if (!RegistryHolder::isNonNegativeNumber(text)) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so even a very long text stops well before the 64-bit value
        // could overflow: 2147483647 passes, 2147483648 does not.
        if (value > INT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::string RegistryHolder::getTraceFile() const
{
    return readProductValue("TraceFile");
}

std::string RegistryHolder::getRdhDiskPath() const
{
    return readProductValue("RdhDiskPath");
}

std::string RegistryHolder::getPkcs12DiskPath() const
{
    return readProductValue("Pkcs12DiskPath");
}

std::string RegistryHolder::getLastCardReader() const
{
    return readProductValue("LastCardReader");
}

std::string RegistryHolder::getCardReaderMode() const
{
    return readProductValue("CardReaderMode");
}

int32_t RegistryHolder::setRdhDiskPath(const std::string& path) const
{
    return writeProductValue("RdhDiskPath", path);
}

int32_t RegistryHolder::setPkcs12DiskPath(const std::string& path) const
{
    return writeProductValue("Pkcs12DiskPath", path);
}

void RegistryHolder::setLastCardReader(const std::string& readerName) const
{
    writeProductValue("LastCardReader", readerName);
}

std::string RegistryHolder::getCardTerminalId() const
{
    for (const SettingsHive hive : {SettingsHive::CurrentUser, SettingsHive::LocalMachine}) {
        std::string text = readDdbacValue(hive, "CardTerminalID");
        // A refused value in the user's hive does not end the search; the machine's is still
        // tried.
        if (isDllFileName(text)) {
            return text;
        }
    }
    return {};
}

int32_t RegistryHolder::getCardTerminalParameter() const
{
    for (const SettingsHive hive : {SettingsHive::CurrentUser, SettingsHive::LocalMachine}) {
        if (const std::optional<int32_t> value =
                parseNonNegative(readDdbacValue(hive, "CardTerminalParameter"))) {
            return *value;
        }
    }
    // Cannot be mistaken for a stored value, as parseNonNegative accepts no minus sign.
    return -1;
}

bool RegistryHolder::isDllFileName(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    constexpr std::string_view kSuffix = ".so";
    // The length test must come first: it keeps the subtraction from wrapping below zero and
    // guarantees that text.front() further down has a character to read.
    if (lower.size() < kSuffix.size() ||
        lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return false;
    }
    // "libct.SO" passes as a bare name and "/opt/ct.so" as an absolute path; "drivers/ct.so" has a
    // slash, but not at the front, and fails both tests.
    const bool bareName = text.find_first_of("/\\") == std::string::npos;
    const bool absolutePath = text.front() == '/';
    return bareName || absolutePath;
}

bool RegistryHolder::isNonNegativeNumber(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace ZeroradaRudazazUdozar
