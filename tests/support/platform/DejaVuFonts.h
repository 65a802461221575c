#pragma once

namespace ZsTest {

// Lets fontconfig see the DejaVu fonts of fonts-dejavu-core alone, with
// "sans-serif" and "monospace" naming DejaVu Sans and DejaVu Sans Mono, so
// text comes out the same on every machine. Takes effect when called
// before the process makes its first font.
void useDejaVuFontsOnly();

} // namespace ZsTest
