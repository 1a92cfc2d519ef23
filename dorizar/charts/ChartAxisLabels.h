// The chart's axis labels as laid-out text, cached by font and text so a frame lays out
// only labels it has not drawn before, with the session shading's colour and the time
// labels' painted patch.
#pragma once

#include "ui/PaintedPatch.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <cstdint>

namespace veltrane {

// One cached label: the laid-out text, its advance width and the font it was laid out in.
// A null text (empty label) is skipped by the painters, its width still used.
struct ChartLabelBlob {
    QStaticText blob;
    QFont font;
    float width = 0;
    float ascent = 0;
};

struct ChartAxisLabels {
    QHash<QString, ChartLabelBlob> cache;
    // fgDimmed at ethShadeAlpha over bg, recomputed only for a new theme.
    uint32_t sessionShade = 0;
    uint64_t sessionShadeFingerprint = 0;
    bool sessionShadeValid = false;
    PaintedPatch timeLabelsPatch;
};

} // namespace veltrane
