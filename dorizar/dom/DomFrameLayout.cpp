/*
 * Turns a frame's width, height and switches into row and column positions, keeping no state
 * between calls. Rows are settled first from the height, then columns from the width. Side panels
 * are cut off the left, the remaining width is shared out by fraction within limits, and what is
 * left goes to the sell/buy column and, when it is on, the depth profile. The minimum-size
 * functions use the same constants, so changing a column's minimum up to the ask also moves the
 * smallest ladder.
 */
#include "dom/DomFrameLayout.h"

#include "dom/DomColumns.h"
#include "dom/DomViewSwitches.h"
#include "ui/Translate.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kHorizontalMargins = 12;
constexpr float kFirstColumnMargin = 6;
constexpr float kRestFloor = 50;
constexpr float kSellBuyMax = 88;
constexpr float kBucketsWidth = 4 * 44;
constexpr float kTapeStripWidth = 14;
constexpr float kStripGap = 4;

// A column's share of the available width, held between two pixel limits. For the price column,
// 400 px gives 0.17 * 400 = 68; 300 px gives 51, which is raised to its minimum of 60.
struct ColumnRule {
    float fraction;
    float min;
    float max;
};

constexpr ColumnRule kDelta{0.15f, 62, 85};
constexpr ColumnRule kLevelTags{0.05f, 18, 22};
constexpr ColumnRule kTradeFlow{0.11f, 44, 54};
constexpr ColumnRule kBid{0.14f, 55, 70};
constexpr ColumnRule kFlow{0.08f, 32, 42};
constexpr ColumnRule kPrice{0.17f, 60, 80};
constexpr ColumnRule kAsk{0.14f, 55, 70};
constexpr ColumnRule kCumDepth{0.10f, 42, 52};
constexpr ColumnRule kGauge{0.08f, 26, 36};
constexpr ColumnRule kPrints{0.06f, 22, 28};
constexpr ColumnRule kReconTape{0.11f, 46, 58};

float widthOf(const ColumnRule& rule, float avail)
{
    return clampedShare(avail, rule.max, rule.fraction, rule.min);
}

// The cursor is shared by successive calls, so their order is the columns' order from left to
// right.
void place(DomColumnSpan& span, float& cursor, float w)
{
    span.w = w;
    span.x = takeColumn(cursor, w);
}

void layoutRows(DomFrameLayout& l)
{
    l.ladderH = l.height - kDomHeaderHeight - kDomFooterHeight - kDomBottomStripHeight;
    // Clearing the lowest bit keeps the row count even. At height 768 ladderH is 682: 48
    // full-height rows fit, short of 60, while the 75 text rows become 74 and clamp to 60.
    const int fitting = int(l.ladderH / kDomMaxRowHeight) & ~1;
    // Fewer than 60 rows only where 60 would be too thin for their text.
    const int textFitting = int(l.ladderH / kDomTextRowHeight) & ~1;
    l.rows = fitting >= kDomMinRows ? std::min(fitting, kDomMaxRows)
                                    : std::clamp(textFitting, kDomLeastTextRows, kDomMinRows);
    // The row count is at least 40 here, so this never divides by zero. Whole-pixel rows leave a
    // remainder that is split above and below: 682 / 60 floors to 11, the rows cover 660, and
    // rowsTop is 26 + 11 = 37.
    l.rowH = std::max(1.0f, std::floor(std::min(kDomMaxRowHeight, l.ladderH / float(l.rows))));
    l.rowsTop = std::floor(std::max(0.0f, (l.ladderH - float(l.rows) * l.rowH) * 0.5f) + kDomHeaderHeight);
    l.fontPx = int(std::lround(l.rowH * 0.72f));
}

