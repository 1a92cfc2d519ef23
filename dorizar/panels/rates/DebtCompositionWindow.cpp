/*
 * Shows the public debt as a total, a line of key figures, a stacked bar and a table by
 * instrument. readAnswer overwrites the stored figures with each answer and sets live_, without
 * which paintContent draws only a notice. The bar and the table both walk classes_ in the order
 * received and take their colours from the untranslated label, so a segment and its table row
 * match.
 */
#include "panels/rates/DebtCompositionWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The classes come named as the Treasury names them; "Notes" and "Bills" mean other things
// elsewhere on the desk, so only the keyed rows apply and a class without one shows as it came.
QString debtClassName(const QString& label)
{
    // For "Notes" the key looked up is "Notes (Treasury securities)"; an empty result means there
    // is no such row.
    const QString keyed = translateOrEmpty(label + QStringLiteral(" (Treasury securities)"));
    return keyed.isEmpty() ? label : keyed;
}

} // namespace

// The match is exact and case-sensitive on the label as received, so pass the raw label and not
// the result of debtClassName. Labels outside the list share one muted colour.
QColor debtClassColor(const QString& label)
{
    static const std::pair<const char*, QColor> kColors[] = {
        {"Bills", QColor(255, 107, 53)}, {"Notes", QColor(59, 130, 246)}, {"Bonds", QColor(224, 71, 158)},
        {"TIPS", QColor(79, 157, 176)},  {"FRN", QColor(136, 142, 153)},
    };
    for (const auto& [name, color] : kColors) {
        if (label == QLatin1String(name))
            return color;
    }
    return uiPalette().textMuted;
}

// Returns one width per class in the same order, as paintContent indexes both lists together.
// Shares are limited to 0..100 and scaled down only if they add up to more than 100: shares of
// 100, 60 and 40 sum to 200, become 50, 30 and 20, and take 150, 90 and 60 pixels of a 300-pixel
// bar. A smaller sum is not stretched, so the rest of the bar stays bare.
std::vector<int> debtSegmentWidths(const std::vector<DebtClass>& classes, int barWidth)
{
    double sum = 0;
    for (const DebtClass& debtClass : classes)
        sum += std::clamp(debtClass.sharePct, 0.0, 100.0);
    const double scale = sum > 100.0 ? 100.0 / sum : 1.0;
    std::vector<int> widths;
    widths.reserve(classes.size());
    for (const DebtClass& debtClass : classes) {
        const double share = std::clamp(debtClass.sharePct, 0.0, 100.0) * scale;
        // Fractions of a pixel are cut off, but a class keeps at least one pixel so that it does
        // not vanish. These minimums can push the total past the bar, which the clip in
        // paintContent absorbs.
        widths.push_back(std::max(1, static_cast<int>(std::trunc(barWidth * share / 100.0))));
    }
    return widths;
}

