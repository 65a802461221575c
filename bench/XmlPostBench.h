// What the two XML-POST benchmarks share: the 2 KB document they post and a
// bank that answers a POST to one path with the same body as XML.
#pragma once

#include "BankHttpServer.h"

#include <string>

namespace XmlPostBench {

inline std::string document()
{
    std::string xml = "<secMsgFromCard>";
    while (xml.size() < 2048 - 17) {
        xml += "0123456789ABCDEF";
    }
    xml.resize(2048 - 17);
    return xml + "</secMsgFromCard>";
}

inline ZsFakeBrowser::BankHttpServer::Script echoAt(std::string path)
{
    return [path = std::move(path)](const ZsFakeBrowser::BankHttpServer::Request& request) {
        ZsFakeBrowser::BankHttpServer::Answer answer;
        if (request.path == path) {
            answer.contentType = "application/xml";
            answer.body = request.message.body;
        }
        return answer;
    };
}

} // namespace XmlPostBench
