#pragma once

// VELTRANE_REPORTCARDSHOT: the report card's honesty rules against a small journal whose
// figures are known: tiles agree with the journal's statistics, small samples dash their
// ratios, a setup card counts only its setup (even when two playbooks reuse a node id),
// simulated fills are never called live or imported, dollars only when asked for. Four
// cards are saved beside the value's path and the check lines go to its ".txt".

#include <QString>
#include <QStringList>

#include <cstdio>

class QApplication;

namespace veltrane {

// The failure count; 1 at once when the journal could not be kept inside the sandbox.
// A tile's value: the text right after the first text equal to its caption ("TRADES",
// "WIN %" ...); empty when there is none.
QString reportCardTile(const QStringList& texts, const char* caption);
// The provenance line: the last text starting "Computed from"; empty when none does.
QString reportCardProvenanceLine(const QStringList& texts);

int runReportCardShot(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
