/*
 * Paints one of five fixed-size splash designs into an off-screen image and hands it back as a
 * pixmap. paintSplashPixmap picks a design by number, and each design lays its steps down from
 * back to front: background, glow, logo, text, status and bar, then the frame, with the grain over
 * everything. The order of calls is therefore the stacking order. All steps share one painter and
 * leave their pen and font set on it, so a new step must set its own. Steps that change opacity or
 * composition mode put them back with save and restore.
 */
#include "ui/SplashPixmap.h"

#include "ui/PaintedText.h"
#include "ui/PhosphorGlow.h"
#include "ui/UiFont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cmath>

// The resources live in a static library: nothing else references them, so the linker
// would drop them unless they are initialised by name.
static void initSplashResources()
{
    // The macro declares the resource's init function where it is used, so this wrapper must stay
    // outside every namespace, or the name would not link.
    Q_INIT_RESOURCE(splash);
}

namespace veltrane {
namespace {

const QColor kAccent(255, 107, 53);
const QColor kTitleText(244, 244, 245);
const QColor kMutedText(140, 145, 152);
const QColor kDimText(92, 96, 102);
const QColor kGlowColour(48, 48, 60);
constexpr auto kTagline = "Institutional trading terminal";
// Holds non-ASCII characters, so it has to be decoded as UTF-8, unlike the plain ASCII tagline
// above.
constexpr auto kVersionNotice = "  \u00b7  \u00a9 Veltrane Zorevav";
// Shared by every design but Minimal, which passes lower rectangles of its own. The status ends at
// y = 326, six pixels above the bar.
const QRectF kStatusRect(0, 312, 600, 14);
const QRectF kProgressRect(180, 332, 240, 4);
const QRectF kSplashRect(0, 0, kSplashWidth, kSplashHeight);

// Works on its own copy of the font. 100 percent is normal spacing; 392 adds 2.92 times a
// character's own width after it.
QFont spacedFont(QFont font, double percent)
{
    font.setLetterSpacing(QFont::PercentageSpacing, percent);
    return font;
}

QFont spacedSplashFont(int pointSize, int weight, double percent)
{
    return spacedFont(splashFont(pointSize, weight), percent);
}

// The drawText of this file's own would hide the painter's forms of ui/PaintedText.h from
// the code after it, here and in the files built in one unit with this one.
using veltrane::drawText;

// Sets font and pen, then calls the four-argument form brought in by the using declaration. The
// differing argument count is what keeps this from calling itself.
void drawText(QPainter& p, const QRectF& rect, int flags, const QString& text, const QFont& font,
              const QColor& colour)
{
    p.setFont(font);
    p.setPen(colour);
    drawText(p, rect, flags, text);
}

void drawCentred(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour)
{
    drawText(p, rect, Qt::AlignCenter, text, font, colour);
}

void drawLeft(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour)
{
    drawText(p, rect, Qt::AlignLeft | Qt::AlignVCenter, text, font, colour);
}

void drawLine(QPainter& p, const QPointF& from, const QPointF& to, double width)
{
    p.setPen(QPen(kAccent, width));
    p.drawLine(from, to);
}

// Covers the whole image, so it has to be the first step of a design. The flag changes just the
// colour at the bottom edge.
void fillBackground(QPainter& p, bool darkEnded)
{
    QLinearGradient gradient(0, 0, 0, kSplashHeight);
    gradient.setColorAt(0.0, QColor(21, 21, 27));
    gradient.setColorAt(0.42, QColor(10, 10, 12));
    gradient.setColorAt(1.0, darkEnded ? QColor(3, 3, 5) : QColor(5, 5, 7));
    p.fillRect(kSplashRect, gradient);
}

// Both stops have the same colour and differ in alpha, so the glow fades without shifting hue.
// Beyond the radius the gradient repeats its last, transparent stop, which is why filling the
// whole splash tints just the circle.
void drawGlow(QPainter& p, const QPointF& centre, double radius, int alpha)
{
    QRadialGradient gradient(centre, radius);
    QColor inner = kGlowColour;
    inner.setAlpha(alpha);
    QColor outer = kGlowColour;
    outer.setAlpha(0);
    gradient.setColorAt(0.0, inner);
    gradient.setColorAt(1.0, outer);
    p.fillRect(kSplashRect, gradient);
}

QColor accentAt(int alpha)
{
    QColor colour = kAccent;
    colour.setAlpha(alpha);
    return colour;
}

// centreX is the middle of the logo but top is its upper edge. A null logo skips the halo too, so
// no ring is left around an empty spot.
void drawLogo(QPainter& p, const QImage& logo, double centreX, double top, int size, bool halo)
{
    if (logo.isNull())
        return;
    // A ring that is clear up to 0.7 of the radius, strongest at 0.84 and clear again at the rim.
    // For size 116 the radius is 90.5, so the ring starts about 63 pixels from the centre, outside
    // the logo's half width of 58, and peaks at 76.
    if (halo) {
        const QPointF centre(centreX, top + size / 2.0);
        const double radius = 0.78 * size;
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0.7, accentAt(0));
        gradient.setColorAt(0.84, accentAt(60));
        gradient.setColorAt(1.0, accentAt(0));
        p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), gradient);
    }
    // The result is size by size whatever the picture's proportions, which the centring below
    // relies on.
    const QImage scaled = logo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF(centreX - size / 2.0, top), scaled);
}

