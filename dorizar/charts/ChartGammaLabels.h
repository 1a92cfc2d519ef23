// The gamma levels' labels as the last frame laid them out, and the painted backing of each
// shown one, copied again while nothing it shows or lies on has changed.
#pragma once

#include "ui/PaintedPatch.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace veltrane {

// One gamma level's label as the last frame laid it out.
struct ChartGexLabel {
    QByteArray text;  // UTF-8, cut only between graphemes
    // Length in bytes of the text before the agree suffix.
    qsizetype baseLength = 0;
    int agree = 1;
    uint32_t argb = 0;
    float levelY = 0;
    float labelY = 0;
    float x = 0;
    float rightEnd = 0;
    float width = 0;
    bool shown = false;
    // What the label writes: its text, or short of room its name, else its price.
    QByteArray written;
};

struct ChartGammaLabels {
    QList<ChartGexLabel> drawn;
    // One for each shown label, in the order drawn.
    std::vector<PaintedPatch> patches;
};

} // namespace veltrane
