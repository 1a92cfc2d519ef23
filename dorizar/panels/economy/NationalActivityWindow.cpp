#include "panels/economy/NationalActivityWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>

namespace veltrane {

namespace {

constexpr IndicatorCardTexts kActivityTexts{"/api/panels/national-activity", "NATIONAL ACTIVITY",
                                            "Couldn't reach the activity-index feed",
                                            "Awaiting national-activity data…"};
constexpr double kActivityExpansion = 0.70;

QString activityNumber(double value)
{
    return QString::asprintf("%+.2f", value);
}

} // namespace

NationalActivityWindow::NationalActivityWindow(EngineHandle* engine, QWidget* parent)
    : IndicatorCardFrame(engine, kActivityTexts, parent)
{
}

QColor NationalActivityWindow::activityTone(double value)
{
    const UiPalette& palette = uiPalette();
    if (value < 0)
        return palette.negative;
    return value < kActivityExpansion ? palette.positive : palette.accent;
}

bool NationalActivityWindow::readCard(const QJsonObject& answer)
{
    NationalActivityFields& f = fields_;
    f.ma3Value = jsonNumber(answer.value(QLatin1String("ma3")), &f.hasMa3Value);
    f.cfnaiValue = jsonNumber(answer.value(QLatin1String("cfnai")), &f.hasCfnaiValue);
    f.diffusionValue = jsonNumber(answer.value(QLatin1String("diffusion")), &f.hasDiffusionValue);
    f.regime = jsonText(answer.value(QLatin1String("regime")));
    f.spark.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("ma3_spark")).toArray())
        f.spark.push_back(jsonNumber(element));
    return f.hasMa3Value;
}

IndicatorCardContent NationalActivityWindow::content() const
{
    const UiPalette& palette = uiPalette();
    const NationalActivityFields& f = fields_;
    const QString dash = QStringLiteral("—");
    IndicatorCardContent card;
    card.headline = activityNumber(f.ma3Value);
    card.headlineColor = activityTone(f.ma3Value);
    card.sideText = translateOrKeep(f.regime);
    card.sideColor = card.headlineColor;
    card.caption = translate(QStringLiteral("3-month average · 0 = trend growth"));
    card.statsTitle = QStringLiteral("COMPONENTS");
    card.stats = {{
        {translate(QStringLiteral("THIS MONTH")), f.hasCfnaiValue ? activityNumber(f.cfnaiValue) : dash,
         f.hasCfnaiValue ? activityTone(f.cfnaiValue) : palette.textPrimary},
        {translate(QStringLiteral("DIFFUSION")), f.hasDiffusionValue ? activityNumber(f.diffusionValue) : dash,
         f.hasDiffusionValue ? activityTone(f.diffusionValue) : palette.textPrimary},
        {translate(QStringLiteral("RECESSION <")), QStringLiteral("-0.70"), palette.negative},
    }};
    card.chartRoom = 47;
    card.chartValues = f.spark;
    card.chartTitle = translate(QStringLiteral("ACTIVITY · LAST %1 MONTHS"));
    if (!f.spark.empty())
        card.chartOpts.lineColor = activityTone(f.spark.back());
    card.chartOpts.formatter = activityNumber;
    card.chartOpts.refValue = 0.0;
    card.legend = {{translate(QStringLiteral("expansion")), palette.positive},
                   {translate(QStringLiteral("contraction")), palette.negative}};
    card.footerCaption = translate(QStringLiteral("3-month average · 0 = trend%1 · below -0.70 = recession signal")).arg(asOfSuffix());
    card.footerVerbatim = true;
    return card;
}

} // namespace veltrane
