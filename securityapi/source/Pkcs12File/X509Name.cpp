#include "Pkcs12File/X509Name.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Pkcs12File/OpensslCrypto.h"

#include <climits>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/X509Name"};

} // namespace

X509Name::X509Name() : name_(X509_NAME_new())
{
    if (name_.get() == nullptr) {
        failed();
    }
}

X509Name::~X509Name() = default;

void X509Name::addEntry(int nid, const std::string& text)
{
    addEntry(nid, text, V_ASN1_UTF8STRING);
}

void X509Name::addEntry(int nid, const std::string& text, int type)
{
    const int length =
        text.size() > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(text.size());
    if (X509_NAME_add_entry_by_NID(name_.get(), nid, type,
                                   reinterpret_cast<const unsigned char*>(text.data()), length, -1,
                                   0) != 1) {
        failed();
    }
}

void X509Name::failed(SourceLine where)
{
    // Only a call that failed looks at the queue, so that reasons left by
    // earlier work are not mistaken for this one's.
    OpensslCrypto::checkError(MessageId::ErrorProcessingPkcs12SecurityFile, kSource, where);
    raise<SecurityFileException>(RaiseSite(kSource, where), MessageId::InternalError);
}

} // namespace SecurityApi
