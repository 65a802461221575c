#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Access to the product's settings and to the two values that another
// vendor's banking component keeps for its configured CT-API card reader.
// No state: every call reads or writes the settings store afresh. Texts are
// UTF-8; what is read is trimmed of blanks, tabs, CRs and LFs.
class RegistryHolder {
public:
    static constexpr std::string_view ProductKey = "Software\\Quenor\\Zantrel-Sign";
    static constexpr std::string_view DdbacKey = "Software\\DataDesign\\DDBAC";

    // Current user, product key; empty when not set.
    std::string getTraceFile() const;
    std::string getRdhDiskPath() const;
    std::string getPkcs12DiskPath() const;
    std::string getLastCardReader() const;
    std::string getCardReaderMode() const;

    // The settings store's status (Platform::SettingsSuccess).
    int32_t setRdhDiskPath(const std::string& path) const;
    int32_t setPkcs12DiskPath(const std::string& path) const;
    void setLastCardReader(const std::string& readerName) const;

    // "CardTerminalID" of the other component, current user first, then the
    // machine; only a name that isDllFileName accepts, else empty.
    std::string getCardTerminalId() const;
    // "CardTerminalParameter", in the same order; a non-negative number that
    // fits 32 bits, else -1.
    int32_t getCardTerminalParameter() const;

    // True for the name of a CT-API shared library that may be loaded: it
    // ends in ".so" (any letter case) and is either a bare file name, which
    // the system's library search finds (never in the current folder), or an
    // absolute path. A relative path with a folder in it is refused.
    static bool isDllFileName(const std::string& text);
    // True for a non-empty text of decimal digits only.
    static bool isNonNegativeNumber(const std::string& text);

protected:
    RegistryHolder() = default;
    ~RegistryHolder() = default;
};

} // namespace ZeroradaRudazazUdozar
