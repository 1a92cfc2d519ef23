#pragma once

// Pictures of the TPO and footprint windows on a stored bar history: before and after a
// few live prints, under a synthetic hover, and (TPO) a symbol that has no data yet.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdio>

namespace veltrane {

// `path` with `suffix` put before a final ".png" (any letter case), else with
// `bareEnding` appended ("_hover" stays bare, "_loading.png" and "_after.png" do not).
QString profileShotPath(const QString& path, const QString& suffix, const QString& bareEnding);

// The pixels whose 32-bit values differ; 0 for pictures of different sizes.
qint64 changedPixels(const QImage& before, const QImage& after);

// Both read the history named by their _JSON variable, else `builtInHistory`, print their
// report line to `out` and return 0 whatever was saved.
int tpoShotMode(const QString& path, const QByteArray& builtInHistory, std::FILE* out = stderr);
int footprintShotMode(const QString& path, const QByteArray& builtInHistory, std::FILE* out = stderr);

} // namespace veltrane
