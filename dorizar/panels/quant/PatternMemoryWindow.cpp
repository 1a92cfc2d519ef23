#include "panels/quant/PatternMemoryWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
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
constexpr double kPatternNaN = std::numeric_limits<double>::quiet_NaN();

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

int patternInt(const QJsonObject& object, const char* key, int missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return missing;
    return int(std::clamp<qint64>(patternSaturated(value.toDouble()), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}
} // namespace

QColor pointsColor(double value)
{
    const UiPalette& palette = uiPalette();
    if (!std::isfinite(value) || std::abs(value) < 0.005)
        return palette.textMuted;
    return value > 0 ? palette.positive : palette.negative;
}

QString formatFractionPercent(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("—");
    return QStringLiteral("%1%").arg(qint64(std::round(value * 100)));
}

QString formatDisplayTime(qint64 epochMs, const QString& format)
{
    return localizedDateTime(toDisplayTime(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC)), format);
}

QString formatCoverageDate(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? localizedDate(date, QStringLiteral("d MMM")) : text;
}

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    fetcher = new PanelDataFetcher(this);
    connect(fetcher, &PanelDataFetcher::fetched, this, &PatternMemoryWindow::onAnswer);
    connect(fetcher, &PanelDataFetcher::failed, this, [this](const QString&) { onQueryFailed(fetcher->lastStatus()); });
}

PatternMemoryWindow::~PatternMemoryWindow() = default;

void PatternMemoryWindow::repaint()
{
    markContentDirty();
}

void PatternMemoryWindow::setQueryForTest(const QString& querySymbol, qint64 queryMs)
{
    symbol = querySymbol.trimmed().toUpper();
    tMs = queryMs;
    state = Reading;
    repaint();
}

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
    repaint();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    q.addQueryItem(QStringLiteral("t"), QString::number(tMs / 1000));
    q.addQueryItem(QStringLiteral("k"), QStringLiteral("30"));
    q.addQueryItem(QStringLiteral("n"), QStringLiteral("25"));
    fetcher->fetch(QStringLiteral("/api/chart/similar?") + q.toString(QUrl::FullyEncoded), kQueryTimeoutMs);
}

void PatternMemoryWindow::onAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject root = document.isObject() ? document.object() : QJsonObject();
    if (root.isEmpty() || !root.value(QLatin1String("matches")).isArray()) {
        state = Failed;
        failureText_ = QString::fromLatin1(kPatternUnreadable);
        repaint();
        return;
    }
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
    for (const QJsonValue& value : root.value(QLatin1String("path")).toArray()) {
        const QJsonObject p = value.toObject();
        fanPath.append({patternNumber(p, "p25", kPatternNaN), patternNumber(p, "p50", kPatternNaN),
                        patternNumber(p, "p75", kPatternNaN)});
    }
    state = Answered;
    scrollRow = 0;
    repaint();
}

void PatternMemoryWindow::onQueryFailed(int status)
{
    state = Failed;
    if (status == -1) {
        failureText_ = QString::fromLatin1(kPatternUnreadable);
    } else if (status == 400) {
        failureText_ = QString::fromLatin1(kPatternUncovered);
    } else if (status == 422) {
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
    repaint();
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

bool PatternMemoryWindow::replayMatch(int row)
{
    if (row < 0 || row >= matchList.size())
        return false;
    const PatternMatch& match = matchList[row];
    const qint64 at = match.t * 1000;
    const QString text = translate(QStringLiteral("PATTERN MATCH · %1 · +60 min %2 pts at the chosen price"))
                             .arg(formatDisplayTime(at, QStringLiteral("ddd dd MMM HH:mm")), formatSignedPoints(match.fwd60));
    emit replayRequested(symbol, at - qint64(windowMinutes) * 60'000, at + 3'660'000, text);
    return true;
}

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
    scrollRow += event->angleDelta().y() > 0 ? -3 : 3;
    scrollRow = std::clamp(scrollRow, 0, std::max(int(matchList.size()) - 1, 0));
    repaint();
    event->accept();
}

// The header, the failure sentence or one clickable row per match; the statistics table,
// fan chart and their layout are painted by a later version of this panel.
void PatternMemoryWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);
    rowRects.clear();
    rowMatchIndex.clear();
    const QColor statusColour = state == Answered ? palette.positive : state == Failed ? palette.textMuted : palette.accent;
    const int top = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("What Happened Last Time"), statusWord(),
                                           statusColour);
    const QRect body(10, top + 6, rect.width() - 20, rect.height() - top - 12);
    if (state == Failed) {
        dense::drawEmptyState(painter, body, failureText_);
        return;
    }
    if (state != Answered) {
        dense::drawEmptyState(painter, body, state == Reading ? QStringLiteral("READING TAPE") : QString());
        return;
    }
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    int y = body.top();
    for (int row = 0; row < 4; ++row, y += 15) {
        painter.setPen(palette.textSecondary);
        painter.drawText(QRect(body.left(), y, body.width(), 15), Qt::AlignLeft | Qt::AlignVCenter, statLine(row));
    }
    y += 6;
    for (int i = scrollRow; i < matchList.size() && y + 15 <= body.bottom(); ++i, y += 15) {
        const PatternMatch& m = matchList[i];
        const QRect row(body.left(), y, body.width(), 15);
        dense::paintRowBackground(painter, row, i, 0, 0);
        painter.setPen(palette.textSecondary);
        painter.drawText(row.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         formatDisplayTime(m.t * 1000, QStringLiteral("ddd dd MMM yyyy HH:mm")));
        painter.setPen(pointsColor(m.fwd60));
        painter.drawText(row.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(m.score, 'f', 2) + QStringLiteral("   ") + formatSignedPoints(m.fwd60));
        rowRects.push_back(row);
        rowMatchIndex.push_back(i);
    }
}

} // namespace veltrane
