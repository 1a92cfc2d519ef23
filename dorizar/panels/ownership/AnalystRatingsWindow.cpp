/*
 * Reads one symbol's analyst ratings answer and paints it as header figures, a buy/hold/sell bar
 * and a table of rating changes. readSymbolAnswer replaces the stored consensus, changes and trend
 * and reports whether there is something to show. paintContent works from those members and the
 * base panel's state, and calls paintRatings once hasData holds. There, threeMonthsAgo decides
 * whether a second, thinner bar is drawn. Painting changes no stored data.
 */
#include "panels/ownership/AnalystRatingsWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/PanelJson.h"
#include "panels/ownership/EquityPanelFeed.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kRatingsPath[] = "/api/panels/analyst-ratings";
constexpr char kRatingsTitle[] = "ANALYST RATINGS";
constexpr char kRatingsCommandId[] = "view.panel.analystRatings";
constexpr char kRatingsLoading[] = "LOADING %1…";
constexpr char kRatingsNoData[] = "NO RATINGS";
constexpr char kRatingsNotice[] = "No analyst coverage for %1";
constexpr int kChangeRowHeight = 18;
// Added up from x = 14, these give the column starts 106, 306, 406 and 536, which paintRatings
// repeats as literal x positions, so both must change together. The last width is 0 because the
// target text takes the rest of the row.
const std::vector<int> kChangeColumnWidths{92, 200, 100, 130, 0};

// Serves both the consensus object and each trend entry, which share these five keys. The period
// text is left empty for the caller to fill.
AnalystRatingsWindow::TrendPeriod readCounts(const QJsonObject& object)
{
    AnalystRatingsWindow::TrendPeriod counts;
    counts.strongBuy = panelJsonCount(object, "n_strong_buy");
    counts.buy = panelJsonCount(object, "n_buy");
    counts.hold = panelJsonCount(object, "n_hold");
    counts.sell = panelJsonCount(object, "n_sell");
    counts.strongSell = panelJsonCount(object, "n_strong_sell");
    return counts;
}

// Starts from the painter's current font, so the family carries over while size, weight and
// spacing are replaced. Spacing is a percentage: 100 is normal, and 110 adds a tenth of each
// character's width.
QFont ratingsFont(const QPainter& painter, double points, int weight, double spacing)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return font;
}

QString price(double value)
{
    return QString::asprintf("%.2f", value);
}

// The three segments of a split over `width` px; integer divisions as the painter lays them.
void paintSplitBar(QPainter& painter, int y, int height, int width, int buy, int hold, int total)
{
    const UiPalette& palette = uiPalette();
    // The total must be at least 1, since it divides here. The last segment takes what rounding
    // leaves over, so the three fill the width exactly: at 692 px, 10 buys, 5 holds and 2 sells
    // get 407, 203 and 82 px.
    const int buyWidth = width * buy / total;
    const int holdWidth = width * hold / total;
    const QColor holdColour = isLightTheme() ? palette.textDisabled : QColor(85, 90, 96);
    painter.fillRect(QRect(14, y, buyWidth, height), palette.positive);
    painter.fillRect(QRect(14 + buyWidth, y, holdWidth, height), holdColour);
    painter.fillRect(QRect(14 + buyWidth + holdWidth, y, width - buyWidth - holdWidth, height), palette.negative);
}

} // namespace

// At the minimum width of 720 the target text, which starts at x = 536 and is width - 544 wide,
// still has 176 px.
AnalystRatingsWindow::AnalystRatingsWindow(EngineHandle* engine, QWidget* parent)
    : EquitySymbolPanel(engine, {kRatingsPath, kRatingsLoading, kRatingsNoData, kRatingsNotice}, parent)
{
    setMinimumSize(720, 380);
}

// paintRatings may join two of these labels with an arrow inside a 130 px cell, so the wording has
// to stay short.
QString AnalystRatingsWindow::ratingLabel(const QString& code)
{
    static const std::pair<const char*, const char*> kRatings[] = {
        {"STRONGBUY", "Str Buy"}, {"BUY", "Buy"}, {"HOLD", "Hold"}, {"SELL", "Sell"}, {"STRONGSELL", "Str Sell"},
    };
    return codeLabel(kRatings, code, code);
}

