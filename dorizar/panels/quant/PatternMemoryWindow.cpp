/*
 * Asks the backend for earlier stretches of tape that resemble the one ending at a chosen minute,
 * then paints what followed them. query() resets the panel and starts a fetch, which reports to
 * onAnswer() or onQueryFailed(); these fill the fields and set the state by which paintContent()
 * picks what to draw. Painting also rebuilds the row rectangles that mousePressEvent() tests, so a
 * click refers to the last painted table. A clicked match leaves the panel as a replayRequested
 * signal. Absent moves and percentiles travel as NaN from the JSON readers to the drawing code.
 */
#include "panels/quant/PatternMemoryWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QUrlQuery>
#include <QWheelEvent>

#include <cmath>

namespace veltrane {

namespace {
constexpr char kPatternUnreadable[] = "The answer came back unreadable.";
constexpr char kPatternUnreachable[] = "Couldn't reach the recorded tape.";
constexpr char kPatternUncovered[] = "The recorded tape it searches covers ES, NQ, RTY and YM (and their micros) so far.";
constexpr char kPatternNoCleanWindow[] =
    "No clean window at that moment: it sits in a data hole, the first minutes of a session, or a contract roll.";
constexpr char kPatternPastEdge[] =
    "The recorded tape for %1 stops at %2. Nothing is recorded at the moment you asked about.";
// Stands for a figure the answer left out, so that it can't be mistaken for a real move of 0
// points.
constexpr double kPatternNaN = std::numeric_limits<double>::quiet_NaN();

// Reads without converting: a key that is absent, null or a string such as "12" yields `missing`.
double patternNumber(const QJsonObject& object, const char* key, double missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : missing;
}

qint64 patternSaturated(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

// Clamps to the range of int after saturating, so 1e12 gives 2147483647 rather than a wrapped
// value. Fractions are cut toward zero: 30.9 gives 30.
int patternInt(const QJsonObject& object, const char* key, int missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return missing;
    return int(std::clamp<qint64>(patternSaturated(value.toDouble()), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}
} // namespace

// A missing value and a move smaller than 0.005 points both stay muted: 0.004 gets no gain colour,
// 0.01 does.
QColor pointsColor(double value)
{
    const UiPalette& palette = uiPalette();
    if (!std::isfinite(value) || std::abs(value) < 0.005)
        return palette.textMuted;
    return value > 0 ? palette.positive : palette.negative;
}

// Takes a fraction, not a percentage: 0.625 becomes 62.5, rounds away from zero and prints as 63%.
// The finite test has to come first, because converting NaN to an integer is undefined.
QString formatFractionPercent(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("—");
    return QStringLiteral("%1%").arg(qint64(std::round(value * 100)));
}

// Expects milliseconds, whereas the backend's times are in seconds, so callers multiply by 1000
// first. The instant is built in UTC and then moved to the display zone.
QString formatDisplayTime(qint64 epochMs, const QString& format)
{
    return localizedDateTime(toDisplayTime(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC)), format);
}

// An ISO date is shortened to day and month; text that doesn't parse, an empty string included,
// comes back unchanged.
QString formatCoverageDate(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? localizedDate(date, QStringLiteral("d MMM")) : text;
}

// toObject() gives an empty object when the value isn't one, so an absent block reads as n = 0
// with the other figures NaN instead of failing the whole answer.
OutcomeStats readOutcomeStats(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    OutcomeStats stats;
    stats.n = patternInt(object, "n", 0);
    stats.up = patternNumber(object, "up", kPatternNaN);
    stats.p25 = patternNumber(object, "p25", kPatternNaN);
    stats.p50 = patternNumber(object, "p50", kPatternNaN);
    stats.p75 = patternNumber(object, "p75", kPatternNaN);
    return stats;
}

PatternMemoryWindow::PatternMemoryWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(460, 420);
    // Tells Qt not to erase the background before a paint; paintContent() makes up for it by
    // filling its rect first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    fetcher = new PanelDataFetcher(this);
    connect(fetcher, &PanelDataFetcher::fetched, this, &PatternMemoryWindow::onAnswer);
    // The signal's own text is ignored: the status held by the fetcher picks the sentence to show.
    connect(fetcher, &PanelDataFetcher::failed, this, [this](const QString&) { onQueryFailed(fetcher->lastStatus()); });
}

PatternMemoryWindow::~PatternMemoryWindow() = default;

// Enters the Reading state without a fetch. Unlike query(), it leaves earlier matches, the fan and
// the scroll position in place.
void PatternMemoryWindow::setQueryForTest(const QString& querySymbol, qint64 queryMs)
{
    symbol = querySymbol.trimmed().toUpper();
    tMs = queryMs;
    state = Reading;
    markContentDirty();
}

// Starts a new search. The old matches go before the request leaves, so a click on a row still on
// screen from the last paint does nothing: replayMatch() checks its index against the emptied
// list.
void PatternMemoryWindow::query(const QString& querySymbol, qint64 queryMs, const QString& queryLabel)
{
    symbol = querySymbol.trimmed().toUpper();
    tMs = queryMs;
    label = queryLabel;
    state = Reading;
    failureText_.clear();
    matchList.clear();
    fanPath.clear();
    scrollRow = 0;
    markContentDirty();
    QUrlQuery q;
    // QUrlQuery leaves a plus sign as it is, and servers commonly read that as a space, so the
    // symbol is percent-encoded beforehand.
    q.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    // The request carries whole seconds; the integer division drops the rest, so 90,500 ms is sent
    // as 90.
    q.addQueryItem(QStringLiteral("t"), QString::number(tMs / 1000));
    q.addQueryItem(QStringLiteral("k"), QStringLiteral("30"));
    q.addQueryItem(QStringLiteral("n"), QStringLiteral("25"));
    fetcher->fetch(QStringLiteral("/api/chart/similar?") + q.toString(QUrl::FullyEncoded), kQueryTimeoutMs);
}

// Replaces the results of the previous query, or switches to Failed. The matches array is the one
// part an answer can't do without. An empty array still counts as an answer, and paintContent()
// has its own message for it.
void PatternMemoryWindow::onAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject root = document.isObject() ? document.object() : QJsonObject();
    // A body that is broken JSON, or is JSON but not an object, leaves root empty, so one test
    // covers both.
    if (root.isEmpty() || !root.value(QLatin1String("matches")).isArray()) {
        state = Failed;
        failureText_ = QString::fromLatin1(kPatternUnreadable);
        markContentDirty();
        return;
    }
    // The backend's as-of second replaces the requested time, so the heading follows the answer.
    // The upper bound keeps the multiplication by 1000 inside qint64; if asOf is absent or 0, the
    // requested time stands.
    asOfSecs = patternSaturated(patternNumber(root, "asOf", 0));
    if (asOfSecs > 0 && asOfSecs < std::numeric_limits<qint64>::max() / 1000)
        tMs = asOfSecs * 1000;
    windowMinutes = patternInt(root, "k", 30);
    queryClose = patternNumber(root.value(QLatin1String("query")).toObject(), "close", 0);
    const QJsonObject coverage = root.value(QLatin1String("coverage")).toObject();
    coverageSessions = patternInt(coverage, "sessions", 0);
    coverageFirst = coverage.value(QLatin1String("first")).toString();
    coverageLast = coverage.value(QLatin1String("last")).toString();
    const QJsonObject stats = root.value(QLatin1String("stats")).toObject();
    // The position is the table row: statLine() and paintAnswer() list their labels in this same
    // order, and baseRate reads just the first two keys. A new order has to be made in all three
    // places.
    const char* statKeys[] = {"fwd15", "fwd60", "best60", "worst60"};
    for (size_t i = 0; i < matchStats.size(); ++i)
        matchStats[i] = readOutcomeStats(stats.value(QLatin1String(statKeys[i])));
    const QJsonObject baseline = root.value(QLatin1String("baseline")).toObject();
    for (size_t i = 0; i < baseRate.size(); ++i)
        baseRate[i] = readOutcomeStats(baseline.value(QLatin1String(statKeys[i])));
    matchList.clear();
    for (const QJsonValue& value : root.value(QLatin1String("matches")).toArray()) {
        const QJsonObject m = value.toObject();
        PatternMatch match;
        // The time feeds both the WHEN cell and the replay range, so an entry without a positive t
        // is dropped. The match count in the header is that of the entries kept.
        match.t = patternSaturated(patternNumber(m, "t", 0));
        if (match.t <= 0)
            continue;
        match.score = patternNumber(m, "score", 0);
        match.fwd15 = patternNumber(m, "fwd15", kPatternNaN);
        match.fwd60 = patternNumber(m, "fwd60", kPatternNaN);
        match.best60 = patternNumber(m, "best60", kPatternNaN);
        match.worst60 = patternNumber(m, "worst60", kPatternNaN);
        matchList.append(match);
    }
    fanPath.clear();
    // Points with missing percentiles stay in the list as NaN, because the position is the minute:
    // element 0 is one minute on, element 59 is sixty. Leaving one out would shift the later ones
    // to the left.
    for (const QJsonValue& value : root.value(QLatin1String("path")).toArray()) {
        const QJsonObject p = value.toObject();
        fanPath.append({patternNumber(p, "p25", kPatternNaN), patternNumber(p, "p50", kPatternNaN),
                        patternNumber(p, "p75", kPatternNaN)});
    }
    state = Answered;
    scrollRow = 0;
    markContentDirty();
}

// Turns the status into the sentence for the failed state: -1 is an unreadable answer, 400 a
// symbol the tape doesn't cover, 422 a moment without a usable window. Other values read as a
// backend that wasn't reached.
void PatternMemoryWindow::onQueryFailed(int status)
{
    state = Failed;
    if (status == -1) {
        failureText_ = QString::fromLatin1(kPatternUnreadable);
    } else if (status == 400) {
        failureText_ = QString::fromLatin1(kPatternUncovered);
    } else if (status == 422) {
        // Two cases share status 422 and are told apart by the error body. The edge of the tape
        // can be named only with a positive asOf. It is treated as the start of the last recorded
        // minute, so 60 seconds are added: 09:59 prints as 10:00. Taking 60 off the upper bound
        // leaves room for that addition before the multiplication by 1000.
        const QJsonObject body = QJsonDocument::fromJson(fetcher->lastErrorBody()).object();
        const qint64 asOf = patternSaturated(patternNumber(body, "asOf", 0));
        if (body.value(QLatin1String("reason")).toString() == QLatin1String("past_tape_edge") && asOf > 0 &&
            asOf < std::numeric_limits<qint64>::max() / 1000 - 60)
            failureText_ = translate(QString::fromLatin1(kPatternPastEdge))
                               .arg(symbol, formatDisplayTime((asOf + 60) * 1000, QStringLiteral("ddd dd MMM HH:mm")) +
                                                QLatin1Char(' ') + displayZoneLabel(asOf));
        else
            failureText_ = QString::fromLatin1(kPatternNoCleanWindow);
    } else {
        failureText_ = QString::fromLatin1(kPatternUnreachable);
    }
    markContentDirty();
}

QString PatternMemoryWindow::statusWord() const
{
    switch (state) {
    case Reading: return translate(QStringLiteral("READING TAPE"));
    case Answered: return translate(QStringLiteral("%1 MATCHES")).arg(matchList.size());
    case Failed: return translate(QStringLiteral("NO ANSWER"));
    default: return {};
    }
}

// Gives one row of the statistics table as text, in seven fields. The share of rises and the base
// rates are filled for rows 0 and 1; the best and worst close show dashes there, which also keeps
// baseRate, with its two elements, from being indexed past its end. A row outside 0 to 3 gives an
// empty string.
QString PatternMemoryWindow::statLine(int row) const
{
    static const char* const labels[] = {"+15 MIN", "+60 MIN", "BEST CLOSE", "WORST CLOSE"};
    if (row < 0 || row > 3)
        return {};
    const OutcomeStats& s = matchStats[size_t(row)];
    const bool withBase = row < 2;
    const QString dash = QString::fromUtf8("—");
    return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7")
        .arg(QString::fromLatin1(labels[row]), withBase ? formatFractionPercent(s.up) : dash, formatSignedPoints(s.p25),
             formatSignedPoints(s.p50), formatSignedPoints(s.p75),
             withBase ? formatFractionPercent(baseRate[size_t(row)].up) : dash,
             withBase ? formatSignedPoints(baseRate[size_t(row)].p50) : dash);
}

// Returns false and emits nothing when the index lies outside the list, which can happen when the
// list has been replaced since the last paint.
bool PatternMemoryWindow::replayMatch(int row)
{
    if (row < 0 || row >= matchList.size())
        return false;
    const PatternMatch& match = matchList[row];
    const qint64 at = match.t * 1000;
    const QString text = translate(QStringLiteral("PATTERN MATCH · %1 · +60 min %2 pts at the chosen price"))
                             .arg(formatDisplayTime(at, QStringLiteral("ddd dd MMM HH:mm")), formatSignedPoints(match.fwd60));
    // The range starts one window before the match and ends 61 minutes after it: the match minute
    // itself and the 60 that follow. With a 30-minute window, a match at 10:00 replays from 09:30
    // to 11:01.
    emit replayRequested(symbol, at - qint64(windowMinutes) * 60'000, at + 3'660'000, text);
    return true;
}

// rowMatchIndex turns a place on screen into an index in matchList: when the table is scrolled by
// 3, a press on its first row replays match 3. Presses outside the rows go to the base class.
void PatternMemoryWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < rowRects.size(); ++i) {
        if (rowRects[i].contains(at)) {
            replayMatch(rowMatchIndex[i]);
            event->accept();
            return;
        }
    }
    PerfPanel::mousePressEvent(event);
}

