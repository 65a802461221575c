/*
 * Lets eight threads initialise Xerces at the same moment and parse a tiny document straight
 * afterwards, each with its own reader and handler. The counter is the only state they change
 * together, hence atomic.
 */
#include "xml/XercesInitializer.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(XercesInitializer, ConcurrentFirstUsersAllFindXercesReady)
{
    std::atomic<int> parsed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&parsed] {
            Paymorph::XercesInitializer::ensureInitialized();
            std::unique_ptr<xercesc::SAX2XMLReader> reader(
                xercesc::XMLReaderFactory::createXMLReader());
            xercesc::DefaultHandler handler;
            reader->setContentHandler(&handler);
            static const char kXml[] = "<a><b/></a>";
            // The array's size includes the closing zero byte, which is not part of the document
            // and is left out.
            xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(kXml),
                                              sizeof kXml - 1, "t");
            reader->parse(source);
            ++parsed;
        });
    }
    // All threads must be joined before the count is read, and a joinable thread must not be
    // destroyed.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(parsed.load(), 8);
}