void drawProgressBar(QPainter& p, const QRectF& rect, double progress)
{
    // Written as a negated test so that NaN is caught along with negative values. Both mean no bar
    // at all, while 0 still draws the empty track.
    if (!(progress >= 0.0))
        return;
    p.fillRect(rect, QColor(32, 32, 40));
    const double filled = rect.width() * std::min(progress, 1.0);
    // Up to one pixel of fill shows as the bare track; on a 240 pixel bar that is progress up to
    // 1/240.
    if (filled <= 1.0)
        return;
    // The gradient spans the filled part, not the track, so the leading edge has the full accent
    // colour at any progress. At 0.5 on the bar starting at x = 180, it runs from 180 to 300.
    QLinearGradient gradient(rect.left(), 0, rect.left() + filled, 0);
    gradient.setColorAt(0.0, QColor(255, 130, 0));
    gradient.setColorAt(1.0, kAccent);
    p.fillRect(QRectF(rect.left(), rect.top(), filled, rect.height()), gradient);
}

// The two parts are independent: an empty status leaves its space blank and the bar stays where it
// is.
void drawStatusAndProgress(QPainter& p, const QString& status, double progress, const QRectF& statusRect,
                           const QRectF& barRect)
{
    if (!status.isEmpty())
        drawCentred(p, statusRect, status, splashFont(8, 400), kMutedText);
    drawProgressBar(p, barRect, progress);
}

void drawFrame(QPainter& p, bool topLine)
{
    p.setPen(QPen(QColor(40, 40, 48), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the one-pixel pen on the outermost pixels, from 0.5 to 599.5
    // across and 0.5 to 359.5 down. On whole coordinates the line would straddle two pixels and
    // blur.
    p.drawRect(QRectF(0.5, 0.5, 599, 359));
    if (!topLine)
        return;
    // The halo goes first so that the sharp line lies on top of it. The line is two pixels thick
    // around y = 1 and fills the same strip, 0 to 2.
    drawPhosphorHalo(&p, QRectF(0, 0, kSplashWidth, 2), kAccent, 1.0);
    drawLine(p, QPointF(0, 1), QPointF(kSplashWidth, 1), 2.0);
}

// The grid's low opacity is undone before the wave is filled, and the wave's before returning;
// otherwise all later steps of the design would be dimmed as well.
void drawGridAndWave(QPainter& p)
{
    p.save();
    p.setOpacity(0.06);
    p.setPen(QPen(QColor(124, 128, 138), 1));
    for (int x = 0; x <= 572; x += 44)
        p.drawLine(QPointF(x, 0), QPointF(x, kSplashHeight));
    for (int y = 36; y <= 344; y += 44)
        p.drawLine(QPointF(0, y), QPointF(kSplashWidth, y));
    p.restore();

    QPainterPath wave;
    for (int i = 0; i <= 44; ++i) {
        // A sine whose height is scaled by a slow cosine between 0.1 and 1, so y stays within 46
        // pixels of 216. At i = 0 the point is (0, 216); at i = 4 the factors are about 0.94 and
        // 0.99, giving roughly (54.5, 173).
        const QPointF point(i * 600.0 / 44.0, 216.0 - (std::cos(0.13 * i) * 0.45 + 0.55) * std::sin(0.42 * i) * 46.0);
        if (i == 0)
            wave.moveTo(point);
        else
            wave.lineTo(point);
    }
    // A copy is closed along the bottom edge for the fill. The wave itself stays open, so the
    // stroke below doesn't outline the sides and bottom.
    QPainterPath area = wave;
    area.lineTo(kSplashWidth, kSplashHeight);
    area.lineTo(0, kSplashHeight);
    area.closeSubpath();
    // Starts at 170, the highest point the wave can reach (216 - 46).
    QLinearGradient fill(0, 170, 0, kSplashHeight);
    fill.setColorAt(0.0, accentAt(38));
    fill.setColorAt(1.0, accentAt(0));
    p.fillPath(area, fill);

    p.save();
    p.setOpacity(0.55);
    p.strokePath(wave, QPen(kAccent, 1.6));
    p.restore();
}

// Clear within 198 pixels of the centre, then darker outwards. The corners lie about 350 pixels
// out, 0.88 of the radius, and get an alpha near 123.
void drawVignette(QPainter& p)
{
    QRadialGradient gradient(QPointF(300, 180), 396);
    gradient.setColorAt(0.5, QColor(0, 0, 0, 0));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 160));
    p.fillRect(kSplashRect, gradient);
}

