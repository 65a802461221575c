// zs_smbank_relay_host: the least a native host can do in a secure-messaging
// exchange, as a floor for the exchange's benchmark. It speaks native
// messaging on standard input and output as the shipped host does, but
// keeps no dialog state, writes no trace and reads the bank's documents by
// their tags alone: it sends the first command to the first card it can
// take, posts the answer, relays each document's commands to the card
// through a bare SCardTransmit and posts the card's answers, and after an
// EndSecMsg document posts "ReturnCode=0" to the return URL. The status
// messages the mode shows go to the browser as the shipped host sends them:
// a "setControls" with each command's message before the command goes to
// the card, and "Secure Messaging ended." before the result. The time it
// takes beyond the bare road is what the browser's pipe hand-offs per
// document cost, whatever a host does. Not a product: it checks nothing the
// shipped host checks.
#include "smbank/SmBank.h"

#include <json/json.h>

#include <winscard.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using SmBank::Bytes;

bool readExactly(char* buffer, size_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, count);
        if (got <= 0) {
            return false;
        }
        buffer += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

std::optional<Json::Value> readMessage()
{
    std::array<unsigned char, 4> prefix{};
    if (!readExactly(reinterpret_cast<char*>(prefix.data()), prefix.size())) {
        return std::nullopt;
    }
    const uint32_t length =
        prefix[0] | prefix[1] << 8 | prefix[2] << 16 | static_cast<uint32_t>(prefix[3]) << 24;
    std::string text(length, '\0');
    if (!readExactly(text.data(), text.size())) {
        return std::nullopt;
    }
    Json::Value value;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) {
        return Json::Value();
    }
    return value;
}

void writeMessage(const std::string& name, Json::Value data)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, message);
    const auto length = static_cast<uint32_t>(text.size());
    std::string frame{static_cast<char>(length), static_cast<char>(length >> 8),
                      static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
    frame += text;
    for (size_t done = 0; done < frame.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, frame.data() + done, frame.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}

// The first reader whose card it can take, exclusively as the host does.
class Card {
public:
    Card()
    {
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_) !=
            SCARD_S_SUCCESS) {
            return;
        }
        std::array<char, 4096> readers{};
        DWORD length = readers.size();
        if (SCardListReaders(context_, nullptr, readers.data(), &length) != SCARD_S_SUCCESS) {
            return;
        }
        for (const char* reader = readers.data(); *reader != '\0';
             reader += std::string(reader).size() + 1) {
            if (SCardConnect(context_, reader, SCARD_SHARE_EXCLUSIVE,
                             SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_,
                             &protocol_) == SCARD_S_SUCCESS) {
                connected_ = true;
                return;
            }
        }
    }
    ~Card()
    {
        release();
        if (context_ != 0) {
            SCardReleaseContext(context_);
        }
    }
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    Bytes transmit(const Bytes& command) const
    {
        std::array<unsigned char, 265> answer{};
        DWORD length = answer.size();
        if (!connected_ ||
            SCardTransmit(card_, protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1,
                          command.data(), static_cast<DWORD>(command.size()), nullptr,
                          answer.data(), &length) != SCARD_S_SUCCESS) {
            return {};
        }
        return Bytes(answer.data(), answer.data() + length);
    }

    // The card is reset and given back before the result is posted.
    void release()
    {
        if (connected_) {
            SCardDisconnect(card_, SCARD_RESET_CARD);
            connected_ = false;
        }
    }

private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool connected_ = false;
};

struct Page {
    std::string message;
    std::string url;
    std::string returnUrl;
    std::string returnTarget;
    std::string additionalPostData;
    Bytes firstCommand;
};

// The dialog's controls as the mode leaves them while it works: no buttons,
// no input, the page's message and a status line.
void showStatus(const Page& page, const std::string& status, bool ended)
{
    Json::Value hidden(Json::objectValue);
    hidden["name"] = "";
    hidden["text"] = "";
    hidden["visible"] = false;
    Json::Value data(Json::objectValue);
    data["button1"] = hidden;
    data["button2"] = hidden;
    data["button3"] = hidden;
    data["comboBox"]["visible"] = false;
    data["editBox"]["text"] = "";
    data["editBox"]["visible"] = false;
    data["message"]["error"] = false;
    data["message"]["fontFamily"] = "sans-serif";
    data["message"]["text"] = ended ? status : page.message;
    data["statusMessage"]["text"] = status;
    writeMessage("setControls", std::move(data));
}

void postAnswers(const Page& page, const std::string& mode, const std::vector<Bytes>& answers)
{
    Json::Value data(Json::objectValue);
    data["url"] = page.url;
    data["data"] = SmBank::relayedAnswers(mode, page.additionalPostData, answers);
    data["additionalHeaderLine"] = "";
    data["timeoutSeconds"] = 30;
    writeMessage("sendHttpPostXmlRequest", std::move(data));
}

void postResult(const Page& page, const std::string& returnCode)
{
    const std::string form = "ReturnCode=" + returnCode;
    Json::Value data(Json::objectValue);
    data["url"] = page.returnUrl;
    data["target"] = page.returnTarget;
    data["data"] = SmBank::base64(Bytes(form.begin(), form.end()));
    data["contentType"] = "application/x-www-form-urlencoded";
    data["additionalHeaderLine"] = "";
    writeMessage("sendHttpPostRequest", std::move(data));
}

} // namespace

int main()
{
    std::optional<Json::Value> start = readMessage();
    if (!start || (*start)["eventName"].asString() != "startPlugin") {
        std::fputs("zs_smbank_relay_host: no startPlugin message\n", stderr);
        return 1;
    }
    const Json::Value& input = (*start)["eventData"]["inputParameters"];
    Page page;
    const Bytes description = SmBank::fromBase64(input["transactiondescription"].asString());
    page.message.assign(description.begin(), description.end());
    page.url = input["secmsgurl"].asString();
    page.returnUrl = input["returnurl"].asString();
    page.returnTarget = input["returntarget"].asString();
    page.additionalPostData = input["additionalpostdata"].asString();
    page.firstCommand = SmBank::fromBase64(input["secmsgfirstcommand"].asString());

    Card card;
    const Bytes firstMessage = SmBank::fromBase64(input["secmsgfirstcommandmessage"].asString());
    showStatus(page, std::string(firstMessage.begin(), firstMessage.end()), false);
    postAnswers(page, "InitSecMsg", {card.transmit(page.firstCommand)});
    bool ended = false;
    while (std::optional<Json::Value> message = readMessage()) {
        if (ended || (*message)["eventName"].asString() != "receiveHttpPostXmlResponse") {
            continue;
        }
        const Json::Value& data = (*message)["eventData"];
        const std::string document = data["data"].asString();
        if (data["status"].asInt() != 200 ||
            document.find("<mode>EndSecMsg</mode>") != std::string::npos) {
            ended = true;
            card.release();
            showStatus(page, "Secure Messaging ended.", true);
            postResult(page, data["status"].asInt() == 200 ? "0" : "802");
            continue;
        }
        const std::vector<Bytes> commands = SmBank::relayedCommands(document);
        const std::vector<std::string> messages = SmBank::relayedTexts(document, "message");
        std::vector<Bytes> answers;
        for (size_t i = 0; i < commands.size(); ++i) {
            showStatus(page, i < messages.size() ? messages[i] : std::string(), false);
            answers.push_back(card.transmit(commands[i]));
        }
        postAnswers(page, "SecMsg", answers);
    }
    return 0;
}
