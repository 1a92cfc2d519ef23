#include "panels/rates/NyFedRrpWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace veltrane {

NyFedRrpWindow::NyFedRrpWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kNyFedRrpPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash}, parent)
{
    setMinimumSize(320, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool NyFedRrpWindow::readAnswer(const QJsonObject& answer)
{
    const QJsonArray operations = answer.value(QStringLiteral("operations")).toArray();
    if (operations.isEmpty())
        return refuseAnswer(QString::fromLatin1(kNyFedRrpNoOperations));
    history_.clear();
    for (qsizetype i = operations.size() - 1; i >= 0; --i)
        history_.push_back(readNumber(operations.at(i).toObject().value(QStringLiteral("accepted_usd_billions"))));
    const QJsonObject first = operations.first().toObject();
    latest_.acceptedB = readNumber(first.value(QStringLiteral("accepted_usd_billions")));
    latest_.stopOutRatePct = readNumber(first.value(QStringLiteral("stop_out_rate_pct")));
    latest_.counterparties = first.value(QStringLiteral("counterparty_count")).toInt();
    latest_.date = first.value(QStringLiteral("op_date")).toString();
    hasData_ = true;
    return true;
}

void NyFedRrpWindow::paintHistory(QPainter& painter, const QRect& rect, const QColor& trend) const
{
    const int w = rect.width();
    const int h = rect.height();
    dense::drawTranslatedSectionHeader(painter, 10, 133, w - 20,
                                       translate(QStringLiteral("ACCEPTED · LAST %1 OPS")).arg(history_.size()), 15);
    const QRectF plot(10, 150, w - 20, h - 170);
    painter.fillRect(plot, isLightTheme() ? QColor(255, 255, 255) : QColor(7, 7, 9));
    const double largest = *std::max_element(history_.begin(), history_.end());
    const double m = largest > 0 ? largest : 1.0;
    const double top = m + 0.08 * m;
    const double bottom = plot.top() + plot.height();
    QPolygonF line;
    const auto n = static_cast<double>(history_.size() - 1);
    for (std::size_t i = 0; i < history_.size(); ++i)
        line << QPointF(plot.left() + plot.width() * double(i) / n, bottom - plot.height() * history_[i] / top);
    QPolygonF area = line;
    area.prepend(QPointF(plot.left(), bottom));
    area.append(QPointF(plot.left() + plot.width(), bottom));
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor fill = trend;
    fill.setAlpha(51);
    painter.setBrush(fill);
    painter.drawPolygon(area);
    painter.setPen(QPen(trend, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.restore();
}

void NyFedRrpWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("REVERSE REPO (RRP)"),
                   cardHeaderStatus(hasData_, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (!hasData_)
        return drawCardNotice(painter, rect, dense::kPanelHeaderHeight,
                              frame_.status.startsWith(QLatin1String(kFrameOffline))
                                  ? QStringLiteral("Couldn't reach the reverse-repo feed")
                                  : QStringLiteral("Awaiting overnight RRP data"));

    const int w = rect.width();
    const int h = rect.height();
    const bool trended = history_.size() >= 2;
    const QColor trend = !trended ? palette.textPrimary
                         : history_.back() >= history_.front() ? palette.positive
                                                               : palette.negative;
    const QString accepted = latest_.acceptedB >= 1000 ? QString::asprintf("$%.2fT", latest_.acceptedB / 1000.0)
                                                       : QString::asprintf("$%.1fB", latest_.acceptedB);
    dense::drawKpiTile(painter, QRect(10, 30, w - 20, 52), QStringLiteral("ACCEPTED OVERNIGHT"), accepted, trend);
    if (trended)
        dense::drawSparkline(painter, QRect(18, 67, w - 36, 12), history_, trend,
                             std::numeric_limits<double>::quiet_NaN(), false, trend);
    dense::drawSectionHeader(painter, 10, 90, w - 20, QStringLiteral("MARKET CONDITIONS"), 15);
    const int half = (w - 28) / 2;
    const QRect left(10, 107, half, 19);
    const QRect right(half + 18, 107, w - 28 - half, 19);
    dense::paintRowBackground(painter, left, 0, 0, 0);
    dense::paintRowBackground(painter, right, 0, 0, 0);
    dense::drawLabelValueRow(painter, left, QStringLiteral("stop-out rate"),
                             QString::asprintf("%.2f%%", latest_.stopOutRatePct), palette.textPrimary);
    dense::drawLabelValueRow(painter, right, QStringLiteral("counterparties"), QString::number(latest_.counterparties),
                             palette.textPrimary);
    if (trended && 133 < h - 60)
        paintHistory(painter, rect, trend);
    dense::drawLegendFooter(
        painter, rect,
        translate(QStringLiteral("daily ON-RRP · %1")).arg(latest_.date.isEmpty() ? QStringLiteral("—") : latest_.date),
        {{translate(QStringLiteral("drained from ~$2.3T peak")), palette.textMuted}}, true);
}

} // namespace veltrane
