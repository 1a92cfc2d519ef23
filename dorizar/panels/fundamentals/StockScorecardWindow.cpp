/*
 * Turns the backend's scorecard into a score line, a list of test rows and a bar chart, and plays
 * a short reveal over them. takeAnswer replaces the figures and restarts the reveal; onRevealTick
 * moves revealT from 0 to 1 by the clock and asks for a repaint. The painting methods derive their
 * motion from revealT through scorecardStageEase, so a paint changes no state. paintContent stacks
 * the parts from top to bottom, passing on the y that the part above returned. NaN stands for a
 * missing figure throughout.
 */
#include "panels/fundamentals/StockScorecardWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

const CompanyPanelSpec kScorecardSpec{"/api/panels/stock-scorecard", 30000, "", "", " \u2014 ", 21'600'000, "NVDA"};

constexpr char kScorecardCommand[] = "view.panel.stockScorecard";
constexpr char kScorecardFooter[] = "Piotroski F (2000) + Altman Z (1968) on as-filed SEC annuals \u00b7 n/a = input "
                                    "missing \u00b7 Z assumes a manufacturer \u00b7 analysis, not advice";
// The length of the whole reveal. Stage times in the painting methods are milliseconds on this
// scale, and a stage that ends after 1250 jumps to its final state when revealT reaches 1.
constexpr double kScorecardRevealMs = 1250.0;
constexpr double kScorecardNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr int kScorecardRowHeight = 17;


// Draws `text` with its baseline at (x, baseline) and returns its advance.
int drawRunningText(QPainter& painter, int x, int baseline, const QString& text, const QFont& font, const QColor& colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    drawText(painter, QPoint(x, baseline), text);
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

QString formatSignedPercent(double value)
{
    if (std::isnan(value))
        return QStringLiteral("\u2014");
    // The sign is written by hand from the value and the digits come from its magnitude, so no
    // second minus appears. Zero takes the plus: "+0.00%".
    const QString sign = value < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    return sign + QString::number(std::abs(value), 'f', 2) + QLatin1Char('%');
}

// Starts the four ratios at NaN in place of the header's zeros, because zero is a valid figure
// that would be drawn as a real result.
StockScorecardWindow::StockScorecardWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : CompanyPanelFrame(kScorecardSpec, engineHandle, symbolBus, parent)
    , altmanZ(kScorecardNoValue)
    , accrualsRatio(kScorecardNoValue)
    , cashConversion(kScorecardNoValue)
    , dilutionPct(kScorecardNoValue)
{
    setMinimumSize(660, 400);
    // The window is the timer's parent and deletes it. It stands still until an answer starts it.
    revealTimer = new QTimer(this);
    revealTimer->setInterval(16);
    connect(revealTimer, &QTimer::timeout, this, &StockScorecardWindow::onRevealTick);
}

StockScorecardWindow::~StockScorecardWindow() = default;

// Empties what belongs to the old symbol. With no tests, paintContent falls back to a notice, and
// clearing dataState keeps the old company's reason from showing under the new symbol. companyName
// and fiscalPrior may stay, since they are painted only in the score line, which needs tests.
void StockScorecardWindow::dropBusData()
{
    tests.clear();
    history.clear();
    piotroskiScore = piotroskiScored = 0;
    altmanZ = accrualsRatio = cashConversion = dilutionPct = kScorecardNoValue;
    altmanZone.clear();
    dataState.clear();
    // The title must not show the old company's fiscal year under the new symbol.
    fiscalCurrent.clear();
}

bool StockScorecardWindow::takeAnswer(const QJsonObject& answer)
{
    dataState = companyText(answer, "data_state");
    companyName = companyText(answer, "name");
    const QJsonObject fiscal = answer.value(QLatin1String("fiscal")).toObject();
    fiscalCurrent = companyText(fiscal, "current");
    fiscalPrior = companyText(fiscal, "prior");
    const QJsonObject piotroski = answer.value(QLatin1String("piotroski")).toObject();
    piotroskiScore = companyWholeNumber(piotroski, "score", 0);
    piotroskiScored = companyWholeNumber(piotroski, "scored", 0);
    tests.clear();
    for (const QJsonValue& element : piotroski.value(QLatin1String("tests")).toArray()) {
        const QJsonObject entry = element.toObject();
        const QJsonValue pass = entry.value(QLatin1String("pass"));
        // Three outcomes: true gives 1, false gives 0, and anything else, such as null or a
        // missing member, gives -1, so an unscored test is not shown as a failed one.
        tests.append({companyText(entry, "label"), companyText(entry, "detail"),
                      pass.isBool() ? (pass.toBool() ? 1 : 0) : -1});
    }
    // When altman is not an object, the NaN and the empty zone make the score line leave the tile
    // out.
    const QJsonValue altman = answer.value(QLatin1String("altman"));
    altmanZ = altman.isObject() ? companyNumber(altman.toObject(), "z", kScorecardNoValue) : kScorecardNoValue;
    altmanZone = altman.isObject() ? companyText(altman.toObject(), "zone") : QString();
    const QJsonObject quality = answer.value(QLatin1String("quality")).toObject();
    accrualsRatio = companyNumber(quality, "accrualsRatio", kScorecardNoValue);
    cashConversion = companyNumber(quality, "cashConversion", kScorecardNoValue);
    dilutionPct = companyNumber(quality, "dilutionPct", kScorecardNoValue);
    history.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("history")).toArray()) {
        const QJsonObject entry = element.toObject();
        history.append({companyText(entry, "label"), companyNumber(entry, "revenue", kScorecardNoValue),
                        companyNumber(entry, "fcf", kScorecardNoValue),
                        companyNumber(entry, "netIncome", kScorecardNoValue),
                        companyNumber(entry, "grossMargin", kScorecardNoValue)});
    }
    // In this mode the panel goes straight to its final state, so the picture does not depend on
    // when it is taken.
    if (companyShotMode()) {
        revealT = 1.0;
        return true;
    }
    // An answer that arrives during a reveal starts it over: the start time and revealT are reset,
    // while a running timer just keeps ticking.
    revealStartMs = QDateTime::currentMSecsSinceEpoch();
    revealT = 0.0;
    if (!revealTimer->isActive())
        revealTimer->start();
    return true;
}

