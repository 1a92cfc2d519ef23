/*
 * Paints a report card from top to bottom and lists its wording as plain strings. Both paths start
 * with readCard(), which gathers tiles, histogram, equity series and texts from the store, so
 * picture and text rest on the same rules. Painting then moves a y position down through header,
 * tiles, histogram, equity curve and footer, each section using what the one above has left. An
 * empty card stops after the header with a notice and its own footer. The equity series is thinned
 * and, when money is hidden, rescaled just before it is drawn.
 */
#include "journal/ReportCardRenderer.h"

#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/SplashPixmap.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

// One label per histogram bin, in bin order. The first four are painted in the negative colour and
// the rest, "0" included, in the positive one.
constexpr std::array<const char*, 8> kCardBinLabels{"<-3", "-3", "-2", "-1", "0", "+1", "+2", "3+"};
constexpr char kCardBrand[] = "VELTRANE";
constexpr char kCardCaption[] = "REPORT CARD";
// The dot is not ASCII, so this text has to be read with fromUtf8(), unlike its neighbours that go
// through fromLatin1(). %1 takes the number of decided trades.
constexpr char kCardSmallSample[] = "SMALL SAMPLE · n=%1";
constexpr char kCardDistribution[] = "R-MULTIPLE DISTRIBUTION";
constexpr char kCardEquityCurve[] = "EQUITY CURVE";
constexpr char kCardEquityDollars[] = "EQUITY ($)";
constexpr char kCardEquityIndex[] = "EQUITY (INDEX)";
constexpr std::array<const char*, 4> kCardTileCaptions{"TRADES", "WIN %", "EXPECTANCY", "PROFIT FACTOR"};
constexpr char kCardEmptyFirst[] = "No journaled trades in this scope.";
constexpr char kCardEmptySecond[] = "Import a CSV or trade to issue a card.";

QColor cardSignColor(double x)
{
    const UiPalette& palette = uiPalette();
    // NaN and values that are zero but for rounding stay neutral instead of taking the colour of a
    // stray sign.
    if (std::isnan(x) || std::abs(x) < 1e-9)
        return palette.textPrimary;
    return x > 0 ? palette.positive : palette.negative;
}

QColor cardThresholdColor(double x, double threshold)
{
    const UiPalette& palette = uiPalette();
    if (std::isnan(x))
        return palette.textPrimary;
    // Reaching the threshold is enough: a win rate of exactly 50 or a profit factor of exactly 1
    // is positive.
    return x >= threshold ? palette.positive : palette.negative;
}

// Derived from the base font passed in, not from the painter's current one, so a size or spacing
// set for one section does not leak into the next.
QFont cardFont(const QFont& base, double pointSize, bool bold)
{
    QFont font = base;
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setPointSizeF(pointSize);
    font.setLetterSpacing(QFont::PercentageSpacing, 112);
    return font;
}

// Everything the card shows that the texts and the picture share.
struct CardContent {
    ReportCardTiles tiles;
    RHistogram histogram;
    QString titleText;
    QString provenance;
    QString footer;
    // Empty unless the sample is small; noStopText likewise stays empty when every trade has an R
    // multiple.
    QString smallSampleText;
    QString noStopText;
    // Running net and close time, matched by index. Both stay empty on an empty card, and the
    // painter compares their lengths before it uses the times.
    std::vector<double> equity;
    std::vector<int64_t> closeMs;
};

QString cardTitleText(const ReportCardRequest& request)
{
    QString title = request.title.toUpper();
    // The label is added only for a setup or tag that has one: "ALL TIME" with the label
    // "Breakout" becomes "ALL TIME  ·  BREAKOUT".
    if (request.scopeKind != ReportCardWholeBook && !request.scopeLabel.isEmpty())
        title += QStringLiteral("  ·  ") + request.scopeLabel.toUpper();
    return title;
}

