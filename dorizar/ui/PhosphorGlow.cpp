/*
 * Paints an additive glow behind short texts and around rectangles, and builds a small noise tile.
 * Both drawing calls first pass their strength through a gate that weighs suppression, stored
 * preferences and a minimum, and draw nothing when it yields 0. Text glow is then measured and
 * looked up in an image cache; a miss renders the text, blurs its alpha and tints the result. The
 * halo is painted straight from nested rectangles, without a cache. Settings and images sit in
 * function-local statics without locks, and resetPhosphorCaches lets a changed preference show at
 * the next paint.
 */
#include "ui/PhosphorGlow.h"

#include "services/SettingsBehind.h"
#include "ui/PaintedText.h"
#include "ui/UiPrefs.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

// Settings aged 999 ms are still reused and at 1000 ms they are read again, so a burst of paints
// costs one read.
constexpr qint64 kSettingsMaxAgeMs = 999;
constexpr qsizetype kMaxGlowTextLength = 48;
constexpr double kMaxGlowBoxWidth = 480.0;
// Fractional font metrics may exceed the target by half a pixel: a box 100.4 wide still glows in a
// rect 100 wide, one of 100.6 does not.
constexpr double kBoxSlack = 0.5;
constexpr double kMinEffectiveStrength = 0.02;
constexpr double kPeakAlpha = 0.6;
// At 96 images the 32 oldest go at once, leaving 64, so eviction runs once in 32 misses instead of
// on each miss.
constexpr qsizetype kGlowCacheLimit = 96;
constexpr qsizetype kGlowCacheEvictCount = 32;
constexpr int kGrainTileSize = 64;
// Must not be 0: the shifts and xors in grainTile would then yield 0 for every pixel. Being fixed,
// it gives the same grain in each run.
constexpr std::uint32_t kGrainSeed = 1541459225u;
// Keeps neighbouring key fields apart: without it, strength 1 with flags 12 and strength 11 with
// flags 2 would both end in "112".
const QChar kKeySeparator(0x1F);

std::optional<bool>& suppressedOverride()
{
    static std::optional<bool> value;
    return value;
}

struct SettingsCache {
    PhosphorSettings settings;
    QElapsedTimer age; // invalid until the first read
};

SettingsCache& settingsCache()
{
    static SettingsCache cache;
    return cache;
}

// Both members hold the same keys and must change together; a key missing from the list would
// leave its image beyond the reach of eviction.
struct GlowCache {
    QHash<QString, GlowImage> images;
    QStringList keys; // insertion order, oldest first
};

GlowCache& glowCache()
{
    static GlowCache cache;
    return cache;
}

double readIntensity()
{
    const double percent = settingValue(QLatin1String(kPhosphorIntensityKey), 55).toDouble();
    // A NaN would pass through std::clamp unchanged, so a non-finite value counts as intensity 0,
    // which turns the glow off.
    if (!std::isfinite(percent))
        return 0.0;
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

// As last set: the preferences dialog hands the glow to the settings writer and clears the
// cache at once, and the next paint must not keep the old strength until the file has it.
PhosphorSettings readSettings()
{
    PhosphorSettings result;
    result.enabled = settingValue(QLatin1String(kPhosphorKey), true).toBool();
    result.intensity = readIntensity();
    result.minimal = minimalModeEnabled();
    return result;
}

// The strength to draw with after the common gate; 0 means draw nothing.
double gatedStrength(double strength)
{
    if (phosphorSuppressed())
        return 0.0;
    const PhosphorSettings settings = phosphorSettings();
    if (!settings.enabled || settings.minimal || settings.intensity <= 0.0)
        return 0.0;
    // With intensity 0.55 and strength 0.5 the result is 0.275; with 0.03 and 0.5 it is 0.015,
    // under the minimum, and nothing is drawn.
    const double effective = settings.intensity * std::clamp(strength, 0.0, 1.0);
    return effective > kMinEffectiveStrength ? effective : 0.0;
}

bool glowableText(const QString& text, int flags)
{
    if (text.isEmpty() || text.size() > kMaxGlowTextLength)
        return false;
    if (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere))
        return false;
    return !text.contains(QLatin1Char('\n'));
}

bool glowableBox(const QRectF& box, const QRectF& rect)
{
    if (box.isEmpty() || box.width() > kMaxGlowBoxWidth)
        return false;
    return box.width() <= rect.width() + kBoxSlack && box.height() <= rect.height() + kBoxSlack;
}

// Rounds to steps of 1/16 so that nearly equal strengths share one image: 0.55 gives 8.8, hence 9,
// and is drawn as 0.5625.
int strengthSixteenths(double strength)
{
    return static_cast<int>(std::lround(strength * 16.0));
}

QString glowKey(const QString& text, const QFont& font, const QColor& colour, int radius, int sixteenths, int flags)
{
    return QStringList{text,
                       font.key(),
                       QString::number(colour.rgba()),
                       QString::number(radius),
                       QString::number(sixteenths),
                       QString::number(flags)}
        .join(kKeySeparator);
}

