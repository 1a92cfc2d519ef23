#include "panels/economy/EuMacroWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>

#include <algorithm>

namespace veltrane {

namespace {

constexpr MacroTableOptions kEuMacroOptions{"/api/panels/eu-macro", 20000, 21600000, true, true,
                                            FailureWording::Hyphen, "Eurostat upstream unavailable"};
constexpr double kEuInflationTarget = 2.0;

struct EuRange {
    double low = 0;
    double high = 1;
};

EuRange euRange(const std::vector<EuMacroRow>& rows, double EuMacroRow::*value, bool EuMacroRow::*has)
{
    double lo = 1e9;
    double hi = -1e9;
    for (const EuMacroRow& row : rows) {
        if (!(row.*has))
            continue;
        lo = std::min(lo, row.*value);
        hi = std::max(hi, row.*value);
    }
    if (hi <= lo)
        return {};
    const double pad = (hi - lo) * 0.05;
    return {lo - pad, hi + pad};
}

QColor inflationTone(double value)
{
    const UiPalette& palette = uiPalette();
    return value > 2.5 ? palette.negative : value < 1.8 ? palette.positive : palette.textPrimary;
}

QColor unemploymentTone(double value)
{
    const UiPalette& palette = uiPalette();
    return value > 8 ? palette.negative : value < 4.5 ? palette.positive : palette.textPrimary;
}

void drawEuNumber(QPainter& painter, const QRect& box, bool present, double value, const QColor& tone)
{
    painter.setPen(present ? tone : uiPalette().textMuted);
    drawText(painter, box, Qt::AlignRight | Qt::AlignVCenter,
                     present ? QString::asprintf("%.1f%%", value) : QStringLiteral("-"));
}

} // namespace

EuMacroWindow::EuMacroWindow(EngineHandle* engine, QWidget* parent)
    : MacroTableFrame(engine, kEuMacroOptions, parent)
{
    setMinimumSize(300, 220);
}

bool EuMacroWindow::readAnswer(const QJsonObject& answer)
{
    hicpPeriod_ = jsonText(answer.value(QLatin1String("hicp_period")));
    unempPeriod_ = jsonText(answer.value(QLatin1String("unemp_period")));
    rows_ = readNamedRows<EuMacroRow>(answer.value(QLatin1String("rows")), "name",
                                      [](const QJsonObject& object, const QString& name) {
        EuMacroRow row;
        row.name = name;
        row.hicp = jsonNumber(object.value(QLatin1String("hicp")), &row.hasHicp);
        row.core = jsonNumber(object.value(QLatin1String("core")), &row.hasCore);
        row.unemp = jsonNumber(object.value(QLatin1String("unemp")), &row.hasUnemp);
        row.agg = object.value(QLatin1String("agg")).toBool(false);
        return row;
    });
    fetchedAtMs_ = dense::nowMs();
    asOfMs_ = saturatedMs(jsonNumber(answer.value(QLatin1String("as_of_ms"))));
    if (asOfMs_ <= 0)
        asOfMs_ = fetchedAtMs_;
    return !rows_.empty();
}

EuMacroLayout EuMacroWindow::layoutFor(int width, bool anyCore)
{
    EuMacroLayout l;
    const int inner = width - 20;
    l.showCore = anyCore && inner >= 330;
    l.pitch = l.showCore ? 46 : 50;
    l.countryW = std::min(inner / 3, 120);
    l.barW = (inner - (2 + (l.showCore ? 1 : 0)) * l.pitch - l.countryW - 16) / 2;
    l.hicpX = l.countryW + 10;
    l.coreX = l.hicpX + l.pitch;
    l.hicpBarX = (l.showCore ? l.coreX : l.hicpX) + l.pitch;
    l.unempX = l.hicpBarX + l.barW + 8;
    l.unempBarX = l.unempX + l.pitch;
    return l;
}

double EuMacroWindow::unempMedian(const std::vector<EuMacroRow>& rows)
{
    std::vector<double> present;
    for (const EuMacroRow& row : rows)
        if (row.hasUnemp)
            present.push_back(row.unemp);
    if (present.empty())
        return 0;
    std::sort(present.begin(), present.end());
    return present[present.size() / 2];
}

void EuMacroWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int H = rect.height();
    const int I = W - 20;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText header = headerStatus(asOfMs_);
    const int hb = dense::drawPanelHeader(painter, W, QStringLiteral("EU MACRO"), header.text, header.color);
    if (rows_.empty()) {
        dense::drawEmptyState(painter, QRect(16, hb, W - 32, H - hb),
                              emptyMessage(QStringLiteral("Awaiting EU macro data...")));
        return;
    }

