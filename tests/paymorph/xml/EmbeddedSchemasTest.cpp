/*
 * Checks the schema texts built into the library and the resolver that hands them to Xerces. One
 * table says, for each schema, its name, digest, target namespace and the binding that leads to
 * it. The first test compares the texts with the digests; the second asks SchemaBindings for the
 * lists of a row, gives them to the resolver of a new SchemaReader and has Xerces import the
 * namespace, so the text travels the same way as in a validating parse. The remaining tests call
 * the resolver directly, with lists that do not match and with namespaces it must not answer.
 */
#include "xml/EmbeddedSchemas.h"
#include "base/ParameterException.h"
#include "base/PaymorphArray.h"
#include "xml/SchemaBindings.h"
#include "xml/StringMemoryInputSource.h"
#include "xml/XercesErrorHandler.h"
#include "xml/XercesInitializer.h"
#include "xml/XercesSchemaResolver.h"
#include "xml/XmlConversions.h"
#include "xml/XmlSchemaResolver.h"

#include <openssl/evp.h>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Paymorph;

namespace {

// Hashes length() bytes, so the result does not depend on a terminating zero. A SHA-256 digest of
// 32 bytes gives 64 lower-case digits, the form used in the table.
std::string sha256Hex(const PaymorphString& bytes)
{
    // Large enough for whatever digest OpenSSL offers; size receives the number of bytes really
    // used.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.c_str(), static_cast<size_t>(bytes.length()), digest, &size, EVP_sha256(),
               nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0x41 gives the digits 4 and 1.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

// One embedded schema and the way the library reaches it. The rows have to stand in the order of
// the embedded list, since the first test uses one index for both.
struct SchemaCase {
    // Must match to the letter, as the lookup by name respects upper and lower case.
    const char* name;
    const char* sha256;
    // The namespace the schema declares, which must also be the first one in its binding.
    const char* targetNamespace;
    // How the library binds it: a container of the variant, or a document
    // of the variant and document type.
    bool container;
    SepaVariant variant;
    // In the rows below this is 0 for credit transfers, 1 for direct debits, 2 for status reports,
    // 3 for account reports, 4 for statements and 5 for debit and credit notifications. Container
    // rows hold 9.
    int32_t documentType;
};

// Digests of the published files (and of the stand-ins where none is
// published), as recorded in paymorph/xml/schemas/PROVENANCE.md.
const SchemaCase kSchemas[] = {
    {"Document_CreditTransfer_zka7.xsd",
     "4116195dd80c84821b82287dc96ad066a4adf5a54d74ae3f80c0873d7da6e97c",
     "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", false, VARIANT_ZKA007, 0},
    {"Document_CreditTransfer_zka6.xsd",
     "9bf3aff61567f6c4b71e801b92f8751b1bd8b26e399029961a2cdbb9ed4438cd",
     "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", false, VARIANT_ZKA006, 0},
    {"Document_CreditTransfer_zka5.xsd",
     "aa7b54efdf1e3a24b02fc2094ba678e9834d2fc6b6f9670550f220ecb490c294",
     "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", false, VARIANT_ZKA005, 0},
    {"Document_CreditTransfer_zka4.xsd",
     "58c51f123ac66c4981adfede7478851cfc76c6a5e722f7cbff7e2b9719aa22fc",
     "urn:iso:std:iso:20022:tech:xsd:pain.001.003.03", false, VARIANT_ZKA004, 0},
    {"Document_CreditTransfer_zka3.xsd",
     "24ac361188a95908066b166428ff01ca2fd9b0820d9dff47d6a9599f1faa22ed",
     "urn:iso:std:iso:20022:tech:xsd:pain.001.002.03", false, VARIANT_ZKA003, 0},
    {"Document_CreditTransfer_zka2.xsd",
     "da0edd968b0f8421477064c3e6ffd7d4cbabc1cb9e96c95603027b61a4ade2e8",
     "urn:swift:xsd:$pain.001.002.02", false, VARIANT_ZKA002, 0},
    {"Document_CreditTransfer_dsgv.xsd",
     "7d00847b1660018d71768e7cab0e84e1a017f6c28236c51b32bdeba19662d74f",
     "urn:sepade:xsd:pain.001.001.02.grp", false, VARIANT_DSGV, 0},
    {"Document_CreditTransfer_zka.xsd",
     "05aab0fac4f3ff60ca50380e1ec7fa6fd3401aac1810d4e484258365df1fc4ac",
     "urn:sepade:xsd:pain.001.001.02", false, VARIANT_ZKA, 0},
    {"Document_DirectDebit_zka6.xsd",
     "83eb37d6e0a55dfdd8de01ca447fbd2f1fd94274ccf21e40283d2d7ad0c65edb",
     "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", false, VARIANT_ZKA006, 1},
    {"Document_DirectDebit_zka5.xsd",
     "40bf47319bceeb55f7004ae4862ea4324ca45825f1f1f02918cbc16c0f046157",
     "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", false, VARIANT_ZKA005, 1},
    {"Document_DirectDebit_zka4.xsd",
     "2bfaaae0239adef8d62ddf8c48472aec640971724425a26e493fccca586e805a",
     "urn:iso:std:iso:20022:tech:xsd:pain.008.003.02", false, VARIANT_ZKA004, 1},
    {"Document_DirectDebit_zka3.xsd",
     "bc25e33592f1944520cc418dd5676efd19b6c99703c92e39412fe670a7b546b1",
     "urn:iso:std:iso:20022:tech:xsd:pain.008.002.02", false, VARIANT_ZKA003, 1},
    {"Document_DirectDebit_zka2.xsd",
     "a9d4a9b37ae8afdb370223ae45a5784c37d9522aaa830c3227ea9fbe9aa51864",
     "urn:swift:xsd:$pain.008.002.01", false, VARIANT_ZKA002, 1},
    {"Document_DirectDebit_dsgv.xsd",
     "af7badaf12e504694763ca8cc88dc91f2af1f113a82e2899317bb3de04b7aa15",
     "urn:sepade:xsd:pain.008.001.01.grp", false, VARIANT_DSGV, 1},
    {"Document_DirectDebit_zka.xsd",
     "791d0b7f52f2aa9475beb15990baa867d129873e6b7c9027b604b1b488779eca",
     "urn:sepade:xsd:pain.008.001.01", false, VARIANT_ZKA, 1},
    {"Document_CustomerPaymentStatusReport_zka6.xsd",
     "6d389860c33a74dfdb06040ad61c5bd68bb0f067ad4da7b0f30971031271e08c",
     "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03", false, VARIANT_ZKA006, 2},
    {"Document_CustomerPaymentStatusReport_zka5.xsd",
     "fe4f0cb18dff871edd3718acecbde62c9a71cf6de39fc068701af2bd8cf9a8c7",
     "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03", false, VARIANT_ZKA005, 2},
    {"Document_CustomerPaymentStatusReport_zka4.xsd",
     "9d7d07c228e180ebc4a68245fa6fa7e4907025dcbbeccffcfdcb1ea3a5521130",
     "urn:iso:std:iso:20022:tech:xsd:pain.002.003.03", false, VARIANT_ZKA004, 2},
    {"Document_BankToCustomerAccountReport_zka3.xsd",
     "92e5df162b1da71f067ecca8580dfa22622f95d7dd4c2949bb0c74c74e5bf14c",
     "urn:iso:std:iso:20022:tech:xsd:camt.052.001.02", false, VARIANT_ZKA003, 3},
    {"Document_BankToCustomerStatement_zka3.xsd",
     "05ec472590dda5e433fd646e9cf3849fa1ba01c033052aaca3089cec6862692d",
     "urn:iso:std:iso:20022:tech:xsd:camt.053.001.02", false, VARIANT_ZKA003, 4},
    {"Document_BankToCustomerDebitCreditNotification_zka3.xsd",
     "7ff18dd9ceb927ea6576cc1c367b1e14aa10df3332b21629e1ca5d001fa4cada",
     "urn:iso:std:iso:20022:tech:xsd:camt.054.001.02", false, VARIANT_ZKA003, 5},
    {"Container_Container1_zka6.xsd",
     "3633087e3cd39227d7e8870c9e339c46b2d7245f83d42d3e8945e2951219b015",
     "urn:conxml:xsd:container.nnn.001.02", true, VARIANT_ZKA006, 9},
    {"Container_Container1_zka5.xsd",
     "3633087e3cd39227d7e8870c9e339c46b2d7245f83d42d3e8945e2951219b015",
     "urn:conxml:xsd:container.nnn.001.02", true, VARIANT_ZKA005, 9},
    {"Container_Container1_zka4.xsd",
     "2c49faadcba74d08f9002acff484fe38ea7527c3b85710fb586ae8a6ac083405",
     "urn:conxml:xsd:container.nnn.003.02", true, VARIANT_ZKA004, 9},
    {"Container_Container1_zka3.xsd",
     "e8cf77b4ecd57619becd94d8c4e39b50bdd0f4c15a8221c17eda138daa99142f",
     "urn:conxml:xsd:container.nnn.002.02", true, VARIANT_ZKA003, 9},
    {"Container_Container1_zka2.xsd",
     "c2d70db2d237b088028da29f1e909144e6a681912c67c9a5c4f740a689012b87",
     "urn:conxml:xsd:container.nnn.002", true, VARIANT_ZKA002, 9},
};

// A schema added to the library without a row here stops the build. It also keeps the index in the
// loop below within the table.
static_assert(std::size(kSchemas) == EmbeddedSchemas::kCount);

TEST(EmbeddedSchemas, EveryTextIsTheRecordedFileByteForByte)
{
    for (int32_t i = 0; i < EmbeddedSchemas::kCount; ++i) {
        const SchemaCase& c = kSchemas[i];
        // Name and digest are both needed: the containers of zka5 and zka6 have the same digest,
        // so only the name tells whether the right entry was found.
        EXPECT_STREQ(EmbeddedSchemas::getName(i), c.name);
        // The digest covers the bytes as they are, so even a changed line ending or a different
        // encoding fails here.
        EXPECT_EQ(sha256Hex(EmbeddedSchemas::find(c.name)), c.sha256) << c.name;
    }
    // The index one past the end gives null, and an unknown name gives an empty text, neither of
    // them an exception. The first name below differs from a real one only in its lower-case d;
    // the second combines a container with a variant that has none.
    EXPECT_EQ(EmbeddedSchemas::getName(EmbeddedSchemas::kCount), nullptr);
    EXPECT_TRUE(EmbeddedSchemas::find("document_creditTransfer_zka7.xsd").isEmpty());
    EXPECT_TRUE(EmbeddedSchemas::find("Container_Container1_zka7.xsd").isEmpty());
}

// Converts by length, without the terminating zero. The result owns its characters, so a caller
// that passes on its pointer has to keep the string alive. An empty text gives an empty string and
// not null.
std::basic_string<XMLCh> wide(const char* text)
{
    return toXmlString(text, static_cast<int32_t>(std::char_traits<char>::length(text)));
}

// A reader as the library sets it up for a validating parse, with the
// resolver installed; schemas that fail to compile raise a parse exception.
class SchemaReader {
public:
    SchemaReader()
    {
        // Xerces must be initialized before its factory or any of its objects is used, so this
        // stands ahead of the reader. That is also why reader_ is filled in the body and not in an
        // initializer.
        XercesInitializer::ensureInitialized();
        // The factory returns the general reader interface. The cast gives the implementation
        // class, through which the XML entity resolver is installed further down.
        reader_.reset(
            static_cast<xercesc::SAX2XMLReaderImpl*>(xercesc::XMLReaderFactory::createXMLReader()));
        // Without this, Xerces would try to load the schema location by itself whenever the
        // resolver gives no answer. With it, a namespace that is not embedded stays unresolved and
        // nothing is fetched.
        reader_->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        // Turns on the costly schema checks too, such as those for ambiguous content models, so a
        // text that merely parses is not enough.
        reader_->setFeature(xercesc::XMLUni::fgXercesSchemaFullChecking, true);
        // The reader keeps plain pointers to the error handler and the resolver and does not own
        // them; both are members here and have to outlive it.
        reader_->setErrorHandler(&errors_);
        reader_->setXMLEntityResolver(&xercesResolver_);
    }

    // Compiles a schema that only imports the namespace.
    void importNamespace(const char* nameSpace)
    {
        // Puts together a tiny schema whose only content is the import. The location is a
        // placeholder that nobody has to serve, as the resolver goes by the namespace. The
        // namespace is inserted unescaped, so it must not contain a quote or markup.
        std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                           "<xs:import namespace='";
        text += nameSpace;
        text += "' schemaLocation='http://127.0.0.1:9/unused.xsd'/></xs:schema>";
        const StringMemoryInputSource source(text, u"importer");
        // The last argument tells the reader to keep the grammars it builds, the imported ones
        // included, so hasGrammar can find them after the load.
        reader_->loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
    }

    // Asks the reader for a kept grammar by its target namespace. The converted string is a
    // temporary that lives until the comparison is done, long enough for the lookup.
    bool hasGrammar(const PaymorphString& nameSpace)
    {
        return reader_->getGrammar(toXmlString(nameSpace.c_str(), nameSpace.length()).c_str()) !=
               nullptr;
    }

    // Public so that a test can set the namespaces after construction. The Xerces side holds a
    // pointer to this object and therefore sees lists that are set later.
    XmlSchemaResolver resolver;

private:
    XercesSchemaResolver xercesResolver_{&resolver};
    XercesErrorHandler errors_;
    // Declared last and so destroyed first, while the error handler and the resolver it points to
    // still exist.
    std::unique_ptr<xercesc::SAX2XMLReaderImpl> reader_;
};

TEST(EmbeddedSchemas, EveryTextCompilesThroughTheResolverUnderItsBinding)
{
    for (const SchemaCase& c : kSchemas) {
        SCOPED_TRACE(c.name);
        // Asks for the lists in the way the library does, from the container flag, the document
        // type and the variant of the row.
        const SchemaBindings bindings = SchemaBindings::of(c.container, c.documentType, c.variant);
        // Stops the test before the first entry of an empty list is read.
        ASSERT_GT(bindings.namespaces.getCount(), 0);
        // The schema is the variant's first pair: the one the reader is told.
        EXPECT_STREQ(bindings.namespaces[0].c_str(), c.targetNamespace);
        EXPECT_STREQ(bindings.fileNames[0].c_str(), c.name);

        // Each row needs its own reader. Several schemas share a namespace, for instance the
        // credit transfers of zka5, zka6 and zka7, and a grammar kept from an earlier row would
        // hide that a later one failed to load.
        SchemaReader reader;
        reader.resolver.setSupportedNamespaces(bindings.namespaces, bindings.fileNames);
        // Schema errors come out of the error handler as exceptions, so a text that does not
        // compile ends the test here with its name in the trace.
        ASSERT_NO_THROW(reader.importNamespace(c.targetNamespace));
        // No exception does not yet prove that the import was answered, so the grammar itself is
        // looked up as well.
        EXPECT_TRUE(reader.hasGrammar(bindings.namespaces[0]));
        if (c.container) {
            // The container's message schemas arrive through its imports;
            // every stored container imports credit transfers and direct
            // debits.
            EXPECT_TRUE(reader.hasGrammar(bindings.namespaces[1]));
            EXPECT_TRUE(reader.hasGrammar(bindings.namespaces[2]));
        }
    }
}

TEST(XmlSchemaResolver, UnequalListsLeaveItEmpty)
{
    XmlSchemaResolver resolver;
    PaymorphArray<PaymorphString> namespaces;
    PaymorphArray<PaymorphString> files;
    namespaces.add(PaymorphString("urn:a"));
    files.add(PaymorphString("Document_CreditTransfer_zka7.xsd"));
    // With one entry on each side this call succeeds and fills the resolver, so the check at the
    // end can tell emptied lists from lists that never had content.
    resolver.setSupportedNamespaces(namespaces, files);
    // Two namespaces now face one file. The call must raise the exception and also drop the pair
    // accepted before, so no outdated mapping remains in use.
    namespaces.add(PaymorphString("urn:b"));
    try {
        resolver.setSupportedNamespaces(namespaces, files);
        FAIL();
    } catch (const ParameterException& e) {
        EXPECT_STREQ(e.getMessage().c_str(),
                     "Unexpected error in: XmlSchemaResolver::setSupportedNamespaces");
    }
    EXPECT_EQ(resolver.getNamespaces().getCount(), 0);
    EXPECT_EQ(resolver.getFileNames().getCount(), 0);
}

TEST(XmlSchemaResolver, AnswersOnlyKnownNamespacesWithKnownNames)
{
    // The input sources live on the reader library's heap.
    XercesInitializer::ensureInitialized();
    XmlSchemaResolver resolver;
    PaymorphArray<PaymorphString> namespaces;
    PaymorphArray<PaymorphString> files;
    // Namespaces and files belong together by position: urn:known gets an embedded schema,
    // urn:empty an empty file name and urn:foreign a name that no embedded schema has.
    for (const char* ns : {"urn:known", "urn:empty", "urn:foreign"}) {
        namespaces.add(PaymorphString(ns));
    }
    files.add(PaymorphString("Document_DirectDebit_zka5.xsd"));
    files.add(PaymorphString());
    files.add(PaymorphString("pain.008.001.02.xsd"));
    resolver.setSupportedNamespaces(namespaces, files);

    struct Case {
        const char* nameSpace;
        bool answered;
    };
    // Only the first is answered. The next two are in the list but lead to no text, urn:other is
    // not listed, and the last one is empty.
    for (const Case& c : {Case{"urn:known", true}, Case{"urn:empty", false},
                          Case{"urn:foreign", false}, Case{"urn:other", false}, Case{"", false}}) {
        const std::basic_string<XMLCh> ns = wide(c.nameSpace);
        // The location is the same in every case, so only the namespace can make the difference.
        // The identifier stores the pointers it is given, which is why the converted namespace is
        // kept in a variable of its own.
        xercesc::XMLResourceIdentifier id(xercesc::XMLResourceIdentifier::SchemaGrammar,
                                          u"http://127.0.0.1:9/x.xsd", ns.c_str());
        XercesSchemaResolver xercesResolver(&resolver);
        // The returned source belongs to the caller, and the pointer deletes it. Null means that
        // the resolver has no answer.
        const std::unique_ptr<xercesc::InputSource> source(xercesResolver.resolveEntity(&id));
        EXPECT_EQ(source != nullptr, c.answered) << c.nameSpace;
        if (source) {
            // The source states the encoding itself, so the reader does not have to detect it. The
            // system id is the one that was asked for, not the name of the embedded file.
            EXPECT_EQ(std::u16string(source->getEncoding()), u"ISO-8859-1");
            EXPECT_EQ(std::u16string(source->getSystemId()), u"http://127.0.0.1:9/x.xsd");
        }
    }
}

} // namespace
