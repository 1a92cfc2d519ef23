/*
 * Groups engine bars into sessions and paints a table of their price levels, newest on top.
 * recompute() fetches the bars for seriesId_; sessionLevels() splits them with sessionSpans() and
 * turns the latest runs into rows through levelsOf(). noteLevels() then compares the rows with the
 * previous values and records flashes for paintEvent(). A one-second timer refetches while the
 * panel is visible, and a 33 ms timer repaints until no flash deadline lies ahead. seriesId_ is a
 * hash of symbol_, so the two must change together.
 */
#include "panels/duzatools/SessionStatsWindow.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "studies/VolumeStudies.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kDefaultSymbol[] = "ES";
constexpr int64_t kMillisecondTimes = 1'000'000'000'000;

// Accepts seconds or milliseconds and returns seconds: 1,700,000,000,000 is above the threshold
// and becomes 1,700,000,000, while 1,700,000,000 passes unchanged.
int64_t barSeconds(int64_t time)
{
    return time > kMillisecondTimes ? time / 1000 : time;
}

QString levelKey(const QString& label, const char* suffix)
{
    return label + QLatin1String(suffix);
}

// span.first and span.last are inclusive indexes into bars. The span must hold at least one bar,
// since the first one seeds the highs and lows.
SessionLevels levelsOf(const std::vector<EngineBar>& bars, const SessionStatsWindow::SessionSpan& span)
{
    SessionLevels row;
    const EngineBar& first = bars[std::size_t(span.first)];
    row.hod = first.high;
    row.lod = first.low;
    double pv = 0.0;
    double volume = 0.0;
    for (int i = span.first; i <= span.last; ++i) {
        const EngineBar& bar = bars[std::size_t(i)];
        row.hod = std::max(row.hod, bar.high);
        row.lod = std::min(row.lod, bar.low);
        // Weights the typical price by volume. Bars at 100 with volume 10 and at 103 with volume
        // 20 give (1000 + 2060) / 30 = 102.
        pv += (bar.high + bar.low + bar.close) / 3.0 * bar.volume;
        volume += bar.volume;
    }
    row.range = row.hod - row.lod;
    // A session without volume takes its last close, which avoids 0 / 0.
    row.vwap = volume > 0 ? pv / volume : bars[std::size_t(span.last)].close;
    row.ibHigh = first.high;
    row.ibLow = first.low;
    // The hour is measured in time, not in bars, so gaps do not stretch it. The end is exclusive:
    // after a first bar at 22:00, one at 22:59 counts and one at 23:00 ends the loop, which relies
    // on ascending times.
    const int64_t ibEnd = barSeconds(first.time) + 3600;
    for (int i = span.first + 1; i <= span.last; ++i) {
        const EngineBar& bar = bars[std::size_t(i)];
        if (barSeconds(bar.time) >= ibEnd)
            break;
        row.ibHigh = std::max(row.ibHigh, bar.high);
        row.ibLow = std::min(row.ibLow, bar.low);
    }
    return row;
}

} // namespace

// Cuts the bars into runs of one session day, then drops short runs. A run ends when the day index
// changes between neighbouring bars, so the bars must be in time order, or one day would yield
// several runs.
std::vector<SessionStatsWindow::SessionSpan> SessionStatsWindow::sessionSpans(const std::vector<EngineBar>& bars,
                                                                         int rollHour)
{
    std::vector<SessionSpan> runs;
    for (int i = 0; i < int(bars.size()); ++i) {
        const int64_t day = studies::sessionDayIndex(bars[std::size_t(i)].time, rollHour);
        if (runs.empty() || runs.back().day != day)
            runs.push_back({day, i, i});
        else
            runs.back().last = i;
    }
    if (runs.size() < 2)
        return runs;
    std::vector<int> counts;
    counts.reserve(runs.size());
    for (const SessionSpan& run : runs)
        counts.push_back(run.last - run.first + 1);
    std::sort(counts.begin(), counts.end());
    // Half the median length, at least 1. Runs of 276, 280, 12, 278 and 40 bars have a median of
    // 276 and a floor of 138, so the 12 is dropped.
    const int floor = std::max(1, counts[counts.size() / 2] / 2);
    std::vector<SessionSpan> kept;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The newest run stays whatever its length, because a session that has just begun has few
        // bars; in the example above the 40 stays.
        if (i + 1 == runs.size() || runs[i].last - runs[i].first + 1 >= floor)
            kept.push_back(runs[i]);
    }
    return kept;
}

