/*
 * Collects label and value rows and joins them into lines whose separators stand in one column.
 * addRow fills two parallel vectors, and format measures all labels before it pads any, so rows
 * may be added in any order of length.
 */
#include "Upload/MsgColumnFormatter.h"

#include "Core/Tools.h"
#include "Upload/Utf8Characters.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<MsgColumnFormatter>
MsgColumnFormatter::create(std::string separator, std::string trimCharacters)
{
    return SecurityApi::HeapObjectPtr<MsgColumnFormatter>(
        new MsgColumnFormatter(std::move(separator), std::move(trimCharacters)));
}

MsgColumnFormatter::MsgColumnFormatter(std::string separator, std::string trimCharacters)
    : separator_(std::move(separator)), trimCharacters_(std::move(trimCharacters))
{
}

MsgColumnFormatter::~MsgColumnFormatter() = default;

void MsgColumnFormatter::addRow(std::string_view label, std::string_view value)
{
    // Trimmed before storing, so stripped characters do not widen the column.
    labels_.push_back(Tools::trim(label, trimCharacters_));
    values_.push_back(Tools::trim(value, trimCharacters_));
}

std::string MsgColumnFormatter::format() const
{
    size_t width = 0;
    for (const std::string& label : labels_) {
        // Counted in characters, because a letter such as "Ä" takes two bytes in UTF-8.
        width = std::max(width, countUtf8Characters(label, label.size()));
    }
    std::string text;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // Newlines stand only between rows; without rows the text is empty.
        if (i != 0) {
            text += '\n';
        }
        // Padding changes its argument, so it works on a copy.
        std::string label = labels_[i];
        padUtf8Right(label, width, ' ');
        text += label;
        text += separator_;
        text += ' ';
        text += values_[i];
    }
    return text;
}

} // namespace ZeroradaRudazazUdozar
