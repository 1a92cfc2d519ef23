#include "panels/economy/BusinessPulseWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr char kBusinessPulseWindowPath[] = "/api/panels/business-pulse";
constexpr char kBusinessPulseWindowWaiting[] = "Awaiting business-expectations data…";
constexpr char kBusinessPulseWindowOffline[] = "Couldn't reach the business-survey feed";

} // namespace

BusinessPulseWindow::BusinessPulseWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kBusinessPulseWindowPath, QSize(360, 280), true, parent)
{
}

bool BusinessPulseWindow::readCard(const QJsonObject& answer)
{
    salesExp_ = readCardFigure(answer.value(QLatin1String("sales_exp")).toObject().value(QLatin1String("value")));
    salesExpMom_ = readCardFigure(answer.value(QLatin1String("sales_exp")).toObject().value(QLatin1String("mom")));
    empExp_ = readCardFigure(answer.value(QLatin1String("emp_exp")).toObject().value(QLatin1String("value")));
    salesUnc_ = readCardFigure(answer.value(QLatin1String("sales_unc")).toObject().value(QLatin1String("value")));
    empUnc_ = readCardFigure(answer.value(QLatin1String("emp_unc")).toObject().value(QLatin1String("value")));
    salesExpSpark_ = readCardSeries(answer.value(QLatin1String("sales_exp_spark")));
    return cardAnswerLive(answer) && salesExp_.has;
}

void BusinessPulseWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    chartRect_ = QRect();
    const int top = drawCardHeader(painter, rect, QStringLiteral("BUSINESS PULSE"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, top, frame_, kBusinessPulseWindowOffline, kBusinessPulseWindowWaiting);

    drawCardHeadline(painter, rect.width(), QString::asprintf("%+.1f%%", salesExp_.value), cardSignColor(salesExp_.value),
                     salesExpMom_.has ? translate(QStringLiteral("%1 MoM")).arg(QString::asprintf("%+.2f", salesExpMom_.value)) : QString(),
                     cardSignColor(salesExpMom_.value),
                     translate(QStringLiteral("expected sales-revenue growth · 12-mo · monthly")));
    dense::drawSectionHeader(painter, 10, 80, rect.width() - 20, QStringLiteral("OUTLOOK"), 15);
    // Uncertainty is amber whatever its level, and so is its placeholder.
    drawCardStatRow(painter, rect.width(),
                    {cardStat(translate(QStringLiteral("EMPLOY EXP")), empExp_, "%+.1f%%", cardSignColor(empExp_.value),
                              palette.textPrimary),
                     cardStat(translate(QStringLiteral("SALES UNC")), salesUnc_, "%.1f", palette.accent, palette.accent),
                     cardStat(translate(QStringLiteral("EMPLOY UNC")), empUnc_, "%.1f", palette.accent, palette.accent)},
                    7);
    if (salesExpSpark_.size() >= 2)
        chartRect_ = drawCardChart(painter, rect, 123, 45,
                                   translate(QStringLiteral("SALES EXPECTATION · LAST %1 MONTHS"))
                                       .arg(static_cast<qulonglong>(salesExpSpark_.size())),
                                   salesExpSpark_,
                                   cardPercentChart(salesExpSpark_, cardSignColor(salesExpSpark_.back()), hoverIndex_));
    drawCardFooter(painter, rect,
                   translate(QStringLiteral("monthly · expectations (blue/red) · uncertainty amber%1"))
                       .arg(cardAsOfSuffix(asOf_)));
}

} // namespace veltrane
