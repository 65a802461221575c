#pragma once

// The browser extension's messages to the native host, for the tests that
// drive the real program.

#include "Core/Tools.h"
#include "support/RecordingHttpServices.h"

#include <json/json.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>

namespace NativeServiceTest {

// A message of the extension: the event's name and its data.
inline Json::Value event(const std::string& name, Json::Value data = Json::Value())
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

// A click on the page's button with the text typed into its edit box, sent
// with the page size the extension reports.
inline Json::Value buttonClick(const std::string& button, const std::string& typed = "")
{
    Json::Value data(Json::objectValue);
    data["buttonName"] = button;
    data["editBoxText"] = typed;
    Json::Value message = event("buttonClick", std::move(data));
    message["guiStatus"]["width"] = 640;
    message["guiStatus"]["height"] = 480;
    return message;
}

// The start of a run from a bank's page with these parameters; the
// extension hands their names over in lower case.
inline Json::Value startPluginEvent(const std::map<std::string, std::string>& parameters)
{
    Json::Value input(Json::objectValue);
    for (const auto& [name, value] : parameters) {
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        input[lower] = value;
    }
    Json::Value data(Json::objectValue);
    data["inputParameters"] = std::move(input);
    data["userAgent"] = "Mozilla/5.0";
    return event("startPlugin", std::move(data));
}

// The url-encoded body a "sendHttpPostRequest" message posts.
inline std::string postedBody(const Json::Value& message)
{
    return ZeroradaRudazazUdozar::base64Decode(message["eventData"]["data"].asString());
}

// The fields of the form a "sendHttpPostRequest" message posts, by name; a
// repeated name keeps its last value. A multipart form gives each part's
// content, the file part's as it was sent.
inline std::map<std::string, std::string> postedFields(const Json::Value& message)
{
    std::map<std::string, std::string> fields;
    const std::string contentType = message["eventData"]["contentType"].asString();
    if (contentType.rfind("multipart/", 0) == 0) {
        for (ZsTest::FormPart& part : ZsTest::multipartParts(postedBody(message), contentType)) {
            fields[part.name] = std::move(part.content);
        }
        return fields;
    }
    for (auto& [name, value] : ZsTest::formFields(postedBody(message))) {
        fields[name] = std::move(value);
    }
    return fields;
}

// Whether the page (the data of a "setControls" message) asks for the key
// file: its third button browses for one.
inline bool isKeyFilePage(const Json::Value& page)
{
    return page.isMember("button3") && page["button3"]["name"] == "Browse";
}

// Whether the page ends the run on an error: its first button is Retry.
inline bool isRetryPage(const Json::Value& page)
{
    return page["button1"]["name"].asString() == "Retry";
}

} // namespace NativeServiceTest
