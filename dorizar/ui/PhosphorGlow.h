// The "phosphor" look: a soft tinted glow under short labels, a glow halo around lamps
// and lit edges, and a faint grain over the splash. Pure decoration, GUI thread only:
// every entry point returns without drawing while the effect is off.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <optional>

class QFont;
class QPainter;

namespace veltrane {

inline constexpr auto kPhosphorKey = "ui/phosphor";
inline constexpr auto kPhosphorIntensityKey = "ui/phosphor_intensity";

struct PhosphorSettings {
    bool enabled = true;
    double intensity = 0.55; // 0 ... 1
    bool minimal = false;
};

// A blurred, tinted text image; pad is the margin between its edge and the text's box.
struct GlowImage {
    QImage image;
    int pad = 0;
};

// True when harness, silent or offscreen runs turn the effect off; VELTRANE_PHOSPHOR
// forces it on. Decided once per process.
bool phosphorSuppressed();
bool phosphorSuppressedIn(const QProcessEnvironment& environment);
// Tests replace the once-per-process decision; nullopt restores it.
void overridePhosphorSuppressedForTest(std::optional<bool> suppressed);

// Read from the default settings store; re-read at most once a second.
PhosphorSettings phosphorSettings();

// Draws only the glow; the caller draws the text itself on top.
void drawPhosphorText(QPainter* painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
                      const QColor& colour, double strength);
void drawPhosphorHalo(QPainter* painter, const QRectF& rect, const QColor& colour, double strength);

// Drops the settings cache and every cached glow image.
void resetPhosphorCaches();

// 64 x 64, every pixel 0, 1 or 2 in all channels; built once.
QPixmap grainTile();

// The pieces the drawing functions are made of.
int glowBlurRadius(double fontHeight);
int haloRingCount(const QRectF& rect);
GlowImage buildGlowImage(const QString& text, const QFont& font, const QColor& colour, int radius, double strength,
                         int flags);
std::size_t phosphorGlowCacheSize();

} // namespace veltrane