// The running net after each trade, oldest first; a tag's curve runs over every trade of
// the filter and steps only on the tag's own.
void readEquitySeries(const ReportCardRequest& request, const QList<JournalTrade>& cardTrades,
                      const TradeStore& store, CardContent& card)
{
    if (request.scopeKind == ReportCardTag) {
        const EquityCurves curves = store.equityCurves(reportCardFilter(request), {request.scopeId});
        const auto tagCurve = curves.tagEquity.constFind(request.scopeId);
        // Without a curve for this tag the overall equity is used. The reference points into
        // `curves`, so the values are copied into the card before that local goes away.
        const QList<double>& values = tagCurve != curves.tagEquity.cend() ? *tagCurve : curves.equity;
        card.equity.assign(values.cbegin(), values.cend());
        card.closeMs.assign(curves.closeMs.cbegin(), curves.closeMs.cend());
        return;
    }
    double sum = 0.0;
    card.equity.reserve(std::size_t(cardTrades.size()));
    card.closeMs.reserve(std::size_t(cardTrades.size()));
    // The list is newest first and the curve must start with the oldest trade, hence the reverse
    // walk. Nets listed as 50, -20, 100 are summed as 100, 80, 130.
    for (auto it = cardTrades.crbegin(); it != cardTrades.crend(); ++it) {
        sum += it->netPnl;
        card.equity.push_back(sum);
        card.closeMs.push_back(it->closeMs);
    }
}

// The one place where the card's data is read. The trade list is fetched once and shared by tiles,
// histogram, fill count and commission note; the provenance label and a tag's curve query the
// store themselves.
CardContent readCard(const ReportCardRequest& request, const TradeStore* storeArg)
{
    const TradeStore& store = reportCardStore(storeArg);
    const QList<JournalTrade> trades = reportCardTrades(request, &store); // newest close first
    CardContent card;
    card.tiles = reportCardTilesOf(trades);
    card.titleText = cardTitleText(request);
    card.provenance = cardProvenanceLabel(request, &store);
    // Title and provenance are filled before this return because an empty card shows them too.
    // Histogram and equity keep their defaults, and the footer reports 0 fills.
    if (card.tiles.empty) {
        card.footer = journaledFillsLine(0);
        return card;
    }
    card.histogram = rHistogramOf(trades);
    // Shows the decided trades, since they make the sample small: 10 trades with 3 decided read
    // n=3.
    if (card.tiles.smallSample)
        card.smallSampleText = translate(QString::fromUtf8(kCardSmallSample)).arg(card.tiles.decided);
    if (card.histogram.noStop > 0)
        card.noStopText = QString::asprintf("%d no-stop", card.histogram.noStop);
    readEquitySeries(request, trades, store, card);
    card.footer = journaledFillsLine(journaledFillCount(trades));
    const QString note = commissionProvenanceNote(trades);
    if (!note.isEmpty())
        card.footer += QStringLiteral(" · ") + note;
    return card;
}

QString equityTitle(bool showDollars)
{
    return translate(QString::fromLatin1(showDollars ? kCardEquityDollars : kCardEquityIndex));
}

void paintTiles(QPainter& painter, const ReportCardTiles& tiles, int width, int y)
{
    const UiPalette& palette = uiPalette();
    // 64 is two margins of 20 plus three gaps of 8. At width 880 a tile is 204 wide and starts
    // every 212 pixels, so the last one runs from 656 to 860, which leaves the right margin.
    const int tileWidth = (width - 64) / 4;
    // In a small sample the ratios are dashes, so their tiles are dimmed rather than coloured by a
    // figure that is not shown. The trade count keeps its normal colour.
    const auto ratioColor = [&](const QColor& color) { return tiles.smallSample ? palette.textDim : color; };
    // An infinite factor is held as NaN, which would be painted neutral. Any number above the
    // threshold of 1 gives the positive colour, and 99 is used only for that.
    const double pfValue = tiles.profitFactorText == kReportCardInfinity ? 99.0 : tiles.profitFactor;
    const struct {
        QString value;
        QColor color;
    } cells[] = {
        {tiles.countText, palette.textPrimary},
        {tiles.winRateText, ratioColor(cardThresholdColor(tiles.winRatePct, 50))},
        {tiles.expectancyText,
         ratioColor(std::isnan(tiles.expectancyR) ? palette.textPrimary : cardSignColor(tiles.expectancyR))},
        {tiles.profitFactorText, ratioColor(cardThresholdColor(pfValue, 1))},
    };
    for (std::size_t i = 0; i < kCardTileCaptions.size(); ++i)
        dense::drawKpiTile(painter, QRect(20 + int(i) * (tileWidth + 8), y, tileWidth, 64),
                           QString::fromLatin1(kCardTileCaptions[i]), cells[i].value, cells[i].color);
}

