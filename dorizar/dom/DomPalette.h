// The ladder's process-wide palette (a dark and a light set) and the small helpers that
// its renderer and controls share.
#pragma once

#include "ui/ArgbColor.h"
#include "ui/PaintedPatch.h"
#include "ui/SkiaText.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

// Shared by every ladder; written on the GUI thread only. Initial values are the dark set.
namespace DomPalette {
inline uint32_t ladderBg = 0xff14091au;
inline uint32_t profilePanelBg = 0xff160916u;
inline uint32_t buyMuted = 0xff215fc4u;
inline uint32_t buyStrong = 0xff3399ffu;
inline uint32_t sellMuted = 0xff701826u;
inline uint32_t sellStrong = 0xffd22a3cu;
inline uint32_t bidBarLow = 0xff5a6b8au;
inline uint32_t askBarLow = 0xff7f5553u;
inline uint32_t bidRampLow = 0xff142c54u;
inline uint32_t bidRampHigh = 0xff2c7ae0u;
inline uint32_t bidCap = 0xff5ea8ffu;
inline uint32_t askRampLow = 0xff340c08u;
inline uint32_t askRampHigh = 0xffb4221eu;
inline uint32_t askCap = 0xffe04a44u;
inline uint32_t tapeText = 0xffc8c2ccu;
inline uint32_t priceText = 0xff8c8494u;
inline uint32_t currentPriceBg = 0xfff2f2f5u;
inline uint32_t currentPriceText = 0xff101010u;
inline uint32_t border = 0xff241a2cu;
inline uint32_t vwapLabel = 0xffc12c7au;
inline uint32_t highlight = 0xffe0479eu;
inline uint32_t warnAmber = 0xffe5c13au;
inline uint32_t bidColumnBg = 0xff07111du;
inline uint32_t askColumnBg = 0xff1e0707u;
inline uint32_t rowBg = 0xff0e0e13u;
inline uint32_t rowRule = 0xff06060au;
inline uint32_t frameBg = 0xff020202u;
inline uint32_t gaugeBg = 0xff0b0b11u;
inline uint32_t footprintBg = 0xff0a0a0eu;
inline uint32_t bookBg = 0xff0a0a0au;
inline uint32_t basketPanelBg = 0xff070509u;
inline uint32_t headerBg = 0xff0a0a0cu;
inline uint32_t stripBg = 0xff101016u;
inline uint32_t accent = 0xffff6b35u;
inline uint32_t caption = 0xffa0a5aau;
inline uint32_t rule = 0xff2a2a32u;
inline uint32_t targetBlue = 0xff8ac1ffu;
inline uint32_t stopRed = 0xffff8a8au;
inline uint32_t eurexBlue = 0xff5b9dffu;
inline uint32_t warning = 0xfff59e0bu;
inline uint32_t pocMarker = 0xffffe64du;
inline uint32_t badgeText = 0xffc8ccd2u;
inline uint32_t vwapLine = 0xff84cc16u;
inline uint32_t pocLine = 0xffff8a00u;
inline uint32_t levelsPillBg = 0xff1e1410u;
inline uint32_t levelsPillText = 0xfff0a84au;
inline uint32_t tapeEtchBase = 0xff06060eu;
inline uint32_t buyBadgeBg = 0xff0c1c36u;
inline uint32_t sellBadgeBg = 0xff360c0cu;
inline uint32_t positionBadgeBg = 0xff061016u;
inline uint32_t bannerBg = 0xff1a1206u;
inline uint32_t midLine = 0xff383844u;
inline uint32_t separator = 0xff222228u;
inline uint32_t bucketHeatLow = 0xff750075u;
inline uint32_t bucketHeatMid = 0xffc400bcu;
inline uint32_t bucketHeatHigh = 0xffff00f7u;
inline uint32_t gainText = 0xff46a06eu;
inline uint32_t lossText = 0xffcf5c5cu;
inline uint32_t footerBg = 0xff0c0c10u;
inline uint32_t lineShadow = 0xff050507u;
inline uint32_t darkText = 0xff12110eu;
inline uint32_t lastBuyHitNew = 0xff9db4dau;
inline uint32_t lastSellHitNew = 0xffbe9592u;
inline uint32_t lastBuyHit = 0xff5a749cu;
inline uint32_t lastSellHit = 0xff7c5b59u;
inline std::array<uint32_t, 4> bidDepthRamp{0xff1a3a6eu, 0xff20509au, 0xff2666c4u, 0xff2c7ae0u};
inline std::array<uint32_t, 4> askDepthRamp{0xff4e100cu, 0xff701612u, 0xff921c18u, 0xffb4221eu};
} // namespace DomPalette

