#include "services/IpsCrashReport.h"

#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace veltrane {
namespace {

constexpr int kIpsStampLength = 19;
constexpr int kIpsReasonLength = 400;
constexpr int kIpsMaxStackLines = 14;
const QString kIpsAppPrefix = QStringLiteral("veltrane-desktop");

// The one place a report of this program is told apart from another's.
bool isOurIpsApp(const QJsonObject& meta)
{
    const QJsonValue appName = meta.value(QStringLiteral("app_name"));
    const QString name = appName.isString() ? appName.toString() : meta.value(QStringLiteral("name")).toString();
    return name.startsWith(kIpsAppPrefix);
}

QJsonObject ipsObject(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? document.object() : QJsonObject();
}

// The stamp names the output file, so it must be a plain date and time and nothing that
// could lead the path out of the folder.
QString ipsReportStamp(const QJsonObject& meta)
{
    static const QRegularExpression kStampShape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    QString stamp = meta.value(QStringLiteral("timestamp")).toString().left(kIpsStampLength);
    if (stamp.size() < kIpsStampLength)
        return {};
    stamp[10] = QLatin1Char('T');
    return kStampShape.match(stamp).hasMatch() ? stamp : QString();
}

// Text from the report stays on its line: a line break inside a symbol must not forge a
// "reason: " line for the uploader.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return text;
}

QString ipsReason(const QJsonObject& body)
{
    const QJsonObject termination = body.value(QStringLiteral("termination")).toObject();
    const QJsonObject exception = body.value(QStringLiteral("exception")).toObject();
    const QString nameSpace = termination.value(QStringLiteral("namespace")).toString();
    const QString indicator = termination.value(QStringLiteral("indicator")).toString();
    QString reason;
    if (nameSpace == QLatin1String("DYLD")) {
        QStringList reasons;
        for (const QJsonValue& part : termination.value(QStringLiteral("reasons")).toArray())
            reasons << part.toString();
        reason = QStringLiteral("DYLD: %1: %2").arg(indicator, reasons.join(QStringLiteral("; ")));
    } else if (exception.isEmpty()) {
        reason = QStringLiteral("%1: %2").arg(nameSpace, indicator);
    } else {
        reason = QStringLiteral("%1 (%2) %3")
                     .arg(exception.value(QStringLiteral("type")).toString(),
                          exception.value(QStringLiteral("signal")).toString(),
                          exception.value(QStringLiteral("subtype")).toString())
                     .trimmed();
    }
    return reason.simplified().left(kIpsReasonLength);
}

QString ipsImageName(const QJsonArray& images, qint64 index)
{
    if (index < 0 || index >= images.size())
        return QStringLiteral("?");
    return images.at(index).toObject().value(QStringLiteral("name")).toString(QStringLiteral("?"));
}

QString ipsFrameLocation(const QJsonObject& frame)
{
    const QString symbol = frame.value(QStringLiteral("symbol")).toString();
    if (symbol.isEmpty()) {
        const quint64 offset = frame.value(QStringLiteral("imageOffset")).toVariant().toULongLong();
        return QStringLiteral("+0x%1").arg(offset, 0, 16);
    }
    return QStringLiteral("%1 + %2").arg(symbol,
                                         QString::number(frame.value(QStringLiteral("symbolLocation")).toInteger(0)));
}

QStringList ipsStackLines(const QJsonObject& body)
{
    const QJsonArray threads = body.value(QStringLiteral("threads")).toArray();
    const qint64 faulting = body.value(QStringLiteral("faultingThread")).toInteger(0);
    if (faulting < 0 || faulting >= threads.size())
        return {};
    const QJsonArray images = body.value(QStringLiteral("usedImages")).toArray();
    const QJsonArray frames = threads.at(faulting).toObject().value(QStringLiteral("frames")).toArray();
    QStringList lines;
    for (qsizetype i = 0; i < frames.size() && lines.size() < kIpsMaxStackLines; ++i) {
        const QJsonObject frame = frames.at(i).toObject();
        const QString image = ipsImageName(images, frame.value(QStringLiteral("imageIndex")).toInteger(-1));
        lines << oneLine(QStringLiteral("  #%1 %2 %3")
                             .arg(QString::number(i).rightJustified(2, QLatin1Char('0')), image,
                                  ipsFrameLocation(frame)));
    }
    return lines;
}

} // namespace

QString convertIpsCrashReport(const QString& inputPath, const QString& outputFolder)
{
    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    // A report is a few hundred kilobytes; one past the bound is no report of ours, and its
    // size is never trusted: at most one byte more than the bound is read.
    const QByteArray bytes = input.read(kIpsMaxReportBytes + 1);
    if (bytes.size() > kIpsMaxReportBytes)
        return {};
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd <= 0 || lineEnd > kIpsMaxHeaderBytes)
        return {};
    const QJsonObject meta = ipsObject(bytes.left(lineEnd));
    const QJsonObject body = ipsObject(bytes.mid(lineEnd + 1));
    if (meta.isEmpty() || body.isEmpty() || !isOurIpsApp(meta))
        return {};
    const QString stamp = ipsReportStamp(meta);
    if (stamp.isEmpty())
        return {};
    const QString outputPath =
        outputFolder + QStringLiteral("/crash-") + QString(stamp).replace(QLatin1Char(':'), QLatin1Char('-'))
        + QStringLiteral(".log");
    if (QFileInfo::exists(outputPath))
        return {};

    QStringList lines{
        QStringLiteral("Veltrane Dorizar crash report"),
        QStringLiteral("timestamp: ") + stamp,
        QStringLiteral("reason: ") + ipsReason(body),
        QStringLiteral("version: ") + oneLine(meta.value(QStringLiteral("app_version")).toString()),
        QStringLiteral("os: ") + oneLine(meta.value(QStringLiteral("os_version")).toString()) + QLatin1Char(' ')
            + oneLine(body.value(QStringLiteral("cpuType")).toString()),
        QStringLiteral("source: macOS crash report ") + oneLine(QFileInfo(inputPath).fileName()),
        QStringLiteral("stack (faulting thread):"),
    };
    lines << ipsStackLines(body);

    if (!QDir().mkpath(outputFolder))
        return {};
    // Written whole or not at all, so the uploader never reads half a report.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Text))
        return {};
    output.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!commitSaveFile(output, "convertIpsCrashReport"))
        return {};
    return outputPath;
}

} // namespace veltrane
