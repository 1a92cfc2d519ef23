#include "panels/rates/MoneySupplyWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>

namespace veltrane {

namespace {

MoneyFigure readFigure(const QJsonValue& object, const char* key)
{
    MoneyFigure figure;
    figure.value = readNumber(object.toObject().value(QLatin1String(key)), &figure.has);
    return figure;
}

QColor figureSignColor(const MoneyFigure& figure)
{
    const UiPalette& palette = uiPalette();
    if (!figure.has)
        return palette.textPrimary;
    return figure.value >= 0 ? palette.positive : palette.negative;
}

QString growthText(double percent)
{
    return QString::asprintf("%.1f%%", percent);
}

} // namespace

MoneySupplyWindow::MoneySupplyWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kMoneySupplyPath, kRefreshIntervalMs}, parent)
{
    setMinimumSize(360, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

bool MoneySupplyWindow::readAnswer(const QJsonObject& answer)
{
    const QJsonValue m2 = answer.value(QStringLiteral("m2"));
    m2_ = readFigure(m2, "value_b");
    m2Yoy_ = readFigure(m2, "yoy_pct");
    m2Ann3m_ = readFigure(m2, "ann3m_pct");
    m1_ = readFigure(answer.value(QStringLiteral("m1")), "value_b");
    const QJsonValue velocity = answer.value(QStringLiteral("velocity"));
    velocity_ = readFigure(velocity, "value");
    velocityQoq_ = readFigure(velocity, "qoq");
    spark_ = readNumberArray(answer.value(QStringLiteral("yoy_spark")));
    asOf_ = answer.value(QStringLiteral("as_of")).toString();
    live_ = answer.value(QStringLiteral("data_state")).toString() == QLatin1String("live") && m2_.has;
    return live_;
}

void MoneySupplyWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    hover_.chartRect = QRect();
    const int h = drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("MONEY SUPPLY (M2)"),
                                 cardHeaderStatus(live_, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (!live_)
        return drawCardNotice(painter, rect, h,
                              frame_.status == QLatin1String(kFrameOffline)
                                  ? QStringLiteral("Couldn't reach the money-supply feed")
                                  : QStringLiteral("Awaiting M2 money-stock data…"));

    const int width = rect.width() - 20;
    int y = h + 8;
    drawCardHeadline(painter, y, width,
                     {formatBillionsMoney(m2_.value),
                      m2Yoy_.has ? translate(QStringLiteral("%1 YoY")).arg(QString::asprintf("%+.1f%%", m2Yoy_.value)) : QString(),
                      m2Yoy_.value >= 0 ? palette.positive : palette.negative, 12, 2,
                      translate(QStringLiteral("M2 money stock · monthly"))});
    y += 50;
    y = dense::drawSectionHeader(painter, 10, y, width, QStringLiteral("AGGREGATES"), 15) + 2;
    dense::paintRowBackground(painter, QRect(10, y, width, 18), 0, 0, 0);
    const CardRowContext cells{&painter, 10, width / 3, y, 18};
    drawCardCaption(cells, 0, QStringLiteral("M1"), m1_.has ? formatBillionsMoney(m1_.value) : QStringLiteral("—"),
                    palette.textPrimary);
    drawCardCaption(cells, 1, translate(QStringLiteral("VELOCITY")),
                    velocity_.has ? QString::asprintf("%.3f", velocity_.value) : QStringLiteral("—"),
                    figureSignColor(velocityQoq_));
    drawCardCaption(cells, 2, translate(QStringLiteral("3M ANN")),
                    m2Ann3m_.has ? QString::asprintf("%+.1f%%", m2Ann3m_.value) : QStringLiteral("—"),
                    figureSignColor(m2Ann3m_));
    y += 18 + 8;
    if (spark_.size() >= 2 && y < rect.height() - 47) {
        const QColor chartColor = spark_.back() >= 0 ? palette.positive : palette.negative;
        hover_.chartRect =
            drawCardTrend(painter, rect, y,
                          {translate(QStringLiteral("M2 YoY GROWTH · LAST %1 MONTHS")).arg(spark_.size()), &spark_,
                           chartColor, growthText, 0.0, hover_.hoverIndex});
    }
    dense::drawLegendFooter(
        painter, rect, asOfCaption(QStringLiteral("monthly%1 · M2 growth: blue = expanding / red = contracting"), asOf_),
        {{translate(QStringLiteral("expanding")), palette.positive},
         {translate(QStringLiteral("contracting")), palette.negative}},
        true);
}

void MoneySupplyWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (hover_.move(event->position().toPoint(), static_cast<int>(spark_.size())))
        markContentDirty();
}

void MoneySupplyWindow::leaveEvent(QEvent* /*event*/)
{
    if (hover_.leave())
        markContentDirty();
}

} // namespace veltrane