void paintHistogram(QPainter& painter, const CardContent& card, int width, int y)
{
    const UiPalette& palette = uiPalette();
    const QRect section(20, y, width - 40, 92);
    const int headerBottom = dense::drawSectionHeader(painter, section.x(), section.y(), section.width(),
                                                      QString::fromLatin1(kCardDistribution), 15);
    // The plot ends at section.bottom() - 15, directly above the row of bin labels that begins at
    // section.bottom() - 14. Changing the 20 here means moving that row as well.
    const QRect plot(section.x() + 6, headerBottom + 6, section.width() - 12, section.bottom() - headerBottom - 20);
    // At least 1, so that a card whose trades all lack an R multiple does not divide by zero
    // below.
    const int largest = std::max(1, *std::max_element(card.histogram.bins.cbegin(), card.histogram.bins.cend()));
    const int slot = plot.width() / 8;
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(7.5);
    font.setLetterSpacing(QFont::PercentageSpacing, 112);
    painter.setFont(font);
    for (int i = 0; i < 8; ++i) {
        const int x = plot.x() + i * slot;
        const int count = card.histogram.bins[std::size_t(i)];
        // Bars are scaled to the fullest bin: with a largest count of 6, a bin of 3 gets half the
        // plot height.
        const int height = int(std::lround(double(plot.height()) * count / largest));
        // An empty bin gets neither bar nor number, but its label is drawn below all the same so
        // that the axis stays complete.
        if (count > 0) {
            QColor bar = i < 4 ? palette.negative : palette.positive;
            bar.setAlpha(210);
            painter.fillRect(QRect(x + 2, plot.bottom() - height, slot - 4, height), bar);
            painter.setPen(palette.textSecondary);
            drawText(painter, QRect(x, plot.bottom() - height - 12, slot, 11), Qt::AlignHCenter | Qt::AlignBottom,
                             QString::number(count));
        }
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(x, section.bottom() - 14, slot, 14), Qt::AlignCenter,
                         QString::fromLatin1(kCardBinLabels[std::size_t(i)]));
    }
    // Drawn after the bars so that the base line lies over their feet.
    painter.setPen(QPen(palette.border, 1));
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    if (!card.noStopText.isEmpty()) {
        // The loop left the font bold; the note on the right of the section header is drawn in
        // normal weight.
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(section.x(), section.y(), section.width() - 8, 15), Qt::AlignRight | Qt::AlignVCenter,
                         card.noStopText);
    }
}

// "MMM d" of each time's local date. Each local conversion reads the zone afresh, so a day
// is converted once and its label kept while the times stay within it.
std::vector<QString> localDayLabels(const std::vector<int64_t>& times)
{
    const LocalizedDateFormatter format(QStringLiteral("MMM d"));
    std::vector<QString> labels;
    labels.reserve(times.size());
    // Start and end are equal, so the range holds no time at all and the first entry always
    // computes its day.
    int64_t dayStart = 0;
    int64_t dayEnd = 0;
    QString label;
    for (const int64_t ms : times) {
        // Testing both ends keeps the labels right for times in any order; sorted times merely
        // convert less often.
        if (ms < dayStart || ms >= dayEnd) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
            dayStart = day.startOfDay().toMSecsSinceEpoch();
            // The end is the start of the next date, not 24 hours later, because a day with a
            // clock change lasts 23 or 25 hours.
            dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
            label = format(day);
        }
        labels.push_back(label);
    }
    return labels;
}

