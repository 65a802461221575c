#pragma once

// The browser extension's messages to the native host, for the tests that
// drive the real program.

#include <json/json.h>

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

} // namespace NativeServiceTest
