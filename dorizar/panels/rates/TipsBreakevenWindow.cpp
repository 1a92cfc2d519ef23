/*
 * Turns an answer's tenor rows into a table of yields with one bar per tenor, all bars on one
 * scale. readAnswer replaces the held rows, compares each breakeven with the last one seen for
 * that tenor, and notes a flash deadline and direction where it moved. The flash timer then asks
 * for repaints until no deadline lies ahead, while paintPanel only reads what readAnswer left.
 * Reading, ticking and painting take the time from the same clock_, so a deadline is judged by the
 * clock that set it.
 */
#include "panels/rates/TipsBreakevenWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp has to come before the
// cast, because converting a double outside the int range is undefined; 1e12 ends as the largest
// int.
int readChangeBps(const QJsonValue& value)
{
    const double bps = readNumber(value);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::round(bps), lowest, highest));
}

TipsBreakevenWindow::TipsBreakevenWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kTipsBreakevenPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash},
                  parent),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(360, 240);
    // Qt no longer clears the widget before a paint, so paintPanel must cover the whole rect,
    // which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashIntervalMs);
    connect(flashTimer_, &QTimer::timeout, this, &TipsBreakevenWindow::onFlashTick);
}

bool TipsBreakevenWindow::flashTimerActive() const
{
    return flashTimer_->isActive();
}

bool TipsBreakevenWindow::readAnswer(const QJsonObject& answer)
{
    date_ = answer.value(QStringLiteral("date")).toString();
    bool hasBreakeven = false;
    bool hasReal = false;
    heroBreakeven_ = readNumber(answer.value(QStringLiteral("hero_breakeven")), &hasBreakeven);
    heroReal_ = readNumber(answer.value(QStringLiteral("hero_real")), &hasReal);
    // The two headline figures count only as a pair: if either is missing, both stay blank in the
    // strip.
    hasHero_ = hasBreakeven && hasReal;
    std::vector<TipsTenorRow> rows;
    for (const QJsonValue& element : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject object = element.toObject();
        TipsTenorRow row;
        row.tenor = object.value(QStringLiteral("tenor")).toString();
        // The tenor is the key of the flash tables, so a row without one is dropped.
        if (row.tenor.isEmpty())
            continue;
        row.nominal = readNumber(object.value(QStringLiteral("nominal")));
        row.real = readNumber(object.value(QStringLiteral("real")));
        row.breakeven = readNumber(object.value(QStringLiteral("breakeven")));
        row.changeBps = readChangeBps(object.value(QStringLiteral("change_bps")));
        rows.push_back(row);
    }
    const qint64 now = clock_();
    bool flashed = false;
    for (const TipsTenorRow& row : rows) {
        // A tenor seen for the first time has nothing to compare with and does not flash. A held
        // 2.31 against a new 2.34 sets direction 1 and a deadline 400 ms ahead; the comparison is
        // exact, so a move too small for the two decimals shown flashes too. A missing breakeven
        // was read as 0 and counts as a fall from a positive one.
        const auto held = previousBreakevens_.constFind(row.tenor);
        if (!previousBreakevens_.isEmpty() && held != previousBreakevens_.constEnd() && *held != row.breakeven) {
            flashDeadlines_[row.tenor] = now + kFlashMs;
            flashDirections_[row.tenor] = row.breakeven > *held ? 1 : -1;
            flashed = true;
        }
        // Stored after the comparison, or no change would be noticed. A tenor absent from an
        // answer keeps its last figure and is compared with it on its return.
        previousBreakevens_[row.tenor] = row.breakeven;
    }
    if (flashed && !flashTimer_->isActive())
        flashTimer_->start();
    // The new rows replace the old even when there are none, and the panel then falls back to its
    // notice.
    rows_ = std::move(rows);
    return !rows_.empty();
}

void TipsBreakevenWindow::onFlashTick()
{
    // Asked for on the stopping tick as well, so that the last repaint comes after the deadlines
    // and leaves no row lit. At 33 ms a tick, a 400 ms flash takes about 13 ticks.
    markContentDirty();
    const qint64 now = clock_();
    if (std::none_of(flashDeadlines_.cbegin(), flashDeadlines_.cend(), [now](qint64 deadline) { return deadline > now; }))
        flashTimer_->stop();
}