// At most two points per pixel column: each column keeps its lowest and highest point in
// their order, so the line, its extremes and its last value look as they would in full.
void thinToColumns(std::vector<double>& values, std::vector<int64_t>& times, int columns)
{
    const std::size_t count = values.size();
    // A series that already fits two points per column is left alone. At card width 880 the plot
    // is 832 wide, so up to 1664 points are drawn as they are.
    if (columns < 1 || count <= std::size_t(columns) * 2)
        return;
    std::vector<std::size_t> kept;
    kept.reserve(std::size_t(columns) * 2 + 1);
    for (std::size_t column = 0; column < std::size_t(columns); ++column) {
        // Multiplying before dividing makes the ranges meet without gaps: 10 points in 3 columns
        // split into 0-2, 3-5 and 6-9. The check above guarantees more than two points per column
        // on average, so no range is empty.
        const std::size_t begin = count * column / std::size_t(columns);
        const std::size_t end = count * (column + 1) / std::size_t(columns);
        std::size_t low = begin;
        std::size_t high = begin;
        for (std::size_t i = begin; i < end; ++i) {
            // Strict comparisons keep the first of equal values. In a flat column low and high are
            // then the same index, and only one point is kept.
            low = values[i] < values[low] ? i : low;
            high = values[i] > values[high] ? i : high;
        }
        // The smaller index goes in first, whichever extreme it is, so the kept points stay in
        // time order.
        kept.push_back(std::min(low, high));
        if (low != high)
            kept.push_back(std::max(low, high));
    }
    // The last point may be neither extreme of its column, yet the curve has to end at the final
    // net. This is the one extra place reserved above.
    if (kept.back() != count - 1)
        kept.push_back(count - 1);
    // Times are thinned by the same indices, so each kept value keeps its own close time. With
    // differing lengths there is no such pairing and the times stay as they came.
    const bool withTimes = times.size() == count;
    std::vector<double> keptValues;
    std::vector<int64_t> keptTimes;
    for (const std::size_t i : kept) {
        keptValues.push_back(values[i]);
        if (withTimes)
            keptTimes.push_back(times[i]);
    }
    values = std::move(keptValues);
    if (withTimes)
        times = std::move(keptTimes);
}

void paintEquity(QPainter& painter, const ReportCardRequest& request, const CardContent& card, int width, int height,
                 int y)
{
    const UiPalette& palette = uiPalette();
    const QRect section(20, y, width - 40, height - y - 56);
    const int headerBottom = dense::drawSectionHeader(painter, section.x(), section.y(), section.width(),
                                                      QString::fromLatin1(kCardEquityCurve), 15);
    const QRect plot(section.x() + 4, headerBottom + 4, section.width() - 8, section.bottom() - headerBottom - 8);
    // A line needs two points. The section header is already drawn, so the notice stands under its
    // title.
    if (card.equity.size() < 2) {
        QFont font = painter.font();
        font.setWeight(QFont::Normal);
        font.setPointSizeF(9.5);
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        drawText(painter, plot, Qt::AlignCenter | Qt::TextWordWrap,
                         translate(QStringLiteral("not enough closed trades for a curve")));
        return;
    }
    dense::ProChartOpts opts;
    // Taken from the real net before any rescaling. The index curve runs from 0 to 100 and would
    // otherwise look positive even for a losing period.
    opts.lineColor = cardSignColor(card.equity.back());
    std::vector<double> values = card.equity;
    std::vector<int64_t> closeMs = card.closeMs;
    // Works on copies, because the card is shared and const. Thinning before the scaling below
    // loses nothing, as the lowest and highest points survive it.
    thinToColumns(values, closeMs, plot.width());
    opts.label = equityTitle(request.showDollars);
    opts.yTicks = 4;
    opts.showAverage = false;
    opts.showBand = false;
    opts.subPanels = false;
    opts.forecast = false;
    if (request.showDollars) {
        opts.formatter = [](double v) { return dense::formatMoney(v); };
        // The zero line belongs to the dollar curve only; on the index scale 0 stands for the
        // lowest net, not for break-even.
        opts.refValue = 0.0;
        opts.lastValueTag = true;
    } else {
        const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
        // Minimum and span are copied out first, since the loop overwrites the values the two
        // iterators point to. Nets of 100, 80, 130 have minimum 80 and span 50 and become 40, 0,
        // 100. A flat curve gets the tiny span instead of a division by zero and lies at 0.
        const double min = *low;
        const double span = std::max(*high - min, 1e-9);
        for (double& v : values)
            v = (v - min) / span * 100.0;
        opts.formatter = [](double v) { return QString::asprintf("%.0f", v); };
        opts.lastValueTag = false;
    }
    // Date labels need at least six points and one time for each value; otherwise the chart is
    // drawn without them.
    if (values.size() >= 6 && closeMs.size() == values.size())
        opts.xLabels = localDayLabels(closeMs);
    dense::proChart(painter, plot, values, opts);
}

