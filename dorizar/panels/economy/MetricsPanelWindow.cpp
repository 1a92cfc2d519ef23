#include "panels/economy/MetricsPanelWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>
#include <QPainter>

namespace veltrane {

namespace {

constexpr int kMetricRowHeight = 17;
constexpr int kMetricFooterRows = 17;

int metricDirection(const QString& dir)
{
    if (dir == QLatin1String("up"))
        return 1;
    return dir == QLatin1String("down") ? -1 : 0;
}

} // namespace

MetricsPanelWindow::MetricsPanelWindow(EngineHandle* context, const QString& path, const QString& title,
                                       int refreshIntervalMs, QWidget* parent)
    : LiveDashboardFrame(context, {nullptr, nullptr, "Connecting...", "Awaiting data...", FailureWording::Hyphen},
                         path, refreshIntervalMs, parent),
      title_(title)
{
    setMinimumSize(360, 240);
}

MetricsPanelWindow::~MetricsPanelWindow() = default;

int MetricsPanelWindow::readRows(const QJsonObject& answer, std::int64_t nowMs)
{
    asOfText_ = jsonText(answer.value(QLatin1String("as_of")));
    sourceText_ = jsonText(answer.value(QLatin1String("source")));
    std::vector<MetricRow> rows = readNamedRows<MetricRow>(
        answer.value(QLatin1String("metrics")), "label", [](const QJsonObject& object, const QString& label) {
            return MetricRow{label, jsonText(object.value(QLatin1String("value"))),
                             jsonText(object.value(QLatin1String("change"))), jsonText(object.value(QLatin1String("dir"))),
                             jsonText(object.value(QLatin1String("level")))};
        });
    for (const MetricRow& row : rows) {
        if (row.value.isEmpty())
            continue;
        const auto old = lastValue_.constFind(row.label);
        if (old != lastValue_.constEnd() && *old != row.value)
            flash(row.label, metricDirection(row.dir), nowMs);
        lastValue_.insert(row.label, row.value);
    }
    rows_ = std::move(rows);
    lastOkMs_ = dense::nowMs();
    lastError_.clear();
    return static_cast<int>(rows_.size());
}

dense::ColoredText MetricsPanelWindow::headerStatus(std::int64_t nowMs) const
{
    if (!rows_.empty() && statusText() == QLatin1String(kFrameLive))
        return panelStatusPill(lastOkMs_, true, lastError_, nowMs);
    return {statusText(), uiPalette().textMuted};
}

void MetricsPanelWindow::paintBody(QPainter& painter, int top, std::int64_t now)
{
    const UiPalette& palette = uiPalette();
    const int innerW = width() - 20;
    const int H = height();
    const int y0 = drawBand(painter, top, QStringLiteral("INDICATORS"));
    const QFont regular = sizedFont(painter, 8.5, 400);
    const QFont bold = sizedFont(painter, 8.5, 700);
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = y0 + kMetricRowHeight * static_cast<int>(i);
        if (y + kMetricRowHeight > H - kMetricFooterRows)
            break;
        const MetricRow& row = rows_[i];
        dense::paintFlashRow(painter, QRect(10, y, innerW, kMetricRowHeight), static_cast<int>(i),
                             flashDeadline(row.label), flashDir().value(row.label, 0), now);
        painter.setFont(regular);
        painter.setPen(palette.accent);
        drawText(painter, QRect(14, y, innerW - 216, kMetricRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         translateOrKeep(row.label));
        painter.setFont(bold);
        painter.setPen(row.level == QLatin1String("alert")  ? palette.negative
                       : row.level == QLatin1String("warn") ? palette.accent
                                                            : palette.textPrimary);
        drawText(painter, QRect(innerW - 198, y, 114, kMetricRowHeight), right,
                         row.value.isEmpty() ? QStringLiteral("-") : row.value);
        painter.setFont(regular);
        const int dir = metricDirection(row.dir);
        painter.setPen(row.change.isEmpty() || dir == 0 ? palette.textMuted
                       : dir > 0                        ? palette.positive
                                                        : palette.negative);
        drawText(painter, QRect(innerW - 78, y, 84, kMetricRowHeight), right,
                         row.change.isEmpty() ? QStringLiteral("-") : row.change);
    }
}

LiveDashboardFooter MetricsPanelWindow::footer() const
{
    const UiPalette& palette = uiPalette();
    return {QStringLiteral("macro indicators - latest reading vs prior"),
            {{QStringLiteral("up"), palette.positive},
             {QStringLiteral("down"), palette.negative},
             {QStringLiteral("alert"), palette.negative},
             {QStringLiteral("warn"), palette.accent}}};
}

} // namespace veltrane
