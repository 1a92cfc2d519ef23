/*
 * Switches the ladder's shared colours between two sets and supplies the colour, sizing, timing
 * and drawing helpers around them. setDomLightPalette writes through a table of pointers into the
 * palette variables, so code that reads those variables sees the new set at once, while a colour
 * copied earlier keeps the old one. The saved starting values and the active flag are
 * process-wide, and depthBarShade follows that flag. The drawing helpers take their colours as
 * arguments and clamp alpha before using it.
 */
#include "dom/DomPalette.h"
#include "services/SettingsBehind.h"

#include <QColor>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "ui/PaintedText.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

namespace veltrane {

namespace {

constexpr const char* kMaxOrderQtyKey = "risk/max_order_qty";
constexpr int kDefaultMaxOrderQty = 10;

// Ties one live palette variable to its light value; the pointer is written through on every
// switch.
struct LightEntry {
    uint32_t* slot;
    uint32_t light;
};

// The position in this table is also the index into SavedPalette::values, so both arrays need the
// same length. An element without an initializer would hold a null slot, which the loops in
// setDomLightPalette would dereference; a new colour therefore means raising both sizes and adding
// a row.
const std::array<LightEntry, 65>& lightEntries()
{
    static const std::array<LightEntry, 65> entries{{
        {&DomPalette::ladderBg, 0xfff7f3eeu},
        {&DomPalette::profilePanelBg, 0xffefe9e1u},
        {&DomPalette::buyMuted, 0xffd8e4f7u},
        {&DomPalette::buyStrong, 0xff1565d8u},
        {&DomPalette::sellMuted, 0xfff8dce0u},
        {&DomPalette::sellStrong, 0xffc01228u},
        {&DomPalette::bidBarLow, 0xffd6e3f5u},
        {&DomPalette::askBarLow, 0xfff7dad8u},
        {&DomPalette::bidRampLow, 0xffd6e3f5u},
        {&DomPalette::bidRampHigh, 0xff1e4e9eu},
        {&DomPalette::bidCap, 0xff123772u},
        {&DomPalette::askRampLow, 0xfff7dad8u},
        {&DomPalette::askRampHigh, 0xffa81c12u},
        {&DomPalette::askCap, 0xff78100au},
        {&DomPalette::tapeText, 0xff26211du},
        {&DomPalette::priceText, 0xff6b625au},
        {&DomPalette::currentPriceBg, 0xff1c1917u},
        {&DomPalette::currentPriceText, 0xfffaf8f5u},
        {&DomPalette::border, 0xffded7ceu},
        {&DomPalette::vwapLabel, 0xffa81e63u},
        {&DomPalette::highlight, 0xffb82e78u},
        {&DomPalette::warnAmber, 0xff8a6a00u},
        {&DomPalette::bidColumnBg, 0xfff0f4fbu},
        {&DomPalette::askColumnBg, 0xfffdf1efu},
        {&DomPalette::rowBg, 0xffffffffu},
        {&DomPalette::rowRule, 0xffe8e2dau},
        {&DomPalette::frameBg, 0xfffaf8f5u},
        {&DomPalette::gaugeBg, 0xfff3efeau},
        {&DomPalette::footprintBg, 0xfff7f3eeu},
        {&DomPalette::bookBg, 0xfff5f1ecu},
        {&DomPalette::basketPanelBg, 0xfff3efeau},
        {&DomPalette::headerBg, 0xfff7f3eeu},
        {&DomPalette::stripBg, 0xfff1eee9u},
        {&DomPalette::accent, 0xffc2410cu},
        {&DomPalette::caption, 0xff6b625au},
        {&DomPalette::rule, 0xffd6cec3u},
        {&DomPalette::targetBlue, 0xff1d4ed8u},
        {&DomPalette::stopRed, 0xffb91c1cu},
        {&DomPalette::eurexBlue, 0xff1e40afu},
        {&DomPalette::warning, 0xff92400eu},
        {&DomPalette::pocMarker, 0xff8a6a00u},
        {&DomPalette::badgeText, 0xff3b3531u},
        {&DomPalette::vwapLine, 0xff3f6212u},
        {&DomPalette::pocLine, 0xffa1580au},
        {&DomPalette::levelsPillBg, 0xfffdf3e3u},
        {&DomPalette::levelsPillText, 0xff92400eu},
        {&DomPalette::tapeEtchBase, 0xffefeae4u},
        {&DomPalette::buyBadgeBg, 0xffe3ebf8u},
        {&DomPalette::sellBadgeBg, 0xfff9e5e3u},
        {&DomPalette::positionBadgeBg, 0xffece6deu},
        {&DomPalette::bannerBg, 0xfffbefd9u},
        {&DomPalette::midLine, 0xffc9c2b8u},
        {&DomPalette::separator, 0xffded7ceu},
        {&DomPalette::bucketHeatLow, 0xffe9c9e9u},
        {&DomPalette::bucketHeatMid, 0xffc957c0u},
        {&DomPalette::bucketHeatHigh, 0xff8b0f86u},
        {&DomPalette::gainText, 0xff15803du},
        {&DomPalette::lossText, 0xffb91c1cu},
        {&DomPalette::footerBg, 0xffefe9e1u},
        {&DomPalette::lineShadow, 0xfffaf8f5u},
        {&DomPalette::darkText, 0xfffaf8f5u},
        {&DomPalette::lastBuyHitNew, 0xff2e4a73u},
        {&DomPalette::lastSellHitNew, 0xff8e2f2au},
        {&DomPalette::lastBuyHit, 0xff7a93bcu},
        {&DomPalette::lastSellHit, 0xffc08a86u},
    }};
    return entries;
}

// The four-step ramps are whole arrays, which a LightEntry slot cannot point to, so they are
// switched separately.
constexpr std::array<uint32_t, 4> kLightBidRamp{0xff7c9acau, 0xff5d81bcu, 0xff3d67adu, 0xff1e4e9eu};
constexpr std::array<uint32_t, 4> kLightAskRamp{0xffd07d77u, 0xffc35d55u, 0xffb53d34u, 0xffa81c12u};

struct SavedPalette {
    std::array<uint32_t, 65> values{};
    std::array<uint32_t, 4> bidRamp{};
    std::array<uint32_t, 4> askRamp{};
};

SavedPalette& savedDark()
{
    static SavedPalette saved;
    return saved;
}

// Starts false because the palette variables are initialized to the dark set.
bool g_lightActive = false;

} // namespace

void setDomLightPalette(bool light)
{
    static std::once_flag saveOnce;
    // The save has to come before the first write below. If the first call asks for light, saving
    // afterwards would store the light values as the dark set and the dark colours would be lost.
    std::call_once(saveOnce, [] {
        SavedPalette& saved = savedDark();
        const auto& entries = lightEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            saved.values[i] = *entries[i].slot;
        saved.bidRamp = DomPalette::bidDepthRamp;
        saved.askRamp = DomPalette::askDepthRamp;
    });

    const auto& entries = lightEntries();
    const SavedPalette& saved = savedDark();
    // Every slot is written on each call, so repeating a call with the same argument changes
    // nothing, and a palette value set by hand after the save is overwritten.
    for (std::size_t i = 0; i < entries.size(); ++i)
        *entries[i].slot = light ? entries[i].light : saved.values[i];
    DomPalette::bidDepthRamp = light ? kLightBidRamp : saved.bidRamp;
    DomPalette::askDepthRamp = light ? kLightAskRamp : saved.askRamp;
    g_lightActive = light;
}

bool domPaletteIsLight()
{
    return g_lightActive;
}

// Blends each colour channel separately and ignores both input alphas: the result is opaque. A t
// outside 0..1 is clamped and a non-finite one gives a. With channels 0x10 and 0x30 and t 0.5, (48
// - 16) * 0.5 + 16 is 32, or 0x20.
uint32_t lerpColor(uint32_t a, uint32_t b, double t)
{
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    auto channel = [&](int shift) {
        const double ca = double((a >> shift) & 0xffu);
        const double cb = double((b >> shift) & 0xffu);
        const long v = std::lround((cb - ca) * t + ca);
        return uint32_t(std::clamp<long>(v, 0, 255)) << shift;
    };
    return 0xff000000u | channel(16) | channel(8) | channel(0);
}

uint32_t contrastTextColor(uint32_t background)
{
    const int r = int((background >> 16) & 0xffu);
    const int g = int((background >> 8) & 0xffu);
    const int b = int(background & 0xffu);
    const int luma = (r * 299 + g * 587 + b * 114) / 1000;
    return luma < 141 ? DomPalette::tapeText : DomPalette::darkText;
}

// The shade runs from 0.3 to 1, so the smallest bar still shows. The dark set squares the ratio,
// which holds middling sizes back: 0.5 gives 0.3 + 0.7 * 0.25 = 0.475 there and 0.65 in the light
// set. A non-finite ratio counts as 0.
double depthBarShade(double r)
{
    r = std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0.0;
    return domPaletteIsLight() ? 0.3 + 0.7 * r : 0.3 + 0.7 * r * r;
}

namespace {

struct GexLevelStyle {
    uint32_t dark;
    uint32_t light;
};

// In type order, call wall first (names in charts/ChartPaint).
constexpr std::array<GexLevelStyle, 9> kGexLevels{{
    {0xffff4040u, 0xffb91c1cu},
    {0xff40ff80u, 0xff15803du},
    {0xffffa040u, 0xffb45309u},
    {0xffd060d0u, 0xffa21cafu},
    {0xffffd040u, 0xff854d0eu},
    {0xff6fbfb8u, 0xff0f766eu},
    {0xff6fbfb8u, 0xff0f766eu},
    {0xffb08ae0u, 0xff6d28d9u},
    {0xffd9b36bu, 0xff92400eu},
}};
constexpr GexLevelStyle kOtherGexLevel{0xff9aa0aau, 0xff5c6270u};

// The type is a plain index into kGexLevels, so reordering that table recolours the levels. A
// negative type, or one past the end, gets the grey fallback.
const GexLevelStyle& gexStyle(int type)
{
    return type >= 0 && type < int(kGexLevels.size()) ? kGexLevels[std::size_t(type)] : kOtherGexLevel;
}

} // namespace

// Both variants can be asked for whichever palette is active; the caller does the choosing.
uint32_t gexLevelColorDark(int type)
{
    return gexStyle(type).dark;
}

uint32_t gexLevelColorLight(int type)
{
    return gexStyle(type).light;
}

// The comparison is exact, floats included, so the smallest change of row height or tick drops
// every cached text. The first call on a new cache with a real row count resets too, because the
// key fields start at -1.
bool LadderLabelCache::reset(int rowCount, float rowHeightPx, int decimalCount, bool uses32nds, double tickSize)
{
    if (rowCount == rows && rowHeightPx == rowHeight && decimalCount == decimals && uses32nds == is32nds
        && tickSize == tick)
        return false;
    rows = rowCount;
    rowHeight = rowHeightPx;
    decimals = decimalCount;
    is32nds = uses32nds;
    tick = tickSize;
    // A negative row count gives empty arrays instead of a huge unsigned size.
    const std::size_t n = std::size_t(std::max(rowCount, 0));
    PriceEntry blankPrice;
    // NaN equals no number, itself included, so a blank entry cannot pass for one that already
    // holds a price's text, not even for price 0.
    blankPrice.price = std::nan("");
    prices.assign(n, blankPrice);
    bids.assign(n, SizeEntry{});
    asks.assign(n, SizeEntry{});
    return true;
}

// The environment is read once per process, so setting the variable later has no effect. Its
// presence is what counts, not its value.
bool domProfilingEnabled()
{
    static const bool enabled = std::getenv("VELTRANE_DOMPROF") != nullptr;
    return enabled;
}

const char* domProfileSectionName(int section)
{
    // Kept in the order of DomProfileSection, whose values index this array as well as the totals
    // and counts.
    static constexpr std::array<const char*, 8> kNames{
        "prologue", "body", "overlay", "gutter", "fpband", "rowloop", "tsmeter", "TOTAL"};
    return section >= 0 && section < int(kNames.size()) ? kNames[std::size_t(section)] : "";
}

// Two runs of the first section taking 3,000,000 ns together come out as "prologue=1.500ms/2".
// Skipping zero counts also keeps the division below defined.
QString DomFrameProfile::summaryText() const
{
    QString text;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        const double meanMs = double(totalNs[i]) / 1000000.0 / double(counts[i]);
        text += QStringLiteral("%1=%2ms/%3 ")
                    .arg(QLatin1String(domProfileSectionName(int(i))), QString::number(meanMs, 'f', 3),
                         QString::number(counts[i]));
    }
    return text.trimmed();
}