void PatternMemoryWindow::wheelEvent(QWheelEvent* event)
{
    if (matchList.isEmpty()) {
        PerfPanel::wheelEvent(event);
        return;
    }
    // Moves three rows per event, however far the wheel turned.
    scrollRow += event->angleDelta().y() > 0 ? -3 : 3;
    // The last match may become the top row, but nothing beyond it: 25 matches allow 0 to 24. The
    // paint loop indexes from scrollRow without a check, so it must not be negative.
    scrollRow = std::clamp(scrollRow, 0, std::max(int(matchList.size()) - 1, 0));
    markContentDirty();
    event->accept();
}

namespace {

constexpr int kPatternRowHeight = 16;
constexpr int kPatternLineHeight = 14;
const QString kPatternTimeFormat = QStringLiteral("ddd dd MMM HH:mm");

void patternText(QPainter& painter, const QRect& box, int flags, const QColor& colour, const QString& text)
{
    painter.setPen(colour);
    dense::drawShapedText(painter, box, flags | Qt::AlignVCenter, text);
}

// The cells of one table row, left to right: the first column's text sits 4 px in from its
// left edge, the others' 6 px in from their right edge.
struct ColumnCursor {
    // Held by reference, so the vector has to outlive the cursor. next() indexes it unchecked and
    // may be called at most once per width.
    const std::vector<int>& widths;
    int top;
    int x = 10;
    size_t column = 0;
    QRect next()
    {
        const QRect box(x, top, widths[column], kPatternRowHeight);
        // x advances by the full width and the text inset goes only into the returned box, so
        // insets don't add up: with widths 104 and 56, the second cell starts at 114 and the third
        // at 170.
        x += widths[column];
        return column++ == 0 ? box.adjusted(4, 0, 0, 0) : box.adjusted(0, 0, -6, 0);
    }
};

// Missing percentiles leave their point out: a NaN would break the whole path.
QPainterPath fanLine(const QPointF& start, const std::vector<QPointF>& points)
{
    QPainterPath path(start);
    for (const QPointF& point : points)
        path.lineTo(point);
    return path;
}

} // namespace

