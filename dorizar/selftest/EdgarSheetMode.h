#pragma once

// VELTRANE_EDGARSHEETTEST: the multi-feed filings sheet fed bodies made in memory — the
// merge order, the per-feed counts, the feed status, the views and what a drop or a bad
// body does. One "edgarsheet:" line per check, then "EDGARSHEETTEST fails=%d".

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// A `selectorValue` ending ".png" also renders a sheet on the real feeds there, after
// twelve seconds of its own fetches. Returns the failure count.
int runEdgarSheetChecks(QApplication* app, const QString& selectorValue, std::FILE* out);

} // namespace veltrane