// With profiling off or a section out of range the pointer stays null, which makes the destructor
// return early and spares both clock reads. Otherwise the profile must outlive the scope. Nested
// scopes each count their full time, so sections may overlap.
ProfileScope::ProfileScope(DomFrameProfile* profile, int section)
    : profile_(domProfilingEnabled() && section >= 0 && section < 8 ? profile : nullptr)
    , section_(section)
{
    if (profile_) start_ = std::chrono::steady_clock::now();
}

ProfileScope::~ProfileScope()
{
    if (!profile_) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    profile_->totalNs[std::size_t(section_)] += uint64_t(std::max<int64_t>(ns.count(), 0));
    profile_->counts[std::size_t(section_)] += 1;
}

// Ascending presets below the cap, then the cap itself; the strict comparison keeps it from
// appearing twice. A cap of 7 gives 1, 2, 3, 5, 7, a cap of 5 gives 1, 2, 3, 5, and zero or less
// gives just 1.
std::vector<int> quantityChoices(int cap)
{
    cap = std::max(cap, 1);
    std::vector<int> choices;
    for (int preset : {1, 2, 3, 5, 10}) {
        if (preset < cap) choices.push_back(preset);
    }
    choices.push_back(cap);
    return choices;
}

// Steps to the next value of the cycle and wraps to 0 after the last. A value between steps moves
// up to the nearest one: 8 gives 12, 10 also gives 12, and 40 or more gives 0. A negative value
// gives 0.
int nextBracketTicks(int ticks)
{
    static constexpr std::array<int, 10> kCycle{0, 2, 4, 8, 12, 16, 20, 24, 32, 40};
    for (std::size_t i = 0; i < kCycle.size(); ++i) {
        if (ticks == kCycle[i]) return i + 1 < kCycle.size() ? kCycle[i + 1] : 0;
        if (ticks < kCycle[i]) return kCycle[i];
    }
    return 0;
}

