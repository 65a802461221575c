#include "xml/XmlParserImpl.h"

#include "base/EncodingException.h"
#include "base/OutOfMemoryException.h"
#include "base/SepaParseException.h"
#include "xml/FileInputSource.h"
#include "xml/MemoryInputSource.h"
#include "xml/SchemaBindings.h"
#include "xml/XercesInitializer.h"
#include "xml/XmlConversions.h"

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <new>

namespace Paymorph {

using xercesc::XMLUni;

namespace {

const XMLCh kDocumentSystemId[] = u"document";
const XMLCh kSchemaSystemId[] = u"schema";

// Keeps a content handler installed on the reader for one parse, however it
// ends.
class InstalledContentHandler {
public:
    InstalledContentHandler(xercesc::SAX2XMLReader& reader, xercesc::ContentHandler& handler)
        : reader_(reader)
    {
        reader_.setContentHandler(&handler);
    }
    ~InstalledContentHandler() { reader_.setContentHandler(nullptr); }
    InstalledContentHandler(const InstalledContentHandler&) = delete;
    InstalledContentHandler& operator=(const InstalledContentHandler&) = delete;

private:
    xercesc::SAX2XMLReader& reader_;
};

PaymorphString withPath(PaymorphString message, const PaymorphString& path)
{
    if (!path.isEmpty()) {
        message.append(" - Path: ").append(path);
    }
    return message;
}

} // namespace

void XmlParserImpl::abandonProgressiveParse(xercesc::XMLPScanToken& token) noexcept
{
    // A parse that failed before its first step has no scan to reset, and
    // the reader says so by raising; the first failure is the one to report.
    try {
        reader_->parseReset(token);
    } catch (...) {
    }
}

PaymorphObjectPtr<XmlParser> XmlParser::create()
{
    try {
        return PaymorphObjectPtr<XmlParser>(new XmlParserImpl());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    } catch (const xercesc::OutOfMemoryException&) {
        throw OutOfMemoryException();
    }
}

XmlParserImpl::XmlParserImpl()
{
    XercesInitializer::ensureInitialized();
    xercesc::SAX2XMLReader* reader =
        xercesc::XMLReaderFactory::createXMLReader(xercesc::XMLPlatformUtils::fgMemoryManager);
    // The factory makes the reader implementation; only it takes an entity
    // resolver that is told the namespace of a schema.
    reader_.reset(static_cast<xercesc::SAX2XMLReaderImpl*>(reader));
    reader_->setFeature(XMLUni::fgXercesCacheGrammarFromParse, true);
    reader_->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, true);
    // Nothing named by an input is ever fetched: what the resolver does not
    // answer is not loaded, external DTDs are not read, and entity expansion
    // is limited.
    reader_->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader_->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader_->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    securityManager_.setEntityExpansionLimit(kEntityExpansionLimit);
    reader_->setProperty(XMLUni::fgXercesSecurityManager, &securityManager_);
    reader_->setErrorHandler(&errorHandler_);
    reader_->setXMLEntityResolver(&resolver_);
    cachedInfo_.containerType = 9;
}

XmlParserImpl::~XmlParserImpl() = default;

void XmlParserImpl::setValidation(bool on)
{
    validation_ = on;
}

bool XmlParserImpl::getValidation() const
{
    return validation_;
}

void XmlParserImpl::setInputData(const PaymorphString& data)
{
    inputData_ = data;
    inputFileName_.release();
    infoValid_ = false;
}

void XmlParserImpl::setInputFile(const PaymorphString& fileName)
{
    inputFileName_ = fileName;
    inputData_.release();
    infoValid_ = false;
}

void XmlParserImpl::setVariant(SepaVariant variant)
{
    PaymorphArray<int32_t> variants;
    variants.add(variant);
    fixedVariants_ = SepaVariants(variants);
    variantsFixed_ = true;
}

void XmlParserImpl::setVariants(const SepaVariants& variants)
{
    fixedVariants_ = variants;
    variantsFixed_ = true;
}

