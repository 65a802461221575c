#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Fills a template with named values: "${name}" becomes the variable's
// value (nothing when it is not set) and "$$" one "$". The signing code
// fills the page's hash and signature fragments with the run's values this
// way. Values are inserted as they are and never substituted again.
class Substitutor : public SecurityApi::HeapObject {
public:
    Substitutor() = default;

    // A second call with the same name replaces the value. Names are
    // case-sensitive.
    void setVariable(std::string_view name, std::string value);
    std::string getVariable(std::string_view name, std::string_view defaultValue) const;

    // A "$" before any other character, or at the end, stays as it is; a
    // name without a closing brace runs to the end of the template.
    std::string substitute(std::string_view templateText) const;

    using Receiver = std::function<void(std::string_view)>;

    // Fills a template that arrives in pieces (order data of any size): all
    // pieces in a row and finish hand the receiver the text that substitute
    // gives for the whole template, in pieces, wherever the template is
    // cut. Between pieces it holds no more than the longest variable name.
    // The substitutor must outlive the stream and keep its variables.
    class Stream {
    public:
        explicit Stream(const Substitutor& substitutor) noexcept : substitutor_(substitutor) {}

        void add(std::string_view piece, const Receiver& receive);
        // The end of the template: a "$" that ends it, or a name without a
        // closing brace.
        void finish(const Receiver& receive);

    private:
        enum class State { Text, Dollar, Name };

        void keepName(std::string_view part);
        void emitValue(const Receiver& receive) const;

        const Substitutor& substitutor_;
        State state_ = State::Text;
        std::string name_;
        // A name longer than every variable's never matches and is not kept.
        bool nameTooLong_ = false;
    };

private:
    std::map<std::string, std::string, std::less<>> variables_;
    size_t longestName_ = 0;
};

} // namespace ZeroradaRudazazUdozar
