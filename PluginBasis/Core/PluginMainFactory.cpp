/*
 * Turns the input parameters of a run into one mode object, or into null when no table row fits.
 * The MIME type gives the plug-in type, medium and mode then pick a row, and the row's two
 * creators build first the factory and then the mode object. A caller with a fixed plug-in type
 * enters at the second step. Nothing is kept between calls.
 */
#include "Core/PluginMainFactory.h"

#include "Core/ParameterNames.h"
#include "Core/PluginMain.h"
#include "Core/PluginVersion.h"
#include "Core/Tools.h"

#include <string>

using SecurityApi::HeapObjectPtr;

namespace ZeroradaRudazazUdozar {

namespace {

std::string normalized(const InputParameters& parameters, std::string_view name)
{
    return Tools::trim(Tools::toLower(parameters.get(name)));
}

} // namespace

Optional<PluginType> pluginTypeOfMime(std::string_view type)
{
    for (const MimeType& mime : kMimeTypes) {
        if (type == mime.name) {
            return mime.pluginType;
        }
        if (type.size() == mime.name.size() + 1 + kPluginVersion.size() &&
            type.starts_with(mime.name) && type[mime.name.size()] == '-' &&
            type.ends_with(kPluginVersion)) {
            return mime.pluginType;
        }
    }
    return std::nullopt;
}

const ModeRow* selectModeRow(std::span<const ModeRow> rows, PluginType type,
                             std::string_view mediumType, std::string_view mode)
{
    const std::string medium = Tools::trim(Tools::toLower(mediumType));
    const std::string wanted = Tools::trim(Tools::toLower(mode));
    // Only EbicsSoftware is split by medium: "system" means the certificate store, any other
    // value, even an empty one, the key file. Rows of the other types are found only if they carry
    // Any.
    const MediumChoice choice = type != PluginType::EbicsSoftware ? MediumChoice::Any
                                : medium == "system"              ? MediumChoice::CertificateStore
                                                                  : MediumChoice::KeyFile;
    const ModeRow* other = nullptr;
    for (const ModeRow& row : rows) {
        if (row.pluginType != type || row.medium != choice) {
            continue;
        }
        // An empty mode marks the fallback row. The search goes on after it, so an exact match
        // further down still wins. Row modes must be lower case, as they are compared with the
        // lower-cased value.
        if (row.mode.empty()) {
            if (other == nullptr) {
                other = &row;
            }
        } else if (row.mode == wanted) {
            return &row;
        }
    }
    return other;
}

HeapObjectPtr<PluginMain> createPluginMainOfType(PluginType type,
                                                 const HeapObjectPtr<InputParameters>& parameters,
                                                 const HeapObjectPtr<Logger>& logger,
                                                 std::span<const ModeRow> rows)
{
    const ModeRow* row = selectModeRow(rows, type, parameters->get(ParamName::MediumType),
                                       parameters->get(ParamName::Mode));
    // A matching row with a null creator ends in null too; the fallback row is not tried instead.
    if (row == nullptr || row->createMode == nullptr || row->createFactory == nullptr) {
        return nullptr;
    }
    return row->createMode(row->createFactory(), parameters, logger);
}

HeapObjectPtr<PluginMain> createPluginMain(const HeapObjectPtr<InputParameters>& parameters,
                                           const HeapObjectPtr<Logger>& logger,
                                           std::span<const ModeRow> rows)
{
    const Optional<PluginType> type = pluginTypeOfMime(normalized(*parameters, ParamName::Type));
    if (!type) {
        return nullptr;
    }
    return createPluginMainOfType(*type, parameters, logger, rows);
}

} // namespace ZeroradaRudazazUdozar
