// A library with a thread-local block of its own, loaded at run time by
// zs_tls_probe: its block is allocated on the first access from a thread,
// as the plug-in libraries' blocks are in a browser or host.

namespace {

thread_local char block[40];

} // namespace

extern "C" char* zsTlsProbeTouch()
{
    block[0] = 1;
    return block;
}