// The ladder's own columns at their narrowest, the sell/buy floor included.
float ladderColumnsMinimum(const DomLayoutFlags& f, bool shot)
{
    // Comes to 456 px with both optional columns off and 544 with both on.
    float sum = kDelta.min + kLevelTags.min + kTradeFlow.min + kBid.min + 2 * kFlow.min + kPrice.min + kAsk.min
                + kGauge.min + kPrints.min + kRestFloor;
    if (f.cumDepthOn && !shot)
        sum += kCumDepth.min;
    if (f.reconTapeOn && !shot)
        sum += kReconTape.min;
    return sum;
}

void layoutColumns(DomFrameLayout& l, const DomLayoutFlags& f)
{
    const float W = l.width;
    const bool shot = f.screenshotMode;
    // The side panels take only what the ladder's columns leave, so a narrow frame drops
    // them before its prices and sizes leave the window.
    const float spare = std::max(0.0f, W - kHorizontalMargins - ladderColumnsMinimum(f, shot));
    // The footprint is served first and the other panel gets what remains of the spare. At 800 px
    // without optional columns the spare is 332; the footprint takes 42% of 788, about 331,
    // leaving about 1.
    l.footprintPanel = f.footprintOn && !shot ? std::min({(W - kHorizontalMargins) * 0.42f, 360.0f, spare}) : 0;
    l.mtfVaPanel = f.mtfVaOn && !shot
                       ? std::min({(W - kHorizontalMargins - l.footprintPanel) * 0.46f, 332.0f, spare - l.footprintPanel})
                       : 0;
    l.avail = W - kHorizontalMargins - l.mtfVaPanel - l.footprintPanel;
    const float avail = l.avail;

    const float delta = widthOf(kDelta, avail);
    const float tags = widthOf(kLevelTags, avail);
    const float tradeFlow = widthOf(kTradeFlow, avail);
    const float bid = widthOf(kBid, avail);
    const float flow = widthOf(kFlow, avail);
    const float price = widthOf(kPrice, avail);
    const float ask = widthOf(kAsk, avail);
    const float cum = f.cumDepthOn && !shot ? widthOf(kCumDepth, avail) : 0;
    const float gauge = f.mag7On ? std::min(avail * 0.16f, 112.0f) : widthOf(kGauge, avail);
    const float prints = widthOf(kPrints, avail);
    const float recon = f.reconTapeOn && !shot ? widthOf(kReconTape, avail) : 0;

    // On a narrow frame the difference can drop below zero; the floor then pushes the last columns
    // past the available width.
    l.rest = std::max(avail - (tags + price + bid + ask + delta + 2 * flow + gauge + prints + tradeFlow + recon + cum),
                      kRestFloor);
    float sellBuy = l.rest;
    float profile = 0;
    if (shot) {
        sellBuy = std::min(l.rest, kSellBuyMax);
    } else if (f.depthProfileOn) {
        // With 300 px left, sell/buy takes 88 and the profile 300 - 88 - 2 = 210; the 2 is the gap
        // put before it below.
        sellBuy = std::min(l.rest, kSellBuyMax);
        profile = std::max(0.0f, l.rest - sellBuy - 2);
    }

    l.x0 = l.footprintPanel + kFirstColumnMargin + l.mtfVaPanel;
    float cursor = l.x0;
    place(l.delta, cursor, delta);
    place(l.levelTags, cursor, tags);
    place(l.tradeFlow, cursor, tradeFlow);
    place(l.bid, cursor, bid);
    place(l.bidFlow, cursor, flow);
    place(l.price, cursor, price);
    place(l.askFlow, cursor, flow);
    place(l.ask, cursor, ask);
    place(l.cumDepth, cursor, cum);
    place(l.gauge, cursor, gauge);
    place(l.prints, cursor, prints);
    place(l.reconTape, cursor, recon);
    place(l.sellBuy, cursor, sellBuy);
    l.depthProfile = {cursor + (profile > 0 ? 2 : 0), profile};
    l.ladderRight = l.sellBuy.right();

    const float ladderHeight = float(l.rows) * l.rowH;
    // Each rectangle takes in the flow column on its own side of the price.
    l.bidColumnRect = QRectF(l.bid.x, l.rowsTop, l.price.x - l.bid.x, ladderHeight);
    l.askColumnRect = QRectF(l.price.right(), l.rowsTop, l.ask.right() - l.price.right(), ladderHeight);

    l.volumeBuckets.w = f.volumeBucketsOn ? kBucketsWidth : 0;
    l.tapeStrip.w = f.tapeStripOn ? kTapeStripWidth : 0;
    // Equal positions put the buckets first.
    if (f.tapeStripPosition >= f.volumeBucketsPosition) {
        l.volumeBuckets.x = l.ladderRight + kStripGap;
        l.tapeStrip.x = l.volumeBuckets.x + l.volumeBuckets.w + 2;
    } else {
        l.tapeStrip.x = l.ladderRight + kStripGap;
        l.volumeBuckets.x = l.tapeStrip.x + l.tapeStrip.w + 2;
    }
}