// Draws the header in every state and the context line once a time is set, then either a message
// or the answer.
void PatternMemoryWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    // Emptied ahead of the early returns below, so that a message screen keeps no clickable rows
    // from an earlier table.
    rowRects.clear();
    rowMatchIndex.clear();
    const QColor statusColour = state == Answered ? palette.positive : state == Failed ? palette.textMuted : palette.accent;
    int y = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("What Happened Last Time"), statusWord(),
                                   statusColour) +
            5;
    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    const int a = rect.width() - 20;
    if (tMs > 0) {
        // The time shown is one minute after tMs, the end of the window's last minute: with tMs at
        // 09:59 the line reads as the 30 min to 10:00. A single arg() call fills all the places in
        // one pass, so a symbol that contains %2 isn't substituted again.
        QString context = translate(QStringLiteral("%1 · the %2 min to %3"))
                              .arg(symbol, QString::number(windowMinutes),
                                   formatDisplayTime(tMs + 60'000, kPatternTimeFormat) + QLatin1Char(' ') +
                                       displayZoneLabel(tMs / 1000));
        // A close of 0 means that the answer brought none, so the price is left off.
        if (state == Answered && queryClose > 0)
            context += QStringLiteral(" · ") + translate(QStringLiteral("moves in points at %1")).arg(queryClose, 0, 'f', 2);
        patternText(painter, QRect(10, y, a, kPatternLineHeight), Qt::AlignLeft, palette.textSecondary, context);
        y += 15;
    }
    const QRect emptyBox(10, y, a, rect.height() - y - 30);
    switch (state) {
    case Idle:
    case Reading: dense::drawEmptyState(painter, emptyBox, QStringLiteral("Reading the recorded tape…")); return;
    case Failed: dense::drawEmptyState(painter, emptyBox, failureText_); return;
    case Answered: break;
    }
    if (matchList.isEmpty()) {
        dense::drawEmptyState(painter, emptyBox, QStringLiteral("No earlier session had a clean window at this time of day"));
        return;
    }
    paintAnswer(painter, rect, y);
}

