/*
 * Turns one JSON answer about a company into a painted card of valuation, profitability, consensus
 * and profile figures. takeAnswer copies the answer into the window's public fields through a
 * table that pairs each JSON key with its field, and painting later reads those fields alone. NaN
 * is the mark for a missing figure from parsing to display, where it becomes a dash in the body or
 * an empty header chip. The paint path draws the header first, because the height it returns
 * places the card below it; without data a centred notice takes the card's place.
 */
#include "panels/fundamentals/FundamentalsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Members not named here keep the defaults of CompanyPanelSpec.
const CompanyPanelSpec kFundamentalsSpec{.route = "/api/panels/fundamentals",
                                         .timeoutMs = 9000,
                                         .initialStatus = "No symbol",
                                         .loadingFormat = "Loading %1\u2026",
                                         .failureDash = " \u2014 ",
                                         .errorMemberFails = true};

constexpr char kFundamentalsCommand[] = "view.panel.fundamentals";
constexpr char kFundamentalsFooter[] = "Fundamentals \u00b7 follows the active chart symbol";
constexpr char kFundamentalsDash[] = "\u2014";
// NaN rather than 0, since 0 is a real value for figures such as growth or dividend yield.
constexpr double kFundamentalsMissing = std::numeric_limits<double>::quiet_NaN();

// Ties a JSON group and key to the field that holds the figure. takeAnswer and fundamentalsFigure
// walk the same table, so a new figure needs a field and one row here, and the two readers cannot
// disagree about its group.
struct FundamentalsKey {
    const char* group;
    const char* key;
    // Pointer to member, applied as this->*entry.member, so one loop can fill differently named
    // fields.
    double FundamentalsWindow::*member;
};

// The answer's figures, read in one pass.
constexpr FundamentalsKey kFundamentalsKeys[] = {
    {"overview", "market_cap", &FundamentalsWindow::market_cap},
    {"overview", "float_shares", &FundamentalsWindow::float_shares},
    {"overview", "avg_volume_30d", &FundamentalsWindow::avg_volume_30d},
    {"overview", "beta", &FundamentalsWindow::beta},
    {"overview", "short_interest_pct", &FundamentalsWindow::short_interest_pct},
    {"overview", "week_52_high", &FundamentalsWindow::week_52_high},
    {"overview", "week_52_low", &FundamentalsWindow::week_52_low},
    {"overview", "employees", &FundamentalsWindow::employees},
    {"valuation", "pe_ttm", &FundamentalsWindow::pe_ttm},
    {"valuation", "pe_forward", &FundamentalsWindow::pe_forward},
    {"valuation", "peg", &FundamentalsWindow::peg},
    {"valuation", "pb", &FundamentalsWindow::pb},
    {"valuation", "ps", &FundamentalsWindow::ps},
    {"valuation", "ev_ebitda", &FundamentalsWindow::ev_ebitda},
    {"valuation", "dividend_yield_pct", &FundamentalsWindow::dividend_yield_pct},
    {"valuation", "payout_ratio_pct", &FundamentalsWindow::payout_ratio_pct},
    {"profitability", "revenue_ttm", &FundamentalsWindow::revenue_ttm},
    {"profitability", "revenue_growth_yoy_pct", &FundamentalsWindow::revenue_growth_yoy_pct},
    {"profitability", "eps_ttm", &FundamentalsWindow::eps_ttm},
    {"profitability", "eps_growth_yoy_pct", &FundamentalsWindow::eps_growth_yoy_pct},
    {"profitability", "gross_margin_pct", &FundamentalsWindow::gross_margin_pct},
    {"profitability", "operating_margin_pct", &FundamentalsWindow::operating_margin_pct},
    {"profitability", "net_margin_pct", &FundamentalsWindow::net_margin_pct},
    {"profitability", "roe_pct", &FundamentalsWindow::roe_pct},
    {"profitability", "roa_pct", &FundamentalsWindow::roa_pct},
    {"profitability", "debt_to_equity", &FundamentalsWindow::debt_to_equity},
    {"profitability", "current_ratio", &FundamentalsWindow::current_ratio},
    {"consensus", "rating_numeric", &FundamentalsWindow::rating_numeric},
    {"consensus", "target_price", &FundamentalsWindow::target_price},
    {"consensus", "current_price", &FundamentalsWindow::current_price},
    {"consensus", "analyst_count", &FundamentalsWindow::analyst_count},
};

// Tests for NaN only; infinities are already turned into NaN by fundaReadFigure.
bool fundaIsFigure(double value)
{
    return !std::isnan(value);
}

