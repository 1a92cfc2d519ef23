/*
 * Turns each polled fiscal answer into three headline tiles and the rows below them, and lets a
 * tile change colour briefly when its figure moves. An answer fills the figures with their
 * presence flags, compares each headline with the last value seen, and appends to the tile
 * histories. Painting is const: it reads those fields and the clock and decides colours afresh
 * each time. Two timers ask for repaints, a slow one that runs throughout and a fast one that runs
 * while a flash deadline lies ahead. The comparison with old values has to come before the stored
 * state is renewed.
 */
#include "panels/rates/TreasuryFiscalWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

TreasuryFiscalWindow::TreasuryFiscalWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kTreasuryFiscalPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::Hyphen},
                  parent),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(520, 320);
    // Qt no longer clears the background before a paint, so the painting has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    flashTimer_ = new QTimer(this);
    // Only the interval is set here. readAnswer() starts this timer when a flash is due and
    // onFlashTick() stops it, so an idle panel does not repaint 30 times a second.
    flashTimer_->setInterval(kFlashIntervalMs);
    connect(flashTimer_, &QTimer::timeout, this, &TreasuryFiscalWindow::onFlashTick);
    clockTimer_ = new QTimer(this);
    // The status pill ages with the clock.
    connect(clockTimer_, &QTimer::timeout, this, &PerfPanel::markContentDirty);
    clockTimer_->start(kClockIntervalMs);
}

bool TreasuryFiscalWindow::flashTimerActive() const
{
    return flashTimer_->isActive();
}

// An absent figure leaves previous_ untouched, so it is compared with its last known value when it
// returns: 4.0, then missing, then 4.1 flashes upward, provided another headline kept seeded_ true
// in between.
void TreasuryFiscalWindow::noteChange(Headline which, bool present, double value, qint64 nowMs)
{
    if (!present)
        return;
    // On the first answer seeded_ is still false, so that answer sets the baseline without a
    // flash.
    if (seeded_ && std::fabs(value - previous_[which]) > 1e-9) {
        flashDeadlines_[which] = nowMs + kFlashMs;
        flashDirections_[which] = value > previous_[which] ? 1 : -1;
    }
    previous_[which] = value;
}

// The new value goes in before the oldest is dropped, so a full history reaches 65 entries for a
// moment and settles at 64.
void TreasuryFiscalWindow::pushHistory(Headline which, double value)
{
    std::vector<double>& history = histories_[which];
    history.push_back(value);
    if (history.size() > kHistoryLimit)
        history.erase(history.begin());
}

