/*
 * Turns the grid's rows, the painted profile and the print memory into the figures a frame's row
 * cells are drawn against. compute() starts from a fresh frame, then takes the rows, the prints
 * and the current row in that order, since the last step falls back on the spread rows the first
 * one found. The quantile scales share one scratch vector, which has to be empty whenever the next
 * scale starts gathering. The visible point of control sits outside the frame and so outlives it.
 */
#include "dom/DomRowScales.h"

#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"
#include "marketdata/PriceFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// The age test is `>=`, so a print exactly 5000 ms old still counts and one of 5001 ms does not.
constexpr int64_t kRecentPrintsMs = 5001;
constexpr int64_t kFlowFreshMs = 30000;

// A peak above 2147483647 stops there; a plain cast could turn it negative and lose it in the
// comparison with peakMax.
int clampedInt(uint32_t v)
{
    return int(std::min<uint32_t>(v, uint32_t(std::numeric_limits<int>::max())));
}

} // namespace

DomScaleRules DomScaleRules::of(const DomLadderSettings& settings, const DomViewSwitches& switches,
                                const DomSymbolConstants& constants, const QString& symbol, int64_t nowMs)
{
    DomScaleRules rules;
    rules.sizePct = settings.sizePct;
    rules.is32nds = priceFormatForSymbol(symbol) == 1;
    rules.reconTape = switches.reconTape;
    rules.tapePacedFade = settings.tapePacedFade;
    rules.fadePrints = constants.fadePrints;
    rules.nowMs = nowMs;
    return rules;
}

// A negative setting counts as 0, an empty window. With fadePrints at 100 a plain cluster gets 100
// prints and a big one 300.
uint64_t DomRowScales::reconTapeWindow(bool isBig, int fadePrints)
{
    const uint64_t fade = uint64_t(std::max(fadePrints, 0));
    return isBig ? fade * kBigFadeFactor : fade;
}

// Clears the scratch after taking the value, so no scale sees another's samples; callers must push
// everything for one scale and take it before gathering the next.
double DomRowScales::quantileOfScratch(double q)
{
    const double value = quantileInPlace(quantileScratch_, q);
    quantileScratch_.clear();
    return value;
}

void DomRowScales::compute(const DomRowGrid& grid, const DomProfile& paintProfile, const DomPrintMemory& prints,
                           const DomScaleRules& rules)
{
    // The maxima only grow while the rows and prints are walked, so without this reset a large
    // value from an earlier frame would never go away.
    frame_ = DomFrameScales{};
    computeRowScales(grid, paintProfile, prints, rules);
    computeTradeScales(prints, rules);
    placeCurrentRow(grid, prints);
}

// A binary search, which relies on the sort at the end of fillRecentPrints(). The pointer reaches
// into prints5s_ and must not be kept past the next compute().
const DomRecentPrints* DomRowScales::recentPrintsAt(int64_t key) const
{
    const auto found = std::lower_bound(prints5s_.begin(), prints5s_.end(), key,
                                        [](const DomRecentPrints& p, int64_t k) { return p.key < k; });
    return found == prints5s_.end() || found->key != key ? nullptr : &*found;
}

// Peaks, traded volume, the visible point of control, the size scales and the spread rows.
void DomRowScales::computeRowScales(const DomRowGrid& grid, const DomProfile& paintProfile,
                                    const DomPrintMemory& prints, const DomScaleRules& rules)
{
    DomFrameScales& s = frame_;
    double pocVolume = 0;
    double pocPrice = 0;
    for (const DomRow& row : grid.rows()) {
        s.peakMax = std::max({s.peakMax, clampedInt(row.bidPeak), clampedInt(row.askPeak)});
        const auto traded = paintProfile.constFind(ladderPriceKey(row.price));
        if (traded == paintProfile.cend())
            continue;
        const double total = traded->buy + traded->sell;
        s.volMax = std::max(s.volMax, total);
        // Strictly greater, so of two rows that traded the same volume the earlier one in the grid
        // stays the point of control.
        if (total > pocVolume) {
            pocVolume = total;
            pocPrice = row.price;
        }
    }
    if (prints.vwapVolume() > 0 && pocVolume > 0)
        visiblePoc_ = pocPrice;

    const double q = rules.sizePct / 100.0;
    for (const DomRow& row : grid.rows())
        if (row.bidSize != 0)
            quantileScratch_.push_back(row.bidSize);
    s.bidScale = quantileOfScratch(q);
    for (const DomRow& row : grid.rows())
        if (row.askSize != 0)
            quantileScratch_.push_back(row.askSize);
    s.askScale = quantileOfScratch(q);

    s.decimals = decimalsForTick(grid.tickInUse());
    s.is32nds = rules.is32nds;

    for (int i = 0; i < int(grid.rows().size()); ++i) {
        if (s.firstBidRow < 0 && grid.rows()[size_t(i)].bidSize != 0)
            s.firstBidRow = i;
        if (grid.rows()[size_t(i)].askSize != 0)
            s.lastAskRow = i;
    }
    // A first bid in row 12 under a last ask in row 9 shows the spread; a bid in row 8 above that
    // ask does not, nor does a side without sizes, whose row stays -1.
    s.spreadShown = s.firstBidRow >= 0 && s.lastAskRow >= 0 && s.firstBidRow >= s.lastAskRow;

    for (const DomRow& row : grid.rows()) {
        const auto traded = paintProfile.constFind(ladderPriceKey(row.price));
        if (traded != paintProfile.cend())
            quantileScratch_.push_back(std::fabs(traded->buy - traded->sell));
    }
    s.deltaScale = quantileOfScratch(0.9);
}

