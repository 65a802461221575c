// The card side of the browser's chip-card runs, held alive while Chromium
// runs: the card front end of the card-mode suites (a private pcscd with
// its vpcd readers; run it inside zs_pcscd_launcher together with the
// browser, so that the host the extension starts meets the same pcscd), a
// simulated SECCOS card in vpcd reader 0 and, for secure messaging, the
// scripted bank server on 127.0.0.1.
//
//   zs_browser_card_fixture FOLDER
//
// Once the readers are up it writes the public key of the card's
// authentication key to FOLDER/card-aut.pub.pem and prints one JSON line
// {"ready": true, "cardPin": ...}. Then each line on standard input is a
// request, answered by one JSON line:
//   sign <return URL>    a fresh signature card goes into the reader; the
//                        answer is the page of an EBICS sign run, signed as
//                        the bank does ("parameters") and its hash value;
//   secmsg <return URL>  a fresh card with secure messaging goes in and a new
//                        bank of ten documents listens; the answer is the
//                        page of a "secmsg" run against it;
//   bank                 what that bank and the card's applet saw.
// The end of standard input ends everything it started (pcscd by its pid).
#include "SigningCardRun.h"

#include "seccosapplet/SecureMessagingApplet.h"
#include "smbank/SmBank.h"
#include "smbank/SmBankServer.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;
using CardSim::Bytes;
using SmBank::Step;

// The bank's signing key: number 3, version 1, its hash value on the card.
const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

Image::Options signCard()
{
    Image::Options options;
    options.generation = 6;
    options.notepadContent = {{1, bankEntry("USER1", bankKeyHash(bankKey()))}};
    return options;
}

Step exchangeEnd()
{
    Step end;
    end.kind = Step::Kind::End;
    return end;
}

Json::Value toJson(const std::map<std::string, std::string>& parameters)
{
    Json::Value json(Json::objectValue);
    for (const auto& [name, value] : parameters) {
        json[name] = value;
    }
    return json;
}

class Fixture {
public:
    explicit Fixture(std::filesystem::path folder) : folder_(std::move(folder))
    {
        bankPem_ = writePrivateKeyPem(folder_ / "bank.pem", bankKey());
        writePublicKeyPem(folder_ / "card-aut.pub.pem", *Image::keys(signCard()).aut);
    }

    Json::Value ready() const
    {
        Json::Value answer(Json::objectValue);
        answer["ready"] = true;
        answer["cardPin"] = signCard().cardPin;
        answer["reader"] = front_.vpcdReaderName(0);
        return answer;
    }

    Json::Value signPage(const std::string& returnUrl)
    {
        insert(Image::make(signCard()));
        std::map<std::string, std::string> page = bankPage(kEbics, "");
        page.erase("Type");
        page["ReturnURL"] = returnUrl;
        page["Language"] = "en";
        page["SecurityMethod"] = "X002/A005";
        const std::string hash = digest(EVP_sha256(), "order data of the browser run");
        page["SigHashValue"] = b64(hash);
        page["BankSignKeyModulus"] = b64(bankKey().publicKey.getModulus());
        page["BankSignKeyExponent"] = b64(bankKey().publicKey.getExponent());
        page["BankSignKeyNumber"] = "3";
        page["BankSignKeyVersion"] = "1";
        page["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
        page["BankSignature"] = b64(x002Signature(bankPem_, signedParameterText(page)));
        page["Type"] = kEbics;
        Json::Value answer(Json::objectValue);
        answer["parameters"] = toJson(page);
        answer["hash"] = b64(hash);
        return answer;
    }

    Json::Value secMsgPage(const std::string& returnUrl)
    {
        auto card = Image::make(Image::Options{});
        applet_ = std::make_shared<CardSim::SecureMessagingApplet>();
        CardSim::SecureMessagingApplet::install(*card, applet_);
        insert(card);
        server_.reset();
        bank_ = std::make_shared<SmBank::Bank>(SmBank::tenDocuments(exchangeEnd()));
        server_ = std::make_unique<SmBank::Server>(bank_);
        const std::map<std::string, std::string> page = {
            {"Type", kSecoder},
            {"Mode", "secmsg"},
            {"ReturnURL", returnUrl},
            {"ReturnTarget", "result"},
            {"Language", "en"},
            {"SecMsgURL", server_->url()},
            {"SecMsgFirstCommand", b64(std::string("\x00\x84\x00\x00\x00", 5))},
            {"SecMsgFirstCommandRef", "first"},
            {"SecMsgFirstCommandMessage", b64(std::string("Verbindung wird aufgebaut"))},
            {"SecMsgTimeoutSeconds", "30"},
            {"TransactionDescription", b64(std::string("Sichere Verbindung zur Bank"))},
            {"AdditionalPostData", "session=S3cr3tT0k3n"}};
        Json::Value answer(Json::objectValue);
        answer["parameters"] = toJson(page);
        return answer;
    }

    Json::Value bankReport() const
    {
        Json::Value answer(Json::objectValue);
        if (!bank_) {
            answer["error"] = "no bank yet";
            return answer;
        }
        answer["documentsServed"] = static_cast<Json::UInt64>(bank_->documentsServed());
        answer["macsChecked"] = static_cast<Json::UInt64>(bank_->macsChecked());
        answer["commandsAnswered"] = static_cast<Json::UInt64>(applet_->commandsAnswered());
        answer["requests"] = static_cast<Json::UInt64>(server_->requests());
        answer["failures"] = Json::Value(Json::arrayValue);
        for (const std::string& failure : bank_->failures()) {
            answer["failures"].append(failure);
        }
        answer["additionalPostData"] = Json::Value(Json::arrayValue);
        for (const std::string& data : bank_->postedAdditionalData()) {
            answer["additionalPostData"].append(data);
        }
        return answer;
    }

private:
    void insert(std::shared_ptr<CardSim::SimulatedCard> card)
    {
        if (inserted_) {
            front_.swap(0, std::move(card));
        } else {
            front_.insert(0, std::move(card));
            inserted_ = true;
        }
    }

    std::filesystem::path folder_;
    std::string bankPem_;
    ZsTest::CardFrontEnd front_;
    bool inserted_ = false;
    std::shared_ptr<CardSim::SecureMessagingApplet> applet_;
    std::shared_ptr<SmBank::Bank> bank_;
    std::unique_ptr<SmBank::Server> server_;
};

void reply(const Json::Value& answer)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::cout << Json::writeString(writer, answer) << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zs_browser_card_fixture FOLDER\n";
        return 2;
    }
    try {
        Fixture fixture(argv[1]);
        reply(fixture.ready());
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string request;
            std::string argument;
            words >> request >> argument;
            if (request == "sign") {
                reply(fixture.signPage(argument));
            } else if (request == "secmsg") {
                reply(fixture.secMsgPage(argument));
            } else if (request == "bank") {
                reply(fixture.bankReport());
            } else {
                Json::Value answer(Json::objectValue);
                answer["error"] = "unknown request: " + request;
                reply(answer);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zs_browser_card_fixture: " << e.what() << "\n";
        return 1;
    }
}
