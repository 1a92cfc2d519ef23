/*
 * Paints a morning summary from two sources: a two-second tick reads the macro tiles from the
 * engine, and three backend replies fill the columns. Each reply is parsed, ordered and cut to a
 * few rows in its own slot, and painting only reads the stored results. A malformed reply, or one
 * with an empty list, leaves the earlier rows in place. The feeds share one time of last success,
 * but each has its own error text. A faster timer repaints while a changed tile's flash fades,
 * then stops itself.
 */
#include "panels/briefings/DailyBriefingWindow.h"

#include "panels/briefings/EarningsReportTime.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kBriefingTimeoutMs = 9000;
constexpr int kTickMs = 2000;
constexpr int kFlashTickMs = 33;
// Thirty ticks of 2000 ms make one backend fetch a minute, while the engine is read on every tick.
constexpr int kTicksPerFetch = 30;
// At one repaint per 33 ms, a flash is seen for about four frames.
constexpr int kFlashMs = 120;
constexpr size_t kMacroPoints = 30;
constexpr size_t kGapperRows = 5;
constexpr size_t kEarningRows = 5;
constexpr size_t kEconRows = 6;
// Large enough to sort behind real day counts, and positive, so that onEarningsFetched() does not
// drop the entry as already reported.
constexpr double kNullDays = 1e9;
const QString kBadJson = QStringLiteral("bad json");

// The answer's object, or nothing when the body is not one.
bool readObject(const QByteArray& body, QJsonObject& out)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that fails to parse gives a null document, so this one test covers both broken JSON
    // and valid JSON of another shape, such as [1]. `out` is left untouched in either case.
    if (!document.isObject())
        return false;
    out = document.object();
    return true;
}

// Expects the gap in percent, not as a fraction. The gap is tested before the volume: 2.0 with
// rvol 5 is "Gap Up", while 1.99 with rvol 3 is "Unusual Vol".
QString gapperTag(double gapPct, double rvol)
{
    if (gapPct >= 2.0)
        return QStringLiteral("Gap Up");
    if (gapPct <= -2.0)
        return QStringLiteral("Gap Dn");
    if (rvol >= 3.0)
        return QStringLiteral("Unusual Vol");
    return QStringLiteral("Mover");
}

// Only a number is a day: a null, missing or odd count is no date and sorts last, never
// as a report due today.
double daysToReport(const QJsonObject& entry)
{
    const QJsonValue value = entry.value(QLatin1String("days_to_report"));
    return value.isDouble() ? value.toDouble() : kNullDays;
}

} // namespace

DailyBriefingWindow::DailyBriefingWindow(EngineHandle* engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    setMinimumSize(820, 540);
    // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
    // widget itself, which it does with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The fetchers and timers are children of this window, so Qt deletes them with it and the
    // destructor has nothing to do.
    moversFetcher_ = new PanelDataFetcher(this);
    earningsFetcher_ = new PanelDataFetcher(this);
    econFetcher_ = new PanelDataFetcher(this);
    connect(moversFetcher_, &PanelDataFetcher::fetched, this, &DailyBriefingWindow::onGappersFetched);
    connect(earningsFetcher_, &PanelDataFetcher::fetched, this, &DailyBriefingWindow::onEarningsFetched);
    connect(econFetcher_, &PanelDataFetcher::fetched, this, &DailyBriefingWindow::onEconFetched);
    // Builds one failure handler per feed around a pointer to that feed's error member. The
    // pointer stays valid because the connections have this window as their receiver and end with
    // it. A failure changes only the error text; the rows and lastOkMs_ stay as they were.
    const auto storeFailure = [this](QString* error) {
        return [this, error](const QString& reason) {
            *error = reason;
            update();
        };
    };
    connect(moversFetcher_, &PanelDataFetcher::failed, this, storeFailure(&gappersError_));
    connect(earningsFetcher_, &PanelDataFetcher::failed, this, storeFailure(&earningsError_));
    connect(econFetcher_, &PanelDataFetcher::failed, this, storeFailure(&econError_));

    tickTimer_ = new QTimer(this);
    connect(tickTimer_, &QTimer::timeout, this, &DailyBriefingWindow::onTick);
    tickTimer_->start(kTickMs);
    flashTimer_ = new QTimer(this);
    // Only configured here; refreshMacro() starts it when a value changes.
    flashTimer_->setInterval(kFlashTickMs);
    connect(flashTimer_, &QTimer::timeout, this, &DailyBriefingWindow::onFlashTick);

    refreshMacro();
    fetchAll();
}

