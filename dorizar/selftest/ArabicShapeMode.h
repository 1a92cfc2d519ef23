#pragma once

// VELTRANE_ARABICSHAPETEST: right-to-left Arabic text is rewritten into the visual order of
// presentation forms that the Skia text path draws left to right, and text without Arabic
// script is never touched. VELTRANE_ARABICSHAPETEST_DUMP may name a file that receives the
// rewrite of every Arabic phrase of the shared table, one JSON object a line, for review.
// Exit code: the failure count.

#include <QString>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace veltrane {

inline constexpr char kArabicShapeSelector[] = "VELTRANE_ARABICSHAPETEST";

// Writes {"in", "out"} for every phrase the rewrite changes; false when the file could not
// be opened.
bool dumpArabicPhraseRewrites(const QString& path);

int runArabicShapeMode(std::FILE* out = stderr);
// The same cases on another rewrite (rtlDisplayText's signature): one that orders or joins
// a case otherwise, or touches text without Arabic script, fails that case.
using RtlRewrite = std::function<bool(const char* utf8, std::size_t length, std::string& out)>;
int runArabicShapeMode(const RtlRewrite& rtlDisplayText, std::FILE* out = stderr);

} // namespace veltrane
