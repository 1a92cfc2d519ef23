// The ladder frame's geometry and header chips as plain values, so the layout rules can be
// checked without painting.
#pragma once

#include "dom/DomHeaderStrip.h"

#include <QByteArray>
#include <QRectF>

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

struct DomHeaderState {
    QByteArray symbol;
    bool followPrice = true;
    bool keepCentered = false;
    int tickGroup = 1;
    bool baselineActive = false;
    int64_t baselineMs = 0;
    bool eurex = false;
    bool hasBook = false;
    int64_t lastBookMs = 0;
    int64_t nowMs = 0;
    bool zorevavEnabled = true;
    int workingOrders = 0;
    int positionQty = 0;
    bool armed = false;
    bool riskLockout = false;
    int slTicks = 0;
    int tpTicks = 0;
    QByteArray presetChipText; // the bracket preset's chip text, "CUSTOM" outside the table
    int tradeQty = 1;
    QByteArray tradeModeLabel;
    bool streamLiveLabel = false;
};

// Header chip ids; the window keeps the clickable ones' rectangles.
enum DomHeaderChipId : int32_t {
    ChipFollow = 1,
    ChipTickGroup = 2,
    ChipBaseline = 3,
    ChipBasket = 4,
    ChipArm = 5,
    ChipWorking = 6,
    ChipStopLoss = 7,
    ChipTakeProfit = 8,
    ChipPreset = 9,
    ChipQty = 10,
    ChipTradeMode = 11,
    ChipDataDelay = 12,
};

// The chips of one frame; their texts point into this record's own fixed buffers, so it
// is filled in place and never copied. The words come in the language shown: the buffers
// that take one hold a translated word's UTF-8 several times over.
struct DomHeaderChips {
    std::array<HeaderChip, 12> chips;
    int count = 0;
    std::array<char, 8> tickText{};
    std::array<char, 64> followText{};
    std::array<char, 64> sinceText{};
    std::array<char, 16> delayText{};
    std::array<char, 24> workingText{};
    std::array<char, 64> armText{};
    std::array<char, 16> slText{};
    std::array<char, 16> tpText{};
    std::array<char, 64> presetText{};
    std::array<char, 64> qtyText{};
    QByteArray modeText;

    DomHeaderChips() = default;
    DomHeaderChips(const DomHeaderChips&) = delete;
    DomHeaderChips& operator=(const DomHeaderChips&) = delete;

    const HeaderChip* find(int32_t id) const;
};

void buildHeaderChips(const DomHeaderState& state, DomHeaderChips& out);

} // namespace veltrane
