// The card of a selected country along the map's right edge: its live instruments, risk,
// macro figures and sanctions, with the instrument rows a click loads.
#include "panels/worldmap/WorldMapWindow.h"

#include "charts/ChartPaint.h"
#include "ui/LineWrap.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr float kCardWidth = 300.0f;
constexpr float kWrapWidth = 272.0f;
constexpr QRgb kLabelGrey = 0xFF8A9098;
constexpr QRgb kHintGrey = 0xFF666A72;
constexpr QRgb kNoteGrey = 0xFFB4B8C0;
constexpr QRgb kComprehensiveRed = 0xFFFF6A6A;

const QSet<QString>& euroArea()
{
    static const QSet<QString> codes{"IT", "ES", "NL", "BE", "AT", "PT", "IE", "FI", "GR",
                                     "SK", "SI", "LU", "LV", "LT", "EE", "CY", "MT"};
    return codes;
}

QString priceText(double price)
{
    return QString::number(price, 'f', price >= 1000.0 ? 0 : price >= 1.0 ? 2 : 4);
}

} // namespace

std::vector<QString> countryInstruments(const QString& iso2)
{
    static const QHash<QString, std::vector<QString>> table{
        {"US", {"SPX", "NDX", "US10Y", "DXY", "VIX"}}, {"GB", {"FTSE", "GBPUSD"}}, {"DE", {"DAX", "EURUSD"}},
        {"FR", {"CAC", "EURUSD"}}, {"CH", {"SMI"}}, {"JP", {"N225", "USDJPY"}}, {"CN", {"SHCOMP", "USDCNY"}},
        {"HK", {"HSI"}}, {"KR", {"KOSPI"}}, {"IN", {"NIFTY"}}};
    const auto found = table.constFind(iso2);
    if (found != table.constEnd())
        return *found;
    if (euroArea().contains(iso2))
        return {QStringLiteral("EURUSD")};
    return {};
}

std::vector<QString> wrapMapText(const QString& text, const SkFont& font, float width, int maxLines)
{
    const QStringList lines = wrapLines(text, width, [&font](const QString& line) { return mapTextWidth(font, line); });
    std::vector<QString> kept(lines.begin(), lines.begin() + std::min<qsizetype>(lines.size(), std::max(maxLines, 0)));
    return kept;
}