// Gives only the displayed word. paintRatings picks the colour from the raw code, so changing a
// label here leaves the colours alone.
QString AnalystRatingsWindow::actionLabel(const QString& code)
{
    static const std::pair<const char*, const char*> kActions[] = {
        {"UPGRADE", "Upgrade"},       {"DOWNGRADE", "Downgrade"}, {"INITIATED", "Initiated"},
        {"REITERATED", "Reiterated"}, {"SUSPENDED", "Suspended"},
    };
    return codeLabel(kActions, code, code);
}

// Every stored field is assigned again on each answer, so nothing of an earlier symbol survives.
// Returns true when there are consensus counts, a mean target or at least one named change; trend
// periods alone do not count as data.
bool AnalystRatingsWindow::readSymbolAnswer(const QJsonObject& root)
{
    const QJsonObject consensus = root.value(QLatin1String("consensus")).toObject();
    consensus_ = readCounts(consensus);
    // The flag tells a missing number apart from a real zero, which lets the painter leave the
    // cell blank.
    hasTargetMean_ = panelJsonHasNumber(consensus, "target_mean");
    targetMean_ = panelJsonNumber(consensus, "target_mean");
    targetHigh_ = panelJsonNumber(consensus, "target_high");
    targetLow_ = panelJsonNumber(consensus, "target_low");
    hasLastPrice_ = panelJsonHasNumber(consensus, "last_price");
    lastPrice_ = panelJsonNumber(consensus, "last_price");

    QList<RatingChange> changes;
    for (const QJsonValue& element : root.value(QLatin1String("changes")).toArray()) {
        const QJsonObject object = element.toObject();
        RatingChange change;
        change.firm = panelJsonText(object, "firm");
        // An entry without a firm name is dropped, so every stored change can fill the Firm
        // column.
        if (change.firm.isEmpty())
            continue;
        change.actionCode = panelJsonText(object, "action");
        change.fromRating = panelJsonText(object, "from_rating");
        change.toRating = panelJsonText(object, "to_rating");
        change.date = panelJsonText(object, "date");
        change.hasPriorTarget = panelJsonHasNumber(object, "price_target_prior");
        change.priorTarget = panelJsonNumber(object, "price_target_prior");
        change.hasNewTarget = panelJsonHasNumber(object, "price_target_new");
        change.newTarget = panelJsonNumber(object, "price_target_new");
        changes.append(std::move(change));
    }
    // Latest first; equal dates come in no fixed order.
    std::sort(changes.begin(), changes.end(), [](const RatingChange& a, const RatingChange& b) { return a.date > b.date; });
    // The sort compares dates as text, so latest first relies on year-first, zero-padded dates. An
    // empty date sorts last.
    changes_ = std::move(changes);

    trend_.clear();
    for (const QJsonValue& element : root.value(QLatin1String("trend")).toArray()) {
        const QJsonObject object = element.toObject();
        TrendPeriod period = readCounts(object);
        period.period = panelJsonText(object, "period");
        // Periods without counts are skipped, so no stored period has a zero total.
        if (period.total() > 0)
            trend_.append(std::move(period));
    }

    return consensus_.total() > 0 || hasTargetMean_ || !changes_.isEmpty();
}

// Finds the "-3m" period and returns it only if its split differs visibly from today's at this bar
// width. The result points into trend_, so it holds only until the next answer rebuilds that list.
const AnalystRatingsWindow::TrendPeriod* AnalystRatingsWindow::threeMonthsAgo(int barWidth) const
{
    const int total = consensus_.total();
    if (total < 1)
        return nullptr;
    const auto found = std::find_if(trend_.begin(), trend_.end(),
                                    [](const TrendPeriod& period) { return period.period == QLatin1String("-3m"); });
    if (found == trend_.end() || found->total() < 1)
        return nullptr;
    const int past = found->total();
    const int buyNow = consensus_.strongBuy + consensus_.buy;
    const int sellNow = consensus_.sell + consensus_.strongSell;
    // Compares shares scaled to whole pixels, not raw counts. At 692 px, 10 buys and 2 sells of 17
    // give 407 and 81, and so do 20 and 4 of 34, so doubled coverage with the same split returns
    // null.
    const bool differs = barWidth * (found->strongBuy + found->buy) / past != barWidth * buyNow / total ||
                         barWidth * (found->sell + found->strongSell) / past != barWidth * sellNow / total;
    return differs ? &*found : nullptr;
}