void StockScorecardWindow::onRevealTick()
{
    // Progress comes from elapsed time and not from counted ticks, so late ticks make the motion
    // coarser but not longer. 500 ms after the start it is 500 / 1250 = 0.4. The clamp also holds
    // it at 0 if the system clock is set back.
    revealT = std::clamp(double(QDateTime::currentMSecsSinceEpoch() - revealStartMs) / kScorecardRevealMs, 0.0, 1.0);
    if (revealT >= 1.0)
        revealTimer->stop();
    // Also runs on the tick that stops the timer; without it the final state would not be
    // requested for painting.
    changed();
}

double StockScorecardWindow::scorecardStageEase(double startMs, double durationMs) const
{
    if (revealT >= 1.0)
        return 1.0;
    const double t = std::clamp((revealT * kScorecardRevealMs - startMs) / durationMs, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 3.0);
}

void StockScorecardWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width() - 20;
    const int height = rect.height();
    const QString fiscal = fiscalCurrent.isEmpty() ? QString() : QStringLiteral(" \u00b7 %1").arg(fiscalCurrent);
    const dense::ColoredText pill = busStatusPill(QDateTime::currentMSecsSinceEpoch());
    const int hb = dense::drawPanelHeader(painter, rect.width(),
                                          translate(QStringLiteral("SCORECARD \u2014 %1%2")).arg(symbol, fiscal),
                                          pill.text, pill.color, QLatin1String(kScorecardCommand), true);
    // Comes before the check for tests, because a company without filings has none and would
    // otherwise get the message for a pending or failed request.
    if (dataState == QLatin1String("no_filer")) {
        dense::drawTranslatedEmptyState(
            painter, rect.adjusted(16, hb, -16, 0),
            translate(QStringLiteral("%1 has no SEC filings \u2014 pick a US-listed stock")).arg(symbol));
        return;
    }
    // No tests can mean three things, told apart in this order: too few annual reports, no answer
    // yet, or a failed request with its error text.
    if (tests.isEmpty()) {
        QString notice;
        if (dataState == QLatin1String("insufficient_history"))
            notice = translate(QStringLiteral("Not enough annual filings yet to score %1")).arg(symbol);
        else if (frame_.errorText.isEmpty())
            notice = translate(QStringLiteral("Reading the filings\u2026"));
        else
            notice = translate(QStringLiteral("Scorecard unavailable \u2014 %1")).arg(frame_.errorText);
        drawCompanyEmptyState(painter, rect, hb, notice);
        return;
    }
    int y = paintScoreLine(painter, hb + 2, width);
    y = paintTests(painter, y, width, height);
    // The chart needs 84 pixels above the 17-pixel footer. paintTests keeps 113 free below its
    // last row, so as soon as one test row fits, the chart does too.
    if (!history.isEmpty() && y + 84 <= height - 17)
        paintHistory(painter, y, width, height);
    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kScorecardFooter),
                            {{QStringLiteral("pass"), palette.positive}, {QStringLiteral("fail"), palette.negative}});
}

