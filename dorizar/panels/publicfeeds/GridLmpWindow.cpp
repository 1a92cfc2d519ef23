/*
 * Fetches two grid price feeds, turns each into its own row list and paints the merged table. A
 * refresh sends one request per tag, and onFetched routes each answer by that tag. The plain CSV
 * is parsed on the spot, while the zipped one goes to a pool thread and returns through a queued
 * call, where a generation number drops outdated results. Both paths end in rebuildRows, which
 * joins and sorts the lists that paintContent reads. The header status is worked out anew at each
 * paint from what the fetcher holds per tag.
 */
#include "panels/publicfeeds/GridLmpWindow.h"

#include "marketdata/ByodFetcher.h"
#include "panels/publicfeeds/DirectFeedPanel.h"
#include "panels/publicfeeds/ZippedCsv.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

const QString kNyisoTag = QStringLiteral("NYISO");
const QString kCaisoTag = QStringLiteral("CAISO");
constexpr char kNyisoPath[] = "/public/csv/realtime/%1realtime_zone.csv";
constexpr char kCaisoPath[] = "/oasisapi/SingleZip?queryname=PRC_INTVL_LMP&version=3&market_run_id=RTM&resultformat=6"
                              "&node=%1&startdatetime=%2&enddatetime=%3";
constexpr char kCaisoNodes[] = "TH_NP15_GEN-APND,TH_SP15_GEN-APND,TH_ZP26_GEN-APND";
// The quoted parts are literals to Qt's date formatter, so "-0000" is written whatever the time's
// zone; the time has to be converted to UTC first.
constexpr char kCaisoStampFormat[] = "yyyyMMdd'T'HH:mm'-0000'";
constexpr char kGridTitle[] = "GRID PRICE MAP — NYISO + CAISO";
constexpr char kGridAwaiting[] = "Awaiting NYISO + CAISO…";
constexpr char kGridUnreachable[] = "Grid feeds unreachable from this machine";
constexpr char kGridSubtitle[] = "real-time zonal LBMP · $/MWh";
constexpr char kGridFooter[] = "Real-time zonal grid prices · NYISO + CAISO";
constexpr int kGridRefreshMs = 300000;
// Three refresh periods of 300000 ms.
constexpr qint64 kGridStaleMs = 900000;
const QColor kGridGold(0xcf, 0x92, 0x2a);

// The lines of a file, empty ones dropped; the first is the header.
QStringList fileLines(const QByteArray& body)
{
    return QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads with the C locale so that a decimal point works on any machine. Text such as "nan" or
// "inf" can parse as a number, so finiteness is tested too. Without `ok`, a caller cannot tell an
// unreadable field from a real 0.
double csvNumber(const QString& field, bool* ok = nullptr)
{
    bool read = false;
    const double value = QLocale::c().toDouble(field.trimmed(), &read);
    const bool usable = read && std::isfinite(value);
    if (ok)
        *ok = usable;
    return usable ? value : 0.0;
}

// An answer that was readable but gave no rows only gets its lastError written; markOk is not
// called, so this function does not count it as a success.
void markFeedOk(ByodFetcher* fetcher, const QString& tag, bool hasRows, const char* emptyError)
{
    if (hasRows)
        fetcher->markOk(tag);
    else
        fetcher->statusFor(tag).lastError = QString::fromLatin1(emptyError);
}

} // namespace

// The line `a,"b,c",,d` gives four fields: a, then b,c, then an empty one, then d. A doubled quote
// inside a quoted field toggles twice and disappears. After an unclosed quote the rest of the line
// is one field, which the callers' field-count checks may then reject.
QStringList splitCsvLine(const QString& line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            fields.append(std::exchange(current, QString()));
        else
            current.append(c);
    }
    // The last field has no comma after it, so it is added here; a trailing comma therefore yields
    // an empty last field and positions stay true.
    fields.append(current);
    return fields;
}

QString caisoHubName(const QString& node)
{
    if (node.startsWith(QLatin1String("TH_NP15")))
        return QStringLiteral("CA NP15");
    if (node.startsWith(QLatin1String("TH_SP15")))
        return QStringLiteral("CA SP15");
    if (node.startsWith(QLatin1String("TH_ZP26")))
        return QStringLiteral("CA ZP26");
    return QStringLiteral("CA ") + node;
}

