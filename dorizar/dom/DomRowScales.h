// What the ladder's row cells are drawn against, worked out for each frame: the frame's
// scales, the visible profile's point of control, the last five seconds' prints by price
// and the scratch the scales' quantiles are taken over.
#pragma once

#include "dom/DomPalette.h"
#include "dom/DomLadderSettings.h"
#include "dom/DomPrintMemory.h"
#include "dom/DomSymbolConstants.h"
#include "dom/DomViewSwitches.h"

#include <cstdint>
#include <vector>

namespace veltrane {

class DomRowGrid;

// The statistics of one frame that the row cells are drawn against.
struct DomFrameScales {
    int peakMax = 1;
    double volMax = 1;
    double reconMax = 0;
    double reconScale = 0;
    double bidScale = 1;
    double askScale = 1;
    int decimals = 2;
    bool is32nds = false;
    int64_t now = 0;
    double flowScale = 1;
    double markScale = 1;
    double printsScale = 1;
    int firstBidRow = -1;
    int lastAskRow = -1;
    bool spreadShown = false;
    int curRow = -1;
    double curRowPrice = 0;
    int64_t curRowKey = -1;
    int64_t lastTradeKey = -1;
    double deltaScale = 1;
};

// Buy and sell printed at one price in the last five seconds.
struct DomRecentPrints {
    int64_t key = 0;
    double buy = 0;
    double sell = 0;
};

// What of the ladder's settings a frame's scales depend on.
struct DomScaleRules {
    int sizePct = 90;        // the quantile the size bars are scaled to
    bool is32nds = false;
    bool reconTape = false;
    bool tapePacedFade = false;
    int fadePrints = 100;
    int64_t nowMs = 0;

    // The rules of a ladder's settings, switches and symbol at `nowMs`.
    static DomScaleRules of(const DomLadderSettings& settings, const DomViewSwitches& switches,
                            const DomSymbolConstants& constants, const QString& symbol, int64_t nowMs);
};

// Holds: the recent prints are sorted by price key, one entry a key, none older than five
// seconds; the visible point of control is a shown row's price that traded the most, kept
// from the last frame that had one while no shown row traded.
class DomRowScales {
public:
    // A big cluster stays on the recon tape this many times longer.
    static constexpr int kBigFadeFactor = 3;
    // Prints a cluster stays on the recon tape.
    static uint64_t reconTapeWindow(bool isBig, int fadePrints);

    // The frame's scales from the grid's rows, the painted profile and the print memory.
    void compute(const DomRowGrid& grid, const DomProfile& paintProfile, const DomPrintMemory& prints,
                 const DomScaleRules& rules);
    const DomFrameScales& frame() const { return frame_; }
    // The layer key's part of the scales.
    LayerScales layerScales(int profileSignature) const;
    double visiblePoc() const { return visiblePoc_; }
    // Sorted by price key.
    const std::vector<DomRecentPrints>& prints5s() const { return prints5s_; }
    // What printed at the key in the last five seconds; null for nothing.
    const DomRecentPrints* recentPrintsAt(int64_t key) const;

private:
    double quantileOfScratch(double q);
    void computeRowScales(const DomRowGrid& grid, const DomProfile& paintProfile, const DomPrintMemory& prints,
                          const DomScaleRules& rules);
    void computeTradeScales(const DomPrintMemory& prints, const DomScaleRules& rules);
    void fillRecentPrints(const DomPrintMemory& prints, int64_t now);
    void placeCurrentRow(const DomRowGrid& grid, const DomPrintMemory& prints);

    DomFrameScales frame_;
    double visiblePoc_ = 0;
    std::vector<DomRecentPrints> prints5s_;
    std::vector<double> quantileScratch_;
};

} // namespace veltrane
