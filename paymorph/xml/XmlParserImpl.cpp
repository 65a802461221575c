/*
 * Reads XML input in two stages over one reader: a pre-parse without validation stops once the
 * kind of document is known, then a validating parse runs for one candidate variant after another
 * until one accepts the input. The pre-parse result is cached until new input is set. Before each
 * full parse bindSchemas empties the grammar cache and binds the schemas for the variant at hand.
 * Failures in either stage go through translateParseException, which turns them into library
 * exceptions and adds the element path where one is known.
 */
#include "xml/XmlParserImpl.h"

#include "base/EncodingException.h"
#include "base/FileAccessException.h"
#include "base/OutOfMemoryException.h"
#include "base/SepaParseException.h"
#include "xml/SchemaBindings.h"
#include "xml/XmlConversions.h"

#include <new>

namespace Paymorph {

namespace {

const XMLCh kSchemaSystemId[] = u"schema";

// Keeps a content handler installed on the reader for one parse, however it
// ends.
class InstalledContentHandler {
public:
    InstalledContentHandler(XmlReader& reader, xercesc::ContentHandler& handler) : reader_(reader)
    {
        reader_.setContentHandler(&handler);
    }
    // Runs during unwinding too, so the handler is already off the reader when a catch block
    // around the parse starts.
    ~InstalledContentHandler() { reader_.setContentHandler(nullptr); }
    // A copy would take the handler off the reader at its own destruction, possibly in the middle
    // of the parse.
    InstalledContentHandler(const InstalledContentHandler&) = delete;
    InstalledContentHandler& operator=(const InstalledContentHandler&) = delete;

private:
    XmlReader& reader_;
};

XmlInput schemaFileInput(const PaymorphString& fileName)
{
    XmlInput input;
    input.fileName = std::string(fileName.view());
    return input;
}

// Message m with path /a/b becomes "m - Path: /a/b".
PaymorphString withPath(PaymorphString message, const PaymorphString& path)
{
    if (!path.isEmpty()) {
        message.append(" - Path: ").append(path);
    }
    return message;
}

} // namespace

// Called from a catch block. The inner exception ends with the inner catch, so the rethrow in
// translateParseException still finds the first failure.
void XmlParserImpl::abandonProgressiveParse() noexcept
{
    // A parse that failed before its first step has no scan to reset, and
    // the reader says so by raising; the first failure is the one to report.
    try {
        reader_->parseReset();
    } catch (...) {
    }
}

PaymorphObjectPtr<XmlParser> XmlParser::create()
{
    try {
        return PaymorphObjectPtr<XmlParser>(new XmlParserImpl());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    } catch (const XmlEngineFailure& failure) {
        if (failure.kind == XmlEngineFailure::Kind::OutOfMemory) {
            throw OutOfMemoryException();
        }
        // No variant has been tried at this point, so the error carries VARIANT_UNKNOWN and the
        // engine's own reason as its message.
        throw SepaParseException(VARIANT_UNKNOWN, PaymorphString(failure.detail.c_str()));
    }
}

XmlParserImpl::XmlParserImpl()
{
    XmlReaderOptions options;
    options.cacheGrammars = true;
    options.entityExpansionLimit = kEntityExpansionLimit;
    reader_ = XmlEngine::get().createReader(options);
    // The reader does not take ownership of the resolver, so resolver_ must stay alive for as long
    // as the reader may parse.
    reader_->setSchemaSource(&resolver_);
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
    // makeInput prefers a file name to data in memory, so a name left over from an earlier call
    // would hide the new data.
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
    // A fixed variant is a list of one, which makes parseDocument try this variant alone and
    // ignore the candidates the pre-parse suggests.
    PaymorphArray<int32_t> variants;
    variants.add(variant);
    fixedVariants_ = SepaVariants(variants);
    variantsFixed_ = true;
}

void XmlParserImpl::setVariants(const SepaVariants& variants)
{
    fixedVariants_ = variants;
    // The flag, not the length of the list, decides whether the variants count as fixed, so an
    // empty list replaces the suggested candidates too.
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

XmlInput XmlParserImpl::makeInput() const
{
    XmlInput input;
    if (!inputFileName_.isEmpty()) {
        input.fileName = std::string(inputFileName_.view());
    } else {
        // The input only views the bytes of inputData_, so that string must not change while a
        // parse runs.
        input.bytes = inputData_.view();
    }
    return input;
}

SepaDocumentInfo XmlParserImpl::getDocumentInfo()
{
    if (infoValid_) {
        return cachedInfo_;
    }
    // Tells the catch block whether a step-by-step parse may be open on the reader and has to be
    // ended there.
    bool started = false;
    try {
        reader_->setValidation(false);
        preParseHandler_.resetPreParse();
        const InstalledContentHandler installed(*reader_, preParseHandler_);
        started = true;
        bool more = reader_->parseFirst(makeInput());
        while (more && !preParseHandler_.isDone()) {
            more = reader_->parseNext();
        }
        // A true value here means that the loop stopped because the handler had enough. The reader
        // is then still inside the document and must be reset before its next parse.
        if (more) {
            reader_->parseReset();
        }
        started = false;
        SepaDocumentInfo info;
        info.nameSpace = preParseHandler_.getRootNamespace();
        info.rootPath = preParseHandler_.getRootPath();
        info.container = preParseHandler_.isContainer();
        info.containerType = info.container ? preParseHandler_.getContainerType() : 9;
        cachedInfo_ = info;
        // Set only after success, so a failed pre-parse is run again at the next call.
        infoValid_ = true;
        return info;
    } catch (...) {
        if (started) {
            abandonProgressiveParse();
        }
        // This call never returns normally, which is why no return statement follows it.
        translateParseException(VARIANT_UNKNOWN, preParseHandler_.getFullPath());
    }
}

void XmlParserImpl::parseWithHandler(XercesContentHandlerBase& handler, SepaVariant variant)
{
    try {
        const SepaDocumentInfo info = getDocumentInfo();
        // Must follow getDocumentInfo, whose pre-parse switches validation off on the same reader.
        reader_->setValidation(validation_);
        bindSchemas(validation_, info.container, info.getDocumentType(), info.containerType,
                    variant);
        handler.setVariant(variant);
        const InstalledContentHandler installed(*reader_, handler);
        reader_->parse(makeInput());
    } catch (...) {
        translateParseException(variant, handler.getFullPath());
    }
}

SepaParseResult XmlParserImpl::parseDocument()
{
    try {
        const SepaDocumentInfo info = getDocumentInfo();
        reader_->setValidation(true);
        const SepaVariants candidates =
            variantsFixed_ ? fixedVariants_ : info.getCandidateVariants();
        PaymorphArray<SepaParseException> errors;
        for (int32_t i = 0; i < candidates.getCount(); ++i) {
            const SepaVariant candidate = candidates.get(i);
            try {
                // The inner try turns whatever went wrong into a library exception, and the outer
                // one collects only SepaParseException and goes on to the next candidate. Lack of
                // memory, for example, leaves the loop at once.
                try {
                    contentHandler_.setVariant(candidate);
                    // A candidate that failed midway leaves its elements open. Without the reset
                    // they would lead the paths of the next candidate's errors.
                    contentHandler_.reset();
                    bindSchemas(true, info.container, info.getDocumentType(), info.containerType,
                                candidate);
                    const InstalledContentHandler installed(*reader_, contentHandler_);
                    reader_->parse(makeInput());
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
        // A single error is raised as it is and keeps its own message, variant and path, rather
        // than being wrapped in a combined one.
        if (errors.getCount() == 1) {
            throw SepaParseException(errors[0]);
        }
        throw SepaParseException(errors);
    } catch (...) {
        // The empty path lets a SepaParseException from above pass unchanged instead of gaining a
        // second path.
        translateParseException(VARIANT_UNKNOWN, PaymorphString());
    }
}

void XmlParserImpl::bindSchemas(bool preload, bool container, int32_t documentType,
                                int32_t /*containerType*/, SepaVariant variant)
{
    // Emptied first, so that no grammar of an earlier variant or preload can validate this parse.
    // The preloaded schemas are therefore loaded again on each call.
    reader_->resetCachedGrammarPool();
    if (preload) {
        for (int32_t i = 0; i < schemaTexts_.getCount(); ++i) {
            XmlInput input;
            input.bytes = schemaTexts_[i].view();
            input.systemId = kSchemaSystemId;
            reader_->loadSchema(input);
        }
        for (int32_t i = 0; i < schemaFiles_.getCount(); ++i) {
            reader_->loadSchema(schemaFileInput(schemaFiles_[i]));
        }
    }
    // A container whose message kind is not known has document type 9 too.
    if (documentType == 9 || variant == VARIANT_UNKNOWN) {
        return;
    }
    const SchemaBindings bindings = SchemaBindings::of(container, documentType, variant);
    // The two lists run in parallel: the file name at an index belongs to the namespace at that
    // index. The resolver gets the whole lists, while the schema location below names the first
    // pair only.
    resolver_.setSupportedNamespaces(bindings.namespaces, bindings.fileNames);
    if (bindings.namespaces.getCount() == 0) {
        return;
    }
    const PaymorphString& nameSpace = bindings.namespaces[0];
    // A preloaded schema for this namespace takes precedence, and no location is added for it.
    if (reader_->hasGrammar(toXmlString(nameSpace.c_str(), nameSpace.length()).c_str())) {
        return;
    }
    PaymorphString location = getExternalSchemaLocation();
    // The location is a blank-separated list of pairs: "x y" with namespace n and file f becomes
    // "x y n f".
    if (!location.isEmpty()) {
        location.appendChar(' ');
    }
    location.append(nameSpace).appendChar(' ').append(bindings.fileNames[0]);
    const std::basic_string<XMLCh> value = toXmlString(location.c_str(), location.length());
    reader_->setExternalSchemaLocation(value.c_str());
}

PaymorphString XmlParserImpl::getExternalSchemaLocation() const
{
    return toLatin1(reader_->getExternalSchemaLocation().c_str());
}

// Call this only from a catch block, because the bare throw needs an exception in flight and ends
// the program without one. The first matching handler wins, so the specific library exceptions
// must stay above BaseException. What a handler raises leaves the function and is not caught by
// the handlers after it.
void XmlParserImpl::translateParseException(SepaVariant variant, const PaymorphString& path)
{
    try {
        throw;
    } catch (const OutOfMemoryException&) {
        // Not a failure of the document: the next variant must not be tried.
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    } catch (const XmlEngineFailure& e) {
        switch (e.kind) {
        case XmlEngineFailure::Kind::OutOfMemory:
            throw OutOfMemoryException();
        case XmlEngineFailure::Kind::FileOpen: {
            PaymorphString message("Error opening file ");
            message.append(e.detail.c_str());
            throw FileAccessException(message);
        }
        case XmlEngineFailure::Kind::Unavailable:
            throw SepaParseException(variant, PaymorphString(e.detail.c_str()));
        case XmlEngineFailure::Kind::Parse: {
            PaymorphString message("Parse error on line ");
            message.appendInt64(static_cast<int64_t>(e.line))
                .append(" column ")
                .appendInt64(static_cast<int64_t>(e.column))
                .append(": ")
                .append(toLatin1Lenient(e.message.c_str()));
            throw SepaParseException(variant, withPath(message, path), path);
        }
        case XmlEngineFailure::Kind::Reader:
            break;
        }
        PaymorphString message("Parse error on line ");
        message.appendInt64(static_cast<int64_t>(e.line))
            .append(": ")
            .append(toLatin1(e.message.c_str()));
        throw SepaParseException(variant, withPath(message, path), path);
    } catch (const SepaParseException& e) {
        // The path is added only if the error has none yet, so a place named closer to the failure
        // is kept.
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
