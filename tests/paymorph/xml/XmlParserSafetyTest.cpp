/*
 * Runs XML documents that name outside resources or nest entities deeply through four kinds of
 * parse, and checks that no connection is opened and that failures surface as SepaParseException.
 * The first test builds its documents from URLs of a listener on the local host, so the listener
 * has to exist before the documents and outlive the parses; after each document it is asked
 * whether a connection came in. The second test counts failed parses instead. Both use one helper,
 * which creates a new parser for each kind of parse, so nothing cached by one can influence the
 * next.
 */
#include "PaymorphTestFiles.h"
#include "base/SepaParseException.h"
#include "xml/XmlParserImpl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

using namespace Paymorph;

namespace {

// A TCP listener on a free port of 127.0.0.1 that tells whether anyone
// connected. Connections complete in the kernel's backlog, so a connection
// made during a parse is there to accept when the parse has returned.
class LocalListener {
public:
    // SOCK_NONBLOCK lets sawConnection() ask without waiting: accept4 on an empty queue returns at
    // once with EAGAIN instead of hanging the test.
    LocalListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // The port in address is still zero, so bind lets the kernel choose a free one.
        // getsockname then writes the chosen port back into the same structure, where port_ is
        // read from.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~LocalListener() { ::close(fd_); }
    // A copy would share the descriptor, and its destructor would close it a second time.
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    std::string url(const std::string& file) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
    }

    bool sawConnection() const
    {
        // Takes one connection off the queue, so a later call does not report the same one again.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            ::close(client);
            return true;
        }
        // An empty queue is the one outcome that counts as no connection. Any other accept error
        // is reported as a connection, so a broken listener fails the test instead of letting it
        // pass.
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }

private:
    int fd_;
    unsigned short port_ = 0;
};

// Runs every kind of parse the library offers over the input; each may
// fail, but only as a parse error. Returns the number of failed parses.
int parseEveryWay(const std::string& document)
{
    int failures = 0;
    // The third entry turns validation on before the handler parse; the fourth leaves the setting
    // as the constructor made it.
    const std::function<void(XmlParserImpl&)> parses[] = {
        [](XmlParserImpl& p) { p.getDocumentInfo(); },
        [](XmlParserImpl& p) { p.parseDocument(); },
        [](XmlParserImpl& p) {
            XercesContentHandler handler;
            p.setValidation(true);
            p.parseWithHandler(handler, VARIANT_ZKA007);
        },
        [](XmlParserImpl& p) {
            XercesContentHandler handler;
            p.parseWithHandler(handler, VARIANT_ZKA007);
        },
    };
    for (const auto& parse : parses) {
        PaymorphObjectPtr<XmlParserImpl> parser(new XmlParserImpl());
        parser->setInputData(PaymorphTest::bytes(document));
        // An exception of another type is not caught here and fails the calling test.
        try {
            parse(*parser);
        } catch (const SepaParseException& e) {
            // One reader error, or one per candidate variant.
            const std::string message(e.getMessage().view());
            // rfind with start position 0 can match only at the beginning, so both conditions are
            // prefix tests.
            EXPECT_TRUE(message.rfind("Parse error on line ", 0) == 0 ||
                        message.rfind("Error parsing SepaDocument::", 0) == 0)
                << message;
            ++failures;
        }
    }
    return failures;
}

TEST(XmlParserSafety, NothingNamedByTheInputIsFetched)
{
    const LocalListener listener;
    const std::string ns = "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03";
    // Three schema location hints point to the listener: one for the document's own namespace, one
    // for a foreign namespace and one for elements without a namespace.
    const std::string root =
        "<Document xmlns='" + ns +
        "' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:schemaLocation='" + ns + " " +
        listener.url("a.xsd") + " urn:other " + listener.url("b.xsd") +
        "' xsi:noNamespaceSchemaLocation='" + listener.url("c.xsd") + "'>";
    // Three ways to refer to an outside file: a DTD by system identifier, an external entity used
    // in the content, and a DTD by public identifier.
    const std::string documents[] = {
        "<!DOCTYPE Document SYSTEM '" + listener.url("doc.dtd") + "'>" + root +
            "<CstmrCdtTrfInitn/></Document>",
        "<!DOCTYPE Document [<!ENTITY ext SYSTEM '" + listener.url("ext.xml") + "'>]>" + root +
            "<CstmrCdtTrfInitn>&ext;</CstmrCdtTrfInitn></Document>",
        "<!DOCTYPE Document PUBLIC '-//X//Y//EN' '" + listener.url("pub.dtd") + "'>" + root +
            "<CstmrCdtTrfInitn/></Document>",
    };
    for (const std::string& document : documents) {
        // The number of failures is ignored: a document may be accepted or refused here, as long
        // as nothing is fetched.
        ASSERT_NO_THROW(parseEveryWay(document)) << document;
        EXPECT_FALSE(listener.sawConnection()) << document;
    }
}

TEST(XmlParserSafety, NestedEntityExpansionFailsCleanly)
{
    // Ten levels of ten references: 10^10 characters if expanded.
    std::string dtd = "<!DOCTYPE Document [<!ENTITY e0 'lollollollol'>";
    // e1 holds ten references to e0, e2 ten to e1, and so on, so e10 stands for 10^10 copies of e0
    // while the document itself stays small.
    for (int level = 1; level <= 10; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) {
            dtd += "&e" + std::to_string(level - 1) + ";";
        }
        dtd += "'>";
    }
    dtd += "]>";
    const std::string document =
        dtd + "<Document><CstmrCdtTrfInitn><GrpHdr>&e10;</GrpHdr></CstmrCdtTrfInitn></Document>";

    // The reader refuses the document before anything is expanded.
    EXPECT_EQ(parseEveryWay(document), 4);
}

} // namespace