// Only a finite JSON number is a figure; anything else reads as missing.
double fundaReadFigure(const QJsonObject& group, const char* key)
{
    const QJsonValue value = group.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return kFundamentalsMissing;
    return value.toDouble();
}

// Calls the formatter only for a real figure, so printf-style formatting never gets to print "nan"
// on the card.
QString fundaDashFor(double value, QString (*format)(double))
{
    return fundaIsFigure(value) ? format(value) : QString::fromUtf8(kFundamentalsDash);
}

QString fundaPlainText(double v)
{
    return QString::asprintf("%.2f", v);
}
// The plus flag forces a sign: 12.34 gives "+12.3%" and -3 gives "-3.0%". Values are already in
// percent, so nothing is multiplied by 100 here.
QString fundaSignedPercentText(double v)
{
    return QString::asprintf("%+.1f%%", v);
}
QString fundaPercentText(double v)
{
    return QString::asprintf("%.1f%%", v);
}
QString fundaMoneyText(double v)
{
    return dense::formatMoney(v);
}
QString fundaCountText(double v)
{
    return dense::formatCount(v);
}
QString fundaWholeText(double v)
{
    return QString::asprintf("%.0f", v);
}

// These wrappers serve the card body, where a missing figure is a dash. The header chips and
// upside() use the ...Text formatters directly, because they handle missing values themselves.
QString fundaPlain(double v)
{
    return fundaDashFor(v, &fundaPlainText);
}
QString fundaSignedPercent(double v)
{
    return fundaDashFor(v, &fundaSignedPercentText);
}
QString fundaPercent(double v)
{
    return fundaDashFor(v, &fundaPercentText);
}
QString fundaMoney(double v)
{
    return fundaDashFor(v, &fundaMoneyText);
}
QString fundaCount(double v)
{
    return fundaDashFor(v, &fundaCountText);
}

// Header cells leave a missing figure empty; the header shows its own placeholder.
QString fundaCell(double v, QString (*format)(double))
{
    return fundaIsFigure(v) ? format(v) : QString();
}

// Zero and missing figures both take the primary text colour, so a dash is never tinted as a gain
// or a loss.
QColor fundaSignColor(double v)
{
    const UiPalette& palette = uiPalette();
    if (fundaIsFigure(v) && v > 0)
        return palette.positive;
    if (fundaIsFigure(v) && v < 0)
        return palette.negative;
    return palette.textPrimary;
}

// Starts from the painter's current font and keeps its family, but sets size, weight and spacing
// on each call. The default of 100 percent matters: it undoes the 110 percent a section title
// leaves on the painter before the next row is drawn.
QFont fundaCardFont(const QPainter& painter, double pointSize, int weight, double spacing = 100.0)
{
    QFont font = painter.font();
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return font;
}

// One body column: section titles and label/value rows.
struct FundamentalsColumn {
    QPainter& painter;
    int x;
    int width;
    // Running top edge of the next line; title() and row() draw at it and then move it down, so
    // the order of calls is the order on screen.
    int y;

    // Takes 22 pixels: 16 for the text and 6 of space below. The text is read as Latin-1, so a
    // literal with other characters would come out garbled.
    void title(const char* text)
    {
        painter.setFont(fundaCardFont(painter, 9, 700, 110));
        painter.setPen(uiPalette().accent);
        drawText(painter, QRect(x, y, width, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromLatin1(text)));
        y += 22;
    }

    // Draws the label left and the value right in the same 21-pixel box. A default-constructed
    // QColor is invalid and stands for the primary text colour, so plain rows can leave the
    // argument out.
    void row(const char* label, const QString& value, const QColor& color = {})
    {
        const QRect box(x, y, width, 21);
        painter.setFont(fundaCardFont(painter, 9.5, 400));
        painter.setPen(uiPalette().textMuted);
        drawText(painter, box, Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromLatin1(label)));
        painter.setPen(color.isValid() ? color : uiPalette().textPrimary);
        drawText(painter, box, Qt::AlignRight | Qt::AlignVCenter, value);
        y += 21;
    }
};

} // namespace

// Finds the group through the table, so callers pass the key alone: "beta" reads
// answer["overview"]["beta"]. An absent group becomes an empty object, which then yields NaN like
// an absent key.
double fundamentalsFigure(const QJsonObject& answer, const char* key)
{
    // The first match wins, so keys must stay unique across groups, not just within one.
    for (const FundamentalsKey& entry : kFundamentalsKeys)
        if (qstrcmp(entry.key, key) == 0)
            return fundaReadFigure(answer.value(QLatin1String(entry.group)).toObject(), key);
    return kFundamentalsMissing;
}

