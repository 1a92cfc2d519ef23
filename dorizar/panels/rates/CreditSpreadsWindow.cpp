/*
 * Turns a polled answer into a table of z-scores, with signed bars for the changes and a heat cell
 * for the percentile. readAnswer replaces rows_ as a whole, and paintContent draws from rows_ and
 * the frame status, so whether rows are held decides between the table and a lone notice. The bar
 * scale is worked out anew at each paint, which keeps the bars of different rows and periods
 * comparable.
 */
#include "panels/rates/CreditSpreadsWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

// The floor of 1 keeps the division in paintContent away from zero and stops small moves from
// filling their bars. Changes of 0.2, -0.5 and 0.1 leave the scale at 1.0, so the -0.5 bar gets
// the fraction -0.5; a single change of -2.5 anywhere raises the scale to 2.5 for all bars.
double creditChangeScale(const std::vector<CreditSubindexRow>& rows)
{
    double scale = 1.0;
    for (const CreditSubindexRow& row : rows)
        scale = std::max({scale, std::fabs(row.change1d), std::fabs(row.change1w), std::fabs(row.change1m)});
    return scale;
}

CreditSpreadsWindow::CreditSpreadsWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {kCreditSpreadsPath, kRefreshIntervalMs, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::Waits},
                  parent)
{
    setMinimumSize(620, 240);
    // Qt no longer clears the background before a paint, so the painting has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A missing or non-array "rows" reads as an empty array. An answer without a usable row therefore
// empties the table and returns false, and the next paint shows the notice instead of the earlier
// rows.
bool CreditSpreadsWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<CreditSubindexRow> rows;
    for (const QJsonValue& element : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject object = element.toObject();
        CreditSubindexRow row;
        row.series = object.value(QStringLiteral("series")).toString();
        // The series is the row's only name on screen, so an element without one is dropped and
        // the rest are kept.
        if (row.series.isEmpty())
            continue;
        row.level = readNumber(object.value(QStringLiteral("level_bps")));
        row.change1d = readNumber(object.value(QStringLiteral("change_1d_bps")));
        row.change1w = readNumber(object.value(QStringLiteral("change_1w_bps")));
        row.change1m = readNumber(object.value(QStringLiteral("change_1m_bps")));
        row.pct5y = readNumber(object.value(QStringLiteral("pct_5y")));
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    return !rows_.empty();
}

// Offsets are fixed and the lower limit comes from rect.height(), so the layout expects rect to
// start at 0,0.
void CreditSpreadsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int width = w - 20;
    // The name column takes what the fixed columns leave. At the minimum width of 620 it is 198:
    // the level cell ends at 289, the changes run from 292 to 526 and the percentile from 526 to
    // 610, which is w - 10.
    const int nameWidth = w - 422;
    const bool held = !rows_.empty();
    const dense::ColoredText status =
        held ? panelStatusPill(frame_.lastOkMs, frame_.status == QLatin1String(kFrameLive), frame_.errorText,
                               QDateTime::currentMSecsSinceEpoch())
             : dense::ColoredText{frame_.status, palette.textMuted};
    const int h = drawCardHeader(painter, rect, palette.appBackground,
                                 QStringLiteral("CREDIT & FINANCIAL CONDITIONS (z-score)"), status);
    // The offline status is matched by its beginning because more text follows it. What comes
    // after the first ten characters goes into the notice, so this offset depends on the wording
    // of the status.
    if (!held)
        return drawCardNotice(painter, rect, h,
                              frame_.status.startsWith(QLatin1String(kFrameOffline))
                                  ? translate(QStringLiteral("Data unavailable: %1")).arg(frame_.status.mid(10))
                                  : QStringLiteral("Awaiting credit-spread data…"));

    const int bandBottom =
        dense::drawSectionHeader(painter, 10, h + 4, width, QStringLiteral("FINANCIAL CONDITIONS — SUBINDICES"), 15);
    const int headTop = bandBottom + 4;
    painter.setFont(cardFont(painter, 8, 700));
    painter.setPen(palette.accent);
    constexpr int kFlags = Qt::AlignVCenter;
    drawText(painter, QRect(10, headTop, nameWidth, 18), kFlags | Qt::AlignLeft, translate(QStringLiteral("Subindex")));
    // Headings sit 3 pixels left of their cells, which matches the 3 pixels by which the cell text
    // is inset, so both end at the same x.
    drawText(painter, QRect(nameWidth + 7, headTop, 84, 18), kFlags | Qt::AlignRight, translate(QStringLiteral("Level")));
    for (int i = 0; i < 3; ++i)
        drawText(painter, QRect(nameWidth + 91 + 78 * i, headTop, 78, 18), kFlags | Qt::AlignRight,
                         QString::fromUtf8(kCreditChangeHeadings[static_cast<std::size_t>(i)]));
    drawText(painter, QRect(nameWidth + 325, headTop, 84, 18), kFlags | Qt::AlignRight, translate(QStringLiteral("5Y %ile")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, headTop + 18, w - 10, headTop + 18);

    // Rows that the height check below cuts off still count here, so a resize does not rescale the
    // bars.
    const double scale = creditChangeScale(rows_);
    int y = headTop + 22;
    int index = 0;
    for (const CreditSubindexRow& row : rows_) {
        // A row is drawn only if it fits whole above the 17 pixels kept for the footer. At a
        // height of 240 the last row may start at 203.
        if (y + 20 > rect.height() - 17)
            break;
        dense::paintRowBackground(painter, QRect(10, y, width, 20), index++, 0, 0);
        painter.setFont(cardFont(painter, 9, 400));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(10, y, nameWidth - 4, 20), kFlags | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(translateOrKeep(row.series), Qt::ElideRight, nameWidth - 6));
        drawText(painter, QRect(nameWidth + 10, y, 81, 20), kFlags | Qt::AlignRight, QString::asprintf("%+.2f", row.level));
        const double changes[] = {row.change1d, row.change1w, row.change1m};
        for (int i = 0; i < 3; ++i) {
            const QRect cell(nameWidth + 94 + 78 * i, y, 78, 20);
            dense::fillSignedBar(painter, cell.adjusted(2, 3, -2, -3), std::clamp(changes[i] / scale, -1.0, 1.0));
            // A widening change reads as tightening (risk-off).
            painter.setPen(riseIsBadColor(changes[i], 0.05));
            drawText(painter, cell.adjusted(0, 0, -3, 0), kFlags | Qt::AlignRight, QString::asprintf("%+.2f", changes[i]));
        }
        const QRect pctCell(nameWidth + 328, y, 84, 20);
        // A percentile of 0 counts as not reported: the cell shows a dash and gets no fill.
        const bool ranked = row.pct5y > 0;
        // The percentile is reversed for the heat scale: 90 gives 0.1 and 20 gives 0.8, so tighter
        // readings land at the low end.
        if (ranked)
            dense::fillHeatCell(painter, pctCell.adjusted(2, 2, -2, -2), 1.0 - row.pct5y / 100.0);
        painter.setPen(palette.textPrimary);
        drawText(painter, pctCell.adjusted(0, 0, -3, 0), kFlags | Qt::AlignRight,
                         ranked ? QString::asprintf("%.0f%%", row.pct5y) : QStringLiteral("—"));
        y += 20;
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("z-score · Δ = level change · 5Y %ile heat: loose→tight"),
                            {{QStringLiteral("tightening / risk-off"), palette.negative},
                             {QStringLiteral("loosening / risk-on"), palette.positive}});
}

} // namespace veltrane
