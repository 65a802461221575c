#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"
#include "Core/SecurityMethod.h"
#include "SecurityBox/CardStartResult.h"
#include "SecurityBox/SecurityMethodChecker.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class CardStarter;

// Which card types a start tries, in which order, and whether the run's
// security method suits each: first the type that started last in this
// process, then the "CardTypes" list (not trying that type twice). The
// start of one type is the starter's.
class CardStarterUtil : public SecurityApi::HeapObject {
public:
    // `aborted`, when given, is read before every card type: once set, the
    // start ends with UserBreakException.
    CardStarterUtil(SecurityApi::HeapObjectPtr<SecurityMethodChecker> securityMethodChecker,
                    SecurityMethod securityMethod, int32_t firstMediumType, std::string cardTypes,
                    const std::atomic<bool>* aborted = nullptr);
    ~CardStarterUtil() override;

    CardStartResult startCard(CardStarter& cardStarter);
    CardStartResult tryCardType(int32_t mediumType, CardStarter& cardStarter);
    bool checkSecurityMethodSupport(int32_t mediumType);

    // Upper-cased exact names: "DES0" 1, "DES1" 2, "BDB" 3, "SECCOS" and
    // "SECCOS5" 4, "SECCOS6" 5, "SECCOS7" 6, "RDH1DISK" 7, "RDH2DISK" 8,
    // "RDH10DISK" 9, "PKCS12FILE" 10, "DBSIGN" 11, anything else 0.
    static int32_t cardTypeFromName(const std::string& name);
    // The name of a code ("SECCOS5" for 4); "UNKNOWN" for any other.
    static std::string cardTypeName(int32_t mediumType);

private:
    void checkAborted() const;
    void trace(const std::string& text) const;
    void traceError(const std::string& text) const;

    SecurityApi::HeapObjectPtr<SecurityMethodChecker> checker_;
    SecurityMethod securityMethod_;
    int32_t firstMediumType_;
    std::string cardTypes_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
    const std::atomic<bool>* aborted_;
};

} // namespace ZeroradaRudazazUdozar
