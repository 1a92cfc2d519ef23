#include "charts/ChartIdentity.h"

#include "charts/SessionTemplates.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeIds.h"

#include <QLatin1StringView>

#include <array>
#include <utility>

namespace veltrane {

int64_t ChartIdentity::timeframeMsOf(const QString& timeframe)
{
    static const std::array<std::pair<QLatin1StringView, int64_t>, 9> kFixed{{
        {QLatin1StringView("1m"), 60000},
        {QLatin1StringView("3m"), 180000},
        {QLatin1StringView("5m"), 300000},
        {QLatin1StringView("15m"), 900000},
        {QLatin1StringView("30m"), 1800000},
        {QLatin1StringView("1h"), 3600000},
        {QLatin1StringView("4h"), 14400000},
        {QLatin1StringView("1d"), 86400000},
        {QLatin1StringView("1w"), 604800000},
    }};
    const QString lower = timeframe.toLower();
    for (const auto& [text, ms] : kFixed) {
        if (lower == text)
            return ms;
    }
    const int64_t minutes = timeframeMinutes(timeframe);
    return minutes >= 1 ? minutes * 60000 : 0;
}

bool ChartIdentity::calendarBars() const
{
    return timeframe.compare(QLatin1String("1d"), Qt::CaseInsensitive) == 0
        || timeframe.compare(QLatin1String("1w"), Qt::CaseInsensitive) == 0;
}

bool ChartIdentity::takeSettledRecord(const QString& settled)
{
    if (symbol.isEmpty() || !symbolsMatch(symbol, settled))
        return false;
    const double before = tickSize;
    refreshDerived();
    return tickSize != before;
}

void ChartIdentity::refreshDerived()
{
    timeframeMs = timeframeMsOf(timeframe);
    tickSize = tickSizeForSymbol(symbol);
    sessionTemplate = sessionTemplateFor(symbol);
}

} // namespace veltrane