// The reference points into the hash, so it holds only until the next miss or reset; use it before
// asking for another glow. A hit does not move its key, so eviction goes by age of insertion, not
// by last use.
const GlowImage& cachedGlow(const QString& text, const QFont& font, const QColor& colour, int radius,
                            double strength, int flags)
{
    GlowCache& cache = glowCache();
    const int sixteenths = strengthSixteenths(strength);
    const QString key = glowKey(text, font, colour, radius, sixteenths, flags);
    const auto found = cache.images.constFind(key);
    if (found != cache.images.constEnd())
        return *found;
    if (cache.keys.size() >= kGlowCacheLimit) {
        for (qsizetype i = 0; i < kGlowCacheEvictCount; ++i)
            cache.images.remove(cache.keys.at(i));
        cache.keys.remove(0, kGlowCacheEvictCount);
    }
    cache.keys.append(key);
    // An empty result is stored as well, so a text that leaves no ink is not rendered again at
    // each paint.
    return *cache.images.insert(key, buildGlowImage(text, font, colour, radius, sixteenths / 16.0, flags));
}

// One box-blur pass of the given radius along lines of `length` samples spaced `stride`
// apart; samples beyond an edge repeat the edge.
void boxBlurLines(std::vector<float>& values, int lineCount, int length, int lineStride, int stride, int radius)
{
    // The samples are copied out first because results overwrite the source while later windows
    // still need the old values.
    std::vector<float> line(static_cast<std::size_t>(length));
    const float window = static_cast<float>(2 * radius + 1);
    const auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))]; };
    for (int l = 0; l < lineCount; ++l) {
        float* base = values.data() + static_cast<std::ptrdiff_t>(l) * lineStride;
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = base[static_cast<std::ptrdiff_t>(i) * stride];
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k)
            sum += at(k);
        for (int i = 0; i < length; ++i) {
            base[static_cast<std::ptrdiff_t>(i) * stride] = sum / window;
            // Slides the window by one sample, so the cost does not grow with the radius. With
            // radius 1, the samples 0 0 9 0 0 become 0 3 3 3 0.
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

std::vector<float> alphaChannel(const QImage& image)
{
    std::vector<float> alpha(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) + x] = qAlpha(row[x]) / 255.0f;
    }
    return alpha;
}

// Writes the tinted glow into `image`; false when the blur left nothing.
bool tintFromBlurredAlpha(QImage& image, const std::vector<float>& blurred, const QColor& colour, double strength)
{
    // The vector must not be empty, or the dereference is invalid; buildGlowImage ensures this by
    // returning early on an empty box and by its padding.
    const float peak = *std::max_element(blurred.begin(), blurred.end());
    if (peak <= 0.0f)
        return false;
    // Scaling by the peak makes the brightest pixel depend on strength alone, however thin the
    // strokes: strength 1 gives it alpha 0.6, or 153 of 255. The colour's own alpha is not used.
    const double scale = strength * kPeakAlpha / peak;
    const QRgb rgb = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float value = blurred[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) + x];
            const int alpha = static_cast<int>(std::lround(std::clamp(scale * value, 0.0, 1.0) * 255.0));
            row[x] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha));
        }
    }
    return true;
}

} // namespace

bool phosphorSuppressedIn(const QProcessEnvironment& environment)
{
    // Tested first so that it wins over the checks below; its presence counts, whatever its value.
    if (environment.contains(QStringLiteral("VELTRANE_PHOSPHOR")))
        return false;
    if (environment.contains(QStringLiteral("VELTRANE_SILENT")))
        return true;
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLower().contains(QLatin1String("offscreen")))
        return true;
    const QStringList names = environment.keys();
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.startsWith(QLatin1String("VELTRANE_")) && name.endsWith(QLatin1String("SHOT"));
    });
}

bool phosphorSuppressed()
{
    // The override is consulted on each call, before the static, so it works even after the
    // environment has been read.
    if (const std::optional<bool> forced = suppressedOverride())
        return *forced;
    static const bool suppressed = phosphorSuppressedIn(QProcessEnvironment::systemEnvironment());
    return suppressed;
}

void overridePhosphorSuppressedForTest(std::optional<bool> suppressed)
{
    suppressedOverride() = suppressed;
}

PhosphorSettings phosphorSettings()
{
    SettingsCache& cache = settingsCache();
    if (!cache.age.isValid() || cache.age.elapsed() > kSettingsMaxAgeMs) {
        cache.settings = readSettings();
        cache.age.start();
    }
    return cache.settings;
}

void resetPhosphorCaches()
{
    settingsCache().age.invalidate();
    GlowCache& cache = glowCache();
    cache.images.clear();
    cache.keys.clear();
}

// A font 16 px high gives 3.52, so radius 4; from about 34 px up the radius stays at 8.
int glowBlurRadius(double fontHeight)
{
    return std::clamp(static_cast<int>(std::lround(fontHeight * 0.22)), 2, 8);
}

