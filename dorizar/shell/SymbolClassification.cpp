#include "shell/SymbolClassification.h"

#include "marketdata/Symbols.h"
#include "services/SettingsBehind.h"
#include "settings/PreferenceKeys.h"
#include "voice/AssistantTime.h"

#include <QSettings>

namespace veltrane {

QLatin1String sessionSubPhaseName(int code, int minuteOfDay)
{
    constexpr int kRegularPhase = 2;
    if (code != kRegularPhase)
        return sessionPhaseName(code);
    if (minuteOfDay < 720)
        return QLatin1String("RTH_AM");
    if (minuteOfDay < 780)
        return QLatin1String("LUNCH");
    if (minuteOfDay < 900)
        return QLatin1String("RTH_PM");
    return QLatin1String("LAST_HOUR");
}

const QString& commissionScheduleKey()
{
    static const QString key = QString::fromLatin1(kRiskCommissionScheduleKey);
    return key;
}

CommissionSchedule loadCommissionSchedule()
{
    return parseCommissionSchedule(settingValue(commissionScheduleKey()).toString());
}

bool paperHedgingAllowed()
{
    return settingValue(QLatin1String(kPaperHedgingAllowedKey), false).toBool();
}

} // namespace veltrane