bool XmlParserImpl::hasVariants() const
{
    return variantsFixed_;
}

void XmlParserImpl::clearVariants()
{
    variantsFixed_ = false;
    fixedVariants_ = SepaVariants();
}

void XmlParserImpl::addSchemaText(const PaymorphString& schemaText)
{
    schemaTexts_.add(schemaText);
}

void XmlParserImpl::addSchemaFile(const PaymorphString& fileName)
{
    schemaFiles_.add(fileName);
}

SepaVariants XmlParserImpl::getVariants() const
{
    return fixedVariants_;
}

void XmlParserImpl::setValidationFeatures(bool on)
{
    reader_->setFeature(XMLUni::fgSAX2CoreValidation, on);
    reader_->setFeature(XMLUni::fgXercesSchema, on);
    reader_->setFeature(XMLUni::fgXercesSchemaFullChecking, on);
}

std::unique_ptr<xercesc::InputSource> XmlParserImpl::makeInputSource() const
{
    if (!inputFileName_.isEmpty()) {
        return std::make_unique<FileInputSource>(inputFileName_);
    }
    return std::make_unique<MemoryInputSource>(inputData_, kDocumentSystemId);
}

SepaDocumentInfo XmlParserImpl::getDocumentInfo()
{
    if (infoValid_) {
        return cachedInfo_;
    }
    xercesc::XMLPScanToken token;
    bool started = false;
    try {
        setValidationFeatures(false);
        preParseHandler_.resetPreParse();
        const InstalledContentHandler installed(*reader_, preParseHandler_);
        const std::unique_ptr<xercesc::InputSource> source = makeInputSource();
        started = true;
        bool more = reader_->parseFirst(*source, token);
        while (more && !preParseHandler_.isDone()) {
            more = reader_->parseNext(token);
        }
        if (more) {
            reader_->parseReset(token);
        }
        started = false;
        SepaDocumentInfo info;
        info.nameSpace = preParseHandler_.getRootNamespace();
        info.rootPath = preParseHandler_.getRootPath();
        info.container = preParseHandler_.isContainer();
        info.containerType = info.container ? preParseHandler_.getContainerType() : 9;
        cachedInfo_ = info;
        infoValid_ = true;
        return info;
    } catch (...) {
        if (started) {
            abandonProgressiveParse(token);
        }
        translateParseException(VARIANT_UNKNOWN, preParseHandler_.getFullPath());
    }
}

void XmlParserImpl::parseWithHandler(XercesContentHandlerBase& handler, SepaVariant variant)
{
    try {
        const SepaDocumentInfo info = getDocumentInfo();
        setValidationFeatures(validation_);
        bindSchemas(validation_, info.container, info.getDocumentType(), info.containerType,
                    variant);
        handler.setVariant(variant);
        const InstalledContentHandler installed(*reader_, handler);
        reader_->parse(*makeInputSource());
    } catch (...) {
        translateParseException(variant, handler.getFullPath());
    }
}

SepaParseResult XmlParserImpl::parseDocument()
{
    try {
        const SepaDocumentInfo info = getDocumentInfo();
        setValidationFeatures(true);
        const SepaVariants candidates =
            variantsFixed_ ? fixedVariants_ : info.getCandidateVariants();
        PaymorphArray<SepaParseException> errors;
        for (int32_t i = 0; i < candidates.getCount(); ++i) {
            const SepaVariant candidate = candidates.get(i);
            try {
                try {
                    contentHandler_.setVariant(candidate);
                    contentHandler_.reset();
                    bindSchemas(true, info.container, info.getDocumentType(), info.containerType,
                                candidate);
                    const InstalledContentHandler installed(*reader_, contentHandler_);
                    reader_->parse(*makeInputSource());
                } catch (...) {
                    translateParseException(candidate, contentHandler_.getFullPath());
                }
                SepaParseResult result;
                result.nameSpace = info.nameSpace;
                result.rootPath = info.rootPath;
                result.container = info.container;
                result.variant = candidate;
                result.containerType = info.container ? info.containerType : 9;
                return result;
            } catch (const SepaParseException& e) {
                errors.add(e);
            }
        }
        if (errors.getCount() == 1) {
            throw SepaParseException(errors[0]);
        }
        throw SepaParseException(errors);
    } catch (...) {
        translateParseException(VARIANT_UNKNOWN, PaymorphString());
    }
}