// The header is drawn in every case; below it comes either the ratings body or a centred notice.
void AnalystRatingsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);

    std::vector<dense::StatCell> stats;
    if (hasData()) {
        const TrendPeriod& c = consensus_;
        // The last price must be positive because it is the divisor. A mean target of 110 against
        // a last price of 100 gives +10.0%.
        const bool upsideKnown = hasTargetMean_ && hasLastPrice_ && lastPrice_ > 0;
        const double upside = upsideKnown ? (targetMean_ / lastPrice_ - 1.0) * 100.0 : 0.0;
        // A figure that is not known leaves its cell text empty. The high and low targets carry no
        // flag, so a value of zero or less counts as missing there.
        stats = {
            {QStringLiteral("N"), QString::number(c.total()), QColor()},
            {QStringLiteral("BUY"), QString::number(c.strongBuy + c.buy), palette.positive},
            {QStringLiteral("HOLD"), QString::number(c.hold), QColor()},
            {QStringLiteral("SELL"), QString::number(c.sell + c.strongSell), palette.negative},
            {QStringLiteral("TGT"), hasTargetMean_ ? price(targetMean_) : QString(), QColor()},
            {QStringLiteral("UPSIDE"), upsideKnown ? QString::asprintf("%+.1f%%", upside) : QString(),
             upsideKnown ? (upside >= 0 ? palette.positive : palette.negative) : QColor()},
            {QStringLiteral("LAST"), hasLastPrice_ ? price(lastPrice_) : QString(), QColor()},
            {QStringLiteral("HIGH"), targetHigh_ > 0 ? price(targetHigh_) : QString(), QColor()},
            {QStringLiteral("LOW"), targetLow_ > 0 ? price(targetLow_) : QString(), QColor()},
        };
    }
    const QColor statusColour = status() == QLatin1String(dense::kStatusLive) ? palette.statusOk : palette.textMuted;
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QString::fromLatin1(kRatingsTitle),
                                                             symbol(), stats, status(), statusColour,
                                                             QString::fromLatin1(kRatingsCommandId));
    if (hasData()) {
        paintRatings(painter, headerBottom, rect);
        return;
    }
    // Saving and restoring keeps the notice's font and pen from leaking into later painting.
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(10.0);
    painter.setFont(font);
    painter.setPen(palette.textMuted);
    drawText(painter, rect, Qt::AlignCenter, emptyNotice());
    painter.restore();
}

