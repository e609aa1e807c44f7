// SPDX-License-Identifier: AGPL-3.0-or-later
// Leaks inside system libraries that the tests cannot free, so that
// LeakSanitizer reports only our own. Every test program links this file
// (see tests/CMakeLists.txt); without a sanitizer the hook is never called.
//  - x265, which libheif encodes the HEIC fixtures with, keeps static
//    allocations until the process ends;
//  - fontconfig keeps the patterns of its configuration and of Cairo's font
//    cache until the process ends, and frees some of them only through
//    FcFini, which nothing calls.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\n"
         "leak:libfontconfig.so\n";
}
