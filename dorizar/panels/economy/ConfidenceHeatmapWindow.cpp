#include "panels/economy/ConfidenceHeatmapWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kConfidencePath[] = "/api/panels/confidence-heatmap";
constexpr char kConfidenceWaiting[] = "Awaiting confidence data…";
constexpr char kConfidenceOffline[] = "Couldn't reach the confidence feed";
constexpr int kConfidenceRowHeight = 16;
// Index points from the trend of 100 at which a cell takes its full colour.
constexpr double kConfidenceFullScale = 3.0;

} // namespace

ConfidenceHeatmapWindow::ConfidenceHeatmapWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kConfidencePath, QSize(360, 300), false, parent)
{
}

bool ConfidenceHeatmapWindow::readCard(const QJsonObject& answer)
{
    rows_.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("rows")).toArray()) {
        const QJsonObject object = element.toObject();
        ConfidenceRow row;
        row.country = object.value(QLatin1String("country")).toString();
        if (row.country.isEmpty())
            continue;
        const CardFigure bci = readCardFigure(object.value(QLatin1String("bci")));
        const CardFigure cci = readCardFigure(object.value(QLatin1String("cci")));
        const CardFigure bciChg = readCardFigure(object.value(QLatin1String("bci_chg")));
        const CardFigure cciChg = readCardFigure(object.value(QLatin1String("cci_chg")));
        row.bci = bci.value;
        row.hasBci = bci.has;
        row.cci = cci.value;
        row.hasCci = cci.has;
        row.bciChg = bciChg.value;
        row.hasBciChg = bciChg.has;
        row.cciChg = cciChg.value;
        row.hasCciChg = cciChg.has;
        rows_.push_back(std::move(row));
    }
    return !rows_.empty();
}

std::optional<double> ConfidenceHeatmapWindow::businessAverage(const std::vector<ConfidenceRow>& rows)
{
    double sum = 0;
    int count = 0;
    for (const ConfidenceRow& row : rows) {
        if (row.hasBci) {
            sum += row.bci;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

void ConfidenceHeatmapWindow::drawConfidenceCell(QPainter& painter, const QRect& cell, double value, bool hasValue,
                                                 double change, bool hasChange)
{
    const UiPalette& palette = uiPalette();
    if (!hasValue) {
        painter.setPen(palette.textMuted);
        drawText(painter, cell, Qt::AlignCenter, QStringLiteral("—"));
        return;
    }
    dense::fillHeatCell(painter, cell,
                        std::clamp((value - 100) / kConfidenceFullScale, -1.0, 1.0) * 0.5 + 0.5);
    QString text = QString::asprintf("%.1f", value);
    if (hasChange)
        text += change >= 0 ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
    painter.setFont(panelFrameFont(painter, 8, 700));
    painter.setPen(palette.textPrimary);
    drawText(painter, cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
}

void ConfidenceHeatmapWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const int h = drawCardHeader(painter, rect, QStringLiteral("CONFIDENCE"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, h, frame_, kConfidenceOffline, kConfidenceWaiting);

    const int W = rect.width() - 20;
    const int y0 = h + 8;
    // Without a single business figure an average of nothing would read as a fall to 0.
    const std::optional<double> average = businessAverage(rows_);
    const QString headline = average ? QString::asprintf("%.1f", *average) : QStringLiteral("—");
    painter.setFont(panelFrameFont(painter, 12, 700));
    painter.setPen(!average ? palette.textMuted : *average >= 100 ? palette.positive : palette.negative);
    drawText(painter, QRect(10, y0, W, 32), Qt::AlignLeft | Qt::AlignVCenter, headline);
    const int a = painter.fontMetrics().horizontalAdvance(headline);
    painter.setFont(panelFrameFont(painter, 10, 700));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(a + 18, y0 + 12, 180, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("GLOBAL BUSINESS CONFIDENCE")));
    painter.setFont(panelFrameFont(painter, 8, 400));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, y0 + 32, W, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("business & consumer confidence · 100 = long-run trend")));
    const int b = dense::drawSectionHeader(painter, 10, y0 + 50, W, QStringLiteral("BY COUNTRY"), 15);

    painter.setFont(panelFrameFont(painter, 7, 700));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, b + 1, W - 140, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("COUNTRY")));
    drawText(painter, QRect(W - 130, b + 1, 70, 12), Qt::AlignCenter, translate(QStringLiteral("BUSINESS")));
    drawText(painter, QRect(W - 60, b + 1, 70, 12), Qt::AlignCenter, translate(QStringLiteral("CONSUMER")));

    int y = b + 14;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (y > rect.height() - 33)
            break;
        const ConfidenceRow& row = rows_[i];
        dense::paintRowBackground(painter, QRect(10, y, W, kConfidenceRowHeight), int(i), 0, 0);
        painter.setFont(panelFrameFont(painter, 8, 400));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(14, y, W - 146, kConfidenceRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(translateOrKeep(row.country), Qt::ElideRight, W - 148));
        drawConfidenceCell(painter, QRect(W - 130, y + 1, 70, 14), row.bci, row.hasBci, row.bciChg, row.hasBciChg);
        drawConfidenceCell(painter, QRect(W - 60, y + 1, 70, 14), row.cci, row.hasCci, row.cciChg, row.hasCciChg);
        y += kConfidenceRowHeight;
    }
    const QString suffix = asOf_.isEmpty() ? QString() : QStringLiteral(" · ") + asOf_;
    dense::drawLegendFooter(
        painter, rect, translate(QStringLiteral("index 100 = trend · above blue / below red%1")).arg(suffix),
        {{translate(QStringLiteral("above")), palette.positive}, {translate(QStringLiteral("below")), palette.negative}},
        true);
}

} // namespace veltrane
