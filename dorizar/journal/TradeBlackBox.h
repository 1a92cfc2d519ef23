// What the detail pane's black box card shows of a trade: its first chart capture that
// reads as an image, and rich-text lines of the market context captured at entry.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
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

// One capture read within those bounds: a regular file of at most kBlackBoxCaptureMaxBytes,
// decoded under kBlackBoxDecodeLimitMb. With a valid `fit` the reader scales it to fit
// keeping its aspect ratio (smaller images grow only with `enlarge`). Null when a bound
// refuses the file or it does not decode. Any thread.
QImage readBlackBoxCaptureImage(const QString& path, const QSize& fit = QSize(), bool enlarge = false);

// The black-box folder with symbolic links resolved; empty while it does not exist.
QString canonicalBlackBoxDir();
// A recorded path the journal may show or hand on: once resolved, a regular file inside
// `canonicalFolder`. Paths from a restored or imported journal may name any file.
bool isBlackBoxCaptureFile(const QString& path, const QString& canonicalFolder);

// The same test for many paths at once: each folder is resolved once, each plain file
// costs one look at the file itself.
class BlackBoxCaptureCheck {
public:
    explicit BlackBoxCaptureCheck(const QString& canonicalFolder)
        : folder_(canonicalFolder)
    {
    }
    bool operator()(const QString& path);

private:
    QString folder_;
    QHash<QString, bool> insideByDir_;
};

// One "<b>title</b> leader … · laggard …" line from the object under `key`; nothing
// without a leader.
void appendLeaderLaggardLine(QStringList& lines, const QJsonObject& context, const QString& key,
                             const QString& title);

// The card's text: vitals, GEX walls, MAG-7, EUREX, levels and chart lines joined by
// "<br>", or the muted "context captured" line when the context gives none. Only the
// trade's own texts are escaped.
QString blackBoxContextHtml(const QString& contextJson);

} // namespace veltrane
