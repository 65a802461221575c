#pragma once

#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/SepaContainerSaxHandler.h"
#include "xml/XercesContentHandler.h"

#include <cstdint>

namespace Paymorph {

// Learns what an input is from its first elements: the root's namespace and
// name and the path of the first two elements; for a conxml container it
// feeds a container reader until that reader knows the kind of message the
// container holds.
class XercesPreParseContentHandler : public XercesContentHandler {
public:
    XercesPreParseContentHandler() = default;

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const qname) override;

    // Ready for a new input: everything learnt so far is forgotten, the
    // element path included, so that an error on the new input names only
    // its own elements.
    void resetPreParse();

    // True while the pre-parse has learnt all it needs.
    bool isDone() const;

    const PaymorphString& getRootNamespace() const noexcept { return rootNamespace_; }
    const PaymorphString& getRootPath() const noexcept { return rootPath_; }
    bool isContainer() const noexcept { return container_; }
    // The container reader's container type; 9 when there is no reader.
    int32_t getContainerType() const;

private:
    void dropContainerReader() noexcept;

    PaymorphString rootNamespace_;
    PaymorphString rootName_;
    PaymorphString rootPath_;
    int32_t elementCount_ = 0;
    bool container_ = false;
    PaymorphObjectPtr<SepaContainerSaxHandler> containerReader_;
};

} // namespace Paymorph
