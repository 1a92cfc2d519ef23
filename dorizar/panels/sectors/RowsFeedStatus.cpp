#include "panels/sectors/RowsFeedStatus.h"

#include "ui/UiPalette.h"

namespace veltrane {

void RowsFeedStatus::answered(bool hasRows, std::int64_t nowMs)
{
    text = hasRows ? QStringLiteral("LIVE") : QStringLiteral("NO DATA");
    lastGoodMs = nowMs;
    lastError.clear();
}

void RowsFeedStatus::failed(bool hasRows, const QString& reason)
{
    lastError = reason;
    text = dense::fetchFailureStatus(hasRows, reason);
}

dense::ColoredText RowsFeedStatus::header(bool hasRows, bool pillAfterFailure, std::int64_t nowMs) const
{
    if (hasRows && (isLive() || pillAfterFailure))
        return panelStatusPill(lastGoodMs, isLive(), lastError, nowMs);
    return {text, uiPalette().textMuted};
}

} // namespace veltrane
