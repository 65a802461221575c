#pragma once

#include "RdhDisk/AbstractRdhDisk.h"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <functional>

namespace SecurityApi {

// The walk over the safe bags of a PKCS#12 structure that both readers
// share: every bag of every plain data and encrypted data content, in file
// order, and what a key bag or a certificate bag holds. It throws nothing;
// OpenSSL's reasons stay on the calling thread's error queue.
//
// Iteration counts are bounded as in RDH key files, so that a crafted file
// cannot make opening it take hours: a count above the limit is refused
// before anything is derived with it, with OpenSSL's reason "invalid
// iteration count" (library PROV, PROV_R_INVALID_ITERATION_COUNT) queued.
class Pkcs12BagWalk {
public:
    static constexpr uint32_t kMaxIterationCount = AbstractRdhDisk::kMaxIterationCount;

    // Done: every bag was handed out. Stopped: the authenticated safe or a
    // content did not unpack, or the visitor asked to stop.
    // IterationsRefused: a content or a key bag names a count above the
    // limit; nothing was derived with it.
    enum class Outcome { Done, Stopped, IterationsRefused };
    // Called for each bag; anything but Done ends the walk with that.
    using Visitor = std::function<Outcome(const PKCS12_SAFEBAG*)>;

    Pkcs12BagWalk() = delete;

    // Whether the MAC's iteration count is within the limit (a file without
    // MAC has none); queues the reason when it is not.
    static bool macIterationsAllowed(const PKCS12* p12);
    // Whether the first queued reason is a refused iteration count.
    static bool iterationsRefused();

    // The bags of every content, opened with the password (`passLength` -1
    // for the length of the text). An encrypted content that does not open
    // ends the walk unless `skipUnreadable` is set, then it gives no bags.
    // Shrouded key bags reach the visitor only with an allowed count.
    static Outcome walkContents(PKCS12* p12, const char* pass, int passLength, bool skipUnreadable,
                                const Visitor& visit);
    // The bags of one list, for the safe contents nested in a bag.
    static Outcome walkBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const Visitor& visit);

    // The private key of a key bag or shrouded key bag (decrypted with the
    // password), owned by the caller; null when it cannot be read.
    static EVP_PKEY* privateKeyOf(const PKCS12_SAFEBAG* bag, const char* pass, int passLength);
    // The X.509 certificate of a certificate bag, owned by the caller, with
    // the bag's local key id as its key id and its friendly name (UTF-8) as
    // its alias; null for another kind of certificate or when taking the
    // attributes over fails.
    static X509* certificateOf(const PKCS12_SAFEBAG* bag);
};

} // namespace SecurityApi
