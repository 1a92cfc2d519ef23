// The ladder's row cells, painted into the row layer: the row band, book sizes and bars,
// price and level tags, cumulative depth, traded volume at each price (flow, delta,
// sell/buy), and the activity columns (trade flow, recent prints, recon tape). Each paint
// keys every row by what it is drawn from and repaints only the rows whose key moved.
#pragma once

#include "dom/DomBookQuote.h"
#include "dom/DomCumulativeDepth.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomLadderSettings.h"
#include "dom/DomPaintSnapshot.h"
#include "dom/DomPalette.h"
#include "dom/DomPrintMemory.h"
#include "dom/DomRow.h"
#include "dom/DomRowScales.h"
#include "dom/DomSymbolConstants.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

class QPainter;

namespace veltrane {

class DomRowGrid;
class LadderTextImages;
struct DomRowLayer;

// Holds: the cumulative depth has one value per row of the layer last painted (asks summed
// upward from the best ask row, bids downward from the best bid row, its max their
// largest); the row fonts are those of the row height last painted.
class DomRowCells {
public:
    // What the cells are drawn from, read during one paint and kept by none.
    struct Inputs {
        const DomFrameLayout& layout;
        const DomRowScales& scales;
        const DomRowGrid& grid;
        const DomPrintMemory& prints;
        const DomBookQuote& quote;
        const DomSymbolConstants& constants;
        const DomLadderSettings& settings;
        const DomPaintSnapshot& snapshot;
        int surfaceWidth = 0;
        bool cumDepth = false;
    };
    enum class Mode { All, Changed };

    // Paints the layer's rows from its row snapshot into its surface: every row with
    // Mode::All or when the layer's own key moved, else only the rows whose keys moved.
    // False when it had to paint every row: the layer's own key had moved.
    bool paint(DomRowLayer& layer, LadderTextImages& images, const Inputs& in, Mode mode, float layerTop);

    const DomCumulativeDepth& cumulativeDepth() const { return depth_; }

    // "+" only with `withSign` and value >= 0; "%.2f" below 100 for fractional sizes.
    static QString compactSizeText(double value, bool withSign, bool fractional);

private:
    struct Fonts;
    struct Context;
    struct RowPaintKeys {
        uint64_t rest = 0;
        uint64_t volume = 0;
    };
    // What traded at a row's price and at the prices its imbalances compare with.
    struct TradedAtRow {
        DomBuySell here;
        double sellBelow = 0;
        double buyAbove = 0;
        bool buyImbalance() const;
        bool sellImbalance() const;
    };

    uint64_t layerPaintKey(const Context& c) const;
    RowPaintKeys rowPaintKeys(const Context& c, int i, const DomRow& row) const;
    static TradedAtRow tradedAtRow(const DomPaintSnapshot& snapshot, double price, double step);
    static bool levelTagOnRow(double price, int64_t rowKey, double baseTick);
    static std::pair<double, double> tradeFlowStrength(const Inputs& in, const DomPriceFlow& flow,
                                                       const DomFrameScales& s);
    void computeCumulativeDepth(const std::vector<DomRow>& rows);
    const Fonts& fontsFor(float rowH);
    static QRect opaqueRowBand(const Context& c, int layerRows);
    void paintRowCells(QPainter& painter, const Context& c, int i, const DomRow& row);
    bool paintRowVolumeCells(QPainter& painter, const Context& c, int i, const DomRow& row);
    void paintLevelTags(QPainter& painter, const Context& c, const DomRow& row, float y);
    void paintPriceText(QPainter& painter, const Context& c, int i, const DomRow& row, float y, bool current,
                        int textAlpha);
    void paintBookCells(QPainter& painter, const Context& c, int i, const DomRow& row, float y, int barAlpha,
                        int textAlpha);
    void paintVolumeCells(QPainter& painter, const Context& c, const DomRow& row, float y);
    void paintTradeFlowCell(QPainter& painter, const Context& c, int64_t key, float y);
    void paintRecentPrintsCell(QPainter& painter, const Context& c, int64_t key, float y);
    void paintReconTapeCell(QPainter& painter, const Context& c, double price, float y);

    LadderLabelCache labels_;
    std::shared_ptr<Fonts> fonts_;
    DomCumulativeDepth depth_;
};

} // namespace veltrane
