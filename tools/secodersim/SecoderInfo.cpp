/*
 * Builds the bytes in which a simulated reader describes itself. secoder and tanGenerator supply
 * two sets of fields; encode turns each field into a tagged element with tlv and strings them
 * together in a fixed order.
 */
#include "secodersim/SecoderInfo.h"

namespace SecoderSim {

Bytes tlv(uint8_t tag, const Bytes& value)
{
    Bytes out;
    out.reserve(value.size() + 4);
    out.push_back(tag);
    const size_t size = value.size();
    // The length grows with the value: 127 is 7F, 200 is 81 C8, 300 is 82 01 2C.
    if (size >= 256) {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(size >> 8));
        out.push_back(static_cast<uint8_t>(size & 0xFF));
    } else if (size >= 128) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(size));
    } else {
        out.push_back(static_cast<uint8_t>(size));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes tlv(uint8_t tag, const std::string& value)
{
    return tlv(tag, Bytes(value.begin(), value.end()));
}

SecoderInfo SecoderInfo::secoder()
{
    return SecoderInfo();
}

SecoderInfo SecoderInfo::tanGenerator()
{
    // Starts from the defaults, so the languages, versions and reader ids stay as secoder gives
    // them.
    SecoderInfo info;
    info.identifiers = {"CHIPTAN"};
    info.manufacturer = std::string("Zantrel TAN");
    info.properties = {{0x00, 0x10, 0x02, 0x00, 0xF6}};
    info.applications = {{"ctn", "1.2.0"}};
    return info;
}

Bytes SecoderInfo::encode() const
{
    Bytes out;
    const auto add = [&out](const Bytes& element) {
        out.insert(out.end(), element.begin(), element.end());
    };
    for (const std::string& language : languages) {
        add(tlv(0x84, language));
    }
    for (const std::string& identifier : identifiers) {
        add(tlv(0x40, identifier));
    }
    for (const std::string& version : versions) {
        add(tlv(0x80, version));
    }
    // An unset manufacturer leaves no element, just as an empty list adds none.
    if (manufacturer) {
        add(tlv(0x81, *manufacturer));
    }
    for (const Bytes& value : properties) {
        add(tlv(0x91, value));
    }
    for (const Bytes& value : readerIds) {
        add(tlv(0x92, value));
    }
    for (const Application& application : applications) {
        // Name and version are nested in one A0 element: "ctn" takes 5 bytes and "1.2.0" 7, so its
        // length is 0C.
        Bytes description = tlv(0x40, application.name);
        const Bytes version = tlv(0x80, application.version);
        description.insert(description.end(), version.begin(), version.end());
        add(tlv(0xA0, description));
    }
    return out;
}

} // namespace SecoderSim
