#include "panels/rates/BankCreditWindow.h"

#include "panels/rates/CreditTableCard.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

QString percentOrDash(bool has, double value)
{
    return has ? QString::asprintf("%+.1f%%", value) : QStringLiteral("—");
}

} // namespace

BankCreditRow readBankCreditRow(const QJsonObject& object)
{
    BankCreditRow row;
    row.label = object.value(QStringLiteral("label")).toString();
    row.valueB = readNumber(object.value(QStringLiteral("value_b")), &row.hasValue);
    row.chg3mPct = readNumber(object.value(QStringLiteral("chg3m_pct")), &row.hasChg3m);
    row.yoyPct = readNumber(object.value(QStringLiteral("yoy_pct")), &row.hasYoy);
    return row;
}

BankCreditWindow::BankCreditWindow(EngineHandle* engine, QWidget* parent)
    : CreditTablePanelOf(CreditTableRoute{kBankCreditPath, kRefreshIntervalMs}, engine, parent)
{
}

void BankCreditWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    CreditTableCardView view;
    view.title = QStringLiteral("BANK CREDIT — LENDING");
    view.live = live_;
    view.status = cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status);
    view.notice = frame_.status == QLatin1String(kFrameOffline) ? QStringLiteral("Couldn't reach the bank-credit feed")
                                                               : QStringLiteral("Awaiting commercial-bank credit data…");
    view.headline = {formatBillionsMoney(headline_.valueB),
                     headline_.hasYoy ? QString::asprintf("%+.1f%% YoY", headline_.yoyPct) : QString(),
                     headline_.yoyPct >= 0 ? palette.positive : palette.negative, 12, 2,
                     translate(QStringLiteral("total commercial-bank credit · weekly"))};
    view.band = QStringLiteral("LOAN COMPOSITION · weekly / annual growth");
    view.headings = {translate(QStringLiteral("Category")), translate(QStringLiteral("Level")), QStringLiteral("3M"),
                     translate(QStringLiteral("YoY"))};
    std::vector<double> yoys;
    for (const BankCreditRow& row : rows_) {
        if (row.hasYoy)
            yoys.push_back(row.yoyPct);
    }
    const double scale = creditHeatScale(yoys);
    for (const BankCreditRow& row : rows_) {
        CreditTableRowView cells;
        cells.label = row.label;
        cells.level = row.hasValue ? formatBillionsMoney(row.valueB) : QStringLiteral("—");
        cells.change = percentOrDash(row.hasChg3m, row.chg3mPct);
        cells.changeColor = !row.hasChg3m ? palette.textDim : row.chg3mPct >= 0 ? palette.positive : palette.negative;
        cells.yoy = percentOrDash(row.hasYoy, row.yoyPct);
        if (row.hasYoy)
            cells.heat = std::clamp(row.yoyPct / scale, -1.0, 1.0) * 0.5 + 0.5;
        view.rows.push_back(cells);
    }
    const bool rising = !spark_.empty() && spark_.back() >= spark_.front();
    view.trend = {translate(QStringLiteral("TOTAL BANK CREDIT · LAST %1 WEEKS")).arg(spark_.size()), &spark_,
                  rising ? palette.positive : palette.negative, formatBillionsMoney,
                  std::numeric_limits<double>::quiet_NaN(), hover_.hoverIndex};
    view.legend = {{translate(QStringLiteral("expanding")), palette.positive},
                   {translate(QStringLiteral("contracting")), palette.negative}};
    view.footer = asOfCaption(QStringLiteral("weekly%1 · YoY heat: contracting → expanding"), asOf_);
    hover_.chartRect = paintCreditTableCard(painter, rect, view);
}

} // namespace veltrane