FundamentalsWindow::FundamentalsWindow(EngineHandle* engineHandle, QWidget* parent)
    : CompanyCardPanel(kFundamentalsSpec, {800, 470}, engineHandle, parent)
{
}

// Overwrites every text and figure field, so one the new answer lacks becomes empty or NaN instead
// of keeping the previous symbol's value. The result tells the caller whether the answer held
// enough to be worth showing; the fields are replaced even when it is false.
bool FundamentalsWindow::takeAnswer(const QJsonObject& answer)
{
    const QJsonObject overview = answer.value(QLatin1String("overview")).toObject();
    const QJsonObject consensus = answer.value(QLatin1String("consensus")).toObject();
    name = companyText(overview, "name");
    sector = companyText(overview, "sector");
    industry = companyText(overview, "industry");
    exchange = companyText(overview, "exchange");
    rating_label = companyText(consensus, "rating_label");
    for (const FundamentalsKey& entry : kFundamentalsKeys)
        this->*entry.member = fundaReadFigure(answer.value(QLatin1String(entry.group)).toObject(), entry.key);

    // One headline figure is enough. Figures outside these four, such as beta alone, do not make
    // an answer count.
    const bool anyHeadline =
        fundaIsFigure(market_cap) || fundaIsFigure(current_price) || fundaIsFigure(pe_ttm) || fundaIsFigure(revenue_ttm);
    // A name that merely repeats the symbol carries no information, so it does not count as
    // content.
    return anyHeadline || (!name.isEmpty() && name != symbol);
}

// Percentage distance from the current price to the target: 120 against 100 gives "+20.0%" in the
// positive colour, 90 against 100 gives "-10.0%" in the negative one. A price of zero or less
// gives a dash, which also keeps the division from running on zero.
FundamentalsWindow::Figure FundamentalsWindow::upside() const
{
    const UiPalette& palette = uiPalette();
    if (!fundaIsFigure(target_price) || !fundaIsFigure(current_price) || current_price <= 0)
        return {QString::fromUtf8(kFundamentalsDash), palette.textPrimary};
    const double value = (target_price / current_price - 1.0) * 100.0;
    return {fundaSignedPercentText(value), fundaSignColor(value)};
}

// The colour is chosen from the untranslated label, so it does not depend on the interface
// language. The match is a case-sensitive substring test: "STRONG BUY" is positive, while a label
// with neither word, or an empty one, is muted.
FundamentalsWindow::Figure FundamentalsWindow::rating() const
{
    const UiPalette& palette = uiPalette();
    const QString text = rating_label.isEmpty() ? QString::fromUtf8(kFundamentalsDash) : translateOrKeep(rating_label);
    if (rating_label.contains(QLatin1String("BUY")))
        return {text, palette.positive};
    if (rating_label.contains(QLatin1String("SELL")))
        return {text, palette.negative};
    return {text, palette.textMuted};
}

void FundamentalsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);

    // Affects the colour of the status text only; the card is painted whenever data is held, even
    // if the status is not live.
    const bool live = frame_.status == QLatin1String(kCompanyLive);
    std::vector<StatChip> chips;
    if (frame_.hasData) {
        // Needs both ends, as half a range would mislead: 95.5 and 140.25 give "95.50-140.25", and
        // one missing end leaves the chip empty.
        const QString range = fundaIsFigure(week_52_low) && fundaIsFigure(week_52_high)
                                  ? QString::asprintf("%.2f-%.2f", week_52_low, week_52_high)
                                  : QString();
        chips = {{QStringLiteral("LAST"), fundaCell(current_price, &fundaPlainText), {}},
                 {QStringLiteral("MCAP"), fundaCell(market_cap, &fundaMoneyText), {}},
                 {QStringLiteral("52W"), range, {}},
                 {QStringLiteral("BETA"), fundaCell(beta, &fundaPlainText), {}},
                 {QStringLiteral("P/E"), fundaCell(pe_ttm, &fundaPlainText), {}},
                 {QStringLiteral("FWD"), fundaCell(pe_forward, &fundaPlainText), {}},
                 {QStringLiteral("DIV"), fundaCell(dividend_yield_pct, &fundaPercentText), {}},
                 {QStringLiteral("SHORT"), fundaCell(short_interest_pct, &fundaPercentText), {}},
                 {QStringLiteral("FLOAT"), fundaCell(float_shares, &fundaCountText), {}}};
    }
    // Must precede the body: the returned value is the y position where the card starts.
    const int top = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("FUNDAMENTALS"), symbol, chips,
                                                    frame_.status, live ? palette.statusOk : palette.textMuted,
                                                    QLatin1String(kFundamentalsCommand));
    if (frame_.hasData) {
        paintCard(painter, rect, top);
        return;
    }
    // The notice from commonNotice() takes precedence; the plain status text is the fallback when
    // it is empty.
    const QString common = commonNotice();
    painter.save();
    painter.setFont(fundaCardFont(painter, 10, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, rect, Qt::AlignCenter, common.isEmpty() ? frame_.status : common);
    painter.restore();
}

