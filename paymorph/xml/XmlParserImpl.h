#pragma once

#include "base/PaymorphArray.h"
#include "base/PaymorphString.h"
#include "xml/XercesContentHandler.h"
#include "xml/XercesPreParseContentHandler.h"
#include "xml/XmlEngine.h"
#include "xml/XmlParser.h"
#include "xml/XmlSchemaResolver.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Paymorph {

class XmlParserImpl : public XmlParser {
public:
    // Entity expansions allowed per parse, as in the plug-in code's parser:
    // a document that nests entities beyond it ("billion laughs") fails.
    static constexpr size_t kEntityExpansionLimit = 100;

    XmlParserImpl();
    ~XmlParserImpl() override;

    void setValidation(bool on) override;
    bool getValidation() const override;
    SepaDocumentInfo getDocumentInfo() override;
    SepaParseResult parseDocument() override;
    void setInputData(const PaymorphString& data) override;
    void setInputFile(const PaymorphString& fileName) override;
    void setVariant(SepaVariant variant) override;
    void setVariants(const SepaVariants& variants) override;
    bool hasVariants() const override;
    void clearVariants() override;
    void addSchemaText(const PaymorphString& schemaText) override;
    void addSchemaFile(const PaymorphString& fileName) override;

    SepaVariants getVariants() const;
    // Parses the whole input once into `handler` with the schemas of the
    // variant (validating when the validation flag is set).
    void parseWithHandler(XercesContentHandlerBase& handler, SepaVariant variant);

    // Prepares the reader's grammars and the resolver for one parse: the
    // grammar pool is emptied (and refilled with the added schemas when
    // `preload` is set), the resolver answers the variant's namespaces, and
    // the variant's first schema joins the external schema location.
    void bindSchemas(bool preload, bool container, int32_t documentType, int32_t containerType,
                     SepaVariant variant);

    // The reader's external schema location; it grows by one pair with every
    // binding that adds one.
    PaymorphString getExternalSchemaLocation() const;
    const XmlSchemaResolver& getSchemaResolver() const noexcept { return resolver_; }

    // Raises the exception being handled as the library reports parse
    // failures, with the variant and the element path in the message.
    [[noreturn]] static void translateParseException(SepaVariant variant,
                                                     const PaymorphString& path);

private:
    void abandonProgressiveParse() noexcept;
    XmlInput makeInput() const;

    bool variantsFixed_ = false;
    SepaVariants fixedVariants_;
    PaymorphString inputData_;
    PaymorphString inputFileName_;
    bool validation_ = false;
    XmlSchemaResolver resolver_;
    XercesPreParseContentHandler preParseHandler_;
    XercesContentHandler contentHandler_;
    PaymorphArray<PaymorphString> schemaTexts_;
    PaymorphArray<PaymorphString> schemaFiles_;
    bool infoValid_ = false;
    SepaDocumentInfo cachedInfo_;
    // Last, so that it goes first: it refers to the handlers above.
    std::unique_ptr<XmlReader> reader_;
};

} // namespace Paymorph
