#include "panels/economy/ChokepointMonitorWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr LiveDashboardTexts kChokepointTexts{"/api/panels/chokepoints", "CHOKEPOINT MONITOR - GLOBAL SHIPPING",
                                              "Connecting…", "Awaiting transit data...", FailureWording::EmDash};
constexpr int kChokeRowHeight = 18;
constexpr int kChokeFooterRows = 17;

double cargoShare(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

int clampedWidth(double width, int limit)
{
    return static_cast<int>(std::clamp(width, 0.0, static_cast<double>(limit)));
}

} // namespace

ChokepointMonitorWindow::ChokepointMonitorWindow(EngineHandle* context, QWidget* parent)
    : LiveDashboardFrame(context, kChokepointTexts, QString::fromLatin1(kChokepointTexts.path), kRefreshIntervalMs,
                         parent)
{
    setMinimumSize(720, 320);
}

ChokepointMonitorWindow::~ChokepointMonitorWindow() = default;

int ChokepointMonitorWindow::readRows(const QJsonObject& answer, std::int64_t nowMs)
{
    asOfDate_ = jsonText(answer.value(QLatin1String("as_of_date")));
    rows_ = readNamedRows<ChokepointRow>(answer.value(QLatin1String("chokepoints")), "name",
                                         [](const QJsonObject& object, const QString& name) {
        ChokepointRow row;
        row.name = name;
        row.transits = jsonNumber(object.value(QLatin1String("transits")));
        row.pctVsAvg = jsonNumber(object.value(QLatin1String("pct_vs_avg")), &row.hasPct);
        row.capacityDwt = jsonNumber(object.value(QLatin1String("capacity_dwt")));
        row.tanker = jsonNumber(object.value(QLatin1String("tanker")));
        row.container = jsonNumber(object.value(QLatin1String("container")));
        row.dryBulk = jsonNumber(object.value(QLatin1String("dry_bulk")));
        return row;
    });
    for (const ChokepointRow& row : rows_) {
        const auto old = lastValue_.constFind(row.name);
        if (old != lastValue_.constEnd() && std::abs(*old - row.transits) > 1e-9)
            flash(row.name, row.transits > *old ? 1 : -1, nowMs);
        lastValue_.insert(row.name, row.transits);
    }
    return static_cast<int>(rows_.size());
}