// Lays the score and the ratio tiles out from left to right, with x as the running position.
// Returns the y below the divider, 35 pixels under y0.
int StockScorecardWindow::paintScoreLine(QPainter& painter, int y0, int width)
{
    const UiPalette& palette = uiPalette();
    const QFont small = companyFont(painter, 8, QFont::Normal);
    const QFont smallBold = companyFont(painter, 8, QFont::Bold);
    const QFont bigBold = companyFont(painter, 12, QFont::Bold);
    int x = 10;
    x += drawRunningText(painter, x, y0 + 13, QStringLiteral("F-SCORE"), smallBold, palette.textMuted) + 6;
    // The colour follows the final score, not the number counting up, so it stays the same through
    // the reveal: 8 and more positive, 5 to 7 neutral, below 5 negative.
    const QColor scoreColour = piotroskiScore >= 8   ? palette.positive
                               : piotroskiScore >= 5 ? palette.textPrimary
                                                     : palette.negative;
    // Counts up in the first 500 ms. A score of 7 at an ease of 0.875 is 6.125 and shows as 6.
    const int counted = int(std::round(piotroskiScore * scorecardStageEase(0, 500)));
    x += drawRunningText(painter, x, y0 + 14, QStringLiteral("%1/%2").arg(QString::number(counted),
                                                                          QString::number(piotroskiScored)), bigBold,
                         scoreColour) + 12;

    // A tile that would begin beyond width - 30 is dropped without moving x, so those after it are
    // dropped too. The order of the calls below therefore decides which figures survive in a
    // narrow window.
    const auto tile = [&](const char* label, const QString& value, const QColor& colour) {
        if (value.isEmpty() || x > width - 30)
            return;
        x += drawRunningText(painter, x, y0 + 13, QString::fromLatin1(label), small, palette.textMuted) + 4;
        x += drawRunningText(painter, x, y0 + 13, value, smallBold, colour) + 12;
    };
    if (!std::isnan(altmanZ)) {
        // A zone that is neither "safe" nor "grey", an empty one included, takes the negative
        // colour.
        const QColor zone = altmanZone == QLatin1String("safe")   ? palette.positive
                            : altmanZone == QLatin1String("grey") ? palette.accent
                                                                  : palette.negative;
        tile("ALTMAN Z", QStringLiteral("%1 %2").arg(QString::number(altmanZ, 'f', 2), altmanZone.toUpper()), zone);
    }
    // The good side differs by figure: cash conversion is positive from 1 upwards, while accruals
    // and the change in shares are positive at zero or below.
    if (!std::isnan(cashConversion))
        tile("CASH CONV", QStringLiteral("%1\u00d7").arg(QString::number(cashConversion, 'f', 2)),
             cashConversion >= 1 ? palette.positive : palette.negative);
    if (!std::isnan(accrualsRatio))
        tile("ACCRUALS", QString::number(accrualsRatio, 'f', 3), accrualsRatio <= 0 ? palette.positive : palette.negative);
    if (!std::isnan(dilutionPct))
        tile("SHARES YoY", formatSignedPercent(dilutionPct), dilutionPct <= 0 ? palette.positive : palette.negative);

    int y = y0 + 18;
    painter.setFont(small);
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("%1 \u00b7 %2 vs %3 \u00b7 every test below prints the two figures behind it"))
                         .arg(companyName, fiscalCurrent, fiscalPrior));
    y += 14;
    QColor rule = palette.textDim;
    rule.setAlpha(70);
    painter.fillRect(QRect(10, y, width, 1), rule);
    return y + 3;
}