void paintFooter(QPainter& painter, const QFont& base, const QString& footer, int width, int height)
{
    const QImage& logo = splashResourceImages().logo;
    if (!logo.isNull()) {
        // Save and restore confine the opacity to the logo, so that the footer text is painted at
        // full strength.
        painter.save();
        painter.setOpacity(0.85);
        painter.drawImage(QPoint(width - 48, height - 30),
                          logo.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter.restore();
    }
    const QFont font = cardFont(base, 8.5, false);
    painter.setFont(font);
    painter.setPen(uiPalette().textDim);
    // The text area ends 10 pixels before the logo, which starts at width - 48. The metrics are
    // taken for the painter's device so that the cut matches the width really drawn, and a long
    // footer ends in an ellipsis.
    drawText(painter, QRect(20, height - 30, width - 78, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font, painter.device()).elidedText(footer, Qt::ElideRight, width - 78));
}

} // namespace

// The smallest card is 420 by 360, so a request for 300 by 200 is enlarged. render() and paint()
// both take the size from here, which keeps image and layout in step.
QSize ReportCardRenderer::cardSize(const ReportCardRequest& request)
{
    return {std::max(request.width, 420), std::max(request.height, 360)};
}

QImage ReportCardRenderer::render(const ReportCardRequest& request, const TradeStore* store)
{
    QImage image(cardSize(request), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn on it.
    image.fill(uiPalette().appBackground);
    QPainter painter(&image);
    paint(painter, request, store);
    // Painting must be finished before the image is handed out, as the painter is still active on
    // it until then.
    painter.end();
    return image;
}

// Draws from the painter's origin at the size cardSize() gives. It leaves its own pen, brush,
// fonts and render hints set, so a caller that goes on painting has to save and restore them.
void ReportCardRenderer::paint(QPainter& painter, const ReportCardRequest& request, const TradeStore* store)
{
    const int width = cardSize(request).width();
    const int height = cardSize(request).height();
    const UiPalette& palette = uiPalette();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Kept before the first setFont(), because each font of the header and the footer is derived
    // from it.
    const QFont base = painter.font();
    const CardContent card = readCard(request, store);

    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the one-pixel pen on the pixel grid; on whole coordinates
    // antialiasing would smear the border over two rows.
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));

    // Top of the next element. The header takes it from 20 through 46, 72 and 90 to 100, the tiles
    // to 176 and the histogram to 280, and the equity curve takes the remaining height above the
    // footer.
    int y = 20;
    QFont brand = cardFont(base, 13, true);
    brand.setLetterSpacing(QFont::PercentageSpacing, 140);
    painter.setFont(brand);
    painter.setPen(palette.accent);
    drawText(painter, QRect(20, y, width - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kCardBrand));
    painter.setFont(cardFont(base, 9, true));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(20, y, width - 40, 22), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kCardCaption)));
    y += 26;

    const bool scoped = request.scopeKind != ReportCardWholeBook;
    painter.setFont(cardFont(base, 16, true));
    // A scope colour counts only when it is valid; a setup or tag without one falls back to the
    // normal text colour.
    painter.setPen(scoped && request.scopeColor.isValid() ? request.scopeColor : palette.textPrimary);
    drawText(painter, QRect(20, y, width - 40, 24), Qt::AlignLeft | Qt::AlignVCenter, card.titleText);
    y += 26;

    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accentPressed);
    painter.drawEllipse(QPointF(23, y + 8), 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(cardFont(base, 9, false));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(32, y, width - 52, 16), Qt::AlignLeft | Qt::AlignVCenter, card.provenance);
    // Shares the line with the provenance text, aligned to the opposite side, and so does not move
    // y.
    if (card.tiles.smallSample) {
        painter.setFont(cardFont(base, 9, true));
        painter.setPen(palette.negative);
        drawText(painter, QRect(20, y, width - 40, 16), Qt::AlignRight | Qt::AlignVCenter, card.smallSampleText);
    }
    y += 18;

    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(20, y + 2, width - 20, y + 2);
    y += 10;

    // The notice fills the space below the header rule. The return skips tiles, charts and the
    // logo footer, so this branch has to draw the footer text itself.
    if (card.tiles.empty) {
        dense::drawEmptyState(painter, QRect(20, y, width - 40, height - y - 40),
                              QStringLiteral("%1\n%2").arg(QLatin1String(kCardEmptyFirst), QLatin1String(kCardEmptySecond)));
        dense::drawLegendFooter(painter, QRect(20, 0, width - 40, height - 6), card.footer, {}, true);
        return;
    }

    paintTiles(painter, card.tiles, width, y);
    y += 76;
    paintHistogram(painter, card, width, y);
    y += 104;
    paintEquity(painter, request, card, width, height, y);
    paintFooter(painter, base, card.footer, width, height);
}

