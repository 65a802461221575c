/*
 * Gives the HBCI answers for chip cards: security method texts go to the HBCI parser and check of
 * SecurityMethod, and digital signatures and Secoder readers are both denied. It makes no box, as
 * createSecurityBox() throws on each call.
 */
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

CardSecurityBoxFactoryHBCI::CardSecurityBoxFactoryHBCI()
    : CardSecurityBoxFactory(ProtocolFamily::HBCI)
{
}

SecurityMethod CardSecurityBoxFactoryHBCI::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseHbci(text);
}

bool CardSecurityBoxFactoryHBCI::isValidSecurityMethod(std::string_view text) const
{
    return SecurityMethod::isHbciSecurityMethod(text);
}

bool CardSecurityBoxFactoryHBCI::supportsDigitalSignature() const
{
    return false;
}

// The parameters are unnamed because none is looked at; whatever is passed, the caller gets a
// NotSupportedException and no pointer, so there is no null result to test for.
SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactoryHBCI::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    throw SecurityApi::NotSupportedException("Creating a CardSecurityBoxHBCI is not supported",
                                             __LINE__,
                                             "PluginBasis/SecurityBox/CardSecurityBoxFactoryHBCI");
}

bool CardSecurityBoxFactoryHBCI::isSecoder() const
{
    return false;
}

} // namespace ZeroradaRudazazUdozar