// Folds two feeds into one pill. With no notes it speaks for both; with one note it names the feed
// concerned; with two it says GRID and shows one feed's state.
dense::ColoredText gridFeedStatus(const GridFeedState& nyiso, const GridFeedState& caiso, qint64 nowMs)
{
    const bool nyisoNote = !nyiso.note.isEmpty();
    const bool caisoNote = !caiso.note.isEmpty();
    if (!nyisoNote && !caisoNote) {
        // Once both feeds have succeeded the older success counts, so 4000 and 5000 give 4000.
        // While one is still 0 the other is taken, so 0 and 5000 give 5000 and not an age counted
        // from zero.
        const qint64 since = nyiso.lastOkMs > 0 && caiso.lastOkMs > 0 ? std::min(nyiso.lastOkMs, caiso.lastOkMs)
                                                                      : std::max(nyiso.lastOkMs, caiso.lastOkMs);
        return panelStatusPill(since, nyiso.hasData || caiso.hasData, {}, nowMs);
    }
    const dense::ColoredText nyisoPill = panelStatusPill(nyiso.lastOkMs, nyiso.hasData, nyiso.note, nowMs);
    const dense::ColoredText caisoPill = panelStatusPill(caiso.lastOkMs, caiso.hasData, caiso.note, nowMs);
    if (nyisoNote && caisoNote) {
        // NYISO's pill is taken only when it is offline, else CAISO's, so if either feed is
        // offline that is the state shown.
        const dense::ColoredText& pill = nyisoPill.text == QLatin1String(dense::kStatusOffline) ? nyisoPill : caisoPill;
        return {translate(QStringLiteral("GRID %1")).arg(translateOrKeep(pill.text)), pill.color};
    }
    const dense::ColoredText& pill = nyisoNote ? nyisoPill : caisoPill;
    return {QStringLiteral("%1 %2").arg(nyisoNote ? kNyisoTag : kCaisoTag, translateOrKeep(pill.text)), pill.color};
}

// At 02:00 UTC New York is still on the previous calendar day, so the date can lag the UTC one.
QDate nyisoFileDate(const QDateTime& now)
{
    return now.toTimeZone(QTimeZone("America/New_York")).date();
}

QString nyisoFilePath(const QDateTime& now)
{
    return QString::fromLatin1(kNyisoPath).arg(nyisoFileDate(now).toString(QStringLiteral("yyyyMMdd")));
}

// Asks for the last two hours: at 14:07 UTC the window runs from 12:07 to 14:07. The three values
// go into one arg call, which fills the placeholders in a single pass.
QString caisoQueryPath(const QDateTime& now)
{
    const QDateTime utc = now.toUTC();
    const QString format = QString::fromLatin1(kCaisoStampFormat);
    return QString::fromLatin1(kCaisoPath)
        .arg(QString::fromLatin1(kCaisoNodes), utc.addSecs(-7200).toString(format), utc.toString(format));
}

// The wiring creates the fetcher that refresh uses, so it comes first. The timer first fires after
// a full period, hence the direct call for the initial load.
GridLmpWindow::GridLmpWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine)
{
    wireDirectFeedPanel(this, QSize(360, 280), kGridRefreshMs);
    refresh();
}

GridLmpWindow::~GridLmpWindow() = default;

void GridLmpWindow::refresh()
{
    markContentDirty();
    // Both paths are built from the same instant on every refresh, so the daily file name changes
    // by itself once New York passes midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fetcher->fetch(kNyisoTag, ByodFetcher::feedUrl(kNyisoHostKey, kNyisoDefaultHost, nyisoFilePath(now)));
    fetcher->fetch(kCaisoTag, ByodFetcher::feedUrl(kCaisoHostKey, kCaisoDefaultHost, caisoQueryPath(now)));
}

void GridLmpWindow::onFetched(const QString& tag, const QByteArray& body)
{
    if (tag == kNyisoTag) {
        parseNyisoCsv(body);
        rebuildRows();
    } else if (tag == kCaisoTag) {
        parseCaisoZip(body); // rebuilds when the worker's result is applied
    }
}

// Neither feed's rows are touched, so the last good prices stay. The rebuild gives the same table
// but marks it dirty, and the next paint reads the new status.
void GridLmpWindow::onFailed(const QString&, const QString&)
{
    rebuildRows();
}

