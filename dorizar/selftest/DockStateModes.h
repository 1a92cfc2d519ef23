#pragma once

// VELTRANE_DOCKSAN and VELTRANE_DOCKRENAMETEST: the saved dock arrangement's repair and
// the one-key rename that moves the retired chart's slot to the current chart, checked
// against their promises. Neither builds a window.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace veltrane {

inline constexpr char kDockSanSelector[] = "VELTRANE_DOCKSAN";
inline constexpr char kDockRenameSelector[] = "VELTRANE_DOCKRENAMETEST";

// What the checks compare of a dock-state blob, read independently of the repair.
struct DockXmlSummary {
    QStringList widgetNames; // every Widget's Name, duplicates kept, sorted case-sensitively
    int emptyFloatingContainers = 0;
    int singleChildSplitters = 0;
    bool parsed = false;
};

// Plain XML as it is, the compressed form inflated; an empty, damaged or non-XML blob
// gives an unparsed summary.
DockXmlSummary dockXmlSummary(const QByteArray& state);

// A one-container layout: a splitter of two areas, the first holding the tabs `first`
// and `second` with `current` showing, the second the ladder alone; sizes "900 500 ".
QByteArray makeDockXmlFixture(const QString& first, const QString& second, const QString& current);

// The file at `path` repaired and checked; the log goes beside it as "<path>.docksan.txt".
// Returns the failure count; 1 when the file cannot be opened.
int runDockSanMode(const QString& path, std::FILE* out = stderr);

// The rename's cases; returns the failure count.
int runDockRenameMode(std::FILE* out = stderr);

} // namespace veltrane
