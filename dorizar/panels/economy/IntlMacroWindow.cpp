#include "panels/economy/IntlMacroWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr MacroTableOptions kIntlMacroOptions{"/api/panels/intl-macro", 20000, 3600000, true, true,
                                              FailureWording::Hyphen, "World Bank upstream unavailable"};

struct IntlMeasure {
    double IntlMacroRow::*value;
    bool IntlMacroRow::*has;
    double betterSign;
    const char* format;
};

constexpr std::array<IntlMeasure, 4> kIntlMeasures{{
    {&IntlMacroRow::gdp, &IntlMacroRow::hasGdp, 1.0, "%+.1f"},
    {&IntlMacroRow::cpi, &IntlMacroRow::hasCpi, -1.0, "%.1f"},
    {&IntlMacroRow::unemp, &IntlMacroRow::hasUnemp, -1.0, "%.1f"},
    {&IntlMacroRow::cab, &IntlMacroRow::hasCab, 1.0, "%+.1f"},
}};

MacroMeasureStats measureStats(const std::vector<IntlMacroRow>& rows, const IntlMeasure& measure)
{
    MacroMeasureStats stats;
    double sum = 0;
    for (const IntlMacroRow& row : rows) {
        if (row.*measure.has) {
            ++stats.n;
            sum += row.*measure.value;
        }
    }
    if (stats.n == 0)
        return stats;
    stats.mean = sum / stats.n;
    if (stats.n < 2)
        return stats;
    double squares = 0;
    for (const IntlMacroRow& row : rows)
        if (row.*measure.has)
            squares += (row.*measure.value - stats.mean) * (row.*measure.value - stats.mean);
    stats.sd = std::sqrt(squares / stats.n);
    return stats;
}

} // namespace

IntlMacroWindow::IntlMacroWindow(EngineHandle* engine, QWidget* parent)
    : MacroTableFrame(engine, kIntlMacroOptions, parent)
{
    setMinimumSize(340, 240);
}

bool IntlMacroWindow::readAnswer(const QJsonObject& answer)
{
    const auto read = [](const QJsonObject& object, const QString& country) {
        IntlMacroRow row;
        row.country = country;
        row.gdp = jsonNumber(object.value(QLatin1String("gdp")), &row.hasGdp);
        row.cpi = jsonNumber(object.value(QLatin1String("cpi")), &row.hasCpi);
        row.unemp = jsonNumber(object.value(QLatin1String("unemp")), &row.hasUnemp);
        row.cab = jsonNumber(object.value(QLatin1String("cab")), &row.hasCab);
        row.year = jsonText(object.value(QLatin1String("year")));
        return row;
    };
    rows_ = readNamedRows<IntlMacroRow>(answer.value(QLatin1String("rows")), "country", read);
    asOfMs_ = saturatedMs(jsonNumber(answer.value(QLatin1String("as_of_ms"))));
    return !rows_.empty();
}

QString IntlMacroWindow::vintageOf(const std::vector<IntlMacroRow>& rows)
{
    int lo = 0;
    int hi = 0;
    for (const IntlMacroRow& row : rows) {
        bool ok = false;
        const int year = row.year.toInt(&ok, 10);
        if (!ok || year <= 1900)
            continue;
        lo = lo == 0 ? year : std::min(lo, year);
        hi = std::max(hi, year);
    }
    if (lo == 0)
        return QStringLiteral("-");
    if (lo == hi)
        return QString::number(lo);
    return QStringLiteral("%1-%2").arg(QString::number(lo), QString::number(hi));
}

void IntlMacroWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int H = rect.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const dense::ColoredText header = headerStatus(asOfMs_);
    const int hb = dense::drawPanelHeader(painter, W, QStringLiteral("GLOBAL MACRO MATRIX"), header.text, header.color);
    if (rows_.empty()) {
        dense::drawEmptyState(painter, QRect(16, hb, W - 32, H - hb), emptyMessage(QStringLiteral("Awaiting data...")));
        return;
    }

    std::array<MacroMeasureStats, 4> stats;
    for (std::size_t m = 0; m < kIntlMeasures.size(); ++m)
        stats[m] = measureStats(rows_, kIntlMeasures[m]);
    const int y0 = dense::drawSectionHeader(painter, 10, hb + 4, W - 20, QStringLiteral("MAJOR ECONOMIES - LATEST ANNUAL"), 15);

    const bool showCab = stats[3].n > 0;
    const int k = 3 + (showCab ? 1 : 0);
    const int colW = std::clamp((W - 116) / k, 54, 80);
    const int countryW = W - 20 - k * colW;

    useFont(painter, 7.5, 700, palette.accent);
    drawText(painter, QRect(14, y0, countryW - 4, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Country")));
    const std::array<QString, 4> labels{QStringLiteral("GDP%"), QStringLiteral("CPI%"), translate(QStringLiteral("Unemp%")),
                                        QStringLiteral("C/A%")};
    for (int c = 0; c < k; ++c)
        drawText(painter, QRect(10 + countryW + c * colW, y0, colW, 15), Qt::AlignCenter, labels[std::size_t(c)]);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, y0 + 14, W - 10, y0 + 14);

    const int rowCount = static_cast<int>(rows_.size());
    const MacroRowFit fit = fitMacroRows(y0, H, rowCount);
    const QFont body = sizedFont(painter, 9, 400);
    QFont bold = body;
    bold.setWeight(QFont::Bold);
    for (int i = 0; i < fit.visible; ++i) {
        const IntlMacroRow& row = rows_[std::size_t(i)];
        const int y = fit.firstY + i * fit.rowHeight;
        dense::paintRowBackground(painter, QRect(10, y, W - 20, fit.rowHeight), i, 0.0, 0);
        painter.setFont(bold);
        painter.setPen(palette.accentPressed);
        drawText(painter, QRect(14, y, countryW - 8, fit.rowHeight), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.country));
        painter.setFont(body);
        for (int c = 0; c < k; ++c) {
            const IntlMeasure& measure = kIntlMeasures[std::size_t(c)];
            const MacroMeasureStats& s = stats[std::size_t(c)];
            const QRect cell(countryW + 10 + c * colW, y, colW, fit.rowHeight);
            const QRect textBox = cell.adjusted(0, 0, -6, 0);
            if (!(row.*measure.has)) {
                painter.setPen(palette.textMuted);
                drawText(painter, textBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("-"));
                continue;
            }
            const double value = row.*measure.value;
            const double z = s.sd <= 1e-9 ? 0.0 : measure.betterSign * (value - s.mean) / s.sd;
            dense::fillHeatCell(painter, cell.adjusted(1, 1, -1, -1), std::clamp(z / 2.0, -1.0, 1.0) / 2.0 + 0.5);
            painter.setPen(palette.textPrimary);
            drawText(painter, textBox, Qt::AlignRight | Qt::AlignVCenter, QString::asprintf(measure.format, value));
        }
    }

    const QString caption = macroShowingPrefix(fit, rowCount)
                            + translate(QStringLiteral("heat = z vs cross-country avg, clamped +/-2sigma - vintages %1 - src World Bank"))
                                  .arg(vintageOf(rows_));
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("better")), palette.positive},
                             {translate(QStringLiteral("worse")), palette.negative}},
                            true);
}

} // namespace veltrane
