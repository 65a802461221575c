// The reference crypto of the whole-run benchmark in a fresh process: the
// key file's key derivation and one signature with the key whose parts the
// benchmark wrote (zs_signrun_crypto_program KEY-PARTS). What it costs
// beyond the same crypto in the benchmark's own process is OpenSSL's set-up
// in a new process, which every run of the host pays.
#include "SignRunCrypto.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zs_signrun_crypto_program KEY-PARTS\n";
        return 2;
    }
    try {
        const SignRunCrypto::Key key = SignRunCrypto::readKeyParts(argv[1]);
        SignRunCrypto::deriveKeyFileKey();
        return SignRunCrypto::signSha256(key.get(), SignRunCrypto::kSignedText, false).empty() ? 1
                                                                                               : 0;
    } catch (const std::exception& e) {
        std::cerr << "zs_signrun_crypto_program: " << e.what() << "\n";
        return 1;
    }
}
