#pragma once

// What the NPAPI suites share: the libraries under test, the bodies the
// plug-ins post, and a page played by the fake browser against a scripted
// bank server.

#include "BankHttpServer.h"
#include "FakeBrowser.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace NpapiTest {

using Fields = std::map<std::string, std::string>;
using Attributes = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::milliseconds kRunTimeout{60000};

// The library of a deliverable by its name ("NP_SealkitEBICSSoftware-x86")
// and the test library.
std::string deliverablePath(const std::string& name);
std::string testLibraryPath();

// A url-encoded form body, or the parts of a multipart one (by name, text
// parts decoded).
Fields formFields(const std::string& body, const std::string& contentType);
std::string urlDecode(const std::string& text);

// The posted result of a frame load: its fields by the content type the
// plug-in declared.
Fields resultOf(const ZsFakeBrowser::FrameLoad& load);

// The frame loads to that path of the bank server.
std::vector<ZsFakeBrowser::FrameLoad> loadsTo(const ZsFakeBrowser::FakeBrowser& browser,
                                              const std::string& url);

} // namespace NpapiTest
