/*
 * Turns trades into comma-separated lines and writes them through a save file, which replaces its
 * target only on commit. The small formatters feed csvLine, writeJournalCsv adds the header and
 * checks the result, and startJournalCsvExport runs that on copies in a worker and hands back one
 * bool. The headless check reads nothing but the environment.
 */
#include "journal/JournalCsv.h"

#include "marketdata/AverageFillPrice.h"
#include "services/CsvEscape.h"
#include "services/SaveFileCommit.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QThread>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

// Local time without an offset, so the cell does not tell which zone it was written in.
QString csvLocalTime(int64_t unixMs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// QString::number writes a point in any locale, so a decimal comma can't split the cell.
QString csvFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Imported accounts and symbols may hold commas, quotes or line feeds just like notes, so
// every text cell is quoted; one a spreadsheet would run as a formula gets a leading quote.
QString csvQuotedText(const QString& text)
{
    // The guard has to see the text's own first character, so it runs before the quotes go around
    // the field.
    QString field = guardCsvFormula(text);
    // A quote inside a quoted cell is doubled: say "hi" becomes "say ""hi""".
    field.replace(u'"', QStringLiteral("\"\""));
    // Keeps a note with line feeds on its trade's one line.
    field.replace(u'\n', u' ');
    return u'"' + field + u'"';
}

QString csvFeeSource(const JournalTrade& trade)
{
    // Missing fees outrank estimated ones, so a trade with both flags reads "unverified".
    if (trade.feesMissing)
        return QStringLiteral("unverified");
    return trade.feesEstimated ? QStringLiteral("estimated") : QStringLiteral("broker_reported");
}

QString csvTagNames(const JournalTrade& trade, const QHash<int, QString>& tagNames)
{
    QStringList names;
    for (const int32_t id : trade.tagIds) {
        const QString name = tagNames.value(id);
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(u'|');
}

QString csvLine(const JournalTrade& trade, const QHash<int, QString>& tagNames)
{
    const bool closed = trade.closeMs > 0;
    // Whole seconds, rounded down: 1000 to 3999 ms gives 2. A trade without both times gives 0.
    const int64_t holdS = trade.openMs >= 1 && trade.closeMs >= 1 ? (trade.closeMs - trade.openMs) / 1000 : 0;
    // The order must match kJournalCsvHeader column for column. An unknown exit price or R
    // multiple stays an empty cell, not a 0.
    const QStringList fields{
        csvLocalTime(trade.openMs),
        closed ? csvLocalTime(trade.closeMs) : QString(),
        csvQuotedText(trade.account),
        csvQuotedText(trade.symbol),
        trade.direction > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT"),
        csvFixed(trade.qtyMax, 0),
        csvFixed(averageFillPrice(trade.entryFills), 4),
        trade.exitFills.isEmpty() ? QString() : csvFixed(averageFillPrice(trade.exitFills), 4),
        QString::number(holdS),
        csvFixed(trade.grossPnl, 2),
        csvFixed(trade.fees, 2),
        csvFeeSource(trade),
        csvFixed(trade.netPnl, 2),
        std::isnan(trade.rMultiple) ? QString() : csvFixed(trade.rMultiple, 3),
        csvFixed(trade.mfe, 2),
        csvFixed(trade.mae, 2),
        QString::number(trade.rating),
        csvQuotedText(csvTagNames(trade, tagNames)),
        csvQuotedText(trade.note),
    };
    return fields.join(u',');
}

} // namespace

bool writeJournalCsv(const QString& path, const QList<JournalTrade>& trades, const QHash<int, QString>& tagNames)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << kJournalCsvHeader << '\n';
    for (const JournalTrade& trade : trades)
        out << csvLine(trade, tagNames) << '\n';
    // The stream buffers, so a write error may show only after this flush; the checks must follow
    // it.
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, "writeJournalCsv");
}

QThread* startJournalCsvExport(QObject* context, const QString& path, const QList<JournalTrade>& trades,
                           const QHash<int, QString>& tagNames, std::function<void(bool written)> done)
{
    // Written by the worker before it finishes, read after `finished` reached the GUI thread.
    const auto written = std::make_shared<bool>(false);
    // The worker gets its own copies, so the caller may change its lists meanwhile.
    QThread* worker = QThread::create([path, trades, tagNames, written] {
        *written = writeJournalCsv(path, trades, tagNames);
    });
    worker->setObjectName(QStringLiteral("journal-csv-export"));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QThread::finished, context, [written, done = std::move(done)] { done(*written); });
    // Started last, so that a quick run can't finish before its handlers are connected.
    worker->start(QThread::InheritPriority);
    return worker;
}

bool isHeadlessJournalRun()
{
    // Being set is enough here, whatever the value.
    if (qEnvironmentVariableIsSet("VELTRANE_SILENT"))
        return true;
    if (qEnvironmentVariable("QT_QPA_PLATFORM").toLower().contains(QLatin1String("offscreen")))
        return true;
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        return name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT"));
    });
}

} // namespace veltrane