// Keeps one row per zone, the one with the latest stamp. Stamps are compared as text, not as
// times, so this relies on the file's stamps sorting in time order. A file without data lines
// returns early and leaves the old rows in place.
void GridLmpWindow::parseNyisoCsv(const QByteArray& body)
{
    const QStringList lines = fileLines(body);
    if (lines.size() < 2) {
        fetcher->setTagError(kNyisoTag, QStringLiteral("empty file"));
        return;
    }
    QHash<QString, QString> stampByZone;
    QHash<QString, LmpRow> rowByZone;
    QStringList zoneOrder;
    QString newest;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = splitCsvLine(lines.at(i).trimmed());
        // Field 5 is the highest index read below.
        if (fields.size() < 6)
            continue;
        const QString stamp = fields.at(0).trimmed();
        const QString zone = fields.at(1).trimmed();
        bool priced = false;
        const double lbmp = csvNumber(fields.at(3), &priced);
        if (zone.isEmpty() || !priced)
            continue;
        const auto stored = stampByZone.constFind(zone);
        // On an equal stamp the later line wins. The order list gets a zone only at its first
        // appearance, because QHash keeps no order of its own.
        if (stored == stampByZone.constEnd() || stamp >= *stored) {
            if (stored == stampByZone.constEnd())
                zoneOrder.append(zone);
            // LmpRow takes congestion before losses, so field 5 goes in ahead of field 4. Either
            // becomes 0 when unreadable, whereas an unreadable price has already dropped the line.
            rowByZone.insert(zone, {zone, lbmp, csvNumber(fields.at(5)), csvNumber(fields.at(4))});
            stampByZone.insert(zone, stamp);
        }
        if (stamp > newest)
            newest = stamp;
    }
    // From here the old rows are replaced even if no line was usable, which empties this feed's
    // part of the table.
    nyisoRows.clear();
    for (const QString& zone : zoneOrder)
        nyisoRows.append(rowByZone.value(zone));
    if (!newest.isEmpty())
        nyisoStamp = newest;
    markFeedOk(fetcher, kNyisoTag, !nyisoRows.isEmpty(), "no zones in file");
}

// The CSV has one line per node, interval and price component, so up to three lines are gathered
// into one row. Works only on its argument and locals, which is what lets it run off the GUI
// thread.
CaisoParse readCaisoZip(const QByteArray& body)
{
    const ZippedCsv csv = readFirstZippedCsv(body);
    if (csv.outcome == ZippedCsv::Outcome::BadZip)
        return {QStringLiteral("bad zip"), {}};
    if (csv.outcome == ZippedCsv::Outcome::NoCsv)
        return {QStringLiteral("no csv in zip"), {}};
    const QStringList lines = fileLines(csv.data);
    if (lines.size() < 2)
        return {QStringLiteral("empty file"), {}};
    QHash<QString, QString> stampByNode;
    QHash<QString, LmpRow> rowByNode;
    QStringList nodeOrder;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = splitCsvLine(lines.at(i).trimmed());
        if (fields.size() < 14)
            continue;
        const QString stamp = fields.at(0).trimmed();
        const QString node = fields.at(6).trimmed();
        const QString type = fields.at(8).trimmed();
        bool read = false;
        const double value = csvNumber(fields.at(13), &read);
        if (node.isEmpty() || stamp.isEmpty() || !read)
            continue;
        const auto stored = stampByNode.constFind(node);
        if (stored != stampByNode.constEnd() && stamp < *stored)
            continue;
        // A newer stamp starts the row again from zeros, so components of different intervals
        // never mix. With LMP 40 at 10:05, then MCC 2 and LMP 42 at 10:10, the row ends as price
        // 42, congestion 2, losses 0.
        if (stored == stampByNode.constEnd() || stamp > *stored) {
            if (stored == stampByNode.constEnd())
                nodeOrder.append(node);
            rowByNode.insert(node, {caisoHubName(node), 0.0, 0.0, 0.0});
            stampByNode.insert(node, stamp);
        }
        LmpRow& row = rowByNode[node];
        row.name = caisoHubName(node);
        // Other types change no number, though their line may already have started the node's row.
        if (type == QLatin1String("LMP"))
            row.lbmp = value;
        else if (type == QLatin1String("MCC"))
            row.congestion = value;
        else if (type == QLatin1String("MCL"))
            row.losses = value;
    }
    CaisoParse parse;
    for (const QString& node : nodeOrder)
        parse.rows.append(rowByNode.value(node));
    // The error stays empty even with no rows; applyCaisoParse records that case.
    return parse;
}

// Up to 16 MiB inflate and a CSV pass: too long for a frame, so a worker does it and the
// newest answer's result comes back by a queued call.
void GridLmpWindow::parseCaisoZip(const QByteArray& body)
{
    // Each answer takes the next number on the GUI thread, which makes all earlier parses still
    // running obsolete.
    const quint64 generation = ++caisoGeneration_;
    QPointer<GridLmpWindow> self(this);
    QThreadPool::globalInstance()->start([self, generation, body] {
        const CaisoParse parse = readCaisoZip(body);
        // The call is posted to qApp because the window may be gone by the time the worker ends.
        // The pointer is tested on the main thread, where widgets live and die, so the window
        // cannot vanish between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, parse] {
                if (self)
                    self->applyCaisoParse(generation, parse);
            },
            Qt::QueuedConnection);
    });
}

