// The overview's equity curves: the whole account, the same trades without the Mistake-
// tagged ones, and the running net of each chosen tag, chosen with a row of chips.
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalChipPalette.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>

namespace veltrane {

namespace {

// Sets both the painted chip and its hit rect. The chart starts 20 pixels below the top of the
// chip row, so a taller chip eats into the 4 pixel gap.
constexpr int kEquityChipHeight = 16;
// The section header and the mistakes line share this height, which keeps the text centred on the
// header's band.
constexpr int kEquityBandHeight = 15;
const QColor kEquityExMistakesColour(34, 197, 94);

const char* const kEquityTitle = "EQUITY CURVES — CUMULATIVE NET P&L";
const char* const kEquityNoMistakes = "no trades tagged Mistake";
// %1 takes the signed money text and %2 the trade count. A translation has to keep both markers,
// or the value without one is left out.
const char* const kEquityMistakes = "MISTAKES %1 · %2 TRD";
const char* const kEquityAllChip = "ALL";
const char* const kEquityExMistakesChip = "EX-MISTAKES";
const char* const kEquityNoClosedTrades = "no closed trades in range";
const char* const kEquityNoSeries = "select a series chip above";

// Wraps a fixed caption as a tag, so ALL and EX-MISTAKES go through the same drawTagChip as real
// tags. The id stays at its default because the click value travels separately in the hit rect.
JournalTag equityChipLabel(const char* text, int32_t colorIndex)
{
    JournalTag tag;
    tag.name = translateUtf8(text);
    tag.colorIndex = colorIndex;
    return tag;
}

// The result points into `tags` and holds only while that list lives unchanged. Null means the id
// is not in the list; both callers then leave the tag out.
const JournalTag* equityTagById(const QList<JournalTag>& tags, int32_t id)
{
    for (const JournalTag& tag : tags) {
        if (tag.id == id)
            return &tag;
    }
    return nullptr;
}

// Every line starts at zero one step before the first close.
std::vector<double> equityValuesFromZero(const QList<double>& curve)
{
    // Closes at 50 and 20 become 0, 50, 20. So n closes give n + 1 points, the count of labels
    // equityXLabels makes for them.
    std::vector<double> values;
    values.reserve(std::size_t(curve.size()) + 1);
    values.push_back(0.0);
    values.insert(values.end(), curve.begin(), curve.end());
    return values;
}

} // namespace

// The chips are drawn before the first early return, so they are painted and clickable even when
// the range holds no closed trade. Each return path undoes the save made here.
void JournalAnalyticsView::drawEquityBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const int y1 = dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kEquityTitle),
                                            kEquityBandHeight);
    if (!equity.equity.isEmpty())
        drawMistakesLine(painter, rect);
    const int y2 = y1 + 3;
    drawSeriesChips(painter, rect, y2);

    // With rect.bottom() at 299 and y2 at 18, the chart starts at 38 and is 259 high, so its last
    // row is 296, three pixels above the edge.
    const QRect chart(rect.x() + 2, y2 + 20, rect.width() - 4, rect.bottom() - y2 - 22);
    if (equity.equity.isEmpty()) {
        dense::drawEmptyState(painter, chart, QString::fromUtf8(kEquityNoClosedTrades));
        painter.restore();
        return;
    }

    const QList<JournalTag>& tags = TradeStore::instance().tags();
    const UiPalette& palette = uiPalette();
    // Push order matters: the first series becomes the chart's main line and the others its
    // overlays. ALL leads when shown, then EX-MISTAKES, then the tags in chip order.
    std::vector<dense::DenseChartSeries> series;
    if (showAllCurve)
        series.push_back({equityValuesFromZero(equity.equity), palette.textSecondary, translateUtf8(kEquityAllChip)});
    // The lengths must match because both curves are plotted against the same closes and labels.
    if (showExMistakesCurve && mistakesCount > 0 && exMistakesCurve.size() == equity.equity.size())
        series.push_back(
            {equityValuesFromZero(exMistakesCurve), kEquityExMistakesColour, translateUtf8(kEquityExMistakesChip)});
    for (const int32_t id : std::as_const(chipTagIds)) {
        const JournalTag* tag = selectedTagIds.contains(id) ? equityTagById(tags, id) : nullptr;
        const auto curve = equity.tagEquity.constFind(id);
        if (tag && curve != equity.tagEquity.cend())
            series.push_back({equityValuesFromZero(*curve), journalChipColor(tag->colorIndex), tag->name});
    }
    // Past this return there is at least one series, which the front() calls below rely on.
    if (series.empty()) {
        dense::drawEmptyState(painter, chart, QString::fromUtf8(kEquityNoSeries));
        painter.restore();
        return;
    }

    dense::ProChartOpts opts;
    opts.lineColor = series.front().color;
    opts.label = series.front().name;
    // The move starts at the second series because front().values is still handed to proChart
    // below.
    opts.overlays.assign(std::make_move_iterator(series.begin() + 1), std::make_move_iterator(series.end()));
    opts.formatter = [](double v) { return dense::formatMoney(v); };
    opts.refValue = 0.0;
    opts.yTicks = 4;
    opts.fillArea = series.size() == 1;
    opts.markExtremes = false;
    opts.showAverage = false;
    opts.showBand = false;
    opts.forecast = false;
    // The deviation strips belong to economic series, not to a running P&L.
    opts.subPanels = false;
    opts.xLabels = equityXLabels();
    // The data generation stands in for the points themselves, so whatever replaces the curves has
    // to change it, or the old image is drawn again. The chart's position is left out, since the
    // image is painted from its own origin.
    QString key = QStringLiteral("%1|%2x%3|%4|%5|%6|%7")
                      .arg(QString::number(equityDataGeneration_), QString::number(chart.width()),
                           QString::number(chart.height()), QString::number(painter.device()->devicePixelRatioF()),
                           currentLanguage(), QString::number(palette.appBackground.rgba()),
                           QString::number(palette.textPrimary.rgba()));
    for (const dense::DenseChartSeries& line : series)
        key += QStringLiteral("|%1:%2").arg(QString::number(line.color.rgba()), line.name);
    if (key != equityChartKey_ || equityChartImage_.isNull()) {
        const qreal ratio = painter.device()->devicePixelRatioF();
        // The image is sized in device pixels: a chart of 800 by 300 at ratio 1.5 gets 1200 by
        // 450. Setting the ratio afterwards lets the drawing code keep using logical coordinates.
        QImage image((QSizeF(chart.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Text in the chart is measured like text on the widget itself.
        image.setDotsPerMeterX(qRound(painter.device()->logicalDpiX() / 0.0254));
        // Qt wants dots per metre: 96 dpi divided by 0.0254 rounds to 3780.
        image.setDotsPerMeterY(qRound(painter.device()->logicalDpiY() / 0.0254));
        // A new QImage holds uninitialised pixels; clearing them also lets the pane's background
        // show through.
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing, true);
        dense::proChart(imagePainter, QRect(QPoint(0, 0), chart.size()), series.front().values, opts);
        imagePainter.end();
        equityChartImage_ = std::move(image);
        equityChartKey_ = std::move(key);
    }
    painter.drawImage(chart.topLeft(), equityChartImage_);
    painter.restore();
}

const std::vector<QString>& JournalAnalyticsView::equityXLabels()
{
    const QString language = currentLanguage();
    // Staleness is judged by count and language alone, so the labels must be cleared when the
    // curves are replaced by others of the same length.
    if (equityXLabels_.size() == std::size_t(equity.closeMs.size()) + 1 && equityXLabelsLanguage_ == language)
        return equityXLabels_;
    equityXLabels_.clear();
    equityXLabels_.reserve(std::size_t(equity.closeMs.size()) + 1);
    for (const int64_t closeMs : std::as_const(equity.closeMs))
        equityXLabels_.push_back(
            localizedDate(QDateTime::fromMSecsSinceEpoch(closeMs).date(), QStringLiteral("MMM d")));
    // The leading zero point is labelled with the first close.
    if (!equityXLabels_.empty())
        equityXLabels_.insert(equityXLabels_.begin(), equityXLabels_.front());
    equityXLabelsLanguage_ = language;
    return equityXLabels_;
}

void JournalAnalyticsView::drawMistakesLine(QPainter& painter, const QRect& rect) const
{
    // The dim colour stays for the case without mistakes. A net of exactly zero gets the primary
    // text colour, neither gain nor loss.
    const UiPalette& palette = uiPalette();
    QString text;
    QColor colour = palette.textDim;
    if (mistakesCount < 1) {
        text = translateUtf8(kEquityNoMistakes);
    } else {
        text = translateUtf8(kEquityMistakes).arg(analytics::signedMoneyText(mistakesNet),
                                                  QString::number(mistakesCount));
        colour = mistakesNet > 0 ? palette.positive : mistakesNet < 0 ? palette.negative : palette.textPrimary;
    }
    painter.save();
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(colour);
    drawText(painter, QRect(rect.x(), rect.y(), rect.width() - 4, kEquityBandHeight), Qt::AlignRight | Qt::AlignVCenter,
                     text);
    painter.restore();
}

void JournalAnalyticsView::drawSeriesChips(QPainter& painter, const QRect& rect, int y)
{
    // The widget's own font, not the painter's, sizes the chips, so tagChipWidth measures with the
    // font that drawTagChip is given.
    const QFont base = font();
    int x = rect.x() + 4;
    const auto addChip = [&](const JournalTag& label, bool selected, int value) {
        const int width = drawTagChip(painter, x, y, kEquityChipHeight, label, selected, base);
        // The rect is only appended here, so `hits` has to be emptied before each paint or rects
        // of earlier layouts would still take clicks.
        hits.append({QRect(x, y, width, kEquityChipHeight), kHitSeriesChip, value});
        x += width + 4;
    };
    addChip(equityChipLabel(kEquityAllChip, 3), showAllCurve, kChipAll);
    // The same condition guards the curve in drawEquityBoard, so this chip is not offered when its
    // line could not be drawn.
    if (mistakesCount > 0 && exMistakesCurve.size() == equity.equity.size())
        addChip(equityChipLabel(kEquityExMistakesChip, 0), showExMistakesCurve, kChipExMistakes);

    const QList<JournalTag>& tags = TradeStore::instance().tags();
    for (const int32_t id : std::as_const(chipTagIds)) {
        const JournalTag* tag = equityTagById(tags, id);
        if (!tag)
            continue;
        // The row ends at the first name that does not fit.
        if (x + tagChipWidth(tag->name, base) > rect.right() - 4)
            break;
        addChip(*tag, selectedTagIds.contains(id), id);
    }
}

} // namespace veltrane
