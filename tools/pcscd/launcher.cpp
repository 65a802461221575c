// Runs a program alone with its own PC/SC service: in a private mount
// namespace with an empty /run/pcscd (so a pcscd started there never meets
// the system's or another test's) and a private network namespace with only
// the loopback interface up (so vpcd ports never collide).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "zs_pcscd_launcher: %s: %s\n", what, std::strerror(errno));
    return 127;
}

bool loopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zs_pcscd_launcher program [arguments...]\n");
        return 2;
    }
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return fail("unshare (needs root)");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return fail("making mounts private");
    }
    if (mkdir("/run/pcscd", 0755) != 0 && errno != EEXIST) {
        return fail("creating /run/pcscd");
    }
    if (mount("tmpfs", "/run/pcscd", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return fail("mounting /run/pcscd");
    }
    if (!loopbackUp()) {
        return fail("bringing up lo");
    }
    execvp(argv[1], argv + 1);
    return fail(argv[1]);
}
