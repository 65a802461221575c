#pragma once

#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Optional.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

class MsgParams;

// A dialog message: a catalogue id with named placeholder values, resolved
// into text only when a page shows it. Copies share the placeholder array.
class Msg {
public:
    struct NameAndValue {
        std::string name;
        std::string value; // UTF-8
    };
    using Parameters = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<NameAndValue>>;

    Msg(int32_t id, Parameters parameters, bool isError)
        : id_(id), parameters_(std::move(parameters)), isError_(isError)
    {
    }

    // The message of a key, flagged as an error exactly when the key begins
    // with "Error".
    static Msg forId(int32_t id);
    static Msg forId(int32_t id, const MsgParams& params);

    int32_t getId() const noexcept { return id_; }
    bool isError() const noexcept { return isError_; }
    const Parameters& getParameters() const noexcept { return parameters_; }

    // The value of the first placeholder pair with that name.
    Optional<std::string> findParameter(std::string_view name) const;

    // The same message with its resolved text kept out of every trace (a
    // page that shows a TAN).
    Msg asSecret() const
    {
        Msg secret(*this);
        secret.isSecret_ = true;
        return secret;
    }
    bool isSecret() const noexcept { return isSecret_; }

private:
    int32_t id_;
    Parameters parameters_; // may be null
    bool isError_;
    bool isSecret_ = false;
};

} // namespace ZeroradaRudazazUdozar