// The shorter side decides: 4 px gives 6 rings, 1 px is raised to 3, and 7 px or more stops at 10.
int haloRingCount(const QRectF& rect)
{
    return std::clamp(static_cast<int>(std::lround(std::min(rect.width(), rect.height()) * 1.6)), 3, 10);
}

std::size_t phosphorGlowCacheSize()
{
    return static_cast<std::size_t>(glowCache().images.size());
}

GlowImage buildGlowImage(const QString& text, const QFont& font, const QColor& colour, int radius, double strength,
                         int flags)
{
    const QFontMetricsF metrics(font);
    // The 128 px of spare room keeps the text from being squeezed while measured; where alignment
    // flags put it is undone by the translation below.
    const QRectF measureRect(0, 0, metrics.horizontalAdvance(text) + 128, metrics.height() + 128);
    const QRectF box = metrics.boundingRect(measureRect, flags, text);
    if (box.isEmpty())
        return {};

    // One pass along each axis moves ink by at most the radius, so this margin keeps the image
    // edge transparent and the glow is not cut off. Radius 4 gives 14 px.
    const int pad = 3 * radius + 2;
    const QSize size(static_cast<int>(std::ceil(box.width())) + 2 * pad,
                     static_cast<int>(std::ceil(box.height())) + 2 * pad);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must be destroyed before the pixels are read, hence the inner scope. White
        // is arbitrary, as only alpha is used.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.translate(pad - box.left(), pad - box.top());
        drawText(painter, measureRect, flags | Qt::TextDontClip, text);
    }

    std::vector<float> alpha = alphaChannel(image);
    const int width = image.width();
    const int height = image.height();
    boxBlurLines(alpha, height, width, width, 1, radius); // rows
    // A row pass followed by a column pass equals a square blur at far less cost. The stride is
    // the width because alphaChannel packs rows without padding.
    boxBlurLines(alpha, width, height, 1, width, radius); // columns
    if (!tintFromBlurredAlpha(image, alpha, colour, strength))
        return {};
    return {image, pad};
}

void drawPhosphorText(QPainter* painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
                      const QColor& colour, double strength)
{
    if (!painter)
        return;
    const double effective = gatedStrength(strength);
    if (effective <= 0.0 || !colour.isValid() || !glowableText(text, flags))
        return;
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(rect, flags, text);
    if (!glowableBox(box, rect))
        return;

    // The gate and size checks come before this call, so rejected texts never take a cache slot.
    const GlowImage& glow = cachedGlow(text, font, colour, glowBlurRadius(metrics.height()), effective, flags);
    if (glow.image.isNull())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Plus);
    // Moving back by the pad puts the blurred text exactly under the caller's text, to the nearest
    // whole pixel.
    painter->drawImage(QPoint(static_cast<int>(std::lround(box.left() - glow.pad)),
                              static_cast<int>(std::lround(box.top() - glow.pad))),
                       glow.image);
    painter->restore();
}

void drawPhosphorHalo(QPainter* painter, const QRectF& rect, const QColor& colour, double strength)
{
    if (!painter)
        return;
    const double effective = gatedStrength(strength);
    if (effective <= 0.0 || rect.isEmpty() || !colour.isValid())
        return;

    const int rings = haloRingCount(rect);
    // Falls from nearly 1 at the inner ring to exp(-3), about 0.05, at the outermost.
    const auto weight = [rings](int j) {
        const double t = static_cast<double>(j) / rings;
        return std::exp(-3.0 * t * t);
    };
    double weightSum = 0.0;
    for (int j = 1; j <= rings; ++j)
        weightSum += weight(j);

    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Plus);
    painter->setPen(Qt::NoPen);
    // The rectangles are nested, so a point d pixels outside is covered by rings d and up and the
    // light fades outwards. Dividing by the weight sum makes the alphas inside the rect add up to
    // strength times 0.6 for any ring count.
    for (int i = rings; i >= 1; --i) {
        QColor ring = colour;
        const double alpha = std::clamp(effective * kPeakAlpha / weightSum * weight(i), 0.0, 1.0);
        ring.setAlphaF(static_cast<float>(alpha));
        painter->fillRect(rect.adjusted(-i, -i, i, i), ring);
    }
    painter->restore();
}

QPixmap grainTile()
{
    // Built at the first call, which needs a running QGuiApplication because it creates a QPixmap.
    static const QPixmap tile = [] {
        QImage image(kGrainTileSize, kGrainTileSize, QImage::Format_ARGB32_Premultiplied);
        std::uint32_t x = kGrainSeed;
        for (int row = 0; row < kGrainTileSize; ++row) {
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int column = 0; column < kGrainTileSize; ++column) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                const int level = static_cast<int>(x % 3u);
                // Equal channels keep the pixel valid as premultiplied, where no colour may exceed
                // alpha.
                pixels[column] = qRgba(level, level, level, level);
            }
        }
        return QPixmap::fromImage(image);
    }();
    return tile;
}

} // namespace veltrane
