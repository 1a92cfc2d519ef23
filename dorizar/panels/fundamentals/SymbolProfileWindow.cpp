/*
 * Draws a one-symbol fundamentals panel from optional figures that a JSON answer fills in. The
 * constructor sets an opening status and asks for data at once; takeAnswer then overwrites the
 * figures, or afterFailure records the reason and a status word. paintContent reads those members
 * from top to bottom, passing a y position from the company line to the range bar, the two
 * side-by-side cards and the consensus card. While the frame's hasData flag is down, it paints
 * just the header and a notice, whatever the members still hold.
 */
#include "panels/fundamentals/SymbolProfileWindow.h"

#include "panels/fundamentals/FundamentalsWindow.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

// The values are positional, so their order must follow the fields of CompanyPanelSpec. 1'800'000
// is the half hour between requests in milliseconds.
const CompanyPanelSpec kSymbolProfileSpec{
    "/api/panels/fundamentals", 9000, "Connecting\u2026", "", " - ", 1'800'000, "AAPL", true, true, true};

constexpr char kProfileConnecting[] = "Connecting...";
constexpr char kProfileAwaiting[] = "Awaiting fundamentals for %1...";
constexpr char kProfileMissing[] = "-";
constexpr int kProfileRowHeight = 16;

// Ties an answer key to the member that receives it, so takeAnswer can fill the members in one
// loop.
struct ProfileFigure {
    const char* key;
    std::optional<double> SymbolProfileWindow::*member;
};

// A new figure needs both a member and an entry here; without the entry takeAnswer never fills the
// member and its row keeps showing "-".
constexpr ProfileFigure kProfileFigures[] = {
    {"current_price", &SymbolProfileWindow::current_price},
    {"market_cap", &SymbolProfileWindow::market_cap},
    {"pe_ttm", &SymbolProfileWindow::pe_ttm},
    {"pe_forward", &SymbolProfileWindow::pe_forward},
    {"dividend_yield_pct", &SymbolProfileWindow::dividend_yield_pct},
    {"pb", &SymbolProfileWindow::pb},
    {"ps", &SymbolProfileWindow::ps},
    {"eps_ttm", &SymbolProfileWindow::eps_ttm},
    {"revenue_ttm", &SymbolProfileWindow::revenue_ttm},
    {"net_margin_pct", &SymbolProfileWindow::net_margin_pct},
    {"roe_pct", &SymbolProfileWindow::roe_pct},
    {"debt_to_equity", &SymbolProfileWindow::debt_to_equity},
    {"beta", &SymbolProfileWindow::beta},
    {"week_52_high", &SymbolProfileWindow::week_52_high},
    {"week_52_low", &SymbolProfileWindow::week_52_low},
    {"avg_volume_30d", &SymbolProfileWindow::avg_volume_30d},
    {"target_price", &SymbolProfileWindow::target_price},
    {"analyst_count", &SymbolProfileWindow::analyst_count},
};

struct ProfileRow {
    const char* label;
    QString value;
    QColor colour;
};

// The format must hold exactly one conversion for a double, with a literal percent sign doubled:
// "%.2f%%" turns 1.25 into "1.25%". An empty value gives "-".
QString profileText(const std::optional<double>& value, const char* format)
{
    return value ? QString::asprintf(format, *value) : QString::fromLatin1(kProfileMissing);
}

// Overload for figures that need a formatter function instead of a printf pattern, such as money
// amounts and share counts. The formatter is not called for an empty value.
QString profileText(const std::optional<double>& value, QString (*format)(double))
{
    return value ? format(*value) : QString::fromLatin1(kProfileMissing);
}

// Gains in the up colour, losses in the down colour, nothing reported in plain text.
QColor signedColour(const std::optional<double>& value)
{
    const UiPalette& palette = uiPalette();
    if (!value)
        return palette.textPrimary;
    // Zero takes the up colour, so a margin of exactly 0 reads as a gain.
    return *value < 0 ? palette.negative : palette.positive;
}

// A card: its section band and one row per entry; returns the bottom y.
int drawProfileCard(QPainter& painter, int x, int y, int width, const char* title, const std::vector<ProfileRow>& rows,
                    int bottomLimit = -1)
{
    // The band is drawn before any check against bottomLimit, so a caller with little height must
    // first make sure that the band itself fits.
    int top = dense::drawSectionHeader(painter, x, y, width, QString::fromLatin1(title), 15);
    for (int i = 0; i < int(rows.size()); ++i) {
        // A row is drawn whole or not at all: with a limit of 443, a row starting at 430 would end
        // at 446 and is left out with those after it. A negative limit, the default, means no
        // limit. The returned y counts just the rows that were drawn.
        if (bottomLimit >= 0 && top + kProfileRowHeight > bottomLimit)
            break;
        const QRect row(x, top, width, kProfileRowHeight);
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        dense::drawLabelValueRow(painter, row, QString::fromLatin1(rows[i].label), rows[i].value, rows[i].colour);
        top += kProfileRowHeight;
    }
    return top;
}

} // namespace

