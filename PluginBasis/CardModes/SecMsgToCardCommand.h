#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// One card command of a secure-messaging document: the server's reference
// (echoed with the card's answer), the text shown while the command runs,
// and the command APDU. Texts read from a server document are UTF-8.
class SecMsgToCardCommand : public SecurityApi::HeapObject {
public:
    SecMsgToCardCommand();
    ~SecMsgToCardCommand() override;

    const std::string& getRef() const noexcept { return ref_; }
    const std::string& getMessage() const noexcept { return message_; }
    const SecurityApi::ByteArray& getCommand() const noexcept { return command_; }

    void setRef(std::string ref) { ref_ = std::move(ref); }
    void setMessage(std::string message) { message_ = std::move(message); }
    void setCommand(SecurityApi::ByteArray command) { command_ = std::move(command); }

private:
    std::string ref_;
    std::string message_;
    SecurityApi::ByteArray command_;
};

} // namespace ZeroradaRudazazUdozar
