/*
 * Answers a request that cannot be served with an error in place of a dialog. createFor finds the
 * table row for the page's type, medium type and mode, and builds the object with the security box
 * factory of that row. start then reports the error, finish logs the output parameters, and
 * handlePendingException turns an exception into either a return code or the unclassified-error
 * page. The class adds no data of its own and works through what PluginMain holds.
 */
#include "Core/UnservedModeMain.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/ParameterNames.h"
#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/UnservedModeMain"};

// A request that no mode of the program can serve is as much a parameter
// the program does not allow as an option its modes refuse.
constexpr int32_t kNotAllowedCode = 904;

} // namespace

SecurityApi::HeapObjectPtr<PluginMain>
UnservedModeMain::createFor(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                            const SecurityApi::HeapObjectPtr<Logger>& logger,
                            std::span<const ModeRow> rows)
{
    const Optional<PluginType> type =
        pluginTypeOfMime(Tools::trim(Tools::toLower(parameters->get(ParamName::Type))));
    if (!type) {
        return nullptr;
    }
    const ModeRow* row = selectModeRow(rows, *type, parameters->get(ParamName::MediumType),
                                       parameters->get(ParamName::Mode));
    // A row may exist without a factory function; it has to be ruled out here because the function
    // is called below.
    if (row == nullptr || row->createFactory == nullptr) {
        return nullptr;
    }
    return SecurityApi::makeHeapObject<UnservedModeMain>(row->createFactory(), parameters, logger);
}

UnservedModeMain::UnservedModeMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : PluginMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

UnservedModeMain::~UnservedModeMain() = default;

void UnservedModeMain::start()
{
    const InputParameters& input = *getInputParameters();
    // The text quotes the parameters as stored, not the trimmed lower-case type used for the
    // lookup.
    returnError(kNotAllowedCode,
                "Mode not supported by this plugin: type=" + input.get(ParamName::Type) +
                    ", mode=" + input.get(ParamName::Mode),
                Msg::forId(MsgId::ErrorOperationNotSupported));
}

void UnservedModeMain::finish()
{
    logOutputParameters();
}

void UnservedModeMain::handlePendingException()
{
    try {
        // Rethrows the exception being handled to learn its type, so this method must be called
        // from within a catch block; with no active exception the program would terminate.
        throw;
    } catch (const SecurityApi::BaseException& e) {
        if (const SecurityApi::HeapObjectPtr<Logger> logger = getLogger()) {
            logger->logErrorException("", e);
        }
        // Logging comes first, so the exception is recorded whichever way the run ends. Only an
        // exception with a parameter error code returns its own message; the others fall through
        // to the general page.
        if (const Optional<int32_t> code = parameterErrorCode(e)) {
            returnError(*code, e.getMessage(), std::nullopt);
            return;
        }
        showUnclassifiedError();
    } catch (...) {
        showUnclassifiedError();
    }
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> UnservedModeMain::getSecurityBox()
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "No mode of this plugin serves the page's type and mode.");
}

} // namespace ZeroradaRudazazUdozar
