/*
 * Reads chart captures from disk within fixed bounds and turns the recorded market context into
 * rich text. Paths can be tested against the black-box folder one at a time, or in bulk with
 * BlackBoxCaptureCheck, which remembers its verdict per folder. Image reading does not make that
 * folder test itself, so a caller that needs it has to run it first. The context text is built
 * from optional JSON parts: an absent part reads as empty and adds no line.
 */
#include "journal/TradeBlackBox.h"

#include "journal/TradeStore.h"
#include "ui/Translate.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {
namespace {

const char* const kBlackBoxMutedLine = "<span style='color:#70777f'>%1</span>";

QString blackBoxBoldLine(const QString& caption, const QString& body)
{
    return QStringLiteral("<b>%1</b> %2").arg(caption, body);
}

} // namespace

QImage readBlackBoxCaptureImage(const QString& path, const QSize& fit, bool enlarge)
{
    if (path.isEmpty())
        return QImage();
    const QFileInfo info(path);
    // isFile is false for FIFOs, sockets and devices (symbolic links are followed).
    if (!info.isFile() || info.size() > kBlackBoxCaptureMaxBytes)
        return QImage();
    QImageReader reader(info.absoluteFilePath());
    reader.setAllocationLimit(kBlackBoxDecodeLimitMb);
    // Asked before decoding, so that a scaled size can be set on the reader ahead of read().
    const QSize original = reader.size();
    const bool scale = fit.isValid() && !fit.isEmpty();
    if (scale && original.isValid()) {
        // A 1600x800 capture with a 200x200 fit is read at 200x100. A very flat one, 4000x10 into
        // 200x100, would come out 0 high; expandedTo keeps it at 1.
        if (enlarge || original.width() > fit.width() || original.height() > fit.height())
            reader.setScaledSize(original.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        return reader.read();
    }
    const QImage image = reader.read();
    // A format that gives no size before decoding is scaled afterwards.
    if (!scale || image.isNull() || (!enlarge && image.width() <= fit.width() && image.height() <= fit.height()))
        return image;
    return image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readFirstBlackBoxCapture(const QStringList& paths)
{
    // Images are decoded in turn until one succeeds, so the paths after it are not opened.
    for (const QString& path : paths) {
        const QImage image = readBlackBoxCaptureImage(path);
        if (!image.isNull())
            return image;
    }
    return QImage();
}

QString canonicalBlackBoxDir()
{
    return QFileInfo(TradeStore::blackboxDir()).canonicalFilePath();
}

bool isBlackBoxCaptureFile(const QString& path, const QString& canonicalFolder)
{
    // An empty folder would shorten the prefix below to a lone "/", which every absolute Unix path
    // starts with.
    if (path.isEmpty() || canonicalFolder.isEmpty())
        return false;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The slash is part of the prefix so that a sibling does not pass: "/data/box2/a.png" is not
    // inside "/data/box".
    return !resolved.isEmpty() && resolved.startsWith(canonicalFolder + QLatin1Char('/'))
           && QFileInfo(resolved).isFile();
}

bool BlackBoxCaptureCheck::operator()(const QString& path)
{
    if (path.isEmpty() || folder_.isEmpty())
        return false;
    const QFileInfo info(path);
    // A linked file may lead to another folder than the one it sits in, so the verdict kept per
    // folder cannot answer for it; it is resolved on its own.
    if (info.isSymLink())
        return isBlackBoxCaptureFile(path, folder_);
    if (!info.isFile())
        return false;
    const QString dir = info.absolutePath();
    // A folder's verdict stays for the life of this object, so use a new one for each pass over
    // the paths.
    if (const auto known = insideByDir_.constFind(dir); known != insideByDir_.cend())
        return known.value();
    const QString resolved = QFileInfo(dir).canonicalFilePath();
    // The folder itself counts as inside, and so does any folder below it.
    const bool inside = resolved == folder_ || resolved.startsWith(folder_ + QLatin1Char('/'));
    insideByDir_.insert(dir, inside);
    return inside;
}

void appendLeaderLaggardLine(QStringList& lines, const QJsonObject& context, const QString& key,
                             const QString& title)
{
    // A missing key, or a value that is not an object, gives an empty object and therefore an
    // empty leader.
    const QJsonObject group = context.value(key).toObject();
    const QString leader = group.value(QStringLiteral("leader")).toString();
    const QString laggard = group.value(QStringLiteral("laggard")).toString();
    if (leader.isEmpty())
        return;
    QString body = translate(QStringLiteral("leader %1")).arg(leader);
    if (!laggard.isEmpty())
        body += QString::fromUtf8(" · ") + translate(QStringLiteral("laggard %1")).arg(laggard);
    // The body is escaped as a whole, names included, while the title goes in as it is.
    lines.append(blackBoxBoldLine(title, body.toHtmlEscaped()));
}

QString blackBoxContextHtml(const QString& contextJson)
{
    // Text that is not a JSON object reads as an empty one.
    const QJsonObject context = QJsonDocument::fromJson(contextJson.toUtf8()).object();
    QStringList lines;

    const QJsonArray vitals = context.value(QStringLiteral("entry")).toObject().value(QStringLiteral("vitals")).toArray();
    for (const QJsonValue& vital : vitals) {
        const QString text = vital.toString();
        if (!text.isEmpty())
            lines.append(blackBoxBoldLine(translate(QStringLiteral("At entry")), text.toHtmlEscaped()));
    }

    const QJsonObject gex = context.value(QStringLiteral("gex")).toObject();
    if (!gex.isEmpty()) {
        QStringList walls;
        for (const QJsonValue& wall : gex.value(QStringLiteral("walls")).toArray()) {
            const QJsonObject object = wall.toObject();
            // Both values go into one arg() call, so a label that itself holds "%2" is not filled
            // in again. A wall without a price shows 0.00.
            walls.append(QStringLiteral("%1 %2").arg(translate(object.value(QStringLiteral("label")).toString()),
                                                     QString::number(object.value(QStringLiteral("price")).toDouble(),
                                                                     'f', 2)));
        }
        if (!walls.isEmpty())
            lines.append(QStringLiteral("<b>GEX</b> %1").arg(walls.join(QString::fromUtf8(" · ")).toHtmlEscaped()));
    }

    appendLeaderLaggardLine(lines, context, QStringLiteral("mag7"), QStringLiteral("MAG-7"));
    appendLeaderLaggardLine(lines, context, QStringLiteral("eurex"), QStringLiteral("EUREX"));

    const QJsonArray levels = context.value(QStringLiteral("levels")).toArray();
    // Just the number of levels is shown, not their prices.
    if (!levels.isEmpty())
        lines.append(blackBoxBoldLine(translate(QStringLiteral("Levels")).toHtmlEscaped(),
                                      translate(QStringLiteral("%1 drawn")).arg(levels.size()).toHtmlEscaped()));

    const QJsonObject chart = context.value(QStringLiteral("chart")).toObject();
    if (!chart.isEmpty())
        lines.append(QString::fromLatin1(kBlackBoxMutedLine)
                         .arg(translate(QString::fromUtf8("chart %1 · %2"))
                                  .arg(chart.value(QStringLiteral("symbol")).toString(),
                                       chart.value(QStringLiteral("timeframe")).toString())
                                  .toHtmlEscaped()));

    if (lines.isEmpty())
        return QString::fromLatin1(kBlackBoxMutedLine).arg(translate(QStringLiteral("context captured")).toHtmlEscaped());
    return lines.join(QStringLiteral("<br>"));
}

} // namespace veltrane