DebtCompositionWindow::DebtCompositionWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kDebtCompositionPath, kRefreshIntervalMs}, parent)
{
    setMinimumSize(360, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool DebtCompositionWindow::readAnswer(const QJsonObject& answer)
{
    totalB_ = readNumber(answer.value(QStringLiteral("total_b")), &hasTotal_);
    marketableB_ = readNumber(answer.value(QStringLiteral("marketable_b")));
    nonmarketableB_ = readNumber(answer.value(QStringLiteral("nonmarketable_b")));
    billSharePct_ = readNumber(answer.value(QStringLiteral("bill_share_pct")), &hasBillShare_);
    momTotalChgB_ = readNumber(answer.value(QStringLiteral("mom_total_chg_b")), &hasMom_);
    classes_.clear();
    for (const QJsonValue& element : answer.value(QStringLiteral("classes")).toArray()) {
        const QJsonObject object = element.toObject();
        const QString label = object.value(QStringLiteral("label")).toString();
        if (label.isEmpty())
            continue;
        // The share is stored as reported. Only debtSegmentWidths limits it, so the table prints
        // the original figure.
        classes_.push_back({label, readNumber(object.value(QStringLiteral("total_b"))),
                            readNumber(object.value(QStringLiteral("share_pct")))});
    }
    asOf_ = answer.value(QStringLiteral("as_of")).toString();
    // The total is the headline, so an answer without it is not live whatever its state says.
    live_ = answer.value(QStringLiteral("data_state")).toString() == QLatin1String("live") && hasTotal_;
    return live_;
}

void DebtCompositionWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("DEBT COMPOSITION"),
                                 cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (!live_)
        return drawCardNotice(painter, rect, h,
                              frame_.status == QLatin1String(kFrameOffline)
                                  ? QStringLiteral("Couldn't reach the debt-composition feed")
                                  : QStringLiteral("Awaiting public-debt data…"));

    const int width = rect.width() - 20;
    // Growing debt takes the negative colour, and no change counts as growth. Without a monthly
    // figure the change text is empty.
    drawCardHeadline(painter, h + 8, width,
                     {formatBillionsMoney(totalB_), hasMom_ ? translate(QStringLiteral("%1 MoM")).arg(QString::asprintf("%+.0fB", momTotalChgB_)) : QString(),
                      momTotalChgB_ >= 0 ? palette.negative : palette.positive, 11, 2,
                      translate(QStringLiteral("total US public debt · monthly"))});
    int y = h + 58;
    dense::paintRowBackground(painter, QRect(10, y, width, 18), 0, 0, 0);
    const CardRowContext cells{&painter, 10, width / 3, y, 18};
    // Marketable as Treasury debt that trades, not as an order that would fill at once.
    drawCardFootnote(cells, 0, translateKeyed(QStringLiteral("MARKETABLE"), QStringLiteral("MARKETABLE (Treasury debt)")),
                     formatBillionsMoney(marketableB_), palette.textPrimary);
    drawCardFootnote(cells, 1, translate(QStringLiteral("NONMKT")), formatBillionsMoney(nonmarketableB_), palette.textPrimary);
    // The accent marks a bill share of 25 percent or more; a missing share shows a dash in the
    // normal colour.
    drawCardFootnote(cells, 2, translate(QStringLiteral("BILL SHARE")),
                     hasBillShare_ ? QString::asprintf("%.1f%%", billSharePct_) : QStringLiteral("—"),
                     hasBillShare_ && billSharePct_ >= 25 ? palette.accent : palette.textPrimary);

    y = h + 84;
    if (!classes_.empty()) {
        const QRect bar(10, y, width, 20);
        const std::vector<int> widths = debtSegmentWidths(classes_, width);
        // The clip cuts segments that run past the bar's right edge. It must be undone before the
        // table, which lies outside the bar and would otherwise not appear.
        painter.save();
        painter.setClipRect(bar);
        int x = bar.left();
        painter.setFont(cardFont(painter, 7, 700));
        for (std::size_t i = 0; i < classes_.size(); ++i) {
            const QRect segment(x, bar.top(), widths[i], bar.height());
            painter.fillRect(segment, debtClassColor(classes_[i].label));
            // Narrower segments stay unnamed; the table below still names their colour.
            if (segment.width() > 26) {
                painter.setPen(palette.panelBackground);
                drawText(painter, segment, Qt::AlignCenter, debtClassName(classes_[i].label));
            }
            x += widths[i];
        }
        painter.restore();
        // Only a drawn bar moves y down, so without classes the section header takes the bar's
        // place.
        y += 26;
    }
    y = dense::drawSectionHeader(painter, 10, y, width, QStringLiteral("BY INSTRUMENT"), 15) + 1;
    for (std::size_t i = 0; i < classes_.size(); ++i, y += 18) {
        // A row may start no lower than 35 pixels above the bottom, so its 18 pixels end at least
        // 17 above it. At a height of 300 the last start is 265.
        if (y > rect.height() - 35)
            break;
        const DebtClass& debtClass = classes_[i];
        const QColor color = debtClassColor(debtClass.label);
        dense::paintRowBackground(painter, QRect(10, y, width, 18), static_cast<int>(i), 0, 0);
        painter.fillRect(QRect(14, y + 6, 7, 7), color);
        drawCardText(painter, QRect(26, y, 70, 18), Qt::AlignLeft | Qt::AlignVCenter, debtClassName(debtClass.label),
                     palette.textPrimary, 8.5, 700);
        drawText(painter, QRect(96, y, 70, 18), Qt::AlignRight | Qt::AlignVCenter, formatBillionsMoney(debtClass.totalB));
        // The cell takes the width left after the fixed columns and ends at the content's right
        // edge: with a width of 340 it runs from 172 to 350.
        const QRect shareCell(172, y, width - 162, 18);
        dense::fillBarFraction(painter, shareCell.adjusted(2, 3, -2, -3), debtClass.sharePct / 100.0, color);
        drawText(painter, shareCell.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", debtClass.sharePct));
    }
    dense::drawLegendFooter(painter, rect,
                            asOfCaption(QStringLiteral("marketable debt by instrument · share of marketable%1"), asOf_),
                            {}, true);
}

} // namespace veltrane
