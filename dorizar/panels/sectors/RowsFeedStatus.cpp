/*
 * Gives a header its text and colour as one value, worked out from the frame and the time passed
 * in, with no state kept.
 */
#include "panels/sectors/RowsFeedStatus.h"

#include "ui/UiPalette.h"

namespace veltrane {

dense::ColoredText rowsFeedHeader(const PanelFrameStatus& frame, bool pillAfterFailure, std::int64_t nowMs)
{
    const bool live = frame.status == QLatin1String(kFrameLive);
    if (frame.hasData && (live || pillAfterFailure))
        return panelStatusPill(frame.lastOkMs, live, frame.errorText, nowMs);
    return {frame.status, uiPalette().textMuted};
}

} // namespace veltrane