    const EuRange hicpRange = euRange(rows_, &EuMacroRow::hicp, &EuMacroRow::hasHicp);
    const EuRange unempRange = euRange(rows_, &EuMacroRow::unemp, &EuMacroRow::hasUnemp);
    const bool anyCore = std::any_of(rows_.begin(), rows_.end(), [](const EuMacroRow& r) { return r.hasCore; });
    const EuMacroLayout l = layoutFor(W, anyCore);
    const int textW = l.pitch - 4;
    const int y0 = dense::drawSectionHeader(painter, 10, hb + 4, I, QStringLiteral("INFLATION vs UNEMPLOYMENT  ANNUAL %"), 15);

    useFont(painter, 7.5, 700, palette.accentPressed);
    drawText(painter, QRect(12, y0, l.countryW - 4, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Country")));
    drawText(painter, QRect(l.hicpX, y0, textW, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("HICP")));
    if (l.showCore)
        drawText(painter, QRect(l.coreX, y0, textW, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("CORE")));
    drawText(painter, QRect(l.unempX, y0, textW, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Unemp")));

    const int rowCount = static_cast<int>(rows_.size());
    const MacroRowFit fit = fitMacroRows(y0, H, rowCount);
    const double median = unempMedian(rows_);
    const QFont body = sizedFont(painter, 8.5, 400);
    for (int i = 0; i < fit.visible; ++i) {
        const EuMacroRow& row = rows_[std::size_t(i)];
        const int y = fit.firstY + i * fit.rowHeight;
        const int rh = fit.rowHeight;
        dense::paintRowBackground(painter, QRect(10, y, I, rh), i, 0.0, 0);
        QFont name = body;
        name.setWeight(row.agg ? QFont::Bold : QFont::Normal);
        painter.setFont(name);
        painter.setPen(row.agg ? palette.accent : palette.textPrimary);
        drawText(painter, QRect(12, y, l.countryW - 6, rh), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.name));
        painter.setFont(body);
        drawEuNumber(painter, QRect(l.hicpX, y, textW, rh), row.hasHicp, row.hicp, inflationTone(row.hicp));
        if (row.hasHicp)
            dense::drawRangeBar(painter, QRect(l.hicpBarX, y, l.barW, rh), hicpRange.low, hicpRange.high, row.hicp,
                                kEuInflationTarget, row.hicp >= kEuInflationTarget ? palette.negative : palette.positive);
        if (l.showCore)
            drawEuNumber(painter, QRect(l.coreX, y, textW, rh), row.hasCore, row.core, inflationTone(row.core));
        drawEuNumber(painter, QRect(l.unempX, y, textW, rh), row.hasUnemp, row.unemp, unemploymentTone(row.unemp));
        if (row.hasUnemp)
            dense::drawRangeBar(painter, QRect(l.unempBarX, y, l.barW, rh), unempRange.low, unempRange.high, row.unemp,
                                0.0, row.unemp <= median ? palette.positive : palette.negative);
    }

    const QString p1 = hicpPeriod_.isEmpty() ? QStringLiteral("-") : hicpPeriod_;
    const QString p2 = unempPeriod_.isEmpty() ? QStringLiteral("-") : unempPeriod_;
    const QString caption =
        macroShowingPrefix(fit, rowCount)
        + translate(QStringLiteral("HICP %1 - Unemp %2 - bars = EU range, tick = 2% target - core = ex energy/food - src Eurostat CC-BY"))
              .arg(p1, p2);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("above")), palette.negative},
                             {translate(QStringLiteral("below")), palette.positive}},
                            true);
}

} // namespace veltrane
