/*
 * Wraps the calls that read bank-key certificates, so that an unreadable certificate reaches the
 * page as a parameter error naming the parameters concerned. fillBankKeys goes through
 * readBankKeys and so shares its text, while fillNewBankKeys brings its own; both ways end in
 * refuseUnreadable, which does the translation.
 */
#include "ModeSteps/BankCertificates.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/InvalidInputParameterFormatException.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace BankCertificates {

namespace {

void refuseUnreadable(const std::function<void()>& read, const SecurityApi::ErrorSource& source,
                      const std::string& text)
{
    try {
        read();
    } catch (const SecurityApi::BaseException& e) {
        // The exception is told by its name, not its type. Every other one goes on through the
        // bare throw, which keeps its original type and content.
        if (e.getName() != "ContentException") {
            throw;
        }
        SecurityApi::raise<InvalidInputParameterFormatException>(source, text);
    }
}

} // namespace

void readBankKeys(const std::function<void()>& read, const SecurityApi::ErrorSource& source)
{
    refuseUnreadable(
        read, source,
        "Certificate in 'BankSignKeyCertificate' or 'BankCiphKeyCertificate' is not a valid X.509 certificate.");
}

void fillBankKeys(PluginMain& main, const SecurityApi::ErrorSource& source)
{
    // The lambda runs before readBankKeys returns, so holding main by reference is enough.
    readBankKeys([&main] { main.fillBankKeysFromCertificates(); }, source);
}

void fillNewBankKeys(PluginMain& main, const SecurityApi::ErrorSource& source)
{
    refuseUnreadable(
        [&main] { main.fillNewBankKeysFromCertificates(); }, source,
        "Certificate in 'NewBankSignKeyCertificate', 'NewBankCiphKeyCertificate' or 'NewBankKeysSignKeyCertificate[]'is not a valid X.509 certificate.");
}

} // namespace BankCertificates

} // namespace ZeroradaRudazazUdozar
