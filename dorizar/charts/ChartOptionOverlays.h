// The option overlays drawn from the chart's options chain in a box at the plot's left:
// the payoff at expiry of a small structure, and its delta and vega cones. The price axis
// is theirs: every second pixel row is the underlying ending at that row's price.
#pragma once

#include "charts/ChartOptionsChain.h"
#include "charts/ChartOverlayModels.h"
#include "charts/ChartViewport.h"
#include "charts/OptionStructure.h"
#include "ui/ChartTheme.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class ChartWorkspaceBuild;

// What the overlays read of the chart for one call.
struct ChartOptionInputs {
    const ChartOptionsChain* chain = nullptr;
    // The live last trade when above 0, else the last bar's close.
    double referencePrice = 0;
    // A visible greeks profile's legend sits where the title would: the title goes below.
    bool underGreeksLegend = false;
    ChartPlotGeometry plot;
    qint64 nowMs = 0;
    const ChartTheme* theme = nullptr;
};

// The payoff box's scale and each cone's curves are computed once and kept while their key
// (the chain's generation, the structure, its at-the-money row, the displayed range and the
// box, and for the cones the minute) stays; a structure the chain cannot price draws its
// status line instead.
class ChartOptionOverlays {
public:
    // Each side of the first ": " translated on its own, an untranslated side kept.
    static QString translateLabelPair(const QString& text);
    // The price the chain is read around: the live last trade when above 0, else the last
    // loaded bar's close, 0 without either.
    static double referencePrice(double lastPrice, const ChartWorkspaceBuild& build);
    // Structure 1..7; any other value draws nothing.
    void drawPayoff(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in, int structure);
    // The structure's delta or vega now and close to expiry in the same box.
    void drawGreekCone(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in, int structure,
                       bool vega);

    // Plot top + 14, or + 28 under a visible greeks profile's legend.
    static float titleBaseline(const ChartOptionInputs& in);
    // One status line of an option overlay in place of its title block.
    static void drawStatus(QPainter& canvas, const ChartOptionInputs& in, const QString& text);
    // A cone curve through one x per second pixel row from the plot top.
    static void drawConeCurve(QPainter& canvas, const ChartPlotGeometry& plot, const std::vector<float>& xs,
                              uint32_t argb, bool dashed);

private:
    // The shared start of the three overlays: the legs around the money, or a status line
    // drawn and false.
    bool prepareLegs(QPainter& canvas, const ChartOptionInputs& in, const QString& prefix, int structure,
                     OptionLegs& legs, int& atm) const;
    void drawStrikeTicks(QPainter& canvas, const ChartViewport& viewport, const ChartOptionInputs& in,
                         const OptionLegs& legs) const;
    void drawMarker(QPainter& canvas, const ChartOptionInputs& in, float x0, float x, float y, uint32_t dotArgb) const;
    void drawTitle(QPainter& canvas, const ChartOptionInputs& in, const char* name, const QString& second,
                   const QString& third) const;

    bool payoffScaleValid_ = false;
    uint64_t payoffScaleKey_ = 0;
    double payoffScaleMax_ = 0;
    ChartConeCache deltaCone_;
    ChartConeCache vegaCone_;
};

} // namespace veltrane