// Lays the body out from the top down, each block placed from the one before it, with the footnote
// fixed to the bottom edge. A consensus without counts is allowed here, since changes or a target
// alone also count as data.
void AnalystRatingsWindow::paintRatings(QPainter& painter, int headerBottom, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    const int height = rect.height();
    const TrendPeriod& c = consensus_;
    const int total = c.total();
    const int buys = c.strongBuy + c.buy;
    const int sells = c.sell + c.strongSell;
    const int barWidth = width - 28;
    const int y0 = headerBottom + 6;
    const int align = Qt::AlignLeft | Qt::AlignVCenter;
    const TrendPeriod* past = threeMonthsAgo(barWidth);

    painter.save();
    painter.setFont(ratingsFont(painter, 9.0, 400, 108));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, y0, barWidth, 16), align,
                     consensusAnalystsText(total));
    if (past) {
        painter.setPen(palette.textDim);
        drawText(painter, QRect(14, y0, barWidth, 16), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QStringLiteral("thin bar = 3 months ago")));
    }
    // Without consensus counts the rule moves up to where the bar would stand. With them it lands
    // at y0 + 66, or at y0 + 72 when the thin bar is shown.
    int ruleY = y0 + 22;
    // Guards the divisions by total in paintSplitBar and in the share helper.
    if (total >= 1) {
        paintSplitBar(painter, y0 + 22, 16, barWidth, buys, c.hold, total);
        if (past)
            paintSplitBar(painter, y0 + 40, 4, barWidth, past->strongBuy + past->buy, past->hold, past->total());
        const int y1 = y0 + (past ? 50 : 44);
        // Each share is rounded on its own, so the three need not add up to 100: one buy, one hold
        // and one sell show 33% each.
        const auto share = [total](int count) { return QString::asprintf("%.0f%%", count * 100.0 / total); };
        painter.setPen(palette.positive);
        drawText(painter, QRect(14, y1, 158, 16), align,
                         translate(QStringLiteral("%1 · %2 Buy (%3 strong)"))
                             .arg(share(buys), QString::number(buys), QString::number(c.strongBuy)));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(182, y1, 158, 16), align,
                         translate(QStringLiteral("%1 · %2 Hold")).arg(share(c.hold), QString::number(c.hold)));
        painter.setPen(palette.negative);
        drawText(painter, QRect(314, y1, 158, 16), align,
                         translate(QStringLiteral("%1 · %2 Sell (%3 strong)"))
                             .arg(share(sells), QString::number(sells), QString::number(c.strongSell)));
        ruleY = y1 + 22;
    }
    painter.setPen(palette.hairline);
    painter.drawLine(14, ruleY, width - 14, ruleY);

    painter.setFont(ratingsFont(painter, 9.0, 700, 110));
    painter.setPen(palette.accent);
    drawText(painter, QRect(14, ruleY + 10, barWidth, 16), align, translate(QStringLiteral("RECENT RATING CHANGES")));
    const int rowsTop = dense::drawColumnHeaders(
                            painter, 14, ruleY + 32, barWidth,
                            {QStringLiteral("Date"), QStringLiteral("Firm"), QStringLiteral("Action"),
                             QStringLiteral("Rating"), QStringLiteral("Target")},
                            kChangeColumnWidths, 0, {}, 0, 4) +
                        4;

    const QFont regular = ratingsFont(painter, 9.5, 400, 110);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    // Counts the rows painted; it sets each row's y, the striping and the height of the accent
    // band after the loop.
    int drawn = 0;
    for (const RatingChange& change : changes_) {
        const int y = rowsTop + kChangeRowHeight * drawn;
        // The last row may start at height - 36 and so ends at height - 18, just above the
        // footnote at height - 16.
        if (y > height - 36)
            break;
        if (drawn % 2 == 0)
            painter.fillRect(QRect(14, y - 2, barWidth, kChangeRowHeight), palette.alternateRow);
        painter.setFont(regular);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, y, 92, kChangeRowHeight), align,
                         change.date.isEmpty() ? QStringLiteral("—") : change.date);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(106, y, 194, kChangeRowHeight), align,
                         painter.fontMetrics().elidedText(change.firm, Qt::ElideRight, 192));

        painter.setFont(bold);
        const QString& action = change.actionCode;
        painter.setPen(action == QLatin1String("UPGRADE")     ? palette.positive
                       : action == QLatin1String("DOWNGRADE") ? palette.negative
                       : action == QLatin1String("INITIATED") ? palette.accent
                                                               : palette.textMuted);
        drawText(painter, QRect(306, y, 100, kChangeRowHeight), align, actionLabel(action));

        painter.setFont(regular);
        painter.setPen(palette.textPrimary);
        // The arrow appears only for a real change: BUY to HOLD reads "Buy→Hold", while a missing
        // or equal earlier rating leaves just the current one.
        const bool moved = !change.fromRating.isEmpty() && change.fromRating != change.toRating;
        drawText(painter, QRect(406, y, 130, kChangeRowHeight), align,
                         moved ? QStringLiteral("%1→%2").arg(ratingLabel(change.fromRating), ratingLabel(change.toRating))
                               : ratingLabel(change.toRating));

        QString target = QStringLiteral("—");
        QColor targetColour = palette.textMuted;
        // The colour needs both targets: 180 to 200 reads "180.00→200.00" in the positive colour,
        // and equal targets stay muted. A new target alone is shown without an arrow, and a prior
        // one alone leaves the dash.
        if (change.hasPriorTarget && change.hasNewTarget) {
            target = QStringLiteral("%1→%2").arg(price(change.priorTarget), price(change.newTarget));
            if (change.newTarget > change.priorTarget)
                targetColour = palette.positive;
            else if (change.newTarget < change.priorTarget)
                targetColour = palette.negative;
        } else if (change.hasNewTarget) {
            target = price(change.newTarget);
        }
        painter.setPen(targetColour);
        drawText(painter, QRect(536, y, width - 544, kChangeRowHeight), align, target);
        ++drawn;
    }
    // Comes after the loop because its height depends on how many rows fitted: five rows make 90
    // px.
    dense::fillAccentBand(painter, 14, rowsTop - 2, barWidth, kChangeColumnWidths, 0, kChangeRowHeight * drawn);

    painter.setFont(ratingsFont(painter, 8.5, 400, 110));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, height - 16, barWidth, 14), align,
                     translate(QStringLiteral("Analyst consensus + price targets · follows the active chart symbol")));
    painter.restore();
}

// Hands over a singular and a plural pattern with the count, so the wording can follow the number.
QString consensusAnalystsText(int analysts)
{
    return translateCount(QStringLiteral("CONSENSUS — %1 analyst"), QStringLiteral("CONSENSUS — %1 analysts"), analysts);
}

} // namespace veltrane