std::vector<SessionLevels> SessionStatsWindow::sessionLevels(const std::vector<EngineBar>& bars, int rollHour,
                                                             int64_t nowSec)
{
    std::vector<SessionLevels> rows;
    const std::vector<SessionSpan> runs = sessionSpans(bars, rollHour);
    const int64_t today = studies::sessionDayIndex(nowSec, rollHour);
    for (auto it = runs.rbegin(); it != runs.rend() && rows.size() < std::size_t(kMaxRows); ++it) {
        SessionLevels row = levelsOf(bars, *it);
        row.isToday = it->day == today;
        if (row.isToday) {
            row.label = QStringLiteral("Today");
        } else {
            // Noon after the roll: a futures session opening Sunday 22:00 UTC is Monday's.
            const int64_t noon = (it->day * 24 + rollHour + 12) * 3600;
            // With a roll hour of 22 the computed time is 10:00 UTC on the next calendar date,
            // with 0 it is 12:00 UTC on the same date. Reading it in UTC keeps the label
            // independent of the machine's zone.
            row.label = localizedDate(QDateTime::fromSecsSinceEpoch(noon, Qt::UTC).date(), QStringLiteral("ddd MMM-d"));
        }
        rows.push_back(row);
    }
    return rows;
}

SessionStatsWindow::SessionStatsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), symbolBus_(symbolBus), nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(640, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (symbolBus_) {
        symbol_ = symbolBus_->symbol();
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &SessionStatsWindow::onSymbolChanged);
    }
    if (symbol_.isEmpty())
        symbol_ = QLatin1String(kDefaultSymbol);
    seriesId_ = fnv1a64(symbol_);
    tickTimer_ = new QTimer(this);
    connect(tickTimer_, &QTimer::timeout, this, &SessionStatsWindow::onTick);
    tickTimer_->start(1000);
    // Must exist before recompute() below, because noteLevels() asks whether it is active. It is
    // not started here; noteLevels() does that.
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(33);
    connect(flashTimer_, &QTimer::timeout, this, &SessionStatsWindow::onFlashTick);
    recompute();
}

bool SessionStatsWindow::isFlashTimerActive() const
{
    return flashTimer_->isActive();
}

void SessionStatsWindow::onSymbolChanged(const QString& symbol)
{
    // Ignoring an empty name means symbol_ is never empty after construction.
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    symbol_ = symbol;
    seriesId_ = fnv1a64(symbol_);
    recompute();
    update();
}

void SessionStatsWindow::onTick()
{
    // A hidden panel does not query the engine; it catches up on the first tick after it is shown.
    if (!isVisible())
        return;
    recompute();
    update();
}

void SessionStatsWindow::onFlashTick()
{
    const int64_t now = nowMs_();
    const bool showing = std::any_of(flashDeadlines_.cbegin(), flashDeadlines_.cend(),
                                     [now](int64_t deadline) { return deadline > now; });
    // Repaints even when no deadline lies ahead: this last pass clears the end of the flash before
    // the timer stops.
    update();
    if (!showing)
        flashTimer_->stop();
}

void SessionStatsWindow::recompute()
{
    // Cleared before anything can fail, so a null engine, an EngineError or an empty reply leaves
    // no rows and paintEvent() shows its notice instead of old levels. Repainting is up to the
    // caller.
    rows_.clear();
    if (!engine_)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getDecimatedBars(kBucketCount, seriesId_);
    } catch (const EngineError&) {
        return;
    }
    if (bars.empty())
        return;
    rollHour_ = sessionTemplateFor(symbol_)->rollHour;
    const int64_t now = nowMs_();
    rows_ = sessionLevels(bars, rollHour_, now / 1000);
    lastBarTimeMs_ = barSeconds(bars.back().time) * 1000;
    if (!rows_.empty())
        noteLevels(now);
}

