#pragma once

#include "platform/WindowSystem.h"

#include <string>

namespace ZsTest {

// Compares the window's pixels on the screen with the reference picture of
// that name in data/references (a PNG file): the test fails for every
// pixel that differs. With ZS_REWRITE_REFERENCES=1 in the environment the
// screenshot becomes the new reference instead and the test is skipped.
void expectScreenshotMatches(Platform::WindowHandle window, const std::string& referenceName);

} // namespace ZsTest