// Stacks the statistics, the fan and the match list from top to bottom, each placed from the y of
// the part above, so a change in one height moves everything below it. paintContent() calls it
// only when there is at least one match.
void PatternMemoryWindow::paintAnswer(QPainter& painter, const QRect& rect, int y)
{
    const UiPalette& palette = uiPalette();
    const int a = rect.width() - 20;
    const QFont plain = dense::painterFont(painter, 8, QFont::Normal);
    const QFont bold = dense::painterFont(painter, 8, QFont::Bold);
    painter.setFont(plain);
    patternText(painter, QRect(10, y, a, kPatternLineHeight), Qt::AlignLeft, palette.textMuted,
                translate(QStringLiteral("%1 closest of %2 earlier sessions (%3 to %4), same time of day ±45 min"))
                    .arg(QString::number(matchList.size()), QString::number(coverageSessions),
                         formatCoverageDate(coverageFirst), formatCoverageDate(coverageLast)));
    patternText(painter, QRect(10, y + 14, a, kPatternLineHeight), Qt::AlignLeft, palette.textDim,
                translate(QStringLiteral(
                    "ALL DAYS = every one of those sessions at this minute, the base rate to read the matches against")));

    const int statsTop = dense::drawSectionHeader(painter, 10, y + 31, a, QStringLiteral("WHAT FOLLOWED"), 15) + 1;
    static const char* const labels[] = {"+15 MIN", "+60 MIN", "BEST CLOSE", "WORST CLOSE"};
    const QFontMetrics boldMetrics(bold, painter.device());
    int widestLabel = 0;
    for (const char* label : labels)
        widestLabel = std::max(widestLabel, boldMetrics.horizontalAdvance(translate(QString::fromLatin1(label))));
    // Measured on the translated, bold labels because their length depends on the language. The
    // column is at least 104 px, but no more than a third of the table, so a long translation
    // can't squeeze out the numbers.
    const int labelWidth = std::min(a / 3, std::max(104, widestLabel + 16));
    const int valueWidth = std::max(52, (a - labelWidth) / 6);
    // The last column takes what the division leaves over, so the row fills the table exactly:
    // with a = 443 and a label of 104, five columns get 339 / 6 = 56 and the last gets 59.
    const std::vector<int> statWidths{labelWidth, valueWidth, valueWidth, valueWidth, valueWidth, valueWidth,
                                      a - labelWidth - 5 * valueWidth};
    const auto alignments = [](int columns) {
        std::vector<Qt::Alignment> out(size_t(columns), Qt::AlignRight);
        out[0] = Qt::AlignLeft;
        return out;
    };
    int rowTop = dense::drawColumnHeaders(painter, 10, statsTop, a,
                                          {QString(), QStringLiteral("UP"), QStringLiteral("P25"), QStringLiteral("MEDIAN"),
                                           QStringLiteral("P75"), QStringLiteral("ALL DAYS UP"), QStringLiteral("ALL DAYS MED")},
                                          statWidths, -1, alignments(7), 4, 6);
    const QString dash = QString::fromUtf8("—");
    for (int row = 0; row < 4; ++row, rowTop += kPatternRowHeight) {
        dense::paintRowBackground(painter, QRect(10, rowTop, a, kPatternRowHeight), row, 0, 0);
        const OutcomeStats& stats = matchStats[size_t(row)];
        const bool withBase = row < 2;
        ColumnCursor cell{statWidths, rowTop};
        painter.setFont(bold);
        patternText(painter, cell.next(), Qt::AlignLeft, palette.textSecondary, translate(QString::fromLatin1(labels[row])));
        painter.setFont(plain);
        patternText(painter, cell.next(), Qt::AlignRight, palette.textPrimary,
                    withBase ? formatFractionPercent(stats.up) : dash);
        for (const double value : {stats.p25, stats.p50, stats.p75})
            patternText(painter, cell.next(), Qt::AlignRight, pointsColor(value), formatSignedPoints(value));
        patternText(painter, cell.next(), Qt::AlignRight, palette.textDim,
                    withBase ? formatFractionPercent(baseRate[size_t(row)].up) : dash);
        patternText(painter, cell.next(), Qt::AlignRight, palette.textDim,
                    withBase ? formatSignedPoints(baseRate[size_t(row)].p50) : dash);
    }

    const int yf = dense::drawSectionHeader(painter, 10, rowTop + 4, a,
                                            QStringLiteral("NEXT 60 MIN · MEDIAN WITH P25-P75"), 15);
    // A fan needs two points, but its space is kept either way, since the next header sits at yf +
    // 86. The plot ends at yf + 73 and its minute labels take the 12 px from yf + 74. Starting at
    // x = 50 leaves room for the scale labels, which end at 46.
    if (fanPath.size() >= 2)
        paintFan(painter, QRect(50, yf + 4, a - 48, 70));

    const int matchesTop =
        dense::drawSectionHeader(painter, 10, yf + 86, a, QStringLiteral("THE MATCHES · CLICK ONE TO REPLAY IT"), 15) + 1;
    const int whenWidth = 128;
    const int scoreWidth = std::max(52, (a - whenWidth) / 5);
    const std::vector<int> matchWidths{whenWidth, scoreWidth, scoreWidth, scoreWidth, scoreWidth,
                                       a - whenWidth - 4 * scoreWidth};
    rowTop = dense::drawColumnHeaders(painter, 10, matchesTop, a,
                                      {QStringLiteral("WHEN"), QStringLiteral("MATCH"), QStringLiteral("+15 MIN"),
                                       QStringLiteral("+60 MIN"), QStringLiteral("BEST"), QStringLiteral("WORST")},
                                      matchWidths, -1, alignments(6), 4, 6);
    painter.setFont(plain);
    int painted = 0;
    // A row may start no lower than 46 px above the bottom, which leaves 30 px under its 16 px for
    // the footer: at height 420 the last possible top is 374.
    for (int i = scrollRow; i < matchList.size() && rowTop <= rect.height() - 46; ++i, rowTop += kPatternRowHeight) {
        const PatternMatch& match = matchList[i];
        const QRect row(10, rowTop, a, kPatternRowHeight);
        // The background follows the position on screen rather than the match index, so the first
        // visible row looks the same at any scroll position.
        dense::paintRowBackground(painter, row, painted++, 0, 0);
        ColumnCursor cell{matchWidths, rowTop};
        patternText(painter, cell.next(), Qt::AlignLeft, palette.textSecondary,
                    formatDisplayTime(match.t * 1000, kPatternTimeFormat));
        patternText(painter, cell.next(), Qt::AlignRight, palette.textMuted, QString::number(match.score, 'f', 2));
        for (const double value : {match.fwd15, match.fwd60, match.best60, match.worst60})
            patternText(painter, cell.next(), Qt::AlignRight, pointsColor(value), formatSignedPoints(value));
        rowRects.push_back(row);
        rowMatchIndex.push_back(i);
    }

    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("What followed, not a forecast. Points at the chosen price. MATCH ranks "
                                           "closeness, not a probability."),
                            {});
}