// A setting that is absent, not a number or below 1 falls back to the default, so callers get at
// least 1. It is read again on each call.
int maxOrderQty()
{
    const SettingsBatch settings;
    bool ok = false;
    const int stored = settings.value(kMaxOrderQtyKey).toInt(&ok);
    return ok && stored >= 1 ? stored : kDefaultMaxOrderQty;
}

double quantileOf(std::vector<double> values, double q)
{
    return quantileInPlace(values, q);
}

double quantileInPlace(std::vector<double>& values, double q)
{
    // The negated test also removes NaN, which would break the ordering nth_element relies on.
    std::erase_if(values, [](double v) { return !(v > 0) || !std::isfinite(v); });
    if (values.empty()) return 1;
    const std::size_t n = values.size();
    // The rank is zero-based and rounded up, then held to the last element. Twenty values at 0.9
    // give index 18, the second largest; ten give index 9, the largest.
    const double want = std::ceil(double(n) * q);
    const std::size_t rank = want <= 0 ? 0 : std::min(n - 1, std::size_t(want));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(rank), values.end());
    // With the early return for an empty list, this keeps the result at 1 or more, so it can serve
    // as a divisor.
    return std::max(values[rank], 1.0);
}

double quantile90(std::vector<double> values)
{
    return quantileOf(std::move(values), 0.9);
}

