#pragma once

// macOS writes crash reports itself, as ".ips" files: one line of JSON metadata, then a
// JSON body. This turns one of the terminal's into a crash report in the terminal's own
// text format ("crash-<time>.log", same leading lines), which the crash uploader reads.

#include <QString>
#include <QtGlobal>

namespace veltrane {

// Larger reports, or a header line longer than a text line may be, are not read.
inline constexpr qint64 kIpsMaxReportBytes = 16 * 1024 * 1024;
inline constexpr qint64 kIpsMaxHeaderBytes = 1024 * 1024;

// Writes outputFolder + "/crash-" + the crash time + ".log" and returns that path. Returns
// an empty text and writes nothing for an unreadable or malformed or oversized report, another
// program's report, or one that was already converted.
QString convertIpsCrashReport(const QString& inputPath, const QString& outputFolder);

} // namespace veltrane
