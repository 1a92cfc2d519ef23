#include "panels/rates/LoanDelinquencyWindow.h"

#include "panels/rates/CreditTableCard.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

QString rateText(bool has, double percent)
{
    return has ? QString::asprintf("%.2f%%", percent) : QStringLiteral("—");
}

QString rateFormatter(double percent)
{
    return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

} // namespace

LoanDelinquencyRow readLoanDelinquencyRow(const QJsonObject& object)
{
    LoanDelinquencyRow row;
    row.label = object.value(QStringLiteral("label")).toString();
    row.ratePct = readNumber(object.value(QStringLiteral("rate_pct")), &row.hasRate);
    row.qoqBps = readNumber(object.value(QStringLiteral("qoq_bps")), &row.hasQoq);
    row.yoyBps = readNumber(object.value(QStringLiteral("yoy_bps")), &row.hasYoy);
    return row;
}

LoanDelinquencyWindow::LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent)
    : CreditTablePanelOf(CreditTableRoute{kLoanDelinquencyPath, kRefreshIntervalMs}, engine, parent)
{
}

void LoanDelinquencyWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    CreditTableCardView view;
    view.title = QStringLiteral("LOAN DELINQUENCY");
    view.live = live_;
    view.status = cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status);
    view.notice = frame_.status == QLatin1String(kFrameOffline)
                      ? QStringLiteral("Couldn't reach the delinquency feed")
                      : QStringLiteral("Awaiting commercial-bank delinquency rates…");
    view.headline = {rateText(headline_.hasRate, headline_.ratePct),
                     headline_.hasYoy ? QString::asprintf("%+.0f bps YoY", headline_.yoyBps) : QString(),
                     riseIsBadColor(headline_.yoyBps), 12, 2,
                     translate(QStringLiteral("all commercial-bank loans · quarterly"))};
    view.band = QStringLiteral("BY LOAN TYPE · quarterly / annual Δ (bps)");
    view.headings = {translate(QStringLiteral("Loan Type")), translate(QStringLiteral("Rate")),
                     translate(QStringLiteral("QoQ")), translate(QStringLiteral("YoY"))};
    std::vector<double> yoys;
    for (const LoanDelinquencyRow& row : rows_) {
        if (row.hasYoy)
            yoys.push_back(row.yoyBps);
    }
    const double scale = creditHeatScale(yoys);
    for (const LoanDelinquencyRow& row : rows_) {
        CreditTableRowView cells;
        cells.label = row.label;
        cells.level = rateText(row.hasRate, row.ratePct);
        cells.change = row.hasQoq ? QString::asprintf("%+.0f", row.qoqBps) : QStringLiteral("—");
        cells.changeColor = row.hasQoq ? riseIsBadColor(row.qoqBps) : palette.textDim;
        cells.yoy = row.hasYoy ? QString::asprintf("%+.0f", row.yoyBps) : QStringLiteral("—");
        if (row.hasYoy)
            cells.heat = std::clamp(-row.yoyBps / scale, -1.0, 1.0) * 0.5 + 0.5;
        view.rows.push_back(cells);
    }
    const bool rising = !spark_.empty() && spark_.back() >= spark_.front();
    view.trend = {translate(QStringLiteral("ALL-LOANS DELINQUENCY · LAST %1 QTRS")).arg(spark_.size()), &spark_,
                  rising ? palette.negative : palette.positive, rateFormatter,
                  std::numeric_limits<double>::quiet_NaN(), hover_.hoverIndex};
    view.legend = {{translate(QStringLiteral("rising/stress")), palette.negative},
                   {translate(QStringLiteral("falling/healing")), palette.positive}};
    view.footer = asOfCaption(QStringLiteral("quarterly%1 · Δ heat: improving → deteriorating"), asOf_);
    hover_.chartRect = paintCreditTableCard(painter, rect, view);
}

} // namespace veltrane