DailyBriefingWindow::~DailyBriefingWindow() = default;

int64_t DailyBriefingWindow::nowMs()
{
    return dense::nowMs();
}

bool DailyBriefingWindow::flashRunning() const
{
    return flashTimer_->isActive();
}

void DailyBriefingWindow::fetchAll()
{
    moversFetcher_->fetch(QStringLiteral("/api/panels/market-movers"), kBriefingTimeoutMs);
    earningsFetcher_->fetch(QStringLiteral("/api/panels/earnings-calendar"), kBriefingTimeoutMs);
    econFetcher_->fetch(QStringLiteral("/api/calendar"), kBriefingTimeoutMs);
}

void DailyBriefingWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window fetches at once, so the count restarts and the next periodic fetch comes
    // a full thirty ticks later.
    tickCount_ = 0;
    fetchAll();
}

// Rebuilds the tiles from nothing on each call. A series that throws or has no bars simply has no
// tile this time, but its entry in lastValue_ remains, so it flashes if it returns with a
// different value. Without an engine there are no tiles.
void DailyBriefingWindow::refreshMacro()
{
    macroTiles_.clear();
    if (!engine_)
        return;
    const int64_t now = nowMs();
    bool flashArmed = false;
    for (const BriefingMacroSeries& series : briefingMacroSeries) {
        const QString label = QString::fromLatin1(series.label);
        std::vector<EngineBar> bars;
        try {
            // The series is looked up by the hash of its label, so changing a caption in
            // briefingMacroSeries also changes which series is read.
            bars = engine_->getDecimatedBars(kMacroPoints, fnv1a64(label));
        } catch (const EngineError&) {
            continue;
        }
        if (bars.empty())
            continue;
        const double value = bars.back().close;
        const double first = bars.front().close;
        // The change runs from the first to the last bar returned, not from the previous tick: 100
        // to 102.5 gives +2.5. A first close of zero or less gives 0 instead of a meaningless
        // division.
        macroTiles_.push_back({label, value, first > 0.0 ? (value / first - 1.0) * 100.0 : 0.0,
                               QString::fromLatin1(series.format)});
        const auto previous = lastValue_.constFind(label);
        // The first value seen for a label has nothing to compare with and does not flash. The
        // small tolerance keeps rounding noise from counting as a move.
        if (previous != lastValue_.constEnd() && std::abs(*previous - value) > 1e-9) {
            flashUntil_.insert(label, now + kFlashMs);
            flashDir_.insert(label, value > *previous ? 1 : -1);
            flashArmed = true;
        }
        lastValue_.insert(label, value);
    }
    // Calling start() on a running QTimer would restart its interval, so a timer that is already
    // active is left alone.
    if (flashArmed && !flashTimer_->isActive())
        flashTimer_->start();
}

void DailyBriefingWindow::onTick()
{
    refreshMacro();
    // While the window is hidden the count still wraps but nothing is fetched; showEvent() makes
    // up for it. The macro tiles above are refreshed either way.
    if (++tickCount_ >= kTicksPerFetch) {
        tickCount_ = 0;
        if (isVisible())
            fetchAll();
    }
    update();
}

void DailyBriefingWindow::onFlashTick()
{
    const int64_t now = nowMs();
    const bool live = std::any_of(flashUntil_.cbegin(), flashUntil_.cend(), [now](int64_t until) { return until > now; });
    // The repaint comes even when no flash is left, because that last one removes the tint. For a
    // change at 0 ms, ticks near 33, 66 and 99 ms still find it live; the one near 132 ms repaints
    // without it and stops the timer. Expired entries can stay in the map, since their times no
    // longer pass the test.
    update();
    if (!live)
        flashTimer_->stop();
}