QString ChokepointMonitorWindow::liveWord() const
{
    const QDate date = QDate::fromString(asOfDate_, QStringLiteral("yyyy-MM-dd"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(dense::nowMs()).date();
    const qint64 days = date.isValid() ? date.daysTo(today) : -1;
    if (days == 0 || days == 1)
        return QString::fromLatin1(kFrameLive);
    return translate(QStringLiteral("AS OF %1")).arg(asOfDate_);
}

CargoMixWidths ChokepointMonitorWindow::cargoMix(const ChokepointRow& row, int width)
{
    const double tanker = cargoShare(row.tanker);
    const double container = cargoShare(row.container);
    const double bulk = cargoShare(row.dryBulk);
    const double total = tanker + container + bulk;
    CargoMixWidths mix;
    if (!(total > 0) || !std::isfinite(total) || width <= 6)
        return mix;
    mix.drawn = true;
    mix.tanker = clampedWidth(width * (tanker / total), width);
    mix.container = clampedWidth(width * (container / total), width - mix.tanker);
    mix.dryBulk = bulk / total > 0 ? std::clamp(width - mix.tanker - mix.container, 0, width) : 0;
    return mix;
}

void ChokepointMonitorWindow::paintBody(QPainter& painter, int top, std::int64_t now)
{
    const UiPalette& palette = uiPalette();
    const int innerW = width() - 20;
    const int H = height();
    double maxTransits = 0;
    for (const ChokepointRow& row : rows_)
        maxTransits = std::max(maxTransits, row.transits);
    if (!(maxTransits > 0))
        maxTransits = 1;
    const int y0 = drawBand(painter, top, QStringLiteral("GLOBAL CHOKEPOINTS - DAILY VESSEL TRANSITS"));

    QFont headers = sizedFont(painter, 7.5, 700);
    headers.setLetterSpacing(QFont::PercentageSpacing, 110);
    painter.save();
    painter.setFont(headers);
    painter.setPen(palette.accent);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    drawText(painter, QRect(14, y0, 164, 13), left, translate(QStringLiteral("Chokepoint")));
    drawText(painter, QRect(178, y0, 86, 13), right, translate(QStringLiteral("Transits")));
    drawText(painter, QRect(270, y0, 58, 13), right, translate(QStringLiteral("vs 7d")));
    drawText(painter, QRect(334, y0, 78, 13), right, translate(QStringLiteral("Cap DWT")));
    drawText(painter, QRect(422, y0, innerW - 412, 13), left, translate(QStringLiteral("Cargo mix  tanker / box / bulk")));
    painter.restore();
    QPen rule(palette.hairline, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(rule);
    painter.drawLine(10, y0 + 14, innerW + 10, y0 + 14);

    const QFont regular = sizedFont(painter, 8.5, 400);
    const QFont bold = sizedFont(painter, 8.5, 700);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = y0 + 16 + kChokeRowHeight * static_cast<int>(i);
        if (y + kChokeRowHeight > H - kChokeFooterRows)
            break;
        const ChokepointRow& row = rows_[i];
        dense::paintFlashRow(painter, QRect(10, y, innerW, kChokeRowHeight), static_cast<int>(i), flashDeadline(row.name),
                             flashDir().value(row.name, 0), now);
        painter.setFont(regular);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(14, y, 162, kChokeRowHeight), left, translateOrKeep(row.name));

        const QRect transits(178, y, 92, kChokeRowHeight);
        dense::fillBarFraction(painter, transits, row.transits / maxTransits, palette.positive);
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        drawText(painter, transits.adjusted(0, 0, -6, 0), right, QString::asprintf("%.0f", row.transits));

        const QRect vs(270, y, 64, kChokeRowHeight);
        painter.setFont(regular);
        if (row.hasPct) {
            dense::fillHeatCell(painter, vs, std::clamp(row.pctVsAvg / 30.0, -1.0, 1.0) * 0.5 + 0.5);
            painter.setPen(palette.textPrimary);
            drawText(painter, vs.adjusted(0, 0, -6, 0), right, QString::asprintf("%+.0f%%", row.pctVsAvg));
        } else {
            painter.setPen(palette.textMuted);
            drawText(painter, vs.adjusted(0, 0, -6, 0), right, QStringLiteral("-"));
        }

        painter.setPen(palette.textMuted);
        drawText(painter, QRect(334, y, 78, kChokeRowHeight), right,
                         row.capacityDwt > 0 ? dense::formatCount(row.capacityDwt) : QStringLiteral("-"));

        const QRect bar(422, y + 3, innerW - 416, 12);
        const CargoMixWidths mix = cargoMix(row, bar.width());
        if (!mix.drawn) {
            painter.setPen(palette.textMuted);
            drawText(painter, bar, left, QStringLiteral("-"));
            continue;
        }
        int x = bar.left();
        if (mix.tanker > 0)
            painter.fillRect(QRect(x, bar.top(), mix.tanker, bar.height()), palette.positive);
        x += mix.tanker;
        if (mix.container > 0)
            painter.fillRect(QRect(x, bar.top(), mix.container, bar.height()), palette.magenta);
        x += mix.container;
        if (mix.dryBulk > 0)
            painter.fillRect(QRect(x, bar.top(), mix.dryBulk, bar.height()), palette.series5);
    }
}

LiveDashboardFooter ChokepointMonitorWindow::footer() const
{
    const UiPalette& palette = uiPalette();
    return {QStringLiteral("maritime chokepoint transits - vs 7d = flow vs prior-week norm"),
            {{QStringLiteral("below norm"), palette.negative},
             {QStringLiteral("above norm"), palette.positive},
             {QStringLiteral("tanker"), palette.positive},
             {QStringLiteral("box"), palette.magenta},
             {QStringLiteral("bulk"), palette.series5}}};
}

} // namespace veltrane
