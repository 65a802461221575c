#pragma once

#include "Common/Exceptions/Raise.h"
#include "Common/Objects/HeapObject.h"
#include "Pkcs12File/OpensslX509NamePtr.h"

#include <string>

namespace SecurityApi {

// An X.509 name built entry by entry, in call order.
class X509Name : public HeapObject {
public:
    // An empty name; SecurityFileException (message 383) when OpenSSL cannot
    // make one.
    X509Name();
    ~X509Name() override;

    // Appends an entry of the NID with the text's bytes as a UTF8String.
    void addEntry(int nid, const std::string& text);
    // The same as another ASN.1 string type (V_ASN1_PRINTABLESTRING,
    // V_ASN1_IA5STRING, ...). SecurityFileException (message 383) when
    // OpenSSL refuses the entry.
    void addEntry(int nid, const std::string& text, int type);

    X509_NAME* get() const noexcept { return name_.get(); }

private:
    [[noreturn]] static void failed(SourceLine where = SourceLine::current());

    OpensslX509NamePtr name_;
};

} // namespace SecurityApi
