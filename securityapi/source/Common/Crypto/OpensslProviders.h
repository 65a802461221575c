#pragma once

namespace SecurityApi {

// Makes sure OpenSSL's "default" and "legacy" providers are loaded into the
// process-wide library context. The key files still use algorithms that
// OpenSSL 3 moved to the legacy provider; loading "default" explicitly keeps
// it available once another provider has been loaded. Safe to call from any
// thread and any number of times; the providers stay loaded until the
// process ends. A legacy provider that cannot be found is tolerated: the
// algorithms that need it then fail where they are used.
void loadOpensslProviders();

} // namespace SecurityApi