void TipsBreakevenWindow::paintPanel(QPainter& painter, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    const qint64 now = clock_();
    const int w = rect.width();
    const bool held = !rows_.empty();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText status =
        cardHeaderStatus(held && frame_.status == QLatin1String(kFrameLive), frame_.lastOkMs, frame_.errorText, frame_.status);
    std::vector<dense::StatItem> stats;
    if (held) {
        // At zero the strip's own text colour (an invalid colour).
        const auto statColor = [](double v) { return v == 0 ? QColor() : signColor(v); };
        stats = {{QStringLiteral("10Y BREAKEVEN"), hasHero_ ? QString::asprintf("%.2f%%", heroBreakeven_) : QString(),
                  statColor(heroBreakeven_)},
                 {QStringLiteral("10Y REAL YIELD"), hasHero_ ? QString::asprintf("%.2f%%", heroReal_) : QString(),
                  statColor(heroReal_)}};
    }
    const int h = dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("TIPS BREAKEVEN"), QString(), stats,
                                                  status.text, status.color);
    if (!held)
        return drawCardNotice(painter, rect, h,
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                    : QStringLiteral("Awaiting Treasury curves..."));

    const int bandBottom = dense::drawSectionHeader(painter, 10, h + 4, w - 20, QStringLiteral("TENOR CURVE"), 15);
    // The scale spans the nominal and real yields of all rows, even those that will not fit, so
    // the bars do not rescale with the panel's height.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TipsTenorRow& row : rows_) {
        lo = std::min({lo, row.nominal, row.real});
        hi = std::max({hi, row.nominal, row.real});
    }
    // The bar column takes the width the fixed columns leave: 62 px at the minimum width of 360.
    // Below 338 it would be narrower than 40 px and is dropped, and the change column moves left
    // to 232.
    const int range = w - 298 >= 40 ? w - 298 : 0;
    painter.setFont(cardFont(painter, 8, 700));
    painter.setPen(palette.accent);
    constexpr int kHeadingFlags = Qt::AlignVCenter;
    drawText(painter, QRect(10, bandBottom, 40, 14), kHeadingFlags | Qt::AlignLeft, translate(QStringLiteral("Tenor")));
    drawText(painter, QRect(56, bandBottom, 50, 14), kHeadingFlags | Qt::AlignRight, translate(QStringLiteral("Nominal")));
    drawText(painter, QRect(112, bandBottom, 50, 14), kHeadingFlags | Qt::AlignRight, translate(QStringLiteral("Real")));
    drawText(painter, QRect(168, bandBottom, 58, 14), kHeadingFlags | Qt::AlignRight, translate(QStringLiteral("Breakevn")));
    if (range > 0)
        drawText(painter, QRect(232, bandBottom, range - 6, 14), kHeadingFlags | Qt::AlignHCenter,
                         translate(QStringLiteral("Real-Nom")));
    drawText(painter, QRect(232 + range, bandBottom, 50, 14), kHeadingFlags | Qt::AlignRight,
                     translate(QStringLiteral("Chg bps")));

    int y = bandBottom + 15;
    int index = 0;
    for (const TipsTenorRow& row : rows_) {
        // Only whole rows are drawn, and the bottom 17 px stay free of them. At a height of 240
        // the last row can start at 205.
        if (y + 18 > rect.height() - 17)
            break;
        dense::paintFlashRow(painter, QRect(10, y, w - 20, 18), index++, flashDeadline(row.tenor),
                             flashDirection(row.tenor), now);
        drawCardText(painter, QRect(10, y, 40, 18), kHeadingFlags | Qt::AlignLeft, row.tenor, palette.textPrimary, 9, 700);
        drawCardText(painter, QRect(56, y, 50, 18), kHeadingFlags | Qt::AlignRight, QString::asprintf("%.2f", row.nominal),
                     palette.textMuted, 9, 400);
        // Only the pen is set here; the text takes the font the painter holds at this point, so
        // reordering the calls around it can change its look.
        painter.setPen(signColor(row.real));
        drawText(painter, QRect(112, y, 50, 18), kHeadingFlags | Qt::AlignRight, QString::asprintf("%.2f", row.real));
        drawCardText(painter, QRect(168, y, 58, 18), kHeadingFlags | Qt::AlignRight,
                     QString::asprintf("%.2f%%", row.breakeven), signColor(row.breakeven), 9, 700);
        if (range > 0) {
            // When all yields are equal there is no span to place a bar on, and a dash stands in.
            // The bar's ends are sorted because real may exceed nominal, while its colour follows
            // the breakeven as delivered.
            if (lo < hi) {
                dense::drawRangeBar(painter, QRect(234, y + 5, range - 8, 8), lo, hi, std::max(row.nominal, row.real),
                                    std::min(row.nominal, row.real), row.breakeven >= 0 ? palette.positive : palette.negative);
            } else {
                drawCardText(painter, QRect(232, y, range - 6, 18), Qt::AlignCenter, QStringLiteral("-"),
                             palette.textMuted, 9, 400);
            }
        }
        drawCardText(painter, QRect(232 + range, y, 50, 18), kHeadingFlags | Qt::AlignRight,
                     QString::asprintf("%+d", row.changeBps), signColor(row.changeBps), 9, 400);
        y += 18;
    }
    dense::drawLegendFooter(painter, rect,
                            translate(QStringLiteral("nominal minus real = breakeven inflation%1"))
                                .arg(date_.isEmpty() ? QString() : QStringLiteral(" - %1").arg(date_)),
                            {{translate(QStringLiteral("rose")), palette.positive},
                             {translate(QStringLiteral("fell")), palette.negative}},
                            true);
}

} // namespace veltrane