SkFont makeMonoSkFont(double size, bool bold)
{
    SkFont font;
    font.typeface = monoTypefaceFor(bold);
    font.size = float(size);
    font.subpixel = false;
    font.edging = SkFontEdging::AntiAlias;
    font.hinting = SkFontHinting::Full;
    // Without the shared face the default family is made bold instead.
    font.embolden = bold && !font.typeface;
    return font;
}

// Derived from the Skia description so that the two kinds of font cannot drift apart.
QFont makeMonoFont(double size, bool bold)
{
    return toQFont(makeMonoSkFont(size, bold));
}

// Leaves the painter with this font and pen. The call at the end passes a point and picks another
// overload, so it does not recurse.
void drawText(QPainter& painter, const QString& text, double x, double y, const QFont& font, uint32_t argb)
{
    painter.setFont(font);
    painter.setPen(argbColor(argb));
    drawText(painter, QPointF(std::round(x), std::round(y)), text);
}

void drawQText(QPainter& painter, const QString& text, double x, double y, const QFont& font, uint32_t argb)
{
    drawText(painter, text, x, y, font, argb);
}

// The fill's alpha grows from 60 to 130 with value / scale and is then scaled by alpha: half the
// scale gives 95, and with alpha 128 that becomes 95 * 128 / 255 = 47. A scale of zero or less
// gets the faintest fill.
void drawSizeHighlight(QPainter& painter, const QRectF& rect, uint32_t rgb, double value, double scale, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    double ratio = scale > 0 ? value / scale : 0.0;
    ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    const int fillAlpha = int(std::lround(ratio * 70.0 + 60.0)) * alpha / 255;
    painter.fillRect(rect, argbColor(withAlpha(rgb, fillAlpha)));
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(argbColor(withAlpha(rgb, alpha)), 1.0));
    // The half-pixel inset keeps the one-pixel outline inside the rectangle, off the neighbouring
    // cells.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void drawBevelBar(QPainter& painter, const QRectF& rect, uint32_t fill, uint32_t edge, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    painter.fillRect(rect, argbColor(withAlpha(fill, alpha)));
    // A bar this small stays flat, since the two edge lines would cover much of it.
    if (rect.height() < 4 || rect.width() < 3) return;
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1.0),
                     argbColor(withAlpha(lerpColor(fill, edge, 0.3), alpha)));
    // The edge lines are painted over the fill, so with a partial alpha they blend with it instead
    // of replacing it.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1.0, rect.width(), 1.0),
                     argbColor(withAlpha(lerpColor(fill, 0xff000000u, 0.45), alpha)));
}

} // namespace veltrane
