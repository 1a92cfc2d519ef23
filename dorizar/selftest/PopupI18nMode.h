#pragma once

// VELTRANE_POPUPI18NTEST: a context menu built in the other language is brought into the
// language in force as it opens; shortcuts after a tab survive, prices and the menu bar's
// own actions are left alone. Exit code: the failure count.

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr char kPopupI18nSelector[] = "VELTRANE_POPUPI18NTEST";

int runPopupI18nMode(QApplication* app, std::FILE* out = stderr);

} // namespace veltrane
