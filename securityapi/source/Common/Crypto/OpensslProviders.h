#pragma once

namespace SecurityApi {

// Makes sure OpenSSL's "default" and "legacy" providers are loaded into the
// process-wide library context. Older PKCS#12 files and single DES still use
// algorithms that OpenSSL 3 moved to the legacy provider; only the code that
// needs one of them calls this, so that a run that does not (a key file's
// triple DES, SHA and RSA) never loads that module. Loading "default"
// explicitly keeps it available once another provider has been loaded. Safe to call from any
// thread and any number of times; the providers stay loaded until the
// process ends. A legacy provider that cannot be found is tolerated: the
// algorithms that need it then fail where they are used.
void loadOpensslProviders();

// For a program of our own, before anything else touches OpenSSL (a library
// loaded into another program's process leaves OpenSSL's set-up to that
// program): OpenSSL starts without reading the system's configuration file,
// of which the program needs nothing (OpenSSL falls back to its "default"
// provider, and loadOpensslProviders adds "legacy" where it is needed), and
// leaves its clean-up to the end of the process, which returns everything
// at once.
void initialiseOpensslForProgram();

} // namespace SecurityApi
