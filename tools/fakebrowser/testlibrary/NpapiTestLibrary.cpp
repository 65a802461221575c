// The main factory of the NPAPI test library: the plug-in host of the
// deliverables with the test mode in every row, whatever the type. Under
// the mode flag "TestModeXmlPost" the run posts the XML document
// "SecMsgFirstCommand" to "SecMsgURL" (time-out "SecMsgTimeoutSeconds",
// default 30) and ends with what came back: the answer in "HhdRawAnswer"
// with code 0, a failure as code 700 with its text, no answer as code 701.
// "TestModeXmlPostThenGet" also loads "CancelURL" into "_self" right after
// the POST; "TestModeXmlPostRepeat" posts the document as often as
// "SecMsgFirstCommandRef" says, each after the answer to the one before;
// "TestModeXmlPostRetry" posts once more, with a time-out of 30 seconds,
// when the first POST's time-out came without an answer. "TestModeOutOfMemoryAtStart" makes the
// main factory fail as when memory runs out. "TestModeBlockWorker" keeps the worker in its first
// step for good. Built for the tests only; never shipped.
#include "Core/AsyncHttpResult.h"
#include "Core/ModeTable.h"
#include "Core/OutputParameters.h"
#include "Core/ParameterNames.h"
#include "Core/PluginMain.h"
#include "Core/PluginMainFactory.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/TestMode.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace ZeroradaRudazazUdozar {

namespace {

using SecurityApi::HeapObjectPtr;

class NpapiTestMode : public ZsTest::TestMode {
public:
    using TestMode::TestMode;

    void start() override
    {
        const HeapObjectPtr<InputParameters> parameters = getInputParameters();
        if (parameters->hasModeFlag("TestModeBlockWorker")) {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!parameters->hasModeFlag("TestModeXmlPost")) {
            TestMode::start();
            return;
        }
        if (parameters->hasModeFlag("TestModeXmlPostRetry")) {
            retries_ = 1;
        }
        if (parameters->hasModeFlag("TestModeXmlPostRepeat")) {
            repeats_ = std::atoi(parameters->get(ParamName::SecMsgFirstCommandRef).c_str());
        }
        post();
        if (parameters->hasModeFlag("TestModeXmlPostThenGet")) {
            httpGet("_self", parameters->get(ParamName::CancelURL));
        }
    }

private:
    void post(int timeoutSeconds = 0)
    {
        const HeapObjectPtr<InputParameters> parameters = getInputParameters();
        result_ = SecurityApi::makeHeapObject<AsyncHttpResult>();
        BrowserCallbacks::HttpPostXmlParams post;
        post.url = parameters->get(ParamName::SecMsgURL);
        const int timeout = std::atoi(parameters->get(ParamName::SecMsgTimeoutSeconds).c_str());
        post.timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : timeout > 0 ? timeout : 30;
        post.data = parameters->get(ParamName::SecMsgFirstCommand);
        post.result = result_;
        post.callback =
            TemplateGuiButtonCallback<NpapiTestMode>::create(this, &NpapiTestMode::answered);
        getHttpPostXmlService()->invoke(std::move(post));
    }

    void answered()
    {
        if (result_->finished && result_->successful && --repeats_ > 0) {
            post();
            return;
        }
        if (!result_->finished && retries_ > 0) {
            --retries_;
            post(30);
            return;
        }
        if (!result_->finished) {
            returnError(701, "no answer", std::nullopt);
        } else if (!result_->successful) {
            returnError(700, result_->errorText, std::nullopt);
        } else {
            (*getOutputParameters())[OutputField::HhdRawAnswer] = result_->responseText;
            returnSuccess(std::nullopt, std::nullopt);
        }
    }

    HeapObjectPtr<AsyncHttpResult> result_;
    int repeats_ = 1;
    int retries_ = 0;
};

std::array<ModeRow, 38> testRows()
{
    std::array<ModeRow, 38> rows = kModeTable;
    for (ModeRow& row : rows) {
        row.createMode = &makeMode<NpapiTestMode>;
    }
    return rows;
}

} // namespace

SecurityApi::HeapObjectPtr<PluginMain>
createPluginMain(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                 const SecurityApi::HeapObjectPtr<Logger>& logger)
{
    static const std::array<ModeRow, 38> rows = testRows();
    if (parameters->hasModeFlag("TestModeOutOfMemoryAtStart")) {
        throw std::bad_alloc();
    }
    return createPluginMain(parameters, logger, rows);
}

std::string_view pluginTypeText()
{
    return "SealkitNpapiTest";
}

const char* npapiMimeDescription()
{
    return "application/x-quenor-sealkit-ebics-software::NPAPI test library";
}

const char* npapiPluginName()
{
    return "SealkitNpapiTest";
}

const char* npapiPluginDescription()
{
    return "NPAPI test library";
}

} // namespace ZeroradaRudazazUdozar