// The first call saves the current (dark) values once; later calls write the light set or
// put the saved set back.
void setDomLightPalette(bool light);
// True while the light set is in the palette.
bool domPaletteIsLight();

uint32_t lerpColor(uint32_t a, uint32_t b, double t);
uint32_t contrastTextColor(uint32_t background);
// Bar shade for a 0..1 size ratio; follows the palette that is active.
double depthBarShade(double r);

uint32_t gexLevelColorDark(int type);
uint32_t gexLevelColorLight(int type);

// Key of the renderer's cached row layer.
struct LayerScales {
    double bidScale = -1;
    double askScale = -1;
    double flowScale = -1;
    double printsScale = -1;
    double deltaScale = -1;
    int largestPeak = 0;
    int profileSignature = -1;

    static LayerScales empty() { return {}; }
    friend bool operator==(const LayerScales&, const LayerScales&) = default;
};

// Per-row price and size texts, rebuilt only when the row geometry or price format changes.
struct LadderLabelCache {
    struct PriceEntry {
        double price = 0;
        float regularWidth = -1;
        float boldWidth = -1;
        uint8_t length = 0;
        std::array<char, 24> text{};
    };
    struct SizeEntry {
        double value = 0;
        uint8_t length = 0;
        float width = -1;
        std::array<char, 12> text{};
    };

    int rows = -1;
    float rowHeight = -1;
    int decimals = -1;
    bool is32nds = false;
    double tick = -1;
    std::vector<PriceEntry> prices;
    std::vector<SizeEntry> bids;
    std::vector<SizeEntry> asks;

    // Returns true when the key changed and the arrays were reset.
    bool reset(int rowCount, float rowHeightPx, int decimalCount, bool uses32nds, double tickSize);
};

// Per-section frame timing, kept only while VELTRANE_DOMPROF is set.
struct DomFrameProfile {
    std::array<uint64_t, 8> totalNs{};
    std::array<uint64_t, 8> counts{};

    // "name=mean ms/count" for each section timed at least once, in section order; empty
    // while none was.
    QString summaryText() const;
};

enum DomProfileSection {
    ProfilePrologue = 0,
    ProfileBody,
    ProfileOverlay,
    ProfileGutter,
    ProfileFpBand,
    ProfileRowLoop,
    ProfileTsMeter,
    ProfileTotal,
};

bool domProfilingEnabled();
const char* domProfileSectionName(int section);

class ProfileScope {
public:
    ProfileScope(DomFrameProfile* profile, int section);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    DomFrameProfile* profile_ = nullptr;
    int section_ = 0;
    std::chrono::steady_clock::time_point start_;
};

std::vector<int> quantityChoices(int cap);
int nextBracketTicks(int ticks);
int maxOrderQty();

double quantileOf(std::vector<double> values, double q);
// quantileOf without the copy: drops the non-positive values and reorders the rest.
double quantileInPlace(std::vector<double>& values, double q);
double quantile90(std::vector<double> values);

QFont makeMonoFont(double size, bool bold);
// The same font for drawSkText and measureSkText, whose laid-out glyphs and advances are cached.
SkFont makeMonoSkFont(double size, bool bold);
// Baseline at (x, y), both rounded to whole pixels.
void drawText(QPainter& painter, const QString& text, double x, double y, const QFont& font, uint32_t argb);
void drawQText(QPainter& painter, const QString& text, double x, double y, const QFont& font, uint32_t argb);
void drawSizeHighlight(QPainter& painter, const QRectF& rect, uint32_t rgb, double value, double scale, int alpha);
void drawBevelBar(QPainter& painter, const QRectF& rect, uint32_t fill, uint32_t edge, int alpha);

} // namespace veltrane