bool TreasuryFiscalWindow::readAnswer(const QJsonObject& answer)
{
    totalDebt_ = readNumber(answer.value(QStringLiteral("total_debt_usd")), &hasTotalDebt_);
    bool hasPublic = false;
    bool hasIntragov = false;
    heldByPublic_ = readNumber(answer.value(QStringLiteral("debt_held_public_usd")), &hasPublic);
    intragov_ = readNumber(answer.value(QStringLiteral("intragov_usd")), &hasIntragov);
    // Both parts are needed because each share is worked out from their sum.
    hasComposition_ = hasPublic && hasIntragov;
    debtRecordDate_ = answer.value(QStringLiteral("debt_record_date")).toString();
    tgaBalance_ = readNumber(answer.value(QStringLiteral("tga_balance_b")), &hasTga_);
    tgaPrev_ = readNumber(answer.value(QStringLiteral("tga_prev_b")), &hasTgaPrev_);
    tgaChange_ = readNumber(answer.value(QStringLiteral("tga_change_b")), &hasTgaChange_);
    tgaDate_ = answer.value(QStringLiteral("tga_date")).toString();
    avgRate_ = readNumber(answer.value(QStringLiteral("avg_rate_total_pct")), &hasAvgRate_);
    avgRateDate_ = answer.value(QStringLiteral("avg_rate_date")).toString();
    asOfMs_ = static_cast<qint64>(readNumber(answer.value(QStringLiteral("as_of_ms"))));
    // One reading of the clock serves all three headlines, so figures that move together also stop
    // flashing together.
    const qint64 now = clock_();

    noteChange(TotalDebt, hasTotalDebt_, totalDebt_, now);
    noteChange(TgaBalance, hasTga_, tgaBalance_, now);
    noteChange(AverageRate, hasAvgRate_, avgRate_, now);
    // This must follow the noteChange() calls, or the first answer would be compared with the
    // initial zeros. An answer without any headline sets it back to false, and the next one is a
    // baseline again.
    seeded_ = anyHeadline();

    if (hasTotalDebt_)
        pushHistory(TotalDebt, totalDebt_);
    if (hasTga_) {
        // The previous balance goes in ahead of the first one, which gives the sparkline two
        // points from a single answer.
        if (histories_[TgaBalance].empty() && hasTgaPrev_)
            pushHistory(TgaBalance, tgaPrev_);
        pushHistory(TgaBalance, tgaBalance_);
    }
    if (hasAvgRate_)
        pushHistory(AverageRate, avgRate_);

    const bool flashAhead = std::any_of(flashDeadlines_.begin(), flashDeadlines_.end(),
                                        [now](qint64 deadline) { return now < deadline; });
    // Starting a running QTimer restarts its interval, so an active one is left alone.
    if (flashAhead && !flashTimer_->isActive())
        flashTimer_->start();
    return anyHeadline();
}

void TreasuryFiscalWindow::onFlashTick()
{
    // The repaint is requested before the stop check, so the tick that finds all flashes over
    // still brings back the resting colour. A flash set at 0 ends at 120; ticks near 33, 66 and 99
    // go on, and the one near 132 stops the timer.
    markContentDirty();
    const qint64 now = clock_();
    if (std::all_of(flashDeadlines_.begin(), flashDeadlines_.end(), [now](qint64 deadline) { return now >= deadline; }))
        flashTimer_->stop();
}

QColor TreasuryFiscalWindow::tileColor(Headline which, const QColor& rest, qint64 nowMs) const
{
    if (!flashing(which, nowMs))
        return rest;
    return flashDirections_[which] > 0 ? uiPalette().positive : uiPalette().negative;
}