void XmlParserImpl::bindSchemas(bool preload, bool container, int32_t documentType,
                                int32_t /*containerType*/, SepaVariant variant)
{
    reader_->resetCachedGrammarPool();
    if (preload) {
        for (int32_t i = 0; i < schemaTexts_.getCount(); ++i) {
            const MemoryInputSource source(schemaTexts_[i], kSchemaSystemId);
            reader_->loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
        }
        for (int32_t i = 0; i < schemaFiles_.getCount(); ++i) {
            const FileInputSource source(schemaFiles_[i]);
            reader_->loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
        }
    }
    // A container whose message kind is not known has document type 9 too.
    if (documentType == 9 || variant == VARIANT_UNKNOWN) {
        return;
    }
    const SchemaBindings bindings = SchemaBindings::of(container, documentType, variant);
    resolver_.setSupportedNamespaces(bindings.namespaces, bindings.fileNames);
    if (bindings.namespaces.getCount() == 0) {
        return;
    }
    const PaymorphString& nameSpace = bindings.namespaces[0];
    if (reader_->getGrammar(toXmlString(nameSpace.c_str(), nameSpace.length()).c_str()) !=
        nullptr) {
        return;
    }
    PaymorphString location = getExternalSchemaLocation();
    if (!location.isEmpty()) {
        location.appendChar(' ');
    }
    location.append(nameSpace).appendChar(' ').append(bindings.fileNames[0]);
    const std::basic_string<XMLCh> value = toXmlString(location.c_str(), location.length());
    // The reader keeps its own copy of the text.
    reader_->setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                         const_cast<XMLCh*>(value.c_str()));
}

PaymorphString XmlParserImpl::getExternalSchemaLocation() const
{
    return toLatin1(static_cast<const XMLCh*>(
        reader_->getProperty(XMLUni::fgXercesSchemaExternalSchemaLocation)));
}

void XmlParserImpl::translateParseException(SepaVariant variant, const PaymorphString& path)
{
    try {
        throw;
    } catch (const xercesc::OutOfMemoryException&) {
        throw OutOfMemoryException();
    } catch (const OutOfMemoryException&) {
        // Not a failure of the document: the next variant must not be tried.
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    } catch (const xercesc::SAXParseException& e) {
        PaymorphString message("Parse error on line ");
        message.appendInt64(static_cast<int64_t>(e.getLineNumber()))
            .append(" column ")
            .appendInt64(static_cast<int64_t>(e.getColumnNumber()))
            .append(": ")
            .append(toLatin1Lenient(e.getMessage()));
        throw SepaParseException(variant, withPath(message, path), path);
    } catch (const xercesc::XMLException& e) {
        PaymorphString message("Parse error on line ");
        message.appendInt64(static_cast<int64_t>(e.getSrcLine()))
            .append(": ")
            .append(toLatin1(e.getMessage()));
        throw SepaParseException(variant, withPath(message, path), path);
    } catch (const SepaParseException& e) {
        if (!path.isEmpty() && e.getPath().isEmpty()) {
            throw SepaParseException(variant, withPath(e.getMessage(), path), path);
        }
        throw;
    } catch (const EncodingException& e) {
        throw SepaParseException(variant, withPath(e.getMessage(), path), path);
    } catch (const BaseException&) {
        throw;
    } catch (...) {
        throw SepaParseException(variant, "Unknown exception while parsing");
    }
}

} // namespace Paymorph
