#include "smbank/SmBank.h"
#include "seccosapplet/SecureMessagingScheme.h"
#include "smbank/SmBankServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using CardSim::Bytes;
using CardSim::SecureMessagingScheme;
using SmBank::Step;

namespace {

const Bytes kRndIcc{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
const Bytes kRndIfd{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

Step kindOnly(Step::Kind kind)
{
    Step step;
    step.kind = kind;
    return step;
}

// A bank that has authenticated with the card and sent one secure GET
// CHALLENGE, whose answer it now waits for.
std::unique_ptr<SmBank::Bank> bankAwaitingAnAnswer()
{
    Step secure = kindOnly(Step::Kind::Secure);
    secure.commands = {SmBank::plainCommand(0x84, 0x00, 0x00, {}, 8)};
    auto bank = std::make_unique<SmBank::Bank>(
        std::vector<Step>{kindOnly(Step::Kind::Authenticate), secure, kindOnly(Step::Kind::End)});
    Bytes challenge = kRndIcc;
    challenge.push_back(0x90);
    challenge.push_back(0x00);
    bank->answer(SmBank::relayedAnswers("InitSecMsg", "", {challenge}));
    bank->answer(SmBank::relayedAnswers("SecMsg", "", {{0x90, 0x00}}));
    return bank;
}

bool isMacError(const std::string& document)
{
    return document.find("<mode>EndSecMsg</mode><error><code>MAC</code>") != std::string::npos;
}

} // namespace

// The bank answers what it cannot read with its error document; the test
// process goes on.
TEST(SmBank, AMalformedEncryptedObjectIsAnsweredWithTheMacError)
{
    const std::vector<Bytes> answers = {
        // 87 with three bytes of cipher text: no whole block.
        {0x87, 0x04, 0x01, 0xAA, 0xBB, 0xCC, 0x99, 0x02, 0x90, 0x00, 0x8E,
         0x08, 0,    0,    0,    0,    0,    0,    0,    0,    0x90, 0x00},
        // 87 with its indicator byte alone.
        {0x87, 0x01, 0x01, 0x99, 0x02, 0x90, 0x00, 0x8E, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x00},
    };
    for (const Bytes& answer : answers) {
        const auto bank = bankAwaitingAnAnswer();
        const SmBank::Answer reply = bank->answer(SmBank::relayedAnswers("SecMsg", "", {answer}));
        EXPECT_TRUE(isMacError(reply.body)) << reply.body;
        EXPECT_EQ(bank->failures(), std::vector<std::string>{"MAC check failed"});
    }
}

// An answer whose data do not unpad still counts: the next command of the
// session is one the card takes.
TEST(SmBank, AnAnswerWithABadPaddingKeepsTheCounterInStep)
{
    const Bytes key = SecureMessagingScheme::testKey();
    SecureMessagingScheme bank(key, kRndIcc, kRndIfd);
    SecureMessagingScheme card(key, kRndIcc, kRndIfd);
    const auto challenge = SmBank::plainCommand(0x84, 0x00, 0x00, {}, 8);
    const auto sent = CardSim::CommandApdu::parse(bank.wrapCommand(challenge));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(card.unwrapCommand(*sent));
    // The card counts for its answer; the bank gets one whose cipher block
    // decrypts to no 80 00.. padding.
    static_cast<void>(card.wrapResponse(kRndIfd, 0x9000));
    const Bytes spoilt{0x87, 0x09, 0x01, 0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD,
                       0xBE, 0xEF, 0x99, 0x02, 0x90, 0x00, 0x8E, 0x08, 0,
                       0,    0,    0,    0,    0,    0,    0,    0x90, 0x00};
    EXPECT_FALSE(bank.unwrapResponse(spoilt));
    const auto next = CardSim::CommandApdu::parse(bank.wrapCommand(challenge));
    ASSERT_TRUE(next);
    EXPECT_TRUE(card.unwrapCommand(*next));
}

TEST(SmBank, AMalformedContentLengthIsAnsweredWithTheMacError)
{
    auto bank = std::make_shared<SmBank::Bank>(std::vector<Step>{kindOnly(Step::Kind::End)});
    SmBank::Server server(bank);
    for (const std::string length : {"abc", "-1", "99999999999999999999999", "12x"}) {
        SCOPED_TRACE(length);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request =
            "POST /secmsg HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + length +
            "\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        std::string reply;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        EXPECT_TRUE(isMacError(reply)) << reply;
    }
    // The server still serves the bank's script.
    const SmBank::HttpAnswer answer =
        SmBank::postXml(server.url(), SmBank::relayedAnswers("SecMsg", "", {}), 10);
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("<mode>EndSecMsg</mode>"), std::string::npos);
}