void drawWordmarkLower(QPainter& p)
{
    // This rectangle's middle is x = 305, while the line under it is centred on 300.
    drawCentred(p, QRectF(10, 220, 590, 18), QStringLiteral("DORIZAR"), spacedSplashFont(11, 500, 392), kAccent);
    drawLine(p, QPointF(236, 248), QPointF(364, 248), 2.0);
}

// Serves both Classic and Enhanced. The vignette comes after the logo and before the text, so it
// darkens the picture but not the words.
void paintClassic(QPainter& p, const QString& version, const QString& status, double progress,
                  const SplashImages& images, bool enhanced)
{
    fillBackground(p, enhanced);
    if (enhanced)
        drawGridAndWave(p);
    drawGlow(p, QPointF(300, 104), 170, enhanced ? 120 : 170);
    drawLogo(p, images.logo, 300, 42, 116, true);
    if (enhanced)
        drawVignette(p);
    drawCentred(p, QRectF(0, 176, 600, 44), QStringLiteral("VELTRANE"), spacedSplashFont(31, 700, 122), kTitleText);
    drawWordmarkLower(p);
    drawCentred(p, QRectF(0, 256, 600, 16), QLatin1String(kTagline), splashFont(9, 400), kMutedText);
    drawCentred(p, QRectF(0, 276, 600, 16), splashVersionLine(version), splashFont(9, 400), kDimText);
    drawStatusAndProgress(p, status, progress, kStatusRect, kProgressRect);
    drawFrame(p, true);
}

// Logo to the left of the vertical line at x = 264, text to the right of it. Status and bar stay
// centred on the full width.
void paintSide(QPainter& p, const QString& version, const QString& status, double progress,
               const SplashImages& images)
{
    fillBackground(p, false);
    drawGlow(p, QPointF(150, 170), 180, 150);
    drawLogo(p, images.logo, 150, 91, 150, true);
    drawLine(p, QPointF(264, 96), QPointF(264, 264), 2.0);
    drawLeft(p, QRectF(296, 116, 304, 42), QStringLiteral("VELTRANE"), spacedSplashFont(30, 700, 116), kTitleText);
    drawLeft(p, QRectF(298, 158, 304, 18), QStringLiteral("DORIZAR"), spacedSplashFont(11, 500, 300), kAccent);
    drawLeft(p, QRectF(298, 188, 304, 16), QLatin1String(kTagline), splashFont(9, 400), kMutedText);
    drawLeft(p, QRectF(298, 210, 304, 16), splashVersionLine(version), splashFont(9, 400), kDimText);
    drawStatusAndProgress(p, status, progress, kStatusRect, kProgressRect);
    drawFrame(p, true);
}

void paintMinimal(QPainter& p, const QString& version, const QString& status, double progress,
                  const SplashImages& images)
{
    fillBackground(p, true);
    drawGlow(p, QPointF(300, 140), 200, 130);
    drawLogo(p, images.logo, 300, 64, 150, false);
    drawCentred(p, QRectF(0, 240, 600, 22), QStringLiteral("VELTRANE DORIZAR"), spacedSplashFont(14, 500, 220),
                kTitleText);
    drawLine(p, QPointF(212, 268), QPointF(388, 268), 1.4);
    // Shows the bare version, without the notice that splashVersionLine adds.
    drawCentred(p, QRectF(0, 278, 600, 16), QStringLiteral("v%1").arg(version), splashFont(9, 400), kDimText);
    drawStatusAndProgress(p, status, progress, QRectF(0, 326, 600, 14), QRectF(200, 342, 200, 3));
    drawFrame(p, false);
}

void drawSkylinePhoto(QPainter& p, const QImage& skyline)
{
    if (skyline.isNull()) {
        fillBackground(p, false);
        return;
    }
    // Crops the photo to the splash's proportions instead of stretching it.
    p.drawImage(kSplashRect, skyline, coverSourceRect(skyline.size(), kSplashRect.size()));
}