void DailyBriefingWindow::onGappersFetched(const QByteArray& body)
{
    QJsonObject object;
    if (!readObject(body, object)) {
        gappersError_ = kBadJson;
        update();
        return;
    }
    // Any JSON object counts as a success, even one without rows. The time is shared by the three
    // feeds, but only this feed's error is cleared.
    lastOkMs_ = nowMs();
    gappersError_.clear();
    const QJsonArray rows = object.value(QLatin1String("rows")).toArray();
    // An empty list keeps the previous gappers on screen. The cleared error shows at the next
    // repaint, which onTick() requests.
    if (rows.isEmpty())
        return;
    std::vector<BriefingGapper> gappers;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString symbol = row.value(QLatin1String("symbol")).toString();
        // An element that is not an object converts to an empty one, so it has no symbol and is
        // skipped here too.
        if (symbol.isEmpty())
            continue;
        // The backend sends a fraction while gapperTag() and the painting use percent: 0.03
        // becomes 3.0. A missing rvol reads as 0 and never earns the volume tag.
        const double gapPct = row.value(QLatin1String("gap_pct")).toDouble() * 100.0;
        gappers.push_back({symbol, gapPct, gapperTag(gapPct, row.value(QLatin1String("rvol")).toDouble())});
    }
    // Sorting by size without sign puts -9% ahead of +5%. Equal gaps keep the backend's order.
    std::stable_sort(gappers.begin(), gappers.end(), [](const BriefingGapper& a, const BriefingGapper& b) {
        return std::abs(a.gapPct) > std::abs(b.gapPct);
    });
    // The cut has to follow the sort, or it would keep the first five received instead of the five
    // largest.
    if (gappers.size() > kGapperRows)
        gappers.resize(kGapperRows);
    gappers_ = std::move(gappers);
    update();
}

