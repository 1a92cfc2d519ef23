// The chart's axis labels as laid-out text, cached by font and text so a frame lays out
// only labels it has not drawn before, with the session shading's colour and the time
// labels' painted patch.
#pragma once

#include "charts/ChartLabelCache.h"
#include "ui/PaintedPatch.h"

#include <cstdint>

namespace veltrane {

struct ChartAxisLabels {
    ChartLabelCache labels;
    // fgDimmed at ethShadeAlpha over bg, recomputed only for a new theme.
    uint32_t sessionShade = 0;
    uint64_t sessionShadeFingerprint = 0;
    bool sessionShadeValid = false;
    PaintedPatch timeLabelsPatch;
};

} // namespace veltrane