void WorldMapWindow::drawCountryCard(QPainter& canvas)
{
    if (selectedCountry < 0 || selectedCountry >= int(countriesFine.size()))
        return;
    const CountryShape& country = countriesFine[std::size_t(selectedCountry)];
    const UiPalette& palette = uiPalette();
    const float left = viewWidth - kCardWidth;
    const float x = left + 14.0f;
    const float right = left + 286.0f;
    const SkFont title = mapFont(16.0f);
    const SkFont body = mapFont(11.0f);
    const SkFont small = mapFont(9.5f);
    float y = 52.0f;

    const auto section = [&](const char* name) {
        y += 8.0f;
        drawMapText(canvas, QLatin1String(name), x, y, small, palette.accent);
        y += 4.0f;
        canvas.setPen(QPen(withAlpha(palette.hairline, 0x60), 1));
        canvas.drawLine(QPointF(x, y), QPointF(right, y));
        y += 16.0f;
    };
    const auto row = [&](const QString& label, const QString& value, const QColor& colour) {
        drawMapText(canvas, label, x, y, body, QColor::fromRgba(kLabelGrey));
        drawMapTextRight(canvas, value, right, y, body, colour);
        y += 17.0f;
    };
    const auto note = [&](const QString& text, int maxLines) {
        for (const QString& line : wrapMapText(text, small, kWrapWidth, maxLines)) {
            drawMapText(canvas, line, x, y, small, QColor::fromRgba(kNoteGrey));
            y += 13.0f;
        }
    };

    canvas.save();
    canvas.fillRect(QRectF(left, kMapTopBarHeight, kCardWidth, viewHeight - kMapTopBarHeight),
                    withAlpha(palette.panelBackground, 0xF2));
    canvas.setPen(QPen(palette.border, 0));
    canvas.drawLine(QPointF(left, kMapTopBarHeight), QPointF(left, viewHeight));
    drawMapText(canvas, country.name, x, y, title, palette.accent);
    y += 18.0f;

    const QString code = country.iso2.toUpper();
    QString subtitle = QStringLiteral("ISO %1").arg(code);
    const QString etf = countryEtfs.value(code);
    if (!etf.isEmpty())
        subtitle += QStringLiteral("    ") + translate(QStringLiteral("ETF %1 (loaded)")).arg(etf);
    drawMapText(canvas, subtitle, x, y, small, QColor::fromRgba(kLabelGrey));
    y += 14.0f;
    cardRowHits.clear();

    std::vector<const WorldMarketQuote*> live;
    for (const QString& symbol : countryInstruments(code)) {
        const auto quote = std::find_if(worldMarkets.begin(), worldMarkets.end(), [&symbol](const WorldMarketQuote& q) {
            return q.valid && q.symbol == symbol;
        });
        if (quote != worldMarkets.end())
            live.push_back(&*quote);
    }
    if (!live.empty()) {
        section("INSTRUMENTS (LIVE)");
        for (const WorldMarketQuote* quote : live) {
            const QString change = QStringLiteral("%1%2%").arg(quote->change >= 0.0 ? QStringLiteral("+") : QString(),
                                                               QString::number(quote->change * 100.0, 'f', 2));
            const QColor sign = QColor::fromRgba(quote->change >= 0.0 ? skPositiveColor(255) : skNegativeColor(255));
            drawMapText(canvas, quote->symbol, x, y, body, palette.accent);
            drawMapTextRight(canvas, change, right, y, body, sign);
            drawMapTextRight(canvas, priceText(quote->last), right - mapTextWidth(body, change) - 10.0f, y, body,
                             palette.textPrimary);
            cardRowHits.push_back(TickerRow{y - 12.0f, y + 5.0f, quote->symbol});
            y += 17.0f;
        }
        drawMapText(canvas, translate(QStringLiteral("click a row → load")), x, y, small, QColor::fromRgba(kHintGrey));
        y += 6.0f;
    }

    section("GEOPOLITICAL RISK");
    const double severity = eventSeverity.value(code, -1.0);
    if (severity >= 0.0)
        row(QStringLiteral("Severity"), QStringLiteral("%1%").arg(severity * 100.0, 0, 'f', 0),
            severity > 0.55 ? palette.negative : palette.textPrimary);
    else
        row(QStringLiteral("Severity"), QStringLiteral("—"), palette.textPrimary);
    const QString headline = eventHeadline.value(code);
    if (!headline.isEmpty()) {
        note(headline, 3);
        y += 4.0f;
    }

    section("MACRO");
    const auto macro = worldBank.constFind(code);
    if (macro != worldBank.constEnd() && macro->present) {
        const auto positive = [](double v, const QString& text) { return v > 0.0 ? text : QStringLiteral("—"); };
        row(QStringLiteral("GDP"), positive(macro->gdpUsd, dense::formatMoney(macro->gdpUsd)), palette.textPrimary);
        row(QStringLiteral("GDP / capita"), positive(macro->gdpPerCap, dense::formatMoney(macro->gdpPerCap)),
            palette.textPrimary);
        row(QStringLiteral("Population"), positive(macro->population, dense::formatCount(macro->population)),
            palette.textPrimary);
        row(QStringLiteral("CPI YoY"), formatPercent(macro->cpiYoy), palette.textPrimary);
        row(QStringLiteral("Unemployment"), formatPercent(macro->unempPct), palette.textPrimary);
        row(QStringLiteral("Debt / GDP"), formatPercent(macro->debtGdp), palette.textPrimary);
    } else {
        row(QStringLiteral("Macro"), QStringLiteral("no data"), QColor::fromRgba(kLabelGrey));
    }

    const auto sanctions = sanctionRegimes.constFind(code);
    if (sanctions != sanctionRegimes.constEnd()) {
        section("SANCTIONS");
        const QString& tier = sanctions->tier;
        const QColor tierColour = tier == QLatin1String("Comprehensive") ? QColor::fromRgba(kComprehensiveRed)
                                  : tier == QLatin1String("Sectoral") || tier == QLatin1String("Targeted")
                                      ? palette.accent
                                      : palette.textPrimary;
        row(QStringLiteral("Tier"), tier, tierColour);
        if (!sanctions->jurisdictions.isEmpty())
            row(QStringLiteral("Authorities"), sanctions->jurisdictions, palette.textPrimary);
        if (!sanctions->summary.isEmpty())
            note(sanctions->summary, 4);
    }
    drawMapText(canvas, translate(QStringLiteral("Esc or click ocean to close")), x, viewHeight - 12.0f, small,
                QColor::fromRgba(kHintGrey));
    canvas.restore();
}

} // namespace veltrane