// Lays the card out from fixed offsets below top. The first two columns have fixed widths, and the
// third takes what is left up to a 14-pixel right margin. The painter's state is saved and
// restored around the font and pen changes.
void FundamentalsWindow::paintCard(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.save();

    painter.setFont(fundaCardFont(painter, 11, 700));
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(14, top + 12, w - 28, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Empty parts are skipped before joining, so no separator is left dangling when, say, the
    // industry is unknown.
    QStringList classification;
    for (const QString* part : {&sector, &industry, &exchange})
        if (!part->isEmpty())
            classification.append(*part);
    painter.setFont(fundaCardFont(painter, 9, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, top + 32, w - 28, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     classification.join(QStringLiteral("  \u00b7  ")));
    painter.setPen(palette.hairline);
    painter.drawLine(14, top + 54, w - 14, top + 54);

    const int y = top + 66;
    FundamentalsColumn valuation{painter, 14, 250, y};
    valuation.title("VALUATION");
    valuation.row("P/E (ttm)", fundaPlain(pe_ttm));
    valuation.row("P/E (fwd)", fundaPlain(pe_forward));
    valuation.row("PEG", fundaPlain(peg));
    valuation.row("P/B", fundaPlain(pb));
    valuation.row("P/S", fundaPlain(ps));
    valuation.row("EV/EBITDA", fundaPlain(ev_ebitda));
    valuation.row("Div Yield", fundaPercent(dividend_yield_pct));
    valuation.row("Payout", fundaPercent(payout_ratio_pct));

    // The tallest column: a 22-pixel title and eleven 21-pixel rows make 253 pixels below y. Added
    // rows push it towards the footer, which is placed from the bottom edge.
    FundamentalsColumn health{painter, 282, 255, y};
    health.title("PROFITABILITY & HEALTH");
    health.row("Revenue (ttm)", fundaMoney(revenue_ttm));
    health.row("Rev Growth YoY", fundaSignedPercent(revenue_growth_yoy_pct), fundaSignColor(revenue_growth_yoy_pct));
    health.row("EPS (ttm)", fundaPlain(eps_ttm));
    health.row("EPS Growth YoY", fundaSignedPercent(eps_growth_yoy_pct), fundaSignColor(eps_growth_yoy_pct));
    health.row("Gross Margin", fundaPercent(gross_margin_pct));
    health.row("Oper Margin", fundaPercent(operating_margin_pct));
    health.row("Net Margin", fundaPercent(net_margin_pct));
    health.row("ROE", fundaPercent(roe_pct));
    health.row("ROA", fundaPercent(roa_pct));
    health.row("Debt/Equity", fundaPlain(debt_to_equity));
    health.row("Current Ratio", fundaPlain(current_ratio));

    // 574 is the column's left edge of 560 plus the 14-pixel margin, so a width of 800 leaves 226
    // pixels, ending at 786.
    FundamentalsColumn consensus{painter, 560, w - 574, y};
    consensus.title("ANALYST CONSENSUS");
    const Figure ratingFigure = rating();
    consensus.row("Rating", ratingFigure.text, ratingFigure.color);
    consensus.row("Mean (1-5)", fundaPlain(rating_numeric));
    consensus.row("Target", fundaPlain(target_price));
    const Figure upsideFigure = upside();
    consensus.row("Upside", upsideFigure.text, upsideFigure.color);
    consensus.row("# Analysts", fundaDashFor(analyst_count, &fundaWholeText));
    // Extra gap between the two sections that share this column; the cursor simply carries on.
    consensus.y += 10;
    consensus.title("PROFILE & RISK");
    // Exactly 10 percent already counts as high. A missing figure does not, so its dash keeps the
    // primary colour.
    const bool highShort = fundaIsFigure(short_interest_pct) && short_interest_pct >= 10;
    consensus.row("Short % Float", fundaPercent(short_interest_pct), highShort ? palette.accent : palette.textPrimary);
    consensus.row("Float", fundaCount(float_shares));
    consensus.row("Avg Vol 30d", fundaCount(avg_volume_30d));
    consensus.row("Employees", fundaCount(employees));

    painter.setFont(fundaCardFont(painter, 8.5, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(14, h - 18, w - 28, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8(kFundamentalsFooter)));
    painter.restore();
}

} // namespace veltrane