// Draws the rows one below the other and returns the y under the last one. Rows that would reach
// into the lowest 113 pixels are left out, which keeps that space for the chart and the footer.
int StockScorecardWindow::paintTests(QPainter& painter, int y, int width, int height)
{
    const UiPalette& palette = uiPalette();
    const QFont small = companyFont(painter, 8, QFont::Normal);
    const QFont smallBold = companyFont(painter, 8, QFont::Bold);
    const QFont body = companyFont(painter, 9, QFont::Normal);
    y = dense::drawSectionHeader(painter, 10, y, width,
                                 QStringLiteral("PIOTROSKI F-SCORE \u00b7 nine tests \u00b7 Piotroski (2000)"), 15) + 1;
    const double elapsed = revealT * kScorecardRevealMs;
    for (int i = 0; i < int(tests.size()); ++i) {
        if (y + kScorecardRowHeight > height - 113)
            break;
        const ScorecardTest& test = tests[i];
        // Rows enter 52 ms apart. The ninth, i = 8, starts at 140 + 416 = 556 ms, is fully in at
        // 816 and loses its flash at 972, well inside the 1250.
        const double start = 140.0 + 52.0 * i;
        const double a = scorecardStageEase(start, 260);
        if (a > 0) {
            // Opacity and offset are set for this row alone; without the save and restore they
            // would add up from row to row and reach the chart.
            painter.save();
            painter.setOpacity(a);
            // The row slides in from 18 pixels to the left: at an ease of 0.5 it is still 9 pixels
            // short of its place.
            painter.translate(int((1.0 - a) * -18.0), 0);
            dense::paintRowBackground(painter, QRect(10, y, width, kScorecardRowHeight), i, 0.0, 0);
            QColor verdict = test.pass == 1 ? palette.positive : test.pass == 0 ? palette.negative : palette.textDim;
            // The mark starts in the accent colour and blends linearly into its verdict colour
            // over 416 ms. At rest the flash is 0 and the blend is skipped.
            const double flash = revealT < 1.0 ? 1.0 - std::clamp((elapsed - start) / 416.0, 0.0, 1.0) : 0.0;
            if (flash > 0)
                verdict = QColor(int(verdict.red() + (palette.accent.red() - verdict.red()) * flash),
                                 int(verdict.green() + (palette.accent.green() - verdict.green()) * flash),
                                 int(verdict.blue() + (palette.accent.blue() - verdict.blue()) * flash));
            painter.setFont(smallBold);
            painter.setPen(verdict);
            drawText(painter, QRect(12, y, 16, kScorecardRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             test.pass == 1   ? QStringLiteral("\u2713")
                             : test.pass == 0 ? QStringLiteral("\u2717")
                                              : QStringLiteral("\u00b7"));
            painter.setFont(body);
            painter.setPen(test.pass == -1 ? palette.textDim : palette.textPrimary);
            // The label ends at width - 186 and the detail begins at width - 180, so the two boxes
            // keep 6 pixels between them.
            drawText(painter, QRect(30, y, width - 216, kScorecardRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             test.label);
            painter.setFont(small);
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(width - 180, y, 186, kScorecardRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             test.detail);
            painter.restore();
        }
        // Advances even while the row is still invisible, so nothing below shifts during the
        // reveal.
        y += kScorecardRowHeight;
    }
    return y;
}

// Draws a pair of bars per year, revenue left and free cash flow right, on one common scale.
// history must not be empty, since its last entry is read at the end; paintContent checks that.
void StockScorecardWindow::paintHistory(QPainter& painter, int y, int width, int height)
{
    const UiPalette& palette = uiPalette();
    const QFont small = companyFont(painter, 8, QFont::Normal);
    // Kept because y moves on below, while the closing caption goes on the same line as the
    // section heading.
    const int sy = y + 2;
    y = dense::drawSectionHeader(painter, 10, sy, width,
                                 QStringLiteral("REVENUE  \u00b7  FREE CASH FLOW \u00b7 annual, as filed"), 15) + 2;
    const int ch = std::max(height - y - 23, 70);
    const int baseline = y + ch - 12;
    // The largest magnitude in both series. Negative cash flows count by their absolute value, and
    // missing figures are ignored.
    double m = 0.0;
    for (const ScorecardHistoryPoint& point : history)
        for (double v : {point.revenue, point.fcf})
            if (!std::isnan(v))
                m = std::max(m, std::abs(v));
    // With nothing but zeros or missing figures there is nothing to draw, and m would be a zero
    // divisor in bar.
    if (m == 0.0)
        return;
    const int n = int(history.size());
    const int sw = width / std::max(n, 1);
    const int bw = std::max(sw / 3, 6);
    const auto bar = [&](double v, int x, double growth, const QColor& up, const QColor& down) {
        if (std::isnan(v) || v == 0.0)
            return;
        // With m = 100, ch = 100 and v = 50 the full height is 40 pixels, and 35 at a growth of
        // 0.875. The minimum of 1 keeps a very small figure visible.
        const int h = std::max(int(int(std::abs(v) / m * (ch - 20)) * growth), 1);
        QColor fill = v >= 0 ? up : down;
        fill.setAlpha(v >= 0 ? 190 : 150);
        // Positive bars stand on the baseline and negative ones hang from it.
        painter.fillRect(QRect(x, v >= 0 ? baseline - h : baseline, bw, h), fill);
    };
    painter.setFont(small);
    for (int j = 0; j < n; ++j) {
        const ScorecardHistoryPoint& point = history[j];
        const int slotX = 10 + j * sw;
        const double g = scorecardStageEase(360.0 + 60.0 * j, 500);
        // The pair sits around the middle of its slot with 2 pixels between the bars.
        bar(point.revenue, slotX + sw / 2 - bw - 1, g, palette.textMuted, palette.textMuted);
        bar(point.fcf, slotX + sw / 2 + 1, g, palette.positive, palette.negative);
        painter.setOpacity(g);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(slotX, baseline + 1, sw, 11), Qt::AlignHCenter | Qt::AlignVCenter, point.label);
        // Put back so that the fade applies to the label alone and not to the next year's bars.
        painter.setOpacity(1.0);
    }
    const ScorecardHistoryPoint& last = history.last();
    // The caption needs the last year's revenue; a missing free cash flow in it just becomes a
    // dash.
    if (std::isnan(last.revenue))
        return;
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, sy, width - 6, 14), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("%1: %2 revenue \u00b7 %3 free cash flow"))
                         .arg(last.label, dense::formatMoney(last.revenue),
                              std::isnan(last.fcf) ? QStringLiteral("\u2014") : dense::formatMoney(last.fcf)));
}

} // namespace veltrane
