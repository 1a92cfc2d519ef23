// The ladder's header chips: what the window's state reads as in the strip (the view's
// chips, the feed's delay, the trade state), and where the last frame drew them, for a
// press to find which one it hit.
#pragma once

#include "dom/DomHeaderStrip.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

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
    // The chip's text as drawn (a toggle's selected side); empty when absent.
    QString text(int32_t id) const;
    // 0 when absent.
    uint32_t color(int32_t id) const;

    // The chip with this id as a frame of `state` draws it.
    static QString textFor(const DomHeaderState& state, int32_t id);
    static uint32_t colorFor(const DomHeaderState& state, int32_t id);
};

void buildHeaderChips(const DomHeaderState& state, DomHeaderChips& out);

// The header's title: the symbol, and the tick when it is only its kind's default.
QString domHeaderTitle(const QString& symbol);

// A press on the title rather than on a chip.
inline constexpr int32_t kDomHeaderTitle = -1;

// The header as the last frame drew it.
class DomHeaderTargets {
public:
    void take(const PanelHeaderHits& hits) { hits_ = hits; }
    // Draws the header strip of `state` across `width` and keeps where its chips went.
    void paint(QPainter& painter, PanelHeaderStripCache& strip, float width, const DomHeaderState& state);
    // The clickable chip (or the title) under `pos`, 0 for none. Of chips that overlap the
    // view's own come first, then the title, then the trade's.
    int32_t pressedAt(const QPointF& pos) const;
    // The clickable chip's box; empty when it was not drawn or takes no clicks.
    QRectF rect(int32_t id) const { return hits_.chipRect(id); }
    QRectF title() const { return hits_.titleRect; }
    // Every chip drawn, clickable or not.
    QRectF drawnRect(int32_t id) const { return hits_.drawnRect(id); }

private:
    PanelHeaderHits hits_;
};

} // namespace veltrane
