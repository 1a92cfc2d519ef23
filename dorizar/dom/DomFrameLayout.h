// The ladder frame's geometry as plain values, so the layout rules can be checked without
// painting.
#pragma once

#include "dom/DomHeaderStrip.h"

#include <QByteArray>
#include <QRectF>
#include <QtContainerFwd>

#include <array>
#include <cstdint>

namespace veltrane {

inline constexpr float kDomHeaderHeight = 26; // the strip plus room for the captions
inline constexpr float kDomFooterHeight = 14;
inline constexpr float kDomBottomStripHeight = 46;
inline constexpr float kDomMaxRowHeight = 14;
inline constexpr int kDomMinRows = 60;
// A frame too short for 60 rows of text keeps rows of text, down to this many, rather than
// thinner rows: a laptop's 768 pixels hold a ladder whose prices read.
inline constexpr int kDomLeastTextRows = 40;
inline constexpr int kDomMaxRows = 200;
// Below this row height the cells draw no text: no price, no size.
inline constexpr float kDomTextRowHeight = 9;
inline constexpr int kDomColumnPositionMissing = 1000;

struct DomColumn;
struct DomViewSwitches;

struct DomLayoutFlags {
    bool footprintOn = false;
    bool mtfVaOn = false;
    bool screenshotMode = false;
    bool cumDepthOn = false;
    bool mag7On = false;
    bool reconTapeOn = false;
    bool depthProfileOn = false;
    bool volumeBucketsOn = false;
    bool tapeStripOn = false;
    // Positions in the user's column order.
    int tapeStripPosition = kDomColumnPositionMissing;
    int volumeBucketsPosition = kDomColumnPositionMissing;

    // The ladder's view switches and the places of the strips in the user's column order.
    static DomLayoutFlags of(const DomViewSwitches& switches, bool screenshotMode, const QList<DomColumn>& columns);
};

struct DomColumnSpan {
    float x = 0;
    float w = 0;
    float right() const { return x + w; }
};

struct DomFrameLayout {
    float width = 0;
    float height = 0;
    float ladderH = 0;
    int rows = 0;
    float rowH = 0;
    float rowsTop = 0;
    int fontPx = 0;

    float footprintPanel = 0; // left of the ladder
    float mtfVaPanel = 0;
    float avail = 0;
    float rest = 0;
    float x0 = 0;

    DomColumnSpan delta;
    DomColumnSpan levelTags;
    DomColumnSpan tradeFlow;
    DomColumnSpan bid;
    DomColumnSpan bidFlow;
    DomColumnSpan price;
    DomColumnSpan askFlow;
    DomColumnSpan ask;
    DomColumnSpan cumDepth;
    DomColumnSpan gauge;
    DomColumnSpan prints;
    DomColumnSpan reconTape;
    DomColumnSpan sellBuy;
    DomColumnSpan depthProfile;
    float ladderRight = 0;

    QRectF bidColumnRect;
    QRectF askColumnRect;

    DomColumnSpan volumeBuckets;
    DomColumnSpan tapeStrip;
};

DomFrameLayout computeDomFrameLayout(float width, float height, const DomLayoutFlags& flags);

// The narrowest frame that still shows the price, the size and the order columns (through
// the ask), every column at its minimum; what lies right of the ask is cut first.
int domLadderMinimumWidth();
// The lowest frame whose least row count (kDomLeastTextRows) still gets rows tall enough for
// their text.
int domLadderMinimumHeight();

} // namespace veltrane