// How much wider than the English the header's words for what a click does are in the
// language shown, taken over the safe and the armed ladder: the least ladder grows by it, so
// a language with longer words ("GESICHERT") keeps every chip the English header keeps.
float tradeStateWordsWiderThanEnglish()
{
    float english = 0;
    float shown = 0;
    for (const QString& arm : {QStringLiteral("SAFE"), QStringLiteral("ARMED")}) {
        float englishWords = 0;
        float shownWords = 0;
        for (const QString& word : {arm, QStringLiteral("QTY %1"), QStringLiteral("PAPER")}) {
            englishWords += headerChipTextWidth(word.toUtf8().constData());
            shownWords += headerChipTextWidth(translate(word).toUtf8().constData());
        }
        // Each language keeps its own widest state. English sums of 100 and 110 against shown sums
        // of 130 and 105 give 130 - 110 = 20.
        english = std::max(english, englishWords);
        shown = std::max(shown, shownWords);
    }
    return std::max(0.0f, shown - english);
}

} // namespace

int domLadderMinimumWidth()
{
    // Adds up to 358, so the least width is 370 where the shown words are no wider than the
    // English.
    const float throughAsk =
        kDelta.min + kLevelTags.min + kTradeFlow.min + kBid.min + 2 * kFlow.min + kPrice.min + kAsk.min;
    return int(std::ceil(2 * kFirstColumnMargin + throughAsk + tradeStateWordsWiderThanEnglish()));
}

int domLadderMinimumHeight()
{
    const float chrome = kDomHeaderHeight + kDomFooterHeight + kDomBottomStripHeight;
    // 86 px of chrome and 40 rows of 9 make 446, a height at which layoutRows gives exactly 40
    // rows of 9.
    return int(std::ceil(chrome + float(kDomLeastTextRows) * kDomTextRowHeight));
}

DomLayoutFlags DomLayoutFlags::of(const DomViewSwitches& switches, bool screenshotMode,
                                  const QList<DomColumn>& columns)
{
    DomLayoutFlags flags;
    flags.footprintOn = switches.footprint;
    flags.mtfVaOn = switches.mtfVa;
    flags.screenshotMode = screenshotMode;
    flags.cumDepthOn = switches.cumDepth;
    flags.mag7On = switches.mag7;
    flags.reconTapeOn = switches.reconTape;
    flags.depthProfileOn = switches.depthProfile;
    flags.volumeBucketsOn = switches.volumeBuckets;
    flags.tapeStripOn = switches.tapeStrip;
    flags.tapeStripPosition = DomColumns::indexOf(columns, DomColumns::kTapeStrip);
    flags.volumeBucketsPosition = DomColumns::indexOf(columns, DomColumns::kVolumeBuckets);
    return flags;
}

DomFrameLayout computeDomFrameLayout(float width, float height, const DomLayoutFlags& flags)
{
    DomFrameLayout l;
    l.width = width;
    l.height = height;
    // Must run before layoutColumns, which reads rows, rowH and rowsTop for the bid and ask
    // rectangles.
    layoutRows(l);
    layoutColumns(l, flags);
    return l;
}

} // namespace veltrane
