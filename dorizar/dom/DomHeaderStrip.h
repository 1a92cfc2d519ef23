// The 22-pixel header strip shared by the painted market windows (title pill, optional
// subtitle and status pill, chips laid out from the right), the ladder's column helpers,
// and the process-wide ring of frame durations.
#pragma once

#include "ui/PaintTimeWindow.h"
#include "ui/PanelChromeColors.h"
#include "ui/SkiaText.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

class QElapsedTimer;
class QString;
class QPainter;

namespace veltrane {

enum class PanelHeaderChipKind : uint8_t { Text = 0, Dropdown = 1, ClearIcon = 2, Toggle = 3 };

// Texts are borrowed UTF-8 owned by the caller for the call; null counts as empty.
// The ladder knows this record as HeaderChip (label/leftLabel/rightLabel/rightActive being its
// text/textA/textB/secondSelected, the two fills its colourA/colourB): one record serves both.
struct PanelHeaderChip {
    int32_t id = 0;
    uint8_t kind = uint8_t(PanelHeaderChipKind::Text);
    const char* label = "";
    uint32_t color;
    bool clickable = true;
    const char* leftLabel = nullptr;
    const char* rightLabel = nullptr;
    uint32_t leftActiveColor = 0;
    uint32_t rightActiveColor = 0;
    bool rightActive = false;
    // How firmly the chip holds its place on a short strip: the lowest gives way first, of
    // equals the leftmost; a chip at kHeaderChipAlwaysShown stays and the title is cut instead.
    uint8_t keep = 0;

    // The colour starts as the chrome dim text in force when the record is made.
    PanelHeaderChip();
};
inline constexpr uint8_t kHeaderChipAlwaysShown = 255;
using HeaderChip = PanelHeaderChip;

struct PanelHeaderSpec {
    const char* title = "";
    const char* subtitle = nullptr;
    uint32_t background = 0;
    uint32_t titleColor = 0;
    const char* status = "";
    uint32_t statusColor = 0;
    const HeaderChip* chips = nullptr;
    int32_t chipCount = 0;
    bool bottomRule = true;
};

struct HeaderHit {
    int32_t id = 0;
    QRectF rect;
};

// Fixed size so a frame needs no allocation for hit-testing.
struct PanelHeaderHits {
    QRectF titleRect;
    QRectF statusRect;
    std::array<HeaderHit, 16> chips{};
    int32_t chipCount = 0;
    // Every chip drawn, clickable or not.
    std::array<HeaderHit, 16> drawn{};
    int32_t drawnCount = 0;

    // The first recorded chip with this id; an all-zero rectangle when none.
    QRectF chipRect(int32_t id) const;
    // The box of the first drawn chip with this id; an all-zero rectangle when none.
    QRectF drawnRect(int32_t id) const;
};

inline constexpr float kHeaderStripHeight = 22;


SkFont makeHeaderChipFont(float size);
// A chip's label measured in the font the strip draws chips with.
float headerChipTextWidth(const char* text);
// Every font the strip draws with.
std::vector<SkFont> panelHeaderStripFonts();
void drawHeaderCaret(QPainter& canvas, float x, float width, uint32_t color);
void drawHeaderStatusPill(QPainter& canvas, float x, float stripHeight, const char* text, uint32_t color);
// Paints the strip in (0, 0)–(width, 22); when the chips do not all fit right of the title,
// those that hold their place least are dropped (see PanelHeaderChip::keep).
PanelHeaderHits drawPanelHeaderStrip(QPainter& canvas, float width, const PanelHeaderSpec& spec);
// drawPanelHeaderStrip for a window that paints the strip every frame: while everything the
// strip is drawn from holds still, the pixels it gave last time are copied back instead.
class PanelHeaderStripCache {
public:
    PanelHeaderHits draw(QPainter& painter, float width, const PanelHeaderSpec& spec);
    // Strips drawn afresh rather than copied.
    uint64_t paints() const { return paints_; }
    // Of those, the ones that drew only chips that changed, over the strip copied back.
    uint64_t partialPaints() const { return partialPaints_; }

private:
    QByteArray drawnFrom_;
    std::vector<QByteArray> chipsDrawnFrom_;
    // The pixels each drawn chip may reach, in the order the header lists its chips.
    std::vector<QRectF> chipReaches_;
    QImage pixels_;
    PanelHeaderHits hits_;
    uint64_t paints_ = 0;
    uint64_t partialPaints_ = 0;
};

// For windows that paint with QPainter: makes `image` a transparent width × 22 premultiplied
// ARGB32 image (reused when it already is one), draws the strip into it and returns the hits.
// The caller paints the image at (0, 0) and keeps it for the next frame.
PanelHeaderHits renderPanelHeaderStripImage(QImage& image, float width, const PanelHeaderSpec& spec);

// max(min, min(max, fraction × available)).
inline float clampedShare(float available, float max, float fraction, float min)
{
    return std::max(min, std::min(max, fraction * available));
}

// The cursor before it advances by width.
inline float takeColumn(float& cursor, float width)
{
    const float x = cursor;
    cursor += width;
    return x;
}

// Right-aligned caption ending 3 pixels left of `right`, both coordinates on whole pixels.
void drawColumnHeaderRight(QPainter& canvas, const char* text, float right, float baseline, const SkFont& font,
                      uint32_t color);

// Records the timer's elapsed milliseconds in the ladder's window of the last 256 paints.
void recordDomFrameTime(const QElapsedTimer& timer);
void recordDomFrameTimeMs(double ms);
FrameTimeStats frameTimeStats();

// -- ladder render helpers: money texts and cache keys --
// "+$1.20", "-$12.35", "$0.00": the sign, then the amount's absolute value.
QString signedDollarText(double amount);
// "$12.35" of the absolute value.
QString dollarText(double amount);
// A position's points, qty × (last − avg), rounded to the decimals of `tick` (and of its
// half, for a fill at last ± half a tick) with their sign: "+2.50pt", "-0.00005pt".
double positionPoints(double qty, double avg, double last, double tick);
QString positionPointsText(double points, double tick);
// Folds one double into a running cache key, so a cached layer is redrawn only when its geometry changes.
inline uint64_t fingerprintMix(uint64_t key, double value)
{
    return (key * 1099511628211ull) ^ std::bit_cast<uint64_t>(value);
}
// (end of ladder render helpers)

} // namespace veltrane
