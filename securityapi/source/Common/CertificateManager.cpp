#include "Common/CertificateManager.h"

#include "Common/Messages.h"
#include "Common/NotSupportedException.h"

namespace SecurityApi {

CertificateManager::~CertificateManager() = default;

void CertificateManager::changeCertificate(const KeyIdentifier&, const Certificate&) {
    throw NotSupportedException(formatMessage(77), __LINE__,
                                "../securityapi/source/Common/CertificateManager");
}

} // namespace SecurityApi
