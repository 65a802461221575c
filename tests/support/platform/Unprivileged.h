#pragma once

#include <filesystem>
#include <functional>

namespace ZsTest {

// Runs `body` in a child process in which file permissions bind, so that
// permission cases run (and are not skipped) on a machine where the tests run
// as the super-user: there the child gives up every privilege and becomes the
// user "nobody" (65534 where there is none) before it calls `body`. `folder`
// and all in it are handed to that user first, so the child works there as in
// a folder of its own; the child fails when it cannot reach the folder. As any
// other user the child keeps its identity.
//
// The child's failed expectations fail the calling test at their own file and
// line; a child that ends in another way (a signal, an uncaught exception)
// fails it too. `body` sees copies of the parent's objects: what it changes in
// memory is lost, what it changes on disk is not.
void runUnprivileged(const std::filesystem::path& folder, const std::function<void()>& body);

} // namespace ZsTest
