// Reference lines across the ladder: the session VWAP with the state of its seed, the
// session point of control and the dealer-gamma levels of the symbol. Levels outside the
// shown prices become stacked markers at the edge; labels never overlap.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomGammaLevels.h"

#include <QList>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

class DomRowGrid;

class DomLevelLines {
public:
    // Where the lines go: the grid's rows and the frame's columns, cut at the surface's width.
    struct Frame {
        const DomRowGrid& grid;
        const DomFrameLayout& layout;
        int surfaceWidth = 0;
    };
    // What they mark; no gamma levels while they are switched off.
    struct Levels {
        double vwap = 0;
        int seedState = 0;
        int64_t seedCoveredMs = 0;
        double poc = 0;
        const DomGammaLevels* gamma = nullptr;
        bool lightTheme = false;
    };

    // "SEEDING", "PARTIAL 45m" or "PARTIAL 3h", "SINCE OPEN", or nothing for seed states
    // idle and complete.
    static QString seedStateSuffix(int seedState, int64_t coveredMs);
    // The pixel-centred y of a price snapped to the row step.
    static float lineY(const DomRowGrid& grid, double price);
    // The VWAP and POC lines and the gamma levels (their status while none came).
    static void paint(QPainter& painter, const Frame& frame, const Levels& levels);

private:
    static double lineStep(const DomRowGrid& grid);
    static void paintLine(QPainter& painter, const Frame& frame, QList<float>& labels, double price, uint32_t argb,
                          const QString& label, float offset, const QString& suffix);
};

} // namespace veltrane
