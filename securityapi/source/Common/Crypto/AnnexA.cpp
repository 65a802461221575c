/*
 * Computes n - s for a signature value s, or picks the smaller of the two, using OpenSSL big
 * numbers. complement and minimum are compute with the half check off and on. recover is the way
 * back for a verifier: it asks needsComplement, which a subclass supplies, whether to subtract at
 * all. Owning pointers free the numbers on every exit, exceptions included.
 */
#include "Common/Crypto/AnnexA.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <openssl/bn.h>
#include <openssl/err.h>

#include <memory>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/AnnexA"};

struct BigNumDeleter {
    void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
using BigNumPtr = std::unique_ptr<BIGNUM, BigNumDeleter>;

struct BnCtxDeleter {
    void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;

// Empties OpenSSL's error queue for this thread first, so that leftover entries are not taken for
// the failure of a later call.
[[noreturn]] void failStep(const char* step,
                           SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    ERR_clear_error();
    raise<SimpleException>({kSource, where}, MessageId::ErrorExecuting, step);
}

// Reads the bytes most significant first. The result is null on failure, so callers must test it.
BigNumPtr toNumber(const ByteArray& bytes)
{
    return BigNumPtr(BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), nullptr));
}

} // namespace

AnnexA::~AnnexA() = default;

ByteArray AnnexA::compute(const ByteArray& modulusLsbFirst, const ByteArray& value,
                          bool halfCheck) const
{
    // Works on a copy, because the modulus arrives in the opposite order to the one toNumber
    // reads.
    ByteArray modulus(modulusLsbFirst);
    modulus.reverse();
    BigNumPtr n = toNumber(modulus);
    BigNumPtr s = toNumber(value);
    if (!n || !s) {
        failStep("BN_bin2bn");
    }
    // Keeps n - s above zero; BN_bn2bin writes only the magnitude, so a negative sign would be
    // lost.
    if (BN_cmp(n.get(), s.get()) <= 0) {
        raise<ParameterException>(kSource, MessageId::ModulusLessThanSignature);
    }
    if (halfCheck) {
        BigNumPtr two(BN_new());
        BigNumPtr half(BN_new());
        BnCtxPtr ctx(BN_CTX_new());
        if (!two || !half || !ctx) {
            failStep("BN_new bzw. BN_CTX_new");
        }
        if (BN_set_word(two.get(), 2) != 1) {
            failStep("BN_set_word");
        }
        // The remainder is dropped: for n = 35 the half is 17, so 17 is returned as it is and 18
        // becomes 35 - 18 = 17.
        if (BN_div(half.get(), nullptr, n.get(), two.get(), ctx.get()) != 1) {
            failStep("BN_div");
        }
        if (BN_cmp(s.get(), half.get()) <= 0) {
            // Returned as passed in, with any leading zero bytes, whereas a computed difference
            // has none.
            return value;
        }
    }
    BigNumPtr difference(BN_new());
    if (!difference || BN_sub(difference.get(), n.get(), s.get()) != 1) {
        failStep("BN_sub");
    }
    const int length = BN_num_bytes(difference.get());
    if (length < 0) {
        failStep("BN_num_bytes");
    }
    // Sized by the difference, not the modulus: 0x0100 - 0xFF gives the single byte 01. Callers
    // that need a fixed width must pad.
    ByteArray result(static_cast<uint32_t>(length), 0);
    if (length > 0 && BN_bn2bin(difference.get(), result.get()) != length) {
        failStep("BN_bn2bin");
    }
    return result;
}

ByteArray AnnexA::complement(const ByteArray& modulusLsbFirst, const ByteArray& value) const
{
    return compute(modulusLsbFirst, value, false);
}

ByteArray AnnexA::minimum(const ByteArray& modulusLsbFirst, const ByteArray& value) const
{
    return compute(modulusLsbFirst, value, true);
}

ByteArray AnnexA::recover(const ByteArray& modulus, const ByteArray& value) const
{
    // The decision rests on the value alone; the modulus is used only when a subtraction is
    // needed.
    if (!needsComplement(value)) {
        return value;
    }
    BigNumPtr n = toNumber(modulus);
    BigNumPtr v = toNumber(value);
    BigNumPtr difference(BN_new());
    if (!n || !v || !difference || BN_sub(difference.get(), n.get(), v.get()) != 1) {
        // No failure is reported here: a value that cannot be recovered
        // simply does not match what the verifier expects.
        ERR_clear_error();
        return ByteArray();
    }
    ByteArray result(static_cast<uint32_t>(BN_num_bytes(difference.get())), 0);
    if (!result.empty()) {
        BN_bn2bin(difference.get(), result.get());
    }
    return result;
}

} // namespace SecurityApi
