// The Candle Autopsy as the chart opens it: what it reads of the chart when it opens.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartReadoutDialog.h"
#include "charts/ChartReadouts.h"
#include "ui/ParentedModal.h"

namespace veltrane {

void ChartCanvasV3::openCandleAutopsy(int64_t barIndex)
{
    const CandleAutopsyInputs inputs{build_, identity_, live_.liveBar, live_.prints(), isLive(), clocks_.wallMs()};
    if (std::unique_ptr<ChartReadoutDialog> dialog = makeCandleAutopsy(inputs, barIndex, this))
        execParentedDialog(dialog.release());
}

} // namespace veltrane
