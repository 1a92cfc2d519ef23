// What the detail pane's black box card shows of a trade: its first chart capture that
// reads as an image, and rich-text lines of the market context captured at entry.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace veltrane {

// Capture paths come from journal.db (archives, imports): only regular files up to this
// size are read, so a FIFO, a device or a huge file never stalls or floods the pane.
inline constexpr qint64 kBlackBoxCaptureMaxBytes = 32LL * 1024 * 1024;
// The decoder's own ceiling on the image it builds, in megabytes.
inline constexpr int kBlackBoxDecodeLimitMb = 128;

// The first path, in list order, that names a readable image; a null image when none does.
QImage readFirstBlackBoxCapture(const QStringList& paths);

// One "<b>title</b> leader … · laggard …" line from the object under `key`; nothing
// without a leader.
void appendLeaderLaggardLine(QStringList& lines, const QJsonObject& context, const QString& key,
                             const QString& title);

// The card's text: vitals, GEX walls, MAG-7, EUREX, levels and chart lines joined by
// "<br>", or the muted "context captured" line when the context gives none. Only the
// trade's own texts are escaped.
QString blackBoxContextHtml(const QString& contextJson);

} // namespace veltrane