// Draws the P25 to P75 band and the median over the next 60 minutes, all starting from zero at the
// left edge, the moment of the match. Each percentile is tested by itself, so a point that lacks
// one still contributes the others.
void PatternMemoryWindow::paintFan(QPainter& painter, const QRect& plot)
{
    const UiPalette& palette = uiPalette();
    // Both limits start at 0 rather than at the first point, so the zero line stays inside the
    // plot even when every percentile lies on one side of it.
    double lo = 0;
    double hi = 0;
    for (const PathPoint& point : fanPath) {
        if (std::isfinite(point.p25))
            lo = std::min(lo, point.p25);
        if (std::isfinite(point.p75))
            hi = std::max(hi, point.p75);
    }
    // An all-zero or all-missing path would leave a scale with no height; it is widened to -1 to
    // 1.
    if (hi - lo < 1e-9) {
        hi += 1;
        lo -= 1;
    }
    // Adds 8% at either end so the band doesn't touch the border: -4 to 6 becomes -4.8 to 6.8.
    const double pad = 0.08 * (hi - lo);
    hi += pad;
    lo -= pad;

    painter.fillRect(plot, palette.panelBackground);
    const double zeroY = valueToY(plot, lo, hi, 0);
    QPen zeroPen(palette.border, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(zeroPen);
    painter.drawLine(QPointF(plot.right(), zeroY), QPointF(plot.left(), zeroY));

    // Element i stands for minute i + 1 of 60, so element 14 falls on the +15 label and element 59
    // on the right edge. The scale stays at 60 minutes even if the path is shorter.
    const auto xAt = [&](qsizetype i) { return plot.left() + double(i + 1) * plot.width() / 60.0; };
    const QPointF start(plot.left(), zeroY);
    std::vector<QPointF> upper;
    std::vector<QPointF> lower;
    std::vector<QPointF> median;
    for (qsizetype i = 0; i < fanPath.size(); ++i) {
        const PathPoint& point = fanPath[i];
        if (std::isfinite(point.p75))
            upper.emplace_back(xAt(i), valueToY(plot, lo, hi, point.p75));
        if (std::isfinite(point.p50))
            median.emplace_back(xAt(i), valueToY(plot, lo, hi, point.p50));
    }
    // Collected from the last minute back to the first, so that the band runs out along P75 and
    // returns along P25. In forward order the outline would cross itself.
    for (qsizetype i = fanPath.size() - 1; i >= 0; --i) {
        if (std::isfinite(fanPath[i].p25))
            lower.emplace_back(xAt(i), valueToY(plot, lo, hi, fanPath[i].p25));
    }
    QPainterPath band = fanLine(start, upper);
    for (const QPointF& point : lower)
        band.lineTo(point);
    band.closeSubpath();
    QColor bandColour = palette.textMuted;
    bandColour.setAlpha(46);
    painter.setPen(Qt::NoPen);
    painter.fillPath(band, bandColour);
    // drawPath() also fills with the current brush, which would turn the open median line into a
    // filled shape.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.accent, 1.6));
    painter.drawPath(fanLine(start, median));

    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    painter.setPen(palette.textDim);
    // The two scale labels print the padded limits, not the largest percentiles: 6.8 in a plot
    // whose highest P75 is 6.
    drawText(painter, QRect(10, int(valueToY(plot, lo, hi, hi)) - 1, 36, 12), Qt::AlignRight | Qt::AlignTop,
                     formatSignedPoints(hi));
    drawText(painter, QRect(10, int(valueToY(plot, lo, hi, lo)) - 11, 36, 12), Qt::AlignRight | Qt::AlignBottom,
                     formatSignedPoints(lo));
    for (const int minute : {0, 15, 30, 45, 60}) {
        const QString text = minute == 0 ? translate(QStringLiteral("now")) : QStringLiteral("+%1").arg(minute);
        drawText(painter, QRect(int(plot.left() + minute * plot.width() / 60.0) - 16, plot.bottom() + 1, 32, 12),
                         Qt::AlignCenter, text);
    }
}

} // namespace veltrane
