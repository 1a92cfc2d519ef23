#include "panels/economy/ConsumerPulseWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr char kConsumerPulseWindowPath[] = "/api/panels/consumer-pulse";
constexpr char kConsumerPulseWindowWaiting[] = "Awaiting consumer-spending data…";
constexpr char kConsumerPulseWindowOffline[] = "Couldn't reach the consumer feed";

} // namespace

ConsumerPulseWindow::ConsumerPulseWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kConsumerPulseWindowPath, QSize(360, 290), true, parent)
{
}

bool ConsumerPulseWindow::readCard(const QJsonObject& answer)
{
    retailYoy_ = readCardFigure(answer.value(QLatin1String("retail")).toObject().value(QLatin1String("yoy_pct")));
    retailMom_ = readCardFigure(answer.value(QLatin1String("retail")).toObject().value(QLatin1String("mom_pct")));
    sentiment_ = readCardFigure(answer.value(QLatin1String("sentiment")).toObject().value(QLatin1String("value")));
    savingRate_ = readCardFigure(answer.value(QLatin1String("saving_rate")));
    realPceYoy_ = readCardFigure(answer.value(QLatin1String("real_pce_yoy")));
    retailYoySpark_ = readCardSeries(answer.value(QLatin1String("retail_yoy_spark")));
    return cardAnswerLive(answer) && retailYoy_.has;
}

void ConsumerPulseWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    chartRect_ = QRect();
    const int top = drawCardHeader(painter, rect, QStringLiteral("CONSUMER PULSE"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, top, frame_, kConsumerPulseWindowOffline, kConsumerPulseWindowWaiting);

    drawCardHeadline(painter, rect.width(), QString::asprintf("%+.1f%%", retailYoy_.value), cardSignColor(retailYoy_.value),
                     retailMom_.has ? translate(QStringLiteral("%1 MoM")).arg(QString::asprintf("%+.1f%%", retailMom_.value)) : QString(),
                     cardSignColor(retailMom_.value),
                     translate(QStringLiteral("retail & food-services sales · YoY · monthly")));
    dense::drawSectionHeader(painter, 10, 80, rect.width() - 20, QStringLiteral("THE CONSUMER"), 15);
    const QColor sentimentColor = sentiment_.value >= 80  ? palette.positive
                                  : sentiment_.value < 65 ? palette.negative
                                                          : palette.textPrimary;
    drawCardStatRow(painter, rect.width(),
                    {cardStat(translateOrKeep(QStringLiteral("SENTIMENT")), sentiment_, "%.1f", sentimentColor, palette.textPrimary),
                     cardStat(translate(QStringLiteral("SAVING")), savingRate_, "%.1f%%",
                              savingRate_.value < 3.5 ? palette.negative : palette.textPrimary, palette.textPrimary),
                     cardStat(translate(QStringLiteral("REAL PCE")), realPceYoy_, "%+.1f%%",
                              cardSignColor(realPceYoy_.value), palette.textPrimary)});
    if (retailYoySpark_.size() >= 2)
        chartRect_ = drawCardChart(painter, rect, 123, 45,
                                   translate(QStringLiteral("RETAIL YoY · LAST %1 MONTHS"))
                                       .arg(static_cast<qulonglong>(retailYoySpark_.size())),
                                   retailYoySpark_,
                                   cardPercentChart(retailYoySpark_, cardSignColor(retailYoySpark_.back()), hoverIndex_));
    drawCardFooter(painter, rect,
                   translate(QStringLiteral("monthly · spending vs mood%1 · sentiment: red < 65 < blue 80+"))
                       .arg(cardAsOfSuffix(asOf_)));
}

} // namespace veltrane