void TreasuryFiscalWindow::paintPanel(QPainter& painter, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    const qint64 now = clock_();
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("FISCAL PULSE - U.S. TREASURY"),
                                 panelStatusPill(asOfMs_, anyHeadline(), frame_.errorText, now));
    if (!anyHeadline())
        return drawCardNotice(painter, rect, h,
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                    : QStringLiteral("Awaiting Treasury data..."));

    const int width = rect.width() - 20;
    const int tileTop = dense::drawSectionHeader(painter, 10, h + 4, width, QStringLiteral("FISCAL HEADLINE"), 15) + 4;
    // The 32 px are two margins of 10 and two gaps of 6. A panel 520 wide gets tiles of 162 at x =
    // 10, 178 and 346.
    const int tileWidth = (rect.width() - 32) / 3;
    const QColor tgaSign = hasTgaChange_ ? signColor(tgaChange_) : palette.textPrimary;
    struct Tile {
        const char* caption;
        QString value;
        QColor color;
        QColor spark;
    };
    // The order must match the Headline enum, because the loop below uses the same index for
    // histories_.
    const Tile tiles[] = {
        {"TOTAL DEBT", hasTotalDebt_ ? QString::asprintf("$%.2fT", totalDebt_ / 1e12) : QStringLiteral("-"),
         tileColor(TotalDebt, palette.textPrimary, now), palette.accentPressed},
        {"TGA CASH ($B)", hasTga_ ? QString::asprintf("$%.1fB", tgaBalance_) : QStringLiteral("-"),
         tileColor(TgaBalance, tgaSign, now), hasTgaChange_ ? tgaSign : palette.accentPressed},
        {"AVG RATE %", hasAvgRate_ ? QString::asprintf("%.3f%%", avgRate_) : QStringLiteral("-"),
         tileColor(AverageRate, palette.accent, now), palette.accentPressed},
    };
    for (int i = 0; i < 3; ++i) {
        const QRect tile(10 + i * (tileWidth + 6), tileTop, tileWidth, 46);
        dense::drawKpiTile(painter, tile, QString::fromLatin1(tiles[i].caption), tiles[i].value, tiles[i].color);
        dense::drawSparkline(painter, QRect(tile.left() + 8, tile.top() + 33, tileWidth - 16, 8),
                             histories_[static_cast<std::size_t>(i)], tiles[i].spark,
                             std::numeric_limits<double>::quiet_NaN(), false);
    }
    int y = tileTop + 54;
    if (hasTgaChange_) {
        const int top = dense::drawSectionHeader(painter, 10, y, width, QStringLiteral("TGA NET-LIQUIDITY (1D)"), 15);
        const QRect row(10, top, width, 18);
        dense::paintRowBackground(painter, row, 0, 0, 0);
        // The bar is full at a change of 100 either way: -50 gives -0.5, and -250 is held at -1.
        dense::fillSignedBar(painter, row, std::clamp(tgaChange_ / 100.0, -1.0, 1.0));
        dense::drawLabelValueRow(painter, row, QStringLiteral("1D change"), QString::asprintf("%+.1fB", tgaChange_),
                                 signColor(tgaChange_));
        y = top + 24;
    }
    if (hasComposition_) {
        int top = dense::drawSectionHeader(painter, 10, y, width, QStringLiteral("DEBT COMPOSITION"), 15);
        // The shares are taken of the two parts' own sum, not of totalDebt_, so they add up to one
        // even when the total is absent or differs. Parts of 29e12 and 7.25e12 give 80% and 20%.
        const double total = heldByPublic_ + intragov_;
        const std::pair<const char*, double> parts[] = {{"Held by public", heldByPublic_},
                                                        {"Intragovernmental", intragov_}};
        for (int i = 0; i < 2; ++i, top += 17) {
            const QRect row(10, top, width, 17);
            dense::paintRowBackground(painter, row, i, 0, 0);
            const QString amount = QString::asprintf("$%.3fT", parts[i].second / 1e12);
            QString value = amount;
            if (total > 0) {
                dense::fillBarFraction(painter, row, parts[i].second / total, palette.positive);
                value = QString::asprintf("%s  (%.0f%%)", amount.toUtf8().constData(), parts[i].second / total * 100.0);
            }
            dense::drawLabelValueRow(painter, row, QString::fromLatin1(parts[i].first), value, palette.textPrimary);
        }
        y = top + 6;
    }
    // The row is dropped when it would reach the bottom 17 px: at a height of 320 it needs y below
    // 286.
    if (hasAvgRate_ && !avgRateDate_.isEmpty() && y + 17 < rect.height() - 17) {
        const QRect row(10, y, width, 17);
        dense::paintRowBackground(painter, row, 0, 0, 0);
        dense::drawLabelValueRow(painter, row, QStringLiteral("Avg rate as of"), avgRateDate_, palette.textMuted);
    }
    dense::drawLegendFooter(painter, rect,
                            translate(QStringLiteral("debt %1  -  TGA %2"))
                                .arg(debtRecordDate_.isEmpty() ? QStringLiteral("-") : debtRecordDate_,
                                     tgaDate_.isEmpty() ? QStringLiteral("-") : tgaDate_),
                            {{translate(QStringLiteral("inject/up")), palette.positive},
                             {translate(QStringLiteral("drain/down")), palette.negative},
                             {translate(QStringLiteral("rate")), palette.accent}},
                            true);
}

} // namespace veltrane