// Lists the wording in the order it is painted, without needing a painter. Fixed texts appear as
// the constants spell them, whereas paint() sends some of them through translate(). Bar counts and
// the labels inside the equity chart are not listed.
QStringList ReportCardRenderer::visibleText(const ReportCardRequest& request, const TradeStore* store)
{
    const CardContent card = readCard(request, store);
    QStringList texts{QString::fromLatin1(kCardBrand), QString::fromLatin1(kCardCaption), card.titleText,
                      card.provenance};
    // Mirrors the early return in paint(): after the header only the two notice lines and the
    // footer follow.
    if (card.tiles.empty) {
        texts << QLatin1String(kCardEmptyFirst) << QLatin1String(kCardEmptySecond) << card.footer;
        return texts;
    }
    if (card.tiles.smallSample)
        texts << QString::fromUtf8(kCardSmallSample).arg(card.tiles.decided);
    const QString values[] = {card.tiles.countText, card.tiles.winRateText, card.tiles.expectancyText,
                              card.tiles.profitFactorText};
    // Captions and values are paired by index, so `values` must keep the order of
    // kCardTileCaptions, just like the cells in paintTiles().
    for (std::size_t i = 0; i < kCardTileCaptions.size(); ++i)
        texts << QString::fromLatin1(kCardTileCaptions[i]) << values[i];
    texts << QString::fromLatin1(kCardDistribution);
    for (const char* label : kCardBinLabels)
        texts << QString::fromLatin1(label);
    if (!card.noStopText.isEmpty())
        texts << card.noStopText;
    texts << QString::fromLatin1(kCardEquityCurve)
          << QString::fromLatin1(request.showDollars ? kCardEquityDollars : kCardEquityIndex) << card.footer;
    return texts;
}

} // namespace veltrane
