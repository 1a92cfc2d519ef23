/*
 * Paints a card from the content its subclass supplies and follows the pointer over the card's
 * chart. An answer is handed to the subclass to read, and each paint with data then asks the
 * subclass for fresh content. Painting also records the chart's rectangle and series, and the
 * mouse handling works from these, so a hover refers to the chart last painted. A changed hover
 * index marks the content dirty, and the next paint passes it to the chart.
 */
#include "panels/economy/IndicatorCardFrame.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kCardInset = 10;
// Pixels kept free below the chart for the legend footer.
constexpr int kCardFooterRows = 17;
constexpr int kCardWideChart = 150;

void drawCardText(QPainter& painter, const QRect& box, int flags, const QString& text, double points, int weight,
                  const QColor& color)
{
    useFont(painter, points, weight, color);
    drawText(painter, box, flags, text);
}

} // namespace

IndicatorCardFrame::IndicatorCardFrame(EngineHandle* engine, const IndicatorCardTexts& texts, QWidget* parent)
    : PolledPanel(engine, {texts.path, kRefreshIntervalMs}, parent), texts_(texts)
{
    setMinimumSize(kMinWidth, kMinHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lets move events arrive with no button pressed, which the hover needs.
    setAttribute(Qt::WA_MouseTracking);
}

bool IndicatorCardFrame::readAnswer(const QJsonObject& answer)
{
    // The subclass and the as-of text take their values before the test below, which accepts the
    // answer only if it is marked live and has a headline.
    const bool hasHeadline = readCard(answer);
    asOf_ = jsonText(answer.value(QLatin1String("as_of")));
    return answer.value(QLatin1String("data_state")).toString() == QLatin1String("live") && hasHeadline;
}

// Brings its own separator and is empty without a date, so a caption can append it
// unconditionally.
QString IndicatorCardFrame::asOfSuffix() const
{
    if (asOf_.isEmpty())
        return {};
    return QStringLiteral(" · ") + translate(QStringLiteral("as of %1")).arg(asOf_);
}

void IndicatorCardFrame::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The widget is declared opaque, so Qt does not clear it first; this fill has to cover the
    // whole area.
    painter.fillRect(rect, palette.appBackground);

    const bool live = frame_.hasData;
    dense::ColoredText header{frame_.status, palette.textMuted};
    if (live)
        header = panelStatusPill(frame_.lastOkMs, true, frame_.errorText, dense::nowMs());
    const int h = dense::drawPanelHeader(painter, rect.width(), QString::fromUtf8(texts_.title), header.text,
                                         header.color);
    if (!live) {
        // Drops the previous chart's geometry, so the pointer cannot pick a point on a chart that
        // is no longer drawn.
        chartRect_ = QRect();
        shownSeries_.clear();
        const bool offline = frame_.status == QLatin1String(kFrameOffline);
        dense::drawEmptyState(painter, rect.adjusted(16, h, -16, 0),
                              QString::fromUtf8(offline ? texts_.offlineText : texts_.awaitingText));
        return;
    }

    const IndicatorCardContent card = content();
    const int x = kCardInset;
    const int w = rect.width() - 2 * kCardInset;
    int y = h + 8;
    drawCardText(painter, QRect(x, y, w, 32), Qt::AlignLeft | Qt::AlignVCenter, card.headline, 12, 700,
                 card.headlineColor);
    if (!card.sideText.isEmpty())
        drawCardText(painter, QRect(x, y + 2, w, 22), Qt::AlignRight | Qt::AlignTop, card.sideText, card.sidePoints,
                     700, card.sideColor);
    drawCardText(painter, QRect(x, y + 32, w, 12), Qt::AlignLeft | Qt::AlignVCenter, card.caption, 8, 400,
                 palette.textDim);

    y += 50;
    y = dense::drawSectionHeader(painter, x, y, w, card.statsTitle, 15) + 2;
    dense::paintRowBackground(painter, QRect(x, y, w, 18), 0, 0.0, 0);
    CardRowContext row{&painter, x, w / 3, y, 18};
    for (int i = 0; i < 3; ++i)
        drawCardCaption(row, i, card.stats[std::size_t(i)].label, card.stats[std::size_t(i)].value,
                        card.stats[std::size_t(i)].color);
    y += 26;

    const int n = static_cast<int>(card.chartValues.size());
    // A line needs two points, and the subclass's chartRoom sets how much height must remain. If
    // either is lacking, the card is painted without a chart.
    if (n >= 2 && y < rect.height() - card.chartRoom) {
        y = dense::drawTranslatedSectionHeader(painter, x, y, w, card.chartTitle.arg(n), 15) + 2;
        chartRect_ = QRect(x, y, w, rect.height() - y - kCardFooterRows);
        shownSeries_ = card.chartValues;
        // A copy, because the hover index belongs to the frame and is unknown to the subclass's
        // content.
        dense::ProChartOpts opts = card.chartOpts;
        opts.hoverIndex = hoverIndex_;
        dense::proChart(painter, chartRect_, shownSeries_, opts);
    } else {
        chartRect_ = QRect();
        shownSeries_.clear();
    }
    dense::drawLegendFooter(painter, rect, card.footerCaption, card.legend, card.footerVerbatim);
}

void IndicatorCardFrame::mouseMoveEvent(QMouseEvent* event)
{
    int index = -1;
    const QPointF at = event->position();
    const int n = static_cast<int>(shownSeries_.size());
    // Accepts the pointer up to 2 pixels above or below the chart.
    if (n > 0 && chartRect_.isValid() && chartRect_.adjusted(0, -2, 0, 2).contains(at.toPoint())) {
        const int width = chartRect_.width();
        // The plot is narrower than its rectangle: by 51 pixels from a width of 150 up, otherwise
        // by 9. The lower bound of 1 keeps the division below defined.
        const double plot = std::max(1, width >= kCardWideChart ? width - 51 : width - 9);
        const double fraction = (at.x() - chartRect_.left() - 3) / plot;
        // Rounds to the nearest point. With a width of 211 the plot is 160, so a pointer 83 pixels
        // from the left is at (83 - 3) / 160 = 0.5, index 10 of 21 values. The clamp gives
        // pointers in the side margins the first or last point.
        index = std::clamp(static_cast<int>(std::lround(fraction * (n - 1))), 0, n - 1);
    }
    // Most moves stay on the same point, and returning here saves a repaint for each of them.
    if (index == hoverIndex_)
        return;
    hoverIndex_ = index;
    markContentDirty();
}

void IndicatorCardFrame::leaveEvent(QEvent* event)
{
    PerfPanel::leaveEvent(event);
    if (hoverIndex_ == -1)
        return;
    // No further move event comes once the pointer has left, so the hover must be cleared here.
    hoverIndex_ = -1;
    markContentDirty();
}

} // namespace veltrane
