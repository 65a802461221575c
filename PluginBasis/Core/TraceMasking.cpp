#include "Core/TraceMasking.h"

#include <array>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr std::array<std::string_view, 5> kHiddenNames = {
    "Pkcs12UploadFile", "Pkcs12UploadSalt", "HhdTan", "SecoderTanAc", "AdditionalPostData"};
// The whole answer of a chipTAN reader, which holds its TAN.
constexpr std::string_view kHhdRawAnswer = "HhdRawAnswer";

} // namespace

bool isHiddenInTrace(std::string_view name)
{
    if (name == kHhdRawAnswer) {
        return true;
    }
    for (std::string_view hidden : kHiddenNames) {
        if (name == hidden) {
            return true;
        }
    }
    return false;
}

bool isMediumIdInTrace(std::string_view name)
{
    return name == "CID" || name == "NewCID";
}

std::string maskMediumId(std::string_view hex)
{
    std::string masked(hex);
    for (size_t i = 6; i < masked.size() && i < 18; ++i) {
        masked[i] = '*';
    }
    return masked;
}

void appendTraceLine(std::string& text, std::string_view name, std::string_view value, bool hidden)
{
    text.append(name);
    if (hidden) {
        text.append(" = (hidden, ");
        text.append(std::to_string(value.size()));
        text.append(" characters)\n");
        return;
    }
    text.append(" = \"");
    text.append(value);
    text.append("\"\n");
}

std::string hiddenTraceText(size_t length)
{
    return "(hidden, " + std::to_string(length) + " characters)";
}

} // namespace ZeroradaRudazazUdozar