void paintSkyline(QPainter& p, const QString& version, const QString& status, double progress,
                  const SplashImages& images)
{
    drawSkylinePhoto(p, images.skyline);
    // Three darkening layers keep the text readable: an even one, one fading out by y = 86.4, and
    // one starting at 122.4. The bottom layer reaches alpha 165 at about y = 253, just above the
    // version line. Outside its span each gradient keeps its end colour, which is transparent on
    // the side facing the middle.
    p.fillRect(kSplashRect, QColor(0, 0, 0, 56));
    QLinearGradient top(0, 0, 0, 86.4);
    top.setColorAt(0.0, QColor(0, 0, 0, 130));
    top.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(kSplashRect, top);
    QLinearGradient bottom(0, 122.4, 0, kSplashHeight);
    bottom.setColorAt(0.0, QColor(4, 5, 7, 0));
    bottom.setColorAt(0.55, QColor(4, 5, 7, 165));
    bottom.setColorAt(1.0, QColor(3, 4, 6, 240));
    p.fillRect(kSplashRect, bottom);

    drawLogo(p, images.logo, 300, 40, 100, false);
    QFont display(QStringLiteral("Cinzel"));
    display.setPointSize(33);
    display.setBold(true);
    drawCentred(p, QRectF(0, 172, 600, 48), QStringLiteral("VELTRANE"), spacedFont(display, 106), kTitleText);
    drawWordmarkLower(p);
    drawCentred(p, QRectF(0, 258, 600, 16), splashVersionLine(version), splashFont(9, 400), kMutedText);
    drawStatusAndProgress(p, status, progress, kStatusRect, kProgressRect);
    drawFrame(p, true);
}

// The suppression check comes first and overrides the settings. The minimal flag here belongs to
// the phosphor settings and has nothing to do with the Minimal design.
bool grainWanted()
{
    if (phosphorSuppressed())
        return false;
    const PhosphorSettings settings = phosphorSettings();
    return settings.enabled && settings.intensity > 0.0 && !settings.minimal;
}

void drawGrain(QPainter& p)
{
    if (!grainWanted())
        return;
    p.save();
    // Plus adds the tile's values to the pixels below, so the grain can brighten the design but
    // not darken it.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawTiledPixmap(kSplashRect, grainTile());
    p.restore();
}

QImage loadResourceImage(const char* path)
{
    // Has to run before the path is opened. A picture that can't be loaded comes back null, which
    // the drawing steps handle.
    initSplashResources();
    return QImage(QLatin1String(path));
}

} // namespace

const SplashImages& splashResourceImages()
{
    // Loaded on the first call and kept until exit, so the reference stays valid. A failed load is
    // not tried again.
    static const SplashImages images{loadResourceImage(kSplashLogoResource), loadResourceImage(kSplashSkylineResource)};
    return images;
}

QFont splashFont(int pointSize, int weight)
{
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSize(pointSize);
    // The weight is clamped because QFont accepts 1 to 1000 only, and the cast by itself would let
    // other values through.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    return font;
}

QFont splashFont(int pointSize)
{
    return splashFont(pointSize, QFont::Normal);
}

QString splashVersionLine(const QString& version)
{
    return QStringLiteral("v%1").arg(version) + QString::fromUtf8(kVersionNotice);
}

QRectF coverSourceRect(const QSizeF& source, const QSizeF& target)
{
    // Also keeps the divisions below from dividing by zero.
    if (source.isEmpty() || target.isEmpty())
        return {};
    // The larger ratio wins, so both sides are covered and the excess is cropped. A 1200 x 900
    // picture on 600 x 360 gives 0.5 and 0.4; at 0.5 the visible part is 1200 x 720, starting at
    // (0, 90).
    const double scale = std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF visible(target.width() / scale, target.height() / scale);
    return {(source.width() - visible.width()) / 2.0, (source.height() - visible.height()) / 2.0, visible.width(),
            visible.height()};
}

QPixmap paintSplashPixmap(const QString& version, int variant, const QString& status, double progress)
{
    return paintSplashPixmap(version, variant, status, progress, splashResourceImages());
}

QPixmap paintSplashPixmap(const QString& version, int variant, const QString& status, double progress,
                          const SplashImages& images)
{
    QImage image(kSplashWidth, kSplashHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    {
        // The painter has a block of its own so that it has finished with the image before the
        // conversion to a pixmap.
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Any int may be cast, as the enum has a fixed underlying type; unknown numbers fall to
        // the default label.
        switch (static_cast<SplashVariant>(variant)) {
        case SplashVariant::Enhanced:
            paintClassic(p, version, status, progress, images, true);
            break;
        case SplashVariant::Side:
            paintSide(p, version, status, progress, images);
            break;
        case SplashVariant::Minimal:
            paintMinimal(p, version, status, progress, images);
            break;
        case SplashVariant::Skyline:
            paintSkyline(p, version, status, progress, images);
            break;
        case SplashVariant::Classic:
        default:
            paintClassic(p, version, status, progress, images, false);
            break;
        }
        drawGrain(p);
    }
    return QPixmap::fromImage(image);
}

} // namespace veltrane
