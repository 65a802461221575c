#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphString.h"

#include <cstddef>

namespace Paymorph {

// Base of the two SEPA documents: which kind of document it is and the
// variant it is read or written in.
class SepaDocument : public HeapObject {
public:
    ~SepaDocument() override;

    // 0 for a credit transfer, 1 for a direct debit.
    virtual int getDocumentType() const = 0;
    virtual int getVariant() const = 0;
    // Any number is stored; a writer refuses the variants it cannot write.
    virtual void setVariant(int variant) = 0;

    // The document in its variant as UTF-8 XML.
    virtual PaymorphString toXml() const = 0;
    // The same bytes into the file (an ISO-8859-1 name). The file is replaced
    // only by a complete document; after a failure it is as it was before.
    virtual void writeFile(const PaymorphString& fileName) const = 0;

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

protected:
    SepaDocument() noexcept = default;
};

} // namespace Paymorph