SymbolProfileWindow::SymbolProfileWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : CompanyPanelFrame(kSymbolProfileSpec, engineHandle, symbolBus, parent)
{
    // The status holds a non-ASCII ellipsis and so is read as UTF-8, unlike the plain-dot texts
    // above. It is set before refresh() so that it cannot overwrite a status set by the request.
    frame_.status = QString::fromUtf8(kSymbolProfileSpec.initialStatus);
    setMinimumSize(640, 460);
    refresh();
}

SymbolProfileWindow::~SymbolProfileWindow() = default;

// The old figures stay in their members until the next answer. Lowering hasData is what keeps the
// previous symbol's numbers off the screen, so a new painting path must check that flag too.
void SymbolProfileWindow::dropBusData()
{
    frame_.hasData = false;
    frame_.status = QString::fromLatin1(kProfileConnecting);
}

// Every text and figure is assigned on each answer, even when the result is false, so nothing from
// an earlier answer lingers beside newer values.
bool SymbolProfileWindow::takeAnswer(const QJsonObject& answer)
{
    const QJsonObject overview = answer.value(QLatin1String("overview")).toObject();
    name = companyText(overview, "name");
    sector = companyText(overview, "sector");
    exchange = companyText(overview, "exchange");
    rating_label = companyText(answer.value(QLatin1String("consensus")).toObject(), "rating_label");
    for (const ProfileFigure& figure : kProfileFigures) {
        const double value = fundamentalsFigure(answer, figure.key);
        // NaN is how a missing number arrives here. Turning it into an empty optional keeps it out
        // of the comparisons and divisions in paintContent.
        this->*figure.member = std::isnan(value) ? std::nullopt : std::optional<double>(value);
    }
    lastError.clear();
    // Revenue or a name alone make no profile.
    return current_price || market_cap || pe_ttm;
}

// hasData is left as it is here, and the reason is kept for the pill, which passes it on while the
// frame is live.
void SymbolProfileWindow::afterFailure(const QString& reason)
{
    lastError = reason;
    frame_.status = failureStatus(reason);
}

dense::ColoredText SymbolProfileWindow::pill(qint64 nowMs) const
{
    // Both conditions are needed: data may be present while the status says something else, and
    // then the status word is shown in the muted colour.
    if (frame_.hasData && frame_.status == QLatin1String(kCompanyLive))
        return panelStatusPill(frame_.lastOkMs, true, lastError, nowMs);
    return {frame_.status, uiPalette().textMuted};
}

void SymbolProfileWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);
    const int w = rect.width();
    const int h = rect.height();

    std::vector<dense::StatItem> chips;
    if (frame_.hasData)
        chips = {{QStringLiteral("LAST"), current_price ? QString::number(*current_price, 'f', 2) : QString(), {}},
                 {QStringLiteral("MKT CAP"), market_cap ? dense::formatMoney(*market_cap) : QString(), {}}};
    const dense::ColoredText shown = pill(QDateTime::currentMSecsSinceEpoch());
    const int y0 = dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("SYMBOL PROFILE"), symbol, chips,
                                                   shown.text, shown.color, QString());
    // Nothing below this block runs without data. An OFFLINE status is shown as the notice itself;
    // any other status gives the awaiting text. That text is translated before the symbol replaces
    // %1, so one translation serves every symbol.
    if (!frame_.hasData) {
        const QString notice = frame_.status.startsWith(QLatin1String("OFFLINE"))
                                   ? translate(frame_.status)
                                   : translate(QString::fromLatin1(kProfileAwaiting)).arg(symbol);
        drawCompanyEmptyState(painter, rect, y0, notice);
        return;
    }

    // A margin of 10 pixels on each side and a gap of 10 between the columns: a width of 640 gives
    // cw 620 and col 305, so the right card starts at 325 and ends at 630.
    const int cw = w - 20;
    const int col = (cw - 10) / 2;
    QStringList company;
    // Empty parts are skipped so that no separator is left dangling when, say, the sector is
    // missing.
    for (const QString& part : {name, sector, exchange})
        if (!part.isEmpty())
            company.append(part);
    if (!company.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(8.5);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, y0 + 4, cw - 4, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         company.join(QStringLiteral("  -  ")));
    }
    // The offset is the same with or without a company line, so the cards do not shift when those
    // texts are missing.
    int y = y0 + 22;

    // A high strictly above the low keeps the divisor of the fraction above zero. If a figure is
    // missing the whole band is skipped and the cards move up into its place.
    if (week_52_high && week_52_low && *week_52_high > *week_52_low && current_price) {
        const int y1 = dense::drawSectionHeader(painter, 10, y, cw, QStringLiteral("52-WEEK RANGE"), 15);
        const QRect labels(12, y1 + 2, cw - 4, 14);
        QFont font = painter.font();
        font.setPointSize(8);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(palette.negative);
        drawText(painter, labels, Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%.2f", *week_52_low));
        painter.setPen(palette.positive);
        drawText(painter, labels, Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", *week_52_high));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(palette.textPrimary);
        drawText(painter, labels, Qt::AlignHCenter | Qt::AlignVCenter, QString::asprintf("%.2f", *current_price));
        // With a low of 100, a high of 200 and a price of 160 the fraction is 0.6, so the bar
        // takes the up colour; below the midpoint it takes the down colour. A price outside the
        // range gives a fraction outside 0 to 1, which still picks a colour correctly.
        const double fraction = (*current_price - *week_52_low) / (*week_52_high - *week_52_low);
        dense::drawRangeBar(painter, QRect(12, y1 + 16, cw - 4, 10), *week_52_low, *week_52_high, *current_price, 0.0,
                            fraction >= 0.5 ? palette.positive : palette.negative);
        y = y1 + 30;
    }

    // Unlike signedColour, a yield of 0 stays plain here. Beta is judged by its size, so -1.5 is
    // marked as well as 1.5, while exactly 1.2 is not.
    const QColor dividendColour = dividend_yield_pct && *dividend_yield_pct > 0 ? palette.positive : palette.textPrimary;
    const QColor betaColour = beta && std::abs(*beta) > 1.2 ? palette.accent : palette.textPrimary;
    const QColor leverageColour = debt_to_equity && *debt_to_equity > 2 ? palette.accent : palette.textPrimary;
    const int valuationBottom =
        drawProfileCard(painter, 10, y, col, "VALUATION",
                        {{"P/E (TTM)", profileText(pe_ttm, "%.1f"), palette.textPrimary},
                         {"Fwd P/E", profileText(pe_forward, "%.1f"), palette.textPrimary},
                         {"P/B", profileText(pb, "%.2f"), palette.textPrimary},
                         {"P/S", profileText(ps, "%.2f"), palette.textPrimary},
                         {"Div Yield", profileText(dividend_yield_pct, "%.2f%%"), dividendColour},
                         {"Beta", profileText(beta, "%.2f"), betaColour}});
    const int profitabilityBottom =
        drawProfileCard(painter, col + 20, y, col, "PROFITABILITY",
                        {{"EPS (TTM)", profileText(eps_ttm, "$%.2f"), palette.textPrimary},
                         {"Revenue", profileText(revenue_ttm, &dense::formatMoney), palette.textPrimary},
                         {"Net Margin", profileText(net_margin_pct, "%.1f%%"), signedColour(net_margin_pct)},
                         {"ROE", profileText(roe_pct, "%.1f%%"), signedColour(roe_pct)},
                         {"Debt/Eq", profileText(debt_to_equity, "%.2f"), leverageColour},
                         {"Avg Vol 30D", profileText(avg_volume_30d, &dense::formatCount), palette.textMuted}});

    // The taller of the two cards decides where the consensus starts, so it overlaps neither.
    const int yc = 4 + std::max(valuationBottom, profitabilityBottom);
    // The card is left out when too little height remains: at a height of 460 it needs yc below
    // 411. The same h - 17 is passed as its row limit, which keeps its rows out of the strip at
    // the bottom.
    if (yc + 32 < h - 17) {
        // The match is by substring and case-sensitive, so "STRONG BUY" counts as a buy. Any other
        // label, an empty one included, takes the third colour.
        const QColor ratingColour = rating_label.contains(QLatin1String("BUY"))    ? palette.positive
                                    : rating_label.contains(QLatin1String("SELL")) ? palette.negative
                                                                                   : palette.magenta;
        QString target = profileText(target_price, "%.2f");
        QColor targetColour = palette.textPrimary;
        // The price must be above zero because it is the divisor. A target of 230 against a price
        // of 200 shows as "230.00  (+15%)" in the up colour.
        if (target_price && current_price && *current_price > 0) {
            const double upside = (*target_price / *current_price - 1.0) * 100.0;
            target += QString::asprintf("  (%+.0f%%)", upside);
            targetColour = upside >= 0 ? palette.positive : palette.negative;
        }
        // Converting a double outside the int range is undefined behaviour, so the count is
        // clamped before the cast. A count of 12.7 shows as 12.
        const QString analysts =
            analyst_count ? QString::number(int(std::clamp(std::trunc(*analyst_count), -2147483648.0, 2147483647.0)))
                          : QString::fromLatin1(kProfileMissing);
        drawProfileCard(painter, 10, yc, cw, "CONSENSUS",
                        {{"Rating", rating_label.isEmpty() ? QString::fromLatin1(kProfileMissing) : rating_label,
                          ratingColour},
                         {"Price Target", target, targetColour},
                         {"Analysts", analysts, palette.textPrimary}},
                        h - 17);
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("per-symbol fundamentals"),
                            {{QStringLiteral("gain/buy"), palette.positive},
                             {QStringLiteral("loss/sell"), palette.negative},
                             {QStringLiteral("watch"), palette.accent}});
}

} // namespace veltrane
