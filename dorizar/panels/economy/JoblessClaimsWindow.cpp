#include "panels/economy/JoblessClaimsWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QJsonArray>

#include <limits>

namespace veltrane {

namespace {

constexpr IndicatorCardTexts kClaimsTexts{"/api/panels/jobless-claims", "JOBLESS CLAIMS",
                                          "Couldn't reach the jobless-claims feed", "Awaiting weekly claims data…"};
constexpr char kClaimsDash[] = "—";

// Thousands with a sign: a fall of 5 thousand reads -5K.
QString claimsChange(double change)
{
    return QString::asprintf("%+.0fK", change / 1000.0);
}

// More claims is the worse side.
QColor claimsTone(double change)
{
    return change >= 0 ? uiPalette().negative : uiPalette().positive;
}

} // namespace

JoblessClaimsWindow::JoblessClaimsWindow(EngineHandle* engine, QWidget* parent)
    : IndicatorCardFrame(engine, kClaimsTexts, parent)
{
}

bool JoblessClaimsWindow::readCard(const QJsonObject& answer)
{
    const QJsonObject initial = answer.value(QLatin1String("initial")).toObject();
    const QJsonObject ma4 = answer.value(QLatin1String("ma4")).toObject();
    const QJsonObject continuing = answer.value(QLatin1String("continuing")).toObject();
    JoblessClaimsFields& f = fields_;
    f.initialValue = jsonNumber(initial.value(QLatin1String("value")), &f.hasInitialValue);
    f.initialWowChange = jsonNumber(initial.value(QLatin1String("wow_chg")), &f.hasInitialWow);
    f.ma4Value = jsonNumber(ma4.value(QLatin1String("value")), &f.hasMa4Value);
    f.continuingValue = jsonNumber(continuing.value(QLatin1String("value")), &f.hasContinuingValue);
    f.continuingWowChange = jsonNumber(continuing.value(QLatin1String("wow_chg")), &f.hasContinuingWow);
    f.spark.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("initial_spark")).toArray())
        f.spark.push_back(jsonNumber(element));
    return f.hasInitialValue;
}

IndicatorCardContent JoblessClaimsWindow::content() const
{
    const UiPalette& palette = uiPalette();
    const JoblessClaimsFields& f = fields_;
    const QString dash = QString::fromUtf8(kClaimsDash);
    IndicatorCardContent card;
    card.headline = dense::formatCount(f.initialValue);
    card.headlineColor = palette.textPrimary;
    if (f.hasInitialWow) {
        card.sideText = claimsChange(f.initialWowChange) + QLatin1Char(' ') + translate(QStringLiteral("WoW"));
        card.sideColor = claimsTone(f.initialWowChange);
        card.sidePoints = 12;
    }
    card.caption = translate(QStringLiteral("weekly initial claims"));
    card.statsTitle = QStringLiteral("DETAIL");
    card.stats = {{
        {translate(QStringLiteral("4-WK AVG")), f.hasMa4Value ? dense::formatCount(f.ma4Value) : dash,
         palette.textPrimary},
        {translate(QStringLiteral("CONTINUING")), f.hasContinuingValue ? dense::formatCount(f.continuingValue) : dash,
         palette.textPrimary},
        {translate(QStringLiteral("CONT WoW")), f.hasContinuingWow ? claimsChange(f.continuingWowChange) : dash,
         f.hasContinuingWow ? claimsTone(f.continuingWowChange) : palette.textPrimary},
    }};
    card.chartRoom = 45;
    card.chartValues = f.spark;
    card.chartTitle = translate(QStringLiteral("INITIAL CLAIMS · LAST %1 WEEKS"));
    if (f.spark.size() >= 2) {
        const std::size_t n = f.spark.size();
        const double reference = n >= 5 ? f.spark[n - 5] : f.spark.front();
        card.chartOpts.lineColor = claimsTone(f.spark.back() - reference);
    }
    card.chartOpts.formatter = [](double v) { return dense::formatCount(v); };
    card.chartOpts.refValue = std::numeric_limits<double>::quiet_NaN();
    card.chartOpts.targetValue = std::numeric_limits<double>::quiet_NaN();
    card.legend = {{translate(QStringLiteral("rising")), palette.negative},
                   {translate(QStringLiteral("falling")), palette.positive}};
    card.footerCaption = translate(QStringLiteral("weekly · rising = labor softening%1")).arg(asOfSuffix());
    card.footerVerbatim = true;
    return card;
}

} // namespace veltrane
