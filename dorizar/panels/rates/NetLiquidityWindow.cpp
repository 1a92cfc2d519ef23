#include "panels/rates/NetLiquidityWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

LiquidityComponent readComponent(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    LiquidityComponent component;
    component.value = readNumber(object.value(QStringLiteral("value")), &component.hasValue);
    component.wow = readNumber(object.value(QStringLiteral("wow")));
    return component;
}

struct ComponentRow {
    const char* label;
    bool riseAdds;
};

constexpr ComponentRow kComponentRows[] = {
    {"FED BALANCE SHEET", true},
    {"TREASURY ACCOUNT (TGA)", false},
    {"REVERSE REPO (RRP)", false},
};

QColor componentChangeColor(double wow, bool riseAdds)
{
    const UiPalette& palette = uiPalette();
    if (std::fabs(wow) < 1e-9)
        return palette.textMuted;
    return (wow >= 0) == riseAdds ? palette.positive : palette.negative;
}

} // namespace

QString formatLiquidityMoney(double billions)
{
    return formatBillionsMoney(billions);
}

NetLiquidityWindow::NetLiquidityWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kNetLiquidityPath, kRefreshIntervalMs}, parent)
{
    setMinimumSize(360, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

bool NetLiquidityWindow::readAnswer(const QJsonObject& answer)
{
    components_[BalanceSheet] = readComponent(answer.value(QStringLiteral("balance_sheet")));
    components_[Tga] = readComponent(answer.value(QStringLiteral("tga")));
    components_[Rrp] = readComponent(answer.value(QStringLiteral("rrp")));
    total_ = readNumber(answer.value(QStringLiteral("net_liquidity_b")), &hasTotal_);
    totalWow_ = readNumber(answer.value(QStringLiteral("net_liquidity_wow_b")));
    spark_ = readNumberArray(answer.value(QStringLiteral("spark")));
    asOf_ = answer.value(QStringLiteral("as_of")).toString();
    const QString state = answer.value(QStringLiteral("data_state")).toString();
    live_ = state == QLatin1String("live") && hasTotal_;
    partial_ = state == QLatin1String("partial");
    return live_;
}

void NetLiquidityWindow::afterAnswer()
{
    if (!live_ && partial_)
        frame_.status = QString::fromLatin1(kNetLiquidityPartial);
}

QString NetLiquidityWindow::notice() const
{
    // Without a balance-sheet figure the partial notice would print $0.00T.
    if (partial_ && components_[BalanceSheet].hasValue)
        return translate(QStringLiteral(
                             "Fed balance sheet $%1T loaded — but TGA / RRP unavailable; net liquidity needs all three."))
            .arg(QString::number(components_[BalanceSheet].value / 1000.0, 'f', 2));
    if (frame_.status == QLatin1String(kFrameOffline))
        return QStringLiteral("Couldn't reach the net-liquidity feed");
    return QStringLiteral("Awaiting Fed balance-sheet / TGA / RRP data…");
}

void NetLiquidityWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    // A chart not drawn this time leaves nothing to hover.
    hover_.chartRect = QRect();
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("NET LIQUIDITY"),
                                 cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (!live_)
        return drawCardNotice(painter, rect, h, notice());

    const int width = rect.width() - 20;
    int y = h + 8;
    drawCardHeadline(painter, y, width,
                     {formatLiquidityMoney(total_),
                      translate(QStringLiteral("%1 / wk")).arg(QString::asprintf("%+.1fB", totalWow_)),
                      totalWow_ >= 0 ? palette.positive : palette.negative, 12, 2,
                      translate(QStringLiteral("Fed balance sheet − Treasury account − reverse repo"))});
    y += 50;
    y = dense::drawSectionHeader(painter, 10, y, width, QStringLiteral("COMPONENTS · weekly liquidity impact"), 15) + 2;
    for (int i = 0; i < 3; ++i) {
        const LiquidityComponent& component = components_[static_cast<std::size_t>(i)];
        const QRect row(10, y, width, 18);
        dense::paintRowBackground(painter, row, i, 0, 0);
        drawCardText(painter, row.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     translateUtf8(kComponentRows[i].label), palette.textMuted, 8.5, 400);
        if (component.hasValue) {
            drawCardText(painter, QRect(row.x(), row.y(), row.width() - 86 - 14, 18), Qt::AlignRight | Qt::AlignVCenter,
                         formatLiquidityMoney(component.value), palette.textPrimary, 9, 700);
            drawCardText(painter, QRect(row.right() - 92, row.y(), 86, 18), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%+.1fB", component.wow),
                         componentChangeColor(component.wow, kComponentRows[i].riseAdds), 8, 400);
        } else {
            drawCardText(painter, row.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("—"),
                         palette.textDim, 8.5, 400);
        }
        y += 18;
    }
    y += 8;
    if (spark_.size() >= 2 && y < rect.height() - 57) {
        const QColor trendColor = spark_.back() >= spark_.front() ? palette.positive : palette.negative;
        hover_.chartRect = drawCardTrend(
            painter, rect, y,
            {translate(QStringLiteral("TREND · LAST %1 WEEKS")).arg(spark_.size()), &spark_, trendColor,
             formatLiquidityMoney, std::numeric_limits<double>::quiet_NaN(), hover_.hoverIndex});
    }
    dense::drawLegendFooter(painter, rect,
                            asOfCaption(QStringLiteral("weekly%1 · blue = adds liquidity / red = drains"), asOf_),
                            {{translate(QStringLiteral("adds")), palette.positive},
                             {translate(QStringLiteral("drains")), palette.negative}},
                            true);
}

void NetLiquidityWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (hover_.move(event->position().toPoint(), static_cast<int>(spark_.size())))
        markContentDirty();
}

void NetLiquidityWindow::leaveEvent(QEvent* /*event*/)
{
    if (hover_.leave())
        markContentDirty();
}

} // namespace veltrane
