#pragma once

// VELTRANE_PACKETSHOT: the morning packet empty, fed from a fixture (journal trades, open
// trips, engine bars, resting paper orders, alerts, calendar and levels) and stale after a
// calendar failure, with a picture of each and the once-a-weekday auto-open rule. The
// backend is a closed loopback port; journal, paper book and settings are the sandbox's.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// "<stem><suffix>.png" for a path ending in ".png", else the path with the suffix.
QString suffixedShotPath(const QString& path, const QString& suffix);
// The path with a trailing ".png" dropped and ".txt" added.
QString shotReportPath(const QString& path);

// The selector's value is the picture's path. Returns the failure count; 1 at once without
// a scratch folder or a sandboxed journal.
int runPacketShot(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