void DailyBriefingWindow::onEarningsFetched(const QByteArray& body)
{
    QJsonObject object;
    if (!readObject(body, object)) {
        earningsError_ = kBadJson;
        update();
        return;
    }
    lastOkMs_ = nowMs();
    earningsError_.clear();
    const QJsonArray array = object.value(QLatin1String("entries")).toArray();
    if (array.isEmpty())
        return;
    // Each entry travels with its day count, which is then worked out once. The comparator looks
    // only at that number, as QJsonObject has no ordering, and the stable sort keeps the backend's
    // order within a day.
    std::vector<std::pair<double, QJsonObject>> entries;
    for (const QJsonValue& value : array) {
        const QJsonObject entry = value.toObject();
        const double days = daysToReport(entry);
        // Reports already out (a negative count) are not the soonest ahead.
        if (days < 0.0)
            continue;
        entries.emplace_back(days, entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BriefingEarning> rows;
    for (const auto& [days, entry] : entries) {
        // Entries without a symbol are passed over before the limit is checked, so they do not use
        // up one of the five places.
        const QString symbol = entry.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        const QJsonValue estimate = entry.value(QLatin1String("eps_estimate"));
        rows.push_back({symbol, earningsReportTimeCode(entry.value(QLatin1String("time_of_day")).toString(), QStringLiteral("—")),
                        estimate.isNull() ? translate(QStringLiteral("est —"))
                                          : translate(QStringLiteral("est %1")).arg(QString::number(estimate.toDouble(), 'f', 2))});
        if (rows.size() >= kEarningRows)
            break;
    }
    // Unlike an empty list, a list whose entries were all filtered out does replace the old rows
    // and empties the column.
    earnings_ = std::move(rows);
    update();
}

void DailyBriefingWindow::onEconFetched(const QByteArray& body)
{
    QJsonObject object;
    if (!readObject(body, object)) {
        econError_ = kBadJson;
        update();
        return;
    }
    lastOkMs_ = nowMs();
    econError_.clear();
    const QJsonArray array = object.value(QLatin1String("events")).toArray();
    if (array.isEmpty())
        return;
    // Two lists put high impact ahead of medium while keeping the backend's order within each.
    // Events with any other impact text are dropped.
    std::vector<BriefingEconEvent> high;
    std::vector<BriefingEconEvent> medium;
    for (const QJsonValue& value : array) {
        const QJsonObject event = value.toObject();
        const QString impact = event.value(QLatin1String("impact")).toString();
        const QString time = event.value(QLatin1String("time")).toString();
        const QString name = event.value(QLatin1String("event")).toString();
        if (impact == QLatin1String("high"))
            high.push_back({time, name, QStringLiteral("High")});
        else if (impact == QLatin1String("medium"))
            medium.push_back({time, name, QStringLiteral("Med")});
    }
    std::vector<BriefingEconEvent> rows = std::move(high);
    // Medium events only fill the places left over: four high and five medium give four high and
    // two medium.
    for (BriefingEconEvent& event : medium) {
        if (rows.size() >= kEconRows)
            break;
        rows.push_back(std::move(event));
    }
    // The loop above never goes past the limit, so this matters only when the high events alone
    // exceed it: eight are cut to six.
    if (rows.size() > kEconRows)
        rows.resize(kEconRows);
    econEvents_ = std::move(rows);
    update();
}

void DailyBriefingWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const UiPalette& pal = uiPalette();
    p.fillRect(rect(), pal.appBackground);
    const int w = width() - 20;
    const int64_t now = nowMs();

    // One filled source is enough to leave the waiting screen; a column that is still empty then
    // shows its own text.
    const bool hasData = !macroTiles_.empty() || !gappers_.empty() || !earnings_.empty() || !econEvents_.empty();
    if (!hasData) {
        dense::drawPanelHeader(p, width(), QStringLiteral("DAILY BRIEFING"), translate(QStringLiteral("Awaiting feeds...")),
                               pal.textMuted);
        // A QRect built from two points includes both corners, hence the extra pixel subtracted on
        // the right and at the bottom.
        dense::drawEmptyState(p, QRect(QPoint(16, 22), QPoint(width() - 17, height() - 1)),
                              QStringLiteral("Awaiting morning feeds..."));
        return;
    }
    // Only one error fits in the header, so the first in the order gappers, earnings, econ is
    // shown.
    const QString error = !gappersError_.isEmpty()    ? gappersError_
                          : !earningsError_.isEmpty() ? earningsError_
                                                      : econError_;
    // lastOkMs_ is shared, so a success in one feed renews this time even while another feed keeps
    // failing.
    const dense::ColoredText pill = panelStatusPill(lastOkMs_, true, error, now);
    dense::drawPanelHeader(p, width(), QStringLiteral("DAILY BRIEFING"),
                           QStringLiteral("%1  %2").arg(pill.text,
                                                        localizedDate(QDate::currentDate(), QStringLiteral("ddd MMM d"))),
                           pill.color);

    int columnsTop = 26;
    if (!macroTiles_.empty()) {
        dense::drawSectionHeader(p, 10, 26, w, QStringLiteral("MACRO SNAPSHOT"), 15);
        const int n = int(macroTiles_.size());
        // n tiles have n - 1 gaps of 4 pixels. At the minimum width w is 800, so six tiles get
        // (800 - 20) / 6 = 130 pixels each; with fewer tiles each is wider. The enclosing check
        // keeps n above zero.
        const int tileWidth = (w - 4 * n + 4) / n;
        const QFont changeFont = dense::painterFont(p, 7.5, 700);
        for (int i = 0; i < n; ++i) {
            const BriefingMacroTile& tile = macroTiles_[size_t(i)];
            const QRect box(10 + i * (tileWidth + 4), 41, tileWidth, 40);
            dense::drawKpiTile(p, box, tile.label, QString::asprintf(tile.format.toLatin1().constData(), tile.value),
                               pal.textPrimary);
            const int64_t until = flashUntil_.value(tile.label, 0);
            if (now < until) {
                QColor tint = flashDir_.value(tile.label, 1) >= 0 ? pal.positive : pal.negative;
                // The tint fades with the time left, measured against 400 ms. A flash lasts
                // kFlashMs, so it starts at 120 / 400 of the full strength, an alpha of about 36,
                // and falls towards zero.
                tint.setAlpha(int(120.0 * std::min(1.0, std::max(0.0, double(until - now) / 400.0))));
                p.fillRect(box, tint);
            }
            p.setFont(changeFont);
            p.setPen(tile.changePct >= 0 ? pal.positive : pal.negative);
            drawText(p, box.adjusted(6, 0, -5, -3), Qt::AlignRight | Qt::AlignBottom,
                       QString::asprintf("%+.2f%%", tile.changePct));
        }
        // The tiles end at 81, and six more pixels separate them from the columns. With no tiles
        // the columns move up to 26.
        columnsTop = 41 + 46;
    }

    // Three columns share the width with two gaps of 8. When w is 800, G is 261 and the columns
    // start at 10, 279 and 548, which are the 10, G + 18 and 2 * G + 26 used below.
    const int G = (w - 16) / 3;
    const int rowsTop = columnsTop + 15;
    // Leaves the bottom strip free for the footer.
    const int bottomLimit = height() - 21;
    const QFont bold = dense::painterFont(p, 8.5, 700);
    const QFont normal = dense::painterFont(p, 8.5, 400);
    const auto cell = [&p](const QRect& r, const QString& text, const QFont& font, const QColor& colour,
                           Qt::Alignment align) {
        p.setFont(font);
        p.setPen(colour);
        drawText(p, r, align | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    };
    // Draws the column's header and, per fitting row, its background and `drawRow(j, y)`.
    const auto column = [&](int x, const QString& title, const QString& emptyText, int count, const auto& drawRow) {
        dense::drawSectionHeader(p, x, columnsTop, G, title, 15);
        if (count == 0) {
            dense::drawEmptyState(p, QRect(x, rowsTop, G, bottomLimit - rowsTop), emptyText);
            return;
        }
        // A row is drawn only if its lower edge fits above the footer, so none is cut in half.
        for (int j = 0; j < count && rowsTop + 16 * (j + 1) <= bottomLimit; ++j) {
            const int y = rowsTop + 16 * j;
            dense::paintRowBackground(p, QRect(x, y, G, 16), j, 0.0, 0);
            drawRow(j, y);
        }
    };
    column(10, QStringLiteral("TOP GAPPERS"), QStringLiteral("No movers"), int(gappers_.size()), [&](int j, int y) {
        const BriefingGapper& row = gappers_[size_t(j)];
        cell(QRect(14, y, 56, 16), row.symbol, bold, pal.accent, Qt::AlignLeft);
        cell(QRect(70, y, 58, 16), QString::asprintf("%+.2f%%", row.gapPct), normal,
             row.gapPct >= 0 ? pal.positive : pal.negative, Qt::AlignRight);
        // The cell ends at G + 6, four pixels inside the column's right edge. The last cells of
        // the other two columns keep the same margin, so a changed offset needs its width changed
        // with it.
        cell(QRect(132, y, G - 126, 16), row.tag, normal, pal.magenta, Qt::AlignRight);
    });
    column(G + 18, QStringLiteral("TODAY'S EARNINGS"), QStringLiteral("None today"), int(earnings_.size()),
           [&](int j, int y) {
               const BriefingEarning& row = earnings_[size_t(j)];
               cell(QRect(G + 22, y, 56, 16), row.symbol, bold, pal.accent, Qt::AlignLeft);
               const QColor whenColour = row.when == QLatin1String("BMO")   ? pal.positive
                                         : row.when == QLatin1String("AMC") ? pal.accent
                                                                            : pal.textMuted;
               cell(QRect(G + 78, y, 44, 16), row.when, normal, whenColour, Qt::AlignLeft);
               cell(QRect(G + 122, y, G - 108, 16), row.estimate, normal, pal.textMuted, Qt::AlignRight);
           });
    column(2 * G + 26, QStringLiteral("ECON EVENTS"), QStringLiteral("None scheduled"), int(econEvents_.size()),
           [&](int j, int y) {
               const BriefingEconEvent& row = econEvents_[size_t(j)];
               cell(QRect(2 * G + 30, y, 50, 16), row.time, normal, pal.textMuted, Qt::AlignLeft);
               cell(QRect(2 * G + 80, y, G - 98, 16), row.event, normal, pal.textPrimary, Qt::AlignLeft);
               // These strings are the ones onEconFetched() stores, not the backend's lower-case
               // words, so both places must change together.
               const QColor impactColour = row.impact == QLatin1String("High")  ? pal.negative
                                           : row.impact == QLatin1String("Med") ? pal.accent
                                                                                : pal.textMuted;
               cell(QRect(3 * G - 18, y, 40, 16), row.impact, bold, impactColour, Qt::AlignRight);
           });

    // The legend names colours chosen separately in the code above; a colour changed there has to
    // be changed here as well.
    dense::drawLegendFooter(p, rect(), QStringLiteral("morning brief - macro / gappers / earnings / econ - computed"),
                            {{QStringLiteral("up/BMO/buy"), pal.positive},
                             {QStringLiteral("down/high-impact"), pal.negative},
                             {QStringLiteral("AMC/med"), pal.accent}});
}

} // namespace veltrane
