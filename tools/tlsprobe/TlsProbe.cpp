// Checks that a sanitized test process survives its own leak check with a
// thread-local block, of a library loaded at run time, that starts 16 bytes
// into a page. The sanitizer runtime of this compiler takes such a block for
// one with the header glibc before 2.25 wrote in front of it, reads a size and
// start from the allocator's bytes there, and its leak check dies at exit
// ("Tracer caught signal 11") unless __tls_get_addr is left uninterpreted
// (intercept_tls_get_addr=0, as scripts/test sets it). Which block lands so
// is chance in the test suites; here it is placed on purpose.
//
//   zs_tls_probe <library>   exit 0: the block was placed and the process ended cleanly
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kMisreadOffset = 16;
// The block's size class under the sanitizer's allocator: blocks of 40
// bytes are handed out one after another at this distance.
constexpr uintptr_t kChunkDistance = 64;
constexpr int kMostFillers = 4096;

// The fillers stay reachable, so the leak check has nothing to report.
std::array<void*, kMostFillers> fillers{};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zs_tls_probe <library>\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "zs_tls_probe: %s\n", dlerror());
        return 2;
    }
    using Touch = char* (*)();
    const auto touch = reinterpret_cast<Touch>(dlsym(library, "zsTlsProbeTouch"));
    if (touch == nullptr) {
        std::fprintf(stderr, "zs_tls_probe: no zsTlsProbeTouch in %s\n", argv[1]);
        return 2;
    }
    // Takes blocks of the same size until the next one would start at the
    // offset the runtime misreads; the first access then allocates it there.
    bool placed = false;
    for (void*& filler : fillers) {
        filler = std::malloc(40);
        if ((reinterpret_cast<uintptr_t>(filler) + kChunkDistance) % kPage == kMisreadOffset) {
            placed = true;
            break;
        }
    }
    const uintptr_t block = reinterpret_cast<uintptr_t>(touch());
    if (!placed || block % kPage != kMisreadOffset) {
        std::fprintf(stderr, "zs_tls_probe: the block starts %ju bytes into its page, not %ju\n",
                     static_cast<uintmax_t>(block % kPage), static_cast<uintmax_t>(kMisreadOffset));
        return 3;
    }
    return 0;
}
