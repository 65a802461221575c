/*
 * Declares the concrete container reader, a thin layer over one nested member: SaxContentHandler
 * is the side the parser feeds, StructuredSaxHandler walks the grammar, and
 * SepaContainerXmlHandler holds the rules and their results.
 */
#pragma once

#include "xml/SaxContentHandler.h"
#include "xml/SepaContainerSaxHandler.h"
#include "xml/SepaContainerXmlHandler.h"
#include "xml/StructuredSaxHandler.h"

namespace Paymorph {

class SepaContainerSaxHandlerImpl : public SepaContainerSaxHandler {
public:
    SepaContainerSaxHandlerImpl() = default;
    ~SepaContainerSaxHandlerImpl() override;

    void setVariant(int32_t variant) override;
    int32_t getVariant() const override;
    void setNestedHandler(XercesContentHandlerBase* handler) override;
    XercesContentHandlerBase* getContentHandler() override;
    void setPreParseMode(bool on) override;
    bool isAtDocument() const override;
    void nextMessage() override;
    PaymorphString getNamespace() const override;
    int32_t getContainerType() const override;
    PaymorphObjectPtr<SepaContainerHeader> takeHeader() override;
    PaymorphString getHashValue() const override;
    PaymorphString getHashAlgorithm() const override;

private:
    // getContentHandler() hands out a pointer to this member, so the reader must outlive the
    // parser's use of it.
    SaxContentHandler<StructuredSaxHandler<SepaContainerXmlHandler>> contentHandler_;
};

} // namespace Paymorph