// If answers 1 and 2 are both being parsed, the counter stands at 2 and result 1 is dropped,
// whichever finishes first.
void GridLmpWindow::applyCaisoParse(quint64 generation, const CaisoParse& parse)
{
    if (generation != caisoGeneration_)
        return;
    ++caisoParses;
    // Errors before the CSV was split leave the last good hubs on screen.
    if (parse.error.isEmpty()) {
        caisoRows = parse.rows;
        markFeedOk(fetcher, kCaisoTag, !caisoRows.isEmpty(), "no hubs in file");
    } else {
        fetcher->setTagError(kCaisoTag, parse.error);
    }
    rebuildRows();
}

// The sort is stable, so equal prices keep NYISO before CAISO and file order within each. The
// comparison needs prices without NaN, which csvNumber ensures.
void GridLmpWindow::rebuildRows()
{
    rows = nyisoRows + caisoRows;
    std::stable_sort(rows.begin(), rows.end(), [](const LmpRow& a, const LmpRow& b) { return a.lbmp > b.lbmp; });
    markContentDirty();
}

GridFeedState GridLmpWindow::feedState(const QString& tag, const QList<LmpRow>& feedRows) const
{
    return {fetcher->tagStatus(tag).lastOkMs, !feedRows.isEmpty(), fetcher->staleNote(tag, kGridStaleMs)};
}

void GridLmpWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int H = rect.height();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    const GridFeedState nyiso = feedState(kNyisoTag, nyisoRows);
    const GridFeedState caiso = feedState(kCaisoTag, caisoRows);
    const dense::ColoredText status = gridFeedStatus(nyiso, caiso, QDateTime::currentMSecsSinceEpoch());
    const int h = dense::drawPanelHeader(painter, W, QString::fromUtf8(kGridTitle), status.text, status.color);
    const QFont base = dense::painterFont(painter, 8.5, 400);
    painter.setFont(base);
    if (rows.isEmpty()) {
        // One feed without a note is enough for the waiting text; the unreachable text needs a
        // note on both.
        const bool awaiting = nyiso.note.isEmpty() || caiso.note.isEmpty();
        dense::drawEmptyState(painter, QRect(16, h, W - 32, H - h),
                              QString::fromUtf8(awaiting ? kGridAwaiting : kGridUnreachable));
        return;
    }
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, h + 6, W - 24, 13), left, translate(QString::fromUtf8(kGridSubtitle)));
    drawText(painter, QRect(12, h + 6, W - 24, 13), right, nyisoStamp);

    // The 120 px are the 108 before the first number column and the 12 of right margin. At W 360
    // the area is 240, split into 86, 76 and 78; the last column takes the rounding remainder, so
    // the columns end exactly at W - 12.
    const int area = W - 120;
    const int cL = int(area * 0.36);
    const int cC = int(area * 0.32);
    const int cX = area - cL - cC;
    QFont bold = base;
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(kGridGold);
    const int headY = h + 24;
    drawText(painter, QRect(12, headY, 92, 13), left, translate(QStringLiteral("Zone")));
    drawText(painter, QRect(108, headY, cL - 4, 13), right, QStringLiteral("LBMP"));
    drawText(painter, QRect(108 + cL, headY, cC - 4, 13), right, translate(QStringLiteral("Cong")));
    drawText(painter, QRect(108 + cL + cC, headY, cX - 4, 13), right, translate(QStringLiteral("Loss")));
    painter.setPen(palette.hairline);
    painter.drawLine(12, h + 38, W - 12, h + 38);

    painter.setFont(base);
    for (int i = 0; i < rows.size(); ++i) {
        const int y = h + 41 + 16 * i;
        // A row is 16 px high, so the last one allowed ends at H - 15, just above the footer. Rows
        // are sorted by falling price, so the cheapest are the ones cut off.
        if (y > H - 31)
            break;
        const LmpRow& row = rows.at(i);
        if (i % 2 == 1)
            painter.fillRect(QRect(12, y, W - 24, 16), palette.alternateRow);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(12, y, 92, 16), left, row.name);
        // Exactly 60 and exactly 20 keep the plain colour. A negative price falls under 20 and
        // prints with the sign after the dollar, as in "$-5.00".
        painter.setPen(row.lbmp > 60.0 ? palette.negative : row.lbmp < 20.0 ? palette.positive : palette.textPrimary);
        drawText(painter, QRect(108, y, cL - 4, 16), right, QString::asprintf("$%.2f", row.lbmp));
        painter.setPen(std::abs(row.congestion) > 1.0 ? palette.accent : palette.textMuted);
        drawText(painter, QRect(108 + cL, y, cC - 4, 16), right, QString::asprintf("%+.2f", row.congestion));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(108 + cL + cC, y, cX - 4, 16), right, QString::asprintf("%+.2f", row.losses));
    }
    painter.setFont(dense::painterFont(painter, 8, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, H - 14, W - 24, 13), left, translate(QString::fromUtf8(kGridFooter)));
}

} // namespace veltrane