// Recon clusters, trade flow, the size that marks a print large and the last five seconds.
void DomRowScales::computeTradeScales(const DomPrintMemory& prints, const DomScaleRules& rules)
{
    DomFrameScales& s = frame_;
    if (rules.reconTape) {
        for (auto it = prints.clusters().cbegin(); it != prints.clusters().cend(); ++it) {
            const SizeCluster& cluster = it.value();
            // With a window of 100, a cluster last touched 99 prints ago still counts and one
            // touched 100 prints ago is left out.
            if (prints.printSeq() - cluster.lastSeq >= reconTapeWindow(cluster.isBig, rules.fadePrints))
                continue;
            s.reconMax = std::max(s.reconMax, cluster.totalVolume);
            quantileScratch_.push_back(cluster.totalVolume);
        }
        s.reconScale = quantileScratch_.empty() ? 0 : quantileOfScratch(0.9);
    }

    s.now = rules.nowMs;
    for (auto it = prints.priceFlow().cbegin(); it != prints.priceFlow().cend(); ++it) {
        const DomPriceFlow& flow = it.value();
        // Age is counted in prints or in milliseconds, by the setting. With fadePrints at 100 a
        // flow 100 prints old is still fresh, while by time one of exactly 30000 ms is not.
        const bool fresh = rules.tapePacedFade
                               ? uint64_t(std::max(rules.fadePrints, 0)) >= prints.printSeq() - flow.seq
                               : s.now - flow.timeMs < kFlowFreshMs;
        if (fresh)
            quantileScratch_.push_back(std::fabs(flow.signedVolume));
    }
    s.flowScale = quantileOfScratch(0.9);
    // Three times the average print, but at least 1: an average of 4 gives 12, an average of 0.2
    // gives 1.
    s.markScale = std::max(1.0, prints.avgPrintSize() * 3);

    fillRecentPrints(prints, s.now);
    for (const DomRecentPrints& p : prints5s_)
        quantileScratch_.push_back(p.buy + p.sell);
    s.printsScale = quantileOfScratch(0.9);
}

void DomRowScales::fillRecentPrints(const DomPrintMemory& prints, int64_t now)
{
    prints5s_.clear();
    // Walks from the newest print back and stops at the first one too old, which relies on the
    // tape being in time order.
    for (auto it = prints.tape().crbegin(); it != prints.tape().crend(); ++it) {
        if (now - it->timeMs >= kRecentPrintsMs)
            break;
        const int64_t key = ladderPriceKey(it->price);
        auto entry = std::find_if(prints5s_.begin(), prints5s_.end(),
                                  [key](const DomRecentPrints& p) { return p.key == key; });
        if (entry == prints5s_.end()) {
            prints5s_.push_back({key, 0, 0});
            // push_back may move the vector's storage, so the iterator is taken afresh before the
            // size is added through it.
            entry = prints5s_.end() - 1;
        }
        (it->isBuy ? entry->buy : entry->sell) += it->size;
    }
    std::sort(prints5s_.begin(), prints5s_.end(),
              [](const DomRecentPrints& a, const DomRecentPrints& b) { return a.key < b.key; });
}

void DomRowScales::placeCurrentRow(const DomRowGrid& grid, const DomPrintMemory& prints)
{
    DomFrameScales& s = frame_;
    const int rows = int(grid.rows().size());
    s.curRow = grid.rowForPrice(prints.lastTradePrice());
    // Without a row for the last trade, the middle of the spread stands in, rounded down the
    // ladder: bid row 12 and ask row 9 give (12 + 9 + 1) / 2 = 11.
    if (s.curRow < 0 && s.spreadShown)
        s.curRow = (s.firstBidRow + s.lastAskRow + 1) / 2;
    s.curRowPrice = s.curRow >= 0 && s.curRow < rows ? grid.rows()[size_t(s.curRow)].price : 0;
    s.curRowKey = s.curRowPrice > 0 ? ladderPriceKey(s.curRowPrice) : -1;
    s.lastTradeKey = prints.lastTradePrice() > 0 ? ladderPriceKey(prints.lastTradePrice()) : -1;
}

// Only the scales copied here enter the layer's key; the recon scales, volMax and markScale can
// move without changing it.
LayerScales DomRowScales::layerScales(int profileSignature) const
{
    const DomFrameScales& s = frame_;
    LayerScales key;
    key.bidScale = s.bidScale;
    key.askScale = s.askScale;
    key.flowScale = s.flowScale;
    key.printsScale = s.printsScale;
    key.deltaScale = s.deltaScale;
    key.largestPeak = s.peakMax;
    key.profileSignature = profileSignature;
    return key;
}

} // namespace veltrane
