// The run of the shipped host on simulated SECCOS cards behind a private
// pcscd that the card modes' end-to-end suites share: the pages the
// extension receives, a user who answers them, and what is posted.
#pragma once

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/CardFrontEnd.h"
#include "support/CertificateMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"

#include "Common/Values/ByteArray.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SigningCardRuns {

using namespace NativeServiceTest;

inline const std::string kHbci = "application/x-quenor-sealkit-hbci-chipcard";
inline const std::string kEbics = "application/x-quenor-sealkit-ebics-chipcard";
inline const std::string kSecoder = "application/x-quenor-sealkit-secoder";

inline std::string hexOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

// A TLV element with a one-byte tag (hexadecimal) and a one-byte length.
inline std::string tlv(const std::string& tag, const std::string& value)
{
    return std::string(1, static_cast<char>(std::stoi(tag, nullptr, 16))) +
           std::string(1, static_cast<char>(value.size())) + value;
}

// The hash value a SECCOS card keeps of a bank key: SHA-256 over the
// exponent padded to the modulus length, then the modulus.
inline std::string bankKeyHash(const ZsTest::TestRsaKey& key)
{
    const std::string modulus = key.publicKey.getModulus().toStdString();
    std::string exponent = key.publicKey.getExponent().toStdString();
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    return digest(EVP_sha256(), exponent + modulus);
}

// A notepad record "002" of the page's account (280, 12345678) with the
// hash value of the bank key (number, version), user id `userId`; without
// one the entry has no user block, as an account the card was set up with.
inline CardSim::Bytes bankEntry(const std::string& userId, const std::string& keyHash,
                                const std::string& number = "003",
                                const std::string& version = "001")
{
    const std::string hashInfo = number + version + "\x03" + keyHash;
    const std::string bank = tlv("E1", tlv("C2", "280") + tlv("C3", "12345678") +
                                           tlv("C4", hashInfo) + tlv("C5", "\x07"));
    const std::string communication = tlv("E2", tlv("C6", "\x02") + tlv("C7", "hbci.example"));
    const std::string user = userId.empty()
                                 ? std::string()
                                 : tlv("E3", tlv("C8", userId) + tlv("CA", "009002009002009002"));
    const std::string raw = tlv("F0", tlv("C0", "002") + bank + communication + user);
    return CardSim::Bytes(raw.begin(), raw.end());
}

// The sign page of the card's bank, 280:12345678 with user USER1: one
// SHA-256 hash value under X002/A005 with its transaction description. The
// bank's keys and signature come on top.
inline void addEbicsSignPage(std::map<std::string, std::string>& parameters)
{
    for (const auto& [name, value] : bankPage(kEbics, "")) {
        if (name != "Type") {
            parameters[name] = value;
        }
    }
    parameters["SecurityMethod"] = "X002/A005";
    parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
}

// The key of the deployment's root of bank certificates.
inline const ZsTest::TestRsaKey& rootKey()
{
    return ZsTest::rsaTestKey(2048);
}

inline const ZsTest::NameEntries kRootName = {{NID_commonName, "Root"}};

// The deployment's root, machine-wide: a card without bank keys checks the
// bank's signature with the key of the page's certificate under it.
inline std::string rootSetting()
{
    ZsTest::CertificateTerms authority;
    authority.authority = true;
    return "[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate=" +
           b64(ZsTest::makeCertificate(rootKey().openssl.get(), kRootName, rootKey().openssl.get(),
                                       kRootName, authority)) +
           "\n";
}

// A certificate of the key under the deployment's root.
inline std::string bankCertificate(const ZsTest::TestRsaKey& key)
{
    return b64(ZsTest::makeCertificate(key.openssl.get(), {{NID_commonName, "Bank"}},
                                       rootKey().openssl.get(), kRootName));
}

// One page as the extension receives it.
struct Page {
    std::string message;
    std::string status;
    std::string field;
    std::string fieldText;            // what a clear field shows at first
    std::vector<std::string> buttons; // names of the visible buttons
    std::vector<std::string> entries; // the texts of a visible combo box
};

