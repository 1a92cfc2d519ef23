#include "panels/economy/IndustrialProductionWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr char kIndustrialProductionWindowPath[] = "/api/panels/industrial-production";
constexpr char kIndustrialProductionWindowWaiting[] = "Awaiting industrial-production data…";
constexpr char kIndustrialProductionWindowOffline[] = "Couldn't reach the industrial-output feed";

} // namespace

IndustrialProductionWindow::IndustrialProductionWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kIndustrialProductionWindowPath, QSize(360, 290), true, parent)
{
}

bool IndustrialProductionWindow::readCard(const QJsonObject& answer)
{
    indproYoy_ = readCardFigure(answer.value(QLatin1String("indpro")).toObject().value(QLatin1String("yoy_pct")));
    indproMom_ = readCardFigure(answer.value(QLatin1String("indpro")).toObject().value(QLatin1String("mom_pct")));
    capUtil_ = readCardFigure(answer.value(QLatin1String("cap_util")));
    mfgYoy_ = readCardFigure(answer.value(QLatin1String("mfg_yoy")));
    miningYoy_ = readCardFigure(answer.value(QLatin1String("mining_yoy")));
    indproYoySpark_ = readCardSeries(answer.value(QLatin1String("indpro_yoy_spark")));
    return cardAnswerLive(answer) && indproYoy_.has;
}

void IndustrialProductionWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    chartRect_ = QRect();
    const int top = drawCardHeader(painter, rect, QStringLiteral("INDUSTRIAL PRODUCTION"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, top, frame_, kIndustrialProductionWindowOffline, kIndustrialProductionWindowWaiting);

    drawCardHeadline(painter, rect.width(), QString::asprintf("%+.1f%%", indproYoy_.value), cardSignColor(indproYoy_.value),
                     indproMom_.has ? translate(QStringLiteral("%1 MoM")).arg(QString::asprintf("%+.1f%%", indproMom_.value)) : QString(),
                     cardSignColor(indproMom_.value), translate(QStringLiteral("industrial production · YoY · monthly")));
    dense::drawSectionHeader(painter, 10, 80, rect.width() - 20, QStringLiteral("OUTPUT DETAIL"), 15);
    const QColor capColor = capUtil_.value >= 81  ? palette.positive
                            : capUtil_.value < 78 ? palette.accent
                                                  : palette.textPrimary;
    drawCardStatRow(painter, rect.width(),
                    {cardStat(translate(QStringLiteral("CAP UTIL")), capUtil_, "%.1f%%", capColor, palette.textPrimary),
                     cardStat(QStringLiteral("MFG"), mfgYoy_, "%+.1f%%", cardSignColor(mfgYoy_.value),
                              palette.textPrimary),
                     cardStat(QStringLiteral("MINING"), miningYoy_, "%+.1f%%", cardSignColor(miningYoy_.value),
                              palette.textPrimary)});
    if (indproYoySpark_.size() >= 2) {
        // Against the value three months earlier, or the first one of a shorter history.
        const std::size_t n = indproYoySpark_.size();
        const double before = n >= 4 ? indproYoySpark_[n - 4] : indproYoySpark_.front();
        chartRect_ = drawCardChart(painter, rect, 123, 45,
                                   translate(QStringLiteral("OUTPUT YoY · LAST %1 MONTHS")).arg(static_cast<qulonglong>(n)),
                                   indproYoySpark_,
                                   cardPercentChart(indproYoySpark_, cardSignColor(indproYoySpark_.back(), before),
                                                    hoverIndex_));
    }
    drawCardFooter(painter, rect,
                   translate(QStringLiteral("monthly · output expanding/contracting · cap-util slack below ~78%1"))
                       .arg(QStringLiteral("%") + cardAsOfSuffix(asOf_)));
}

} // namespace veltrane
