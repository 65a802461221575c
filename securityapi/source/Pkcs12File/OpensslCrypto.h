#pragma once

#include "Common/Exceptions/Raise.h"
#include "Common/Messages/MessageId.h"

#include <string>

namespace SecurityApi {

// The process-wide OpenSSL set-up of the key files and the bank-certificate
// check, and the turning of OpenSSL's error queue into our exceptions.
class OpensslCrypto {
public:
    OpensslCrypto() = delete;

    // Loads the error texts, ciphers and digests and makes sure the "legacy"
    // and "default" providers are loaded (through loadOpensslProviders, so
    // nothing is loaded twice). Sets the flag of isInitialised at the end; a
    // failure raises SecurityFileException (message 383) and leaves the flag
    // unset, so the next caller tries again. Safe to call again.
    static void init();
    static bool isInitialised() noexcept;

    // Does nothing while OpenSSL's error queue is empty. Otherwise raises
    // SecurityFileException with the message `id`, whose one argument is the
    // first queued error's text, ": ", the source file's name without
    // folders, ":" and the line.
    static void checkError(MessageId id, const ErrorSource& source,
                           SourceLine where = SourceLine::current());
    // The text of the first queued error, which it takes off the queue:
    // "no error (0)" for none, "unknown (<code>)" when OpenSSL has no text.
    static std::string getErrorText();
    static void clearErrors() noexcept;
};

} // namespace SecurityApi