void SessionStatsWindow::noteLevels(int64_t now)
{
    for (const SessionLevels& row : rows_) {
        const std::pair<const char*, double> levels[] = {{":hod", row.hod}, {":lod", row.lod}, {":vwap", row.vwap}};
        for (const auto& [suffix, value] : levels) {
            const QString key = levelKey(row.label, suffix);
            const auto old = values_.constFind(key);
            // A key seen for the first time has nothing to compare with and does not flash. A VWAP
            // going from 102 to 102.25 gets direction 1 and a deadline kFlashMs from now; 1e-9
            // hides floating-point noise.
            if (old != values_.cend() && std::abs(*old - value) > 1e-9) {
                flashDeadlines_.insert(key, now + kFlashMs);
                flashDirections_.insert(key, value > *old ? 1 : -1);
            }
            // Comes after the comparison, because the insert overwrites the old value and may
            // invalidate the iterator.
            values_.insert(key, value);
        }
    }
    if (!flashDeadlines_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
}

void SessionStatsWindow::paintEvent(QPaintEvent*)
{
    const UiPalette& p = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect r = rect();
    painter.fillRect(r, p.appBackground);
    const int64_t now = nowMs_();

    dense::ColoredText status;
    if (rows_.empty()) {
        // 0 means no empty period is running. The first empty paint starts one, and after
        // kLoadingMs the pill turns from LOADING to NO BARS; the notice below uses the same test,
        // so both change together. A paint with rows resets it, giving a later gap its own period.
        if (emptySinceMs_ == 0)
            emptySinceMs_ = now;
        status = now - emptySinceMs_ <= kLoadingMs ? dense::ColoredText{translate(QStringLiteral("LOADING")), p.textMuted}
                                                   : dense::ColoredText{translate(QStringLiteral("NO BARS")), p.textDim};
    } else {
        emptySinceMs_ = 0;
        status = panelStatusPill(lastBarTimeMs_, true, QString(), now);
    }
    const int h = dense::drawPanelHeader(painter, r.width(), translate(QStringLiteral("SESSION STATS - %1")).arg(symbol_),
                                         status.text, status.color, {}, true);
    if (rows_.empty()) {
        const QString notice =
            now - emptySinceMs_ <= kLoadingMs
                ? translate(QStringLiteral("Awaiting session bars..."))
                : translate(QStringLiteral(
                      "No session bars for this symbol yet - nothing has been ingested to group."));
        dense::drawEmptyState(painter, QRect(16, h, r.width() - 32, r.height() - h), notice);
        return;
    }

    const int y0 = dense::drawSectionHeader(painter, 10, h + 4, r.width() - 20,
                                            QStringLiteral("KEY LEVELS - LAST 6 SESSIONS"), 15);
    // The last column starts at x = 538 and 10 px stay free on the right, hence 548. A width of
    // 800 gives it 252 px and the table 780; at 620 or less they are 72 and 600.
    const int lastWidth = std::max(72, r.width() - 548);
    const int tableWidth = r.width() - 548 > 72 ? r.width() - 20 : 600;

    painter.save();
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    painter.setPen(p.accent);
    // The row loop repeats these offsets, so both must move together. The Range heading is 56 px
    // wide, its cell 60 px with the text inset by 4, so both end at x = 324.
    const struct {
        const char* text;
        int x;
        int width;
        Qt::Alignment align;
    } columns[] = {
        {"Session", 10, 114, Qt::AlignLeft},  {"HOD", 128, 66, Qt::AlignRight},   {"LOD", 198, 66, Qt::AlignRight},
        {"Range", 268, 56, Qt::AlignRight},   {"VWAP", 328, 66, Qt::AlignRight},  {"IB-Hi", 398, 66, Qt::AlignRight},
        {"IB-Lo", 468, 66, Qt::AlignRight},   {"Lo->Hi", 538, lastWidth - 4, Qt::AlignHCenter},
    };
    for (const auto& column : columns)
        drawText(painter, QRect(column.x, y0, column.width, 18), column.align | Qt::AlignVCenter,
                         QString::fromLatin1(column.text));
    painter.setPen(QPen(p.hairline, 1));
    painter.drawLine(10, y0 + 18, tableWidth + 10, y0 + 18);

    double rangeScale = 0.0;
    for (const SessionLevels& row : rows_)
        rangeScale = std::max(rangeScale, row.range);
    // Avoids a division by zero when the sessions shown are all flat; their rows then get t = 0.
    if (rangeScale <= 0)
        rangeScale = 1.0;

    const bool light = isLightTheme();
    const QColor heatLow = light ? QColor(0xf3, 0xc4, 0xbe) : QColor(0x5a, 0x18, 0x1a);
    const QColor heatMid = light ? QColor(0xf1, 0xed, 0xe7) : QColor(0x12, 0x12, 0x16);
    const QColor heatHigh = light ? QColor(0xc0, 0xd4, 0xef) : QColor(0x16, 0x32, 0x5e);
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    const auto cell = [&painter](const QRect& box, const QColor& color, int weight, Qt::Alignment align,
                                 const QString& text) {
        painter.setFont(dense::painterFont(painter, 9, weight));
        painter.setPen(color);
        drawText(painter, box, align | Qt::AlignVCenter, text);
    };
    for (int i = 0; i < int(rows_.size()); ++i) {
        const int y = y0 + 22 + 17 * i;
        // Stops before a row would enter the bottom 17 px, kept for the legend. With y0 = 60 and a
        // height of 160, rows start at 82, 99 and 116; the next would end at 150, past 143.
        if (y + 17 > r.height() - 17)
            break;
        const SessionLevels& row = rows_[std::size_t(i)];
        const QString hodKey = levelKey(row.label, ":hod");
        dense::paintFlashRow(painter, QRect(10, y, tableWidth, 17), i, flashDeadlines_.value(hodKey, 0),
                             flashDirections_.value(hodKey, 0), now);
        // The label is the row's key as well: only its painted form is in the language shown.
        cell(QRect(10, y, 114, 17), row.isToday ? p.accent : p.textSecondary, row.isToday ? 700 : 400, Qt::AlignLeft,
             row.isToday ? translate(row.label) : row.label);
        cell(QRect(128, y, 66, 17), p.positive, 400, Qt::AlignRight, number(row.hod));
        cell(QRect(198, y, 66, 17), p.negative, 400, Qt::AlignRight, number(row.lod));
        // Share of the widest range shown. A range of 10 against 40 gives 0.25, halfway from
        // heatLow to heatMid, because the factor 2 below stretches each half of the scale to 0..1.
        const double t = std::clamp(row.range / rangeScale, 0.0, 1.0);
        const QRect rangeCell(268, y, 60, 17);
        painter.fillRect(rangeCell, t < 0.5 ? dense::lerpColor(heatLow, heatMid, 2 * t)
                                            : dense::lerpColor(heatMid, heatHigh, 2 * (t - 0.5)));
        cell(rangeCell.adjusted(0, 0, -4, 0), p.textPrimary, row.isToday ? 700 : 400, Qt::AlignRight,
             number(row.range));
        cell(QRect(328, y, 66, 17), p.magenta, 400, Qt::AlignRight, number(row.vwap));
        cell(QRect(398, y, 66, 17), p.textMuted, 400, Qt::AlignRight, number(row.ibHigh));
        cell(QRect(468, y, 66, 17), p.textMuted, 400, Qt::AlignRight, number(row.ibLow));
        dense::drawRangeBar(painter, QRect(540, y + 4, lastWidth - 6, 9), row.lod, row.hod,
                            row.isToday ? row.vwap : row.hod, row.vwap, row.isToday ? p.accent : p.textMuted);
    }
    painter.restore();

    const QString grouping = translate(rollHour_ != 0 ? QStringLiteral("futures day, 22:00 UTC roll") : QStringLiteral("UTC day"));
    dense::drawLegendFooter(painter, r,
                            translate(QStringLiteral("sessions grouped by bar timestamps (%1) - HOD/LOD = session high/low - "
                                                     "VWAP across session bars - IB = first 60 real minutes from session open"))
                                .arg(grouping),
                            {{QStringLiteral("HOD"), p.positive},
                             {QStringLiteral("LOD"), p.negative},
                             {QStringLiteral("VWAP"), p.magenta},
                             {translate(QStringLiteral("today")), p.accent}},
                            true);
}

} // namespace veltrane