inline Page pageOf(const Json::Value& data)
{
    Page page;
    page.message = data["message"]["text"].asString();
    page.status = data["statusMessage"]["text"].asString();
    if (data["editBox"]["visible"].asBool()) {
        page.field = data["editBox"]["name"].asString();
        page.fieldText = data["editBox"]["text"].asString();
    }
    if (data["comboBox"]["visible"].asBool()) {
        for (const Json::Value& entry : data["comboBox"]["entries"]) {
            page.entries.push_back(entry["text"].asString());
        }
    }
    for (const char* name : {"button1", "button2", "button3"}) {
        if (data[name]["visible"].asBool()) {
            page.buttons.push_back(data[name]["name"].asString());
        }
    }
    return page;
}

// What the user does on a page with buttons: the button (by type name) and
// what is typed; an empty button stops the run there. On a page with a
// combo box, what is typed names the entry chosen (none when no entry has
// that text).
using User = std::function<Answer(const Page&)>;

struct CardRunEnd {
    bool posted = false;
    Fields result;
    std::string body;
    std::vector<Page> pages; // every page, status pages included
};

class CardHostTest : public HostTest {
protected:
    explicit CardHostTest(const std::vector<std::string>& driverProfiles = {})
        : front(driverProfiles)
    {
        writeUserSettings(settings, "TraceFile=" + traceFile.string() + "\n");
        parameters = {{"ReturnURL", "https://bank.example/return"},
                      {"ReturnTarget", "result"},
                      {"Language", "en"}};
    }

    CardRunEnd run(const std::string& type, const std::string& mode, const std::string& flags,
                   const User& user)
    {
        std::map<std::string, std::string> page = parameters;
        page["Type"] = type;
        page["Mode"] = mode;
        page["ModeFlags"] = flags;
        std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
        driver->send(startPluginEvent(page));
        CardRunEnd end;
        while (true) {
            const ZsTools::ReceivedMessage message = driver->receiveMessage();
            const std::string name = message.value["eventName"].asString();
            if (name == "sendHttpPostRequest") {
                end.posted = true;
                end.result = postedFields(message.value);
                end.body = postedBody(message.value);
                break;
            }
            if (name != "setControls") {
                continue;
            }
            const Json::Value& data = message.value["eventData"];
            end.pages.push_back(pageOf(data));
            if (!data["button1"]["visible"].asBool()) {
                continue; // a status page
            }
            const Answer answer = user(end.pages.back());
            const std::string button =
                answer.button.empty() ? "" : buttonNamed(data, answer.button);
            if (button.empty()) {
                break;
            }
            const Page& shown = end.pages.back();
            if (shown.entries.empty()) {
                driver->send(buttonClick(button, answer.typed));
                continue;
            }
            Json::Value click = buttonClick(button);
            const auto chosen = std::find(shown.entries.begin(), shown.entries.end(), answer.typed);
            click["eventData"]["comboBoxIndex"] =
                chosen == shown.entries.end() ? -1
                                              : static_cast<int>(chosen - shown.entries.begin());
            click["eventData"]["comboBoxText"] = answer.typed;
            driver->send(click);
        }
        finishHost(*driver);
        return end;
    }

    // Presses the first button of every page, typing the PINs in turn into
    // the pages that ask for one.
    static User typing(std::vector<std::string> entries)
    {
        auto queue = std::make_shared<std::vector<std::string>>(std::move(entries));
        return [queue](const Page& page) -> Answer {
            if (page.buttons.empty()) {
                return {};
            }
            // A mismatch of the new PINs starts the dialog again; every
            // other Retry page ends the run.
            if (page.buttons[0] == "Retry" &&
                page.message.find("do not match") == std::string::npos) {
                return {};
            }
            if (!page.field.empty()) {
                if (queue->empty()) {
                    return {};
                }
                std::string typed = queue->front();
                queue->erase(queue->begin());
                return {page.buttons[0], typed};
            }
            return {page.buttons[0], ""};
        };
    }

    static bool anyMessage(const CardRunEnd& end, const std::string& part)
    {
        for (const Page& page : end.pages) {
            if (page.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    ZsTest::CardFrontEnd front;
};

// The names in the order of the posted body.
inline std::vector<std::string> namesIn(const std::string& body)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : ZsTest::formFields(body)) {
        names.push_back(name);
    }
    return names;
}

} // namespace SigningCardRuns
