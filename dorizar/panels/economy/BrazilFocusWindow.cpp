#include "panels/economy/BrazilFocusWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr LiveDashboardTexts kBrazilTexts{"/api/panels/brazil-focus", "BRAZIL FOCUS", "Connecting…",
                                          "Awaiting EM consensus...", FailureWording::Hyphen};
constexpr int kBrazilRowHeight = 22;
constexpr int kBrazilFooterRows = 17;
constexpr int kBrazilFixedWidth = 176;

int saturatedCount(double n)
{
    if (!std::isfinite(n))
        return 0;
    return static_cast<int>(std::clamp(n, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

BrazilFocusWindow::BrazilFocusWindow(EngineHandle* context, QWidget* parent)
    : LiveDashboardFrame(context, kBrazilTexts, QString::fromLatin1(kBrazilTexts.path), kRefreshIntervalMs, parent)
{
    setMinimumSize(360, 220);
}

BrazilFocusWindow::~BrazilFocusWindow() = default;

QString BrazilFocusWindow::flashKey(const QString& label, const QString& year)
{
    return label + QLatin1Char('|') + year;
}

int BrazilFocusWindow::shownYears(int width, int count)
{
    return std::min(count, std::max(1, (width - kBrazilFixedWidth) / kMinYearColumn));
}

int BrazilFocusWindow::readRows(const QJsonObject& answer, std::int64_t nowMs)
{
    years_.clear();
    for (const QJsonValue& year : answer.value(QLatin1String("years")).toArray())
        years_.append(jsonText(year));
    forecasterCount_ = saturatedCount(jsonNumber(answer.value(QLatin1String("n"))));
    asOfText_ = jsonText(answer.value(QLatin1String("as_of")));
    std::vector<BrazilFocusRow> rows = readNamedRows<BrazilFocusRow>(
        answer.value(QLatin1String("rows")), "label", [this](const QJsonObject& object, const QString& label) {
        BrazilFocusRow row;
        row.label = label;
        row.unit = jsonText(object.value(QLatin1String("unit")));
        const QJsonObject values = object.value(QLatin1String("values")).toObject();
        for (const QString& year : years_) {
            bool present = false;
            row.values.push_back(jsonNumber(values.value(year), &present));
            row.present.push_back(present);
        }
        return row;
    });
    for (const BrazilFocusRow& row : rows) {
        for (qsizetype i = 0; i < years_.size() && std::size_t(i) < row.values.size(); ++i) {
            if (!row.present[std::size_t(i)])
                continue;
            const QString key = flashKey(row.label, years_[i]);
            const double value = row.values[std::size_t(i)];
            const auto old = lastValue_.constFind(key);
            if (old != lastValue_.constEnd() && std::abs(*old - value) > 1e-6)
                flash(key, value > *old ? 1 : -1, nowMs);
            lastValue_.insert(key, value);
        }
    }
    rows_ = std::move(rows);
    lastOkMs_ = dense::nowMs();
    lastError_.clear();
    return static_cast<int>(rows_.size());
}

dense::ColoredText BrazilFocusWindow::headerStatus(std::int64_t nowMs) const
{
    const bool live = !rows_.empty() && statusText() == QLatin1String(kFrameLive);
    return panelStatusPill(lastOkMs_, live, lastError_, nowMs);
}

QColor BrazilFocusWindow::fillColor() const
{
    return uiPalette().panelBackground;
}

void BrazilFocusWindow::paintBody(QPainter& painter, int top, std::int64_t now)
{
    const UiPalette& palette = uiPalette();
    const int W = width();
    const int H = height();
    const int innerW = W - 20;
    const int s = drawBand(painter, top, QStringLiteral("CONSENSUS MEDIAN BY FORECAST YEAR"));
    const int count = shownYears(W, static_cast<int>(years_.size()));
    const int colW = (W - kBrazilFixedWidth) / count;
    const int rangeX = count * colW + 102;
    const int vcentre = Qt::AlignVCenter;

    int y = s + 1;
    useFont(painter, 8, 700, palette.accentPressed);
    drawText(painter, QRect(16, y, 76, 14), Qt::AlignLeft | vcentre, translate(QStringLiteral("Indicator")));
    for (int i = 0; i < count; ++i) {
        painter.setFont(sizedFont(painter, 8, i == 0 ? 700 : 400));
        drawText(painter, QRect(96 + i * colW, y, colW - 6, 14), Qt::AlignRight | vcentre, years_[i]);
    }
    painter.setFont(sizedFont(painter, 8, 700));
    drawText(painter, QRect(rangeX, y, 62, 14), Qt::AlignRight | vcentre, translate(QStringLiteral("range")));
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(10, y + 15, innerW + 10, y + 15);

    const QFont label = sizedFont(painter, 9, 700);
    const QFont cell = sizedFont(painter, 9, 400);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const int yi = s + 18 + kBrazilRowHeight * static_cast<int>(r);
        if (yi + kBrazilRowHeight > H - kBrazilFooterRows)
            break;
        const BrazilFocusRow& row = rows_[r];
        dense::paintRowBackground(painter, QRect(10, yi, innerW, kBrazilRowHeight), static_cast<int>(r), 0.0, 0);
        const bool higherIsBetter = row.label == QLatin1String("GDP");
        const int usable = std::min(count, static_cast<int>(row.values.size()));
        double lo = 0;
        double hi = 0;
        bool hasAny = false;
        for (int u = 0; u < usable; ++u) {
            if (!row.present[std::size_t(u)])
                continue;
            const double v = row.values[std::size_t(u)];
            lo = hasAny ? std::min(lo, v) : v;
            hi = hasAny ? std::max(hi, v) : v;
            hasAny = true;
        }
        const double diff = hi - lo;
        painter.setFont(label);
        painter.setPen(palette.accentPressed);
        drawText(painter, QRect(16, yi, 78, kBrazilRowHeight), Qt::AlignLeft | vcentre, translateOrKeep(row.label));
        painter.setFont(cell);
        for (int u = 0; u < usable; ++u) {
            const QRect V(96 + u * colW, yi + 2, colW - 2, 18);
            const bool present = row.present[std::size_t(u)];
            const double v = row.values[std::size_t(u)];
            if (present && hasAny && diff > 1e-9) {
                const double t = (v - lo) / diff;
                dense::fillHeatCell(painter, V, higherIsBetter ? t : 1.0 - t);
            }
            const QString key = flashKey(row.label, years_[u]);
            const std::int64_t until = flashDeadline(key);
            if (until > now) {
                QColor tint = flashDir().value(key, 1) < 0 ? palette.negative : palette.positive;
                tint.setAlphaF(std::min(static_cast<double>(until - now) / 400.0 * 0.37, 0.37));
                painter.fillRect(V, tint);
            }
            painter.setPen(present ? palette.textPrimary : palette.textMuted);
            drawText(painter, QRect(V.left(), yi, V.width() - 4, kBrazilRowHeight), Qt::AlignRight | vcentre,
                             present ? QString::asprintf("%.2f", v) + row.unit : QStringLiteral("-"));
        }
        if (hasAny && diff > 1e-9 && !row.present.empty() && row.present.front()) {
            const double first = row.values.front();
            double p = (first - lo) / diff;
            if (!higherIsBetter)
                p = 1.0 - p;
            p -= 0.5;
            const QColor tone = p > 0 ? palette.positive : p < 0 ? palette.negative : palette.textMuted;
            dense::drawRangeBar(painter, QRect(rangeX, yi + 7, 62, 8), lo, hi, first, 0.0, tone);
        } else {
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(rangeX, yi, 62, kBrazilRowHeight), Qt::AlignRight | vcentre, QStringLiteral("-"));
        }
    }
}

LiveDashboardFooter BrazilFocusWindow::footer() const
{
    const UiPalette& palette = uiPalette();
    const QString asOf = asOfText_.isEmpty() ? QString() : QStringLiteral(" - %1").arg(asOfText_);
    QString caption = forecastersText(forecasterCount_, asOf);
    const int total = static_cast<int>(years_.size());
    const int shown = shownYears(width(), total);
    if (shown < total)
        caption += QStringLiteral(" - ") + shownYearsText(shown, total);
    return {caption,
            {{translate(QStringLiteral("favourable")), palette.positive},
             {translate(QStringLiteral("adverse")), palette.negative}},
            true};
}

QString forecastersText(int forecasters, const QString& asOf)
{
    return translateCount(QStringLiteral("~%1 forecaster%2"), QStringLiteral("~%1 forecasters%2"), forecasters).arg(asOf);
}

QString shownYearsText(int shown, int years)
{
    return countedForm(QStringLiteral("showing %1/%2 year"), QStringLiteral("showing %1/%2 years"), years)
        .arg(QString::number(shown), QString::number(years));
}

} // namespace veltrane
