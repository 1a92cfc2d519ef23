/*
 * Paints a whole frame of the world map, as a flat map or a globe, and holds the geometry, sun and
 * text helpers the layers share. renderScene settles the view, draws the base, then the overlays,
 * and last the panels. The slow layers (flat base, globe, night shade, trade flows) are kept as
 * images under a key of everything that shaped them. When a key changes, the old image is usually
 * shown moved or scaled while a pool thread draws the new one from copied inputs, and its arrival
 * asks for a repaint. The window's members are read and written in the paint and landing steps,
 * not inside the pool drawings.
 */
#include "panels/worldmap/WorldMapWindow.h"

#include "charts/ChartPaint.h"
#include "services/PoolTask.h"

#include "ui/ChartTheme.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

namespace veltrane {
namespace {

constexpr QRgb kDarkSceneBackground = 0xFF020202;
constexpr double kGlobeHaloScale = 1.06;
// The disc loop runs from this number down to 0 inclusive, so the ocean is made of 11 nested
// discs.
constexpr int kGlobeDiscSteps = 10;
constexpr double kSceneDegToRad = std::numbers::pi / 180.0;

// A mean year of 365.25 days times 86400 seconds.
constexpr double kSecondsPerYear = 31557600.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMaxDeclinationDeg = 23.44;
constexpr int kDayNightCellDeg = 3;
// With 59 rows of 3 degrees the grid reaches from latitude -88 to 89, and its 120 columns close
// the full 360 degrees from longitude -180.
constexpr int kDayNightFirstLat = -88;
constexpr int kDayNightRows = 59;
constexpr int kDayNightColumns = 120;
// A share of the 18 degrees down to full night: 0.17 is about 3.06 degrees under the horizon,
// where the shade changes from the twilight to the night colour.
constexpr double kTwilightDarkness = 0.17;

constexpr QRgb kTradeFlowBlue = 0xFF6A8BA8;
constexpr QRgb kChipText = 0xFF080A0C;
constexpr QRgb kLabelText = 0xFFEAECF0;
constexpr QRgb kLabelShadow = 0xCC06080C;
constexpr double kLabelMinZoom = 2.3;
// Half the side of the square around a site that counts as a hit, so the target is 14 pixels wide
// and high.
constexpr float kFacilityHitPx = 7.0f;

// Past about a hundred spans in one call the raster engine hands the blending to worker
// threads, which costs more than a kept image's rows themselves.
constexpr int kBlitBandRows = 64;
constexpr int64_t kNightClockStepMs = 60000;
// viewKey: width, height, flat zoom, pan x, pan y, globe, centre lat, centre lon, globe zoom, pixel ratio.
constexpr std::size_t kViewKeySize = 10;

// The columns of each band of rows that hold anything, so a blit skips the rest. An
// opaque image has no transparent pixel, so all of each band is kept.
std::vector<WorldMapWindow::BandExtent> bandExtents(const QImage& image)
{
    std::vector<WorldMapWindow::BandExtent> bands;
    // An empty result means "blit everything" to drawKeptLayer, not "nothing to draw".
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return bands;
    // Band height is in device pixels, 128 at a ratio of 2. drawKeptLayer computes the same number
    // to find a row's band, so the two formulas must change together.
    const int bandHeight = int(std::lround(kBlitBandRows * image.devicePixelRatio()));
    for (int top = 0; top < image.height(); top += bandHeight) {
        // The band starts inside out, with left at the width and right at 0, and rows can only
        // widen it. A band with no visible pixel therefore ends with right not above left, which
        // the blit takes as a reason to skip it.
        WorldMapWindow::BandExtent band{image.width(), 0};
        for (int y = top; y < std::min(image.height(), top + bandHeight); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int x = 0;
            // The scan stops at the left edge already found, as the one below stops at the right
            // edge. If an earlier row filled columns 20 to 39, this row looks just at columns
            // under 20 and from 40 up.
            while (x < band.left && qAlpha(line[x]) == 0)
                ++x;
            band.left = std::min(band.left, x);
            int end = image.width();
            while (end > band.right && qAlpha(line[end - 1]) == 0)
                --end;
            band.right = std::max(band.right, end);
        }
        bands.push_back(band);
    }
    return bands;
}

// Where a kept image of the flat map goes for a view that panned or zoomed since. A pan
// alone moves it by whole device pixels: a fractional shift makes every blit resample.
void moveKeptImage(QPainter& canvas, double dx, double dy, double ratio)
{
    if (ratio == 1.0) {
        const double r = canvas.device() != nullptr ? canvas.device()->devicePixelRatio() : 1.0;
        // Rounding is done in device pixels and turned back to logical ones: a shift of 10.3 at
        // ratio 2 is 20.6 device pixels, rounded to 21, so 10.5.
        canvas.translate(std::round(dx * r) / r, std::round(dy * r) / r);
        return;
    }
    // Translating before scaling puts a point p of the image at p * ratio + d, the form in which
    // KeptPlacement and paintFlatBase work out their offsets.
    canvas.translate(dx, dy);
    canvas.scale(ratio, ratio);
}

// A point p of the kept image lands at p * ratio + (dx, dy) in the new view. The defaults leave
// the image where it is.
struct KeptPlacement {
    double dx = 0.0;
    double dy = 0.0;
    double ratio = 1.0;
};

// Where an image kept for the view `from` goes in the view `to` (both view keys): the flat
// map under a new pan, zoom or size, or the globe at the same centre in a new size.
std::optional<KeptPlacement> keptImagePlacement(const std::vector<double>& from, const std::vector<double>& to)
{
    // Indexes here follow the order in viewKey; 5 is the globe flag. Entries after the first ten,
    // such as theme or clock, are not compared, so a layer that is out of date in those can still
    // follow the map.
    if (from.size() != to.size() || to.size() < kViewKeySize || from[5] != to[5])
        return std::nullopt;
    if (to[5] == 0.0) {
        const double before = from[0] * from[2];
        // Written as a negation so that a NaN is refused along with zero, before it becomes a
        // divisor.
        if (!(before > 0.0))
            return std::nullopt;
        // Width times zoom stands for the map's scale. From width 1000, zoom 1, pan -100 to zoom
        // 2, pan -300, the ratio is 2 and the shift is -300 - (-100 * 2) = -100.
        const double ratio = to[0] * to[2] / before;
        return KeptPlacement{to[3] - from[3] * ratio, to[4] - from[4] * ratio, ratio};
    }
    // A turned globe shows other ground, which no shift or scaling of the old image can give.
    if (from[6] != to[6] || from[7] != to[7])
        return std::nullopt;
    const auto radius = [](const std::vector<double>& key) {
        MapViewport view;
        view.width = int(key[0]);
        view.height = int(key[1]);
        view.globeZoom = key[8];
        return globeRadiusOf(view);
    };
    const auto centreY = [](const std::vector<double>& key) { return (key[1] + kMapTopBarHeight) / 2.0; };
    const double ratio = radius(to) / radius(from);
    // The offset takes the old centre to the new one. Going from width 800 to 1000 with an equal
    // radius gives 500 - 400 = 100; had the radius grown by 1.25 as well, it gives 500 - 500 = 0.
    return KeptPlacement{to[0] / 2.0 - from[0] / 2.0 * ratio, centreY(to) - centreY(from) * ratio, ratio};
}

QColor sceneBackground()
{
    return isLightTheme() ? QColor::fromRgba(lightChartTheme().bg) : QColor::fromRgba(kDarkSceneBackground);
}

// The whole view in one colour, replacing what was there.
void fillView(QPainter& canvas, int width, int height, const QColor& colour)
{
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(QRect(0, 0, width, height), colour);
    canvas.restore();
}

// A 64-bit hash as two exact doubles of a key.
void appendHash(std::vector<double>& key, const QByteArray& bytes)
{
    // A double holds integers exactly up to 53 bits, so the hash is split into two 32-bit halves;
    // pushed whole, different hashes could round to the same key entry.
    const uint64_t hash = fnv1a64(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    key.push_back(double(hash >> 32));
    key.push_back(double(hash & 0xFFFFFFFFu));
}

// Step 10 gives the rim colour and step 0 the centre colour, with channels mixed linearly and
// truncated. A channel going from 10 at the rim to 60 at the centre is 35 at step 5.
QColor globeStepColour(const QColor& rim, const QColor& centre, int n)
{
    const double t = 1.0 - n / double(kGlobeDiscSteps);
    const auto channel = [t](int from, int to) { return from + int((to - from) * t); };
    return QColor(channel(rim.red(), centre.red()), channel(rim.green(), centre.green()),
                  channel(rim.blue(), centre.blue()));
}

// Declared ahead because the members that call these two come before their definitions, which sit
// in later blocks of the same unnamed namespace.
void paintDayNight(QPainter& canvas, const MapViewport& view, int64_t clockMs, const MapPalette& palette);
void paintTradeFlows(QPainter& canvas, const MapViewport& view, const std::vector<TradeFlow>& tradeFlows);

// The globe as it stands under everything else: background, glow, ocean disc, countries.
void paintGlobeBase(QPainter& canvas, const MapViewport& view, const MapPalette& palette, const QColor& background,
                    const std::vector<CountryShape>& countries, const std::vector<QRgb>& fills)
{
    fillView(canvas, view.width, view.height, background);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const double radius = globeRadiusOf(view);
    // The middle of the area under the top bar: the bar's height is added before halving.
    // keptImagePlacement, clipToGlobeDisc and renderScene repeat this formula, and the layers line
    // up only while all of them agree.
    const QPointF centre(view.width / 2.0, (view.height + kMapTopBarHeight) / 2.0);
    if (palette.glow) {
        const double haloRadius = radius * kGlobeHaloScale;
        QRadialGradient halo(centre, haloRadius);
        halo.setColorAt(0.0, Qt::transparent);
        // Stops are shares of the halo radius, itself 1.06 of the globe's. The glow starts at 0.84
        // * 1.06, about 0.89 of the globe radius, peaks at 0.94 * 1.06, almost exactly on the rim,
        // and is gone at 1.06. The ocean discs painted next cover the part inside the globe.
        halo.setColorAt(0.84, Qt::transparent);
        halo.setColorAt(0.94, QColor(0x4a, 0x90, 0xff, 52));
        halo.setColorAt(1.0, QColor(0x10, 0x30, 0x60, 0));
        canvas.save();
        // Adding the glow to the background lets it brighten what is there without darkening it.
        canvas.setCompositionMode(QPainter::CompositionMode_Plus);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(halo);
        canvas.drawEllipse(centre, haloRadius, haloRadius);
        canvas.restore();
    }
    canvas.save();
    canvas.setPen(Qt::NoPen);
    // Largest disc first, so that each smaller one covers the middle of the last. Step 10 has the
    // full radius and step 0 an eleventh of it.
    for (int n = kGlobeDiscSteps; n >= 0; --n) {
        const double r = (n + 1) * radius / (kGlobeDiscSteps + 1);
        canvas.setBrush(globeStepColour(palette.globeRim, palette.globeCentre, n));
        canvas.drawEllipse(centre, r, r);
    }
    canvas.restore();
    canvas.save();
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    // Keeps the country shapes from painting past the edge of the globe.
    canvas.setClipPath(disc);
    paintGlobeCountries(canvas, view, countries, fills, palette);
    canvas.restore();
}

} // namespace

SkFont mapFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

float mapTextWidth(const SkFont& font, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

void drawMapText(QPainter& canvas, const QString& text, float x, float y, const SkFont& font, const QColor& colour)
{
    // The temporary UTF-8 buffer lives until the end of this statement, which covers the call that
    // reads its pointer.
    drawSkText(&canvas, text.toUtf8().constData(), x, y, font, colour);
}

// Measures with the same font it draws with, so the text ends at the given right edge; y is passed
// on as it is.
void drawMapTextRight(QPainter& canvas, const QString& text, float right, float y, const SkFont& font,
                      const QColor& colour)
{
    drawMapText(canvas, text, right - mapTextWidth(font, text), y, font, colour);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

// Approximates where the sun stands overhead from UTC time; times before 1970 count as 0. The sun
// moves 15 degrees west an hour from longitude 0 at noon, so 18:00 gives -90. Declination follows
// a cosine over the year: day 355 plus 10 is nearly a full turn and gives about -23.44, the
// December solstice. The equation of time and leap day shifts are left out.
SubsolarPoint subsolarPoint(int64_t epochMs)
{
    const double s = double(std::max<int64_t>(epochMs, 0)) / 1000.0;
    const double day = std::floor(std::fmod(s, kSecondsPerYear) / kSecondsPerDay);
    SubsolarPoint sun;
    sun.declinationDeg = -kMaxDeclinationDeg * std::cos(2.0 * std::numbers::pi * (day + 10.0) / 365.25);
    double lon = -(std::fmod(s, kSecondsPerDay) / 3600.0 - 12.0) * 15.0;
    while (lon > 180.0)
        lon -= 360.0;
    while (lon < -180.0)
        lon += 360.0;
    sun.lon = lon;
    return sun;
}

// Uses the spherical formula for the angle between a place and the point under the sun. It gives
// 90 at that point, 0 on the day and night line and negative values in the dark.
double solarElevationDeg(const SubsolarPoint& sun, double lon, double lat)
{
    const double phi = lat * kSceneDegToRad;
    const double delta = sun.declinationDeg * kSceneDegToRad;
    const double sine = std::cos(phi) * std::cos(delta) * std::cos((lon - sun.lon) * kSceneDegToRad)
                        + std::sin(phi) * std::sin(delta);
    // Rounding can push the sine a hair past 1, for which asin would return NaN, hence the clamp.
    return std::asin(std::clamp(sine, -1.0, 1.0)) / kSceneDegToRad;
}

QColor dayNightShade(double elevationDeg, const MapPalette& palette)
{
    // The negated test also sends a NaN elevation to the transparent colour, which paintDayNight
    // takes as no shade.
    if (!(elevationDeg < 0.0))
        return QColor(0, 0, 0, 0);
    // Full night from 18 degrees under the horizon.
    const double m = std::clamp(elevationDeg / -18.0, 0.0, 1.0);
    QColor shade = m < kTwilightDarkness ? palette.twilight : palette.night;
    // Opacity starts at 40 just under the horizon and reaches 175 at full night, before the
    // palette scales it; a scale of 255 leaves it as it is. At -9 degrees m is 0.5, giving
    // int(107.5) = 107.
    shade.setAlpha(int(m * 135.0 + 40.0) * palette.nightAlphaScale / 255);
    return shade;
}

// Swings between 0 and 1 and repeats after about 31.4 phase steps, which is 2 pi / 0.2.
double mapPulse(int phase)
{
    return 0.5 + 0.5 * std::sin(0.2 * phase);
}

// Leaves the clip and anti-aliasing set on the painter, so the caller has to save before and
// restore after. On the flat map it changes nothing.
void clipToGlobeDisc(QPainter& canvas, const MapViewport& view)
{
    if (!view.globe)
        return;
    const double radius = globeRadiusOf(view);
    QPainterPath disc;
    disc.addEllipse(QPointF(view.width / 2.0, (view.height + kMapTopBarHeight) / 2.0), radius, radius);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setClipPath(disc);
}

bool isOnView(const MapViewport& view, float x, float y, float margin)
{
    // The margin widens the left, right and bottom edges but not the top, where y must be over 6.
    // A NaN coordinate fails the comparisons and counts as off view.
    return x > -margin && x < view.width + margin && y > 6.0f && y < view.height + margin;
}

bool WorldMapWindow::isOnScreen(float x, float y, float margin) const
{
    return isOnView(viewport(), x, y, margin);
}

QPainterPath geoPathOnView(const MapViewport& view, const std::vector<GeoPoint>& points, bool closed,
                           bool breakAtAntimeridian)
{
    QPainterPath path;
    // A point that is not visible lifts the pen, so the next visible one starts a new piece
    // instead of a line being drawn across the hidden stretch.
    bool penDown = false;
    bool havePrevious = false;
    double previousLon = 0.0;
    for (const GeoPoint& point : points) {
        float x = 0.0f;
        float y = 0.0f;
        const bool visible = projectOnView(view, point.lon, point.lat, x, y);
        // Going from longitude 179 to -179 is a difference of 358, over 180, so the line is broken
        // there rather than drawn across the whole flat map. The previous longitude is updated for
        // hidden points too.
        const bool jump = breakAtAntimeridian && havePrevious && std::fabs(point.lon - previousLon) > 180.0;
        if (!visible)
            penDown = false;
        else if (!penDown || jump) {
            path.moveTo(x, y);
            penDown = true;
        } else {
            path.lineTo(x, y);
        }
        previousLon = point.lon;
        havePrevious = true;
    }
    // closeSubpath acts on the last piece of a path that was broken up; a path with no line in it
    // is left alone.
    if (closed && !path.isEmpty())
        path.closeSubpath();
    return path;
}

QPainterPath WorldMapWindow::geoPath(const std::vector<GeoPoint>& points, bool closed, bool breakAtAntimeridian) const
{
    return geoPathOnView(viewport(), points, closed, breakAtAntimeridian);
}

void WorldMapWindow::fillBackground(QPainter& canvas, const QColor& background) const
{
    fillView(canvas, viewWidth, viewHeight, background);
}

void WorldMapWindow::replayBasePicture(QPainter& canvas) const
{
    if (!basePicture)
        return;
    canvas.save();
    // Pan is in view pixels, so it is applied before the scale; in the other order it would grow
    // with the zoom. drawnFlatBase must use the same order to give the same pixels.
    canvas.translate(panX, panY);
    const double s = flatScale();
    canvas.scale(s, s);
    paintFlatMapScene(canvas, *basePicture, s);
    canvas.restore();
}

bool WorldMapWindow::canKeepFlatBase(const QPainter& canvas) const
{
    // A copy gives the replay's pixels only where the replay would have covered the
    // same image from the same painter state.
    const QPaintDevice* device = canvas.device();
    // The cast to QImage below holds only for a device that is an image, so this test must come
    // first.
    if (device == nullptr || device->devType() != QInternal::Image)
        return false;
    const auto* target = static_cast<const QImage*>(device);
    return target->size() == viewPixelSize(viewport()) && target->devicePixelRatio() == framePixelRatio_
        && canvas.worldTransform().isIdentity() && !canvas.hasClipping() && canvas.opacity() == 1.0
        && canvas.compositionMode() == QPainter::CompositionMode_SourceOver;
}

QImage WorldMapWindow::drawnFlatBase(const FlatBaseKey& key)
{
    // Takes everything from the key and nothing from the window, which is what allows it to run on
    // a pool thread while the window goes on changing.
    MapViewport size;
    size.width = key.width;
    size.height = key.height;
    size.pixelRatio = key.pixelRatio;
    QImage image = viewImage(size, key.format);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::RenderHints::fromInt(int(key.renderHints)));
    fillView(painter, key.width, key.height, QColor::fromRgba(key.background));
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (key.picture) {
        painter.translate(key.panX, key.panY);
        painter.scale(key.scale, key.scale);
        paintFlatMapScene(painter, *key.picture, key.scale);
    }
    return image;
}

void WorldMapWindow::startFlatBaseDraw()
{
    // One draw in flight; a view that moved on meanwhile is drawn when it lands.
    flatBaseInFlight_ = true;
    // Copied because flatBaseWanted_ can be replaced while the pool is drawing; onFlatBaseDrawn
    // compares this copy with the wanted key of that moment.
    const FlatBaseKey key = flatBaseWanted_;
    runOnPool(this, [key] { return drawnFlatBase(key); }, [this, key](QImage image) { onFlatBaseDrawn(key, std::move(image)); });
}

void WorldMapWindow::onFlatBaseDrawn(const FlatBaseKey& key, QImage image)
{
    flatBaseInFlight_ = false;
    // A result for an outdated view is dropped and the latest wanted view is drawn instead. An
    // accepted one asks for a repaint, in which paintFlatBase can find an equal key and copy the
    // image unscaled.
    if (key == flatBaseWanted_) {
        keptBase_ = std::move(image);
        keptBaseKey_ = key;
        ++keptBaseRedraws_;
        requestRepaint();
    } else {
        startFlatBaseDraw();
    }
}

void WorldMapWindow::paintFlatBase(QPainter& canvas, const QColor& background)
{
    if (!canKeepFlatBase(canvas)) {
        fillBackground(canvas, background);
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        replayBasePicture(canvas);
        canvas.restore();
        return;
    }
    const auto* target = static_cast<const QImage*>(canvas.device());
    // The picture is part of the key, so a rebuilt base picture makes the kept image out of date
    // even in an unmoved view.
    const FlatBaseKey key{basePicture, viewWidth, viewHeight, framePixelRatio_, target->format(), panX, panY,
                          flatScale(), background.rgba(), canvas.renderHints().toInt()};
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    if (!keptBase_.isNull() && key == keptBaseKey_) {
        canvas.drawImage(QPoint(0, 0), keptBase_);
    } else if (!keptBase_.isNull() && keptBaseKey_.pixelRatio == key.pixelRatio && keptBaseKey_.format == key.format
               && keptBaseKey_.background == key.background
               && keptBaseKey_.renderHints == key.renderHints && keptBaseKey_.scale > 0.0) {
        // A full draw of the survey outlines takes longer than a frame at full screen, so
        // a moved, resized or recoloured view shows the kept image moved and scaled to it
        // until the pool has drawn the view itself.
        fillBackground(canvas, background);
        // A kept image at scale 2 and pan 10, shown at scale 3 and pan 0, gets ratio 1.5 and shift
        // 0 - 10 * 1.5 = -15.
        const double ratio = key.scale / keptBaseKey_.scale;
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        moveKeptImage(canvas, key.panX - keptBaseKey_.panX * ratio, key.panY - keptBaseKey_.panY * ratio, ratio);
        canvas.drawImage(QPoint(0, 0), keptBase_);
        flatBaseWanted_ = key;
        if (!flatBaseInFlight_)
            startFlatBaseDraw();
    } else if (keptBase_.isNull()) {
        // The first frame shows the background until the pool has drawn the map.
        fillBackground(canvas, background);
        flatBaseWanted_ = key;
        if (!flatBaseInFlight_)
            startFlatBaseDraw();
    } else {
        // Nothing kept fits (a new format, ratio or background): drawn now.
        flatBaseWanted_ = key;
        // The wanted key is already set to this view, so an older draw still in flight finds
        // itself outdated when it lands and cannot replace this image.
        keptBase_ = drawnFlatBase(key);
        keptBaseKey_ = key;
        ++keptBaseRedraws_;
        canvas.drawImage(QPoint(0, 0), keptBase_);
    }
    canvas.restore();
}

std::vector<double> WorldMapWindow::viewKey() const
{
    // keptImagePlacement reads these by position. Keep the order, and put values that belong to
    // one layer after them, as the callers do with push_back.
    return {double(viewWidth), double(viewHeight), flatZoom, panX, panY, globeMode ? 1.0 : 0.0,
            globeCenterLat, globeCenterLon, globeZoom, framePixelRatio_};
}

void WorldMapWindow::drawKeptLayer(QPainter& canvas, KeptLayer& layer, std::vector<double> key, bool opaque,
                                   std::function<QImage()> draw, bool clipped)
{
    // Shows the kept image of a layer and brings it up to date. With no image, or one of another
    // pixel ratio, it draws at once; with a different key it shows the old image and leaves the
    // new one to the pool; with an equal key it just blits. The painter's state is restored at the
    // end.
    const bool sized = layer.image.size() == viewPixelSize(viewport()) && layer.image.devicePixelRatio() == framePixelRatio_;
    canvas.save();
    if (opaque)
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
    // For a layer that already stays inside the disc, blitting without the clip path gives the
    // same picture for less work; the restore below brings the clip back.
    if (clipped)
        canvas.setClipping(false);
    const bool resizable = !layer.image.isNull() && layer.image.devicePixelRatio() == framePixelRatio_;
    if (!sized && !resizable) {
        // Calling an empty std::function throws. A caller may pass none after keptLayerHolds
        // returned true, because that implies an image of the right size and ratio, which does not
        // come here.
        layer.image = draw();
        layer.bands = opaque ? std::vector<BandExtent>{} : bandExtents(layer.image);
        layer.key = std::move(key);
        // Marking this key as wanted makes an older pool draw still in flight count as outdated
        // when it lands.
        layer.wanted = layer.key;
        layer.wantedDraw = std::move(draw);
        ++keptLayerRedraws_;
    } else if (layer.key != key) {
        // A moved view of the flat map, or a resized one, shows the kept image moved and
        // scaled to it; anything else shows as kept until the pool has drawn it.
        const std::optional<KeptPlacement> placement = keptImagePlacement(layer.key, key);
        if (placement && (!opaque || !sized)) {
            // A moved or shrunken opaque image may not cover the view, so the rest is filled with
            // the colour of its top left pixel. An opaque image of the right size is shown in
            // place instead, without moving.
            if (opaque)
                fillView(canvas, viewWidth, viewHeight, layer.image.pixelColor(0, 0));
            moveKeptImage(canvas, placement->dx, placement->dy, placement->ratio);
        }
        // A caller that found its request already wanted passes no drawing.
        if (draw) {
            layer.wanted = std::move(key);
            layer.wantedDraw = std::move(draw);
        }
        // While a draw is in flight the request just waits in wanted and wantedDraw, where a later
        // one overwrites it, so a fast drag does not queue up a draw per frame.
        if (!layer.inFlight && layer.wantedDraw)
            startKeptLayerDraw(layer);
    }
    // Only what each band of a transparent layer holds is blended.
    const double r = framePixelRatio_;
    const int bandHeight = int(std::lround(kBlitBandRows * r));
    for (int band = 0, top = 0; top < layer.image.height(); ++band, top += bandHeight) {
        // The last band may be shorter: 1000 rows in bands of 64 make 15 full bands and one of 40.
        const int rows = std::min(bandHeight, layer.image.height() - top);
        int left = 0;
        int right = layer.image.width();
        if (!layer.bands.empty()) {
            if (std::size_t(band) >= layer.bands.size() || layer.bands[std::size_t(band)].right <= layer.bands[std::size_t(band)].left)
                continue;
            left = layer.bands[std::size_t(band)].left;
            right = layer.bands[std::size_t(band)].right;
        }
        // The source is in device pixels and the target in logical ones, so dividing by the ratio
        // copies pixel for pixel. At ratio 2 the second band starts at source row 128 and is drawn
        // at y 64.
        const QRectF source(left, top, right - left, rows);
        canvas.drawImage(QRectF(source.topLeft() / r, source.size() / r), layer.image, source);
    }
    canvas.restore();
}

bool WorldMapWindow::keptLayerHolds(const KeptLayer& layer, const std::vector<double>& key) const
{
    // Also true when the key is merely wanted and the image on show is older. Its drawing is
    // already requested, so the caller can skip preparing another.
    return layer.image.size() == viewPixelSize(viewport()) && layer.image.devicePixelRatio() == framePixelRatio_
        && (layer.key == key || layer.wanted == key);
}

void WorldMapWindow::startKeptLayerDraw(KeptLayer& layer)
{
    // One draw in flight per layer; a request that came meanwhile is drawn when it lands.
    layer.inFlight = true;
    const std::vector<double> key = layer.wanted;
    runOnPool(this, [draw = layer.wantedDraw] {
        KeptImage kept;
        kept.image = draw();
        kept.bands = bandExtents(kept.image);
        return kept;
    }, [this, &layer, key](KeptImage kept) {
        layer.inFlight = false;
        if (key == layer.wanted) {
            layer.image = std::move(kept.image);
            layer.bands = std::move(kept.bands);
            layer.key = key;
            ++keptLayerRedraws_;
            requestRepaint();
        } else if (layer.key != layer.wanted) {
            // Reached when the result is outdated and the wanted image is not the kept one. If
            // drawKeptLayer has drawn the wanted image itself in the meantime, both keys are equal
            // and nothing is started.
            startKeptLayerDraw(layer);
        }
    });
}

void WorldMapWindow::renderScene(QPainter& canvas)
{
    // Set before anything is painted, because viewKey, canKeepFlatBase and drawKeptLayer all
    // compare against this ratio.
    framePixelRatio_ = canvas.device() != nullptr ? canvas.device()->devicePixelRatio() : 1.0;
    if (!viewFitted) {
        // A restored pan is dropped: the view is fitted to the current size.
        flatZoom = std::clamp(flatZoom, 1.0, 8.0);
        panX = 0.0;
        panY = 0.0;
        clampPan();
        viewFitted = true;
    }
    // Must come before the base is painted, since paintFlatBase puts the picture into its key.
    if (basePictureDirty || !basePicture)
        rebuildBasePicture();
    // Pulse and time are taken once, so layers that read them show the same moment throughout a
    // frame.
    framePulse_ = mapPulse(pulsePhase);
    frameNowMs_ = mapNowMs();

    const double radius = globeRadius();
    const QPointF centre(viewWidth / 2.0, (viewHeight + kMapTopBarHeight) / 2.0);
    if (globeMode) {
        chooseGlobeGeometry();
        // Falls back to the coarse outlines when the fine ones are wanted but the list is empty.
        const SharedCountries& chosen = globeFineGeometry && !countriesFine.empty() ? countriesFine : countriesCoarse;
        const std::vector<CountryShape>& countries = chosen;
        // The drawing captures this shared pointer, so the outlines stay alive on the pool even if
        // the window takes on new country lists.
        globeCountries_ = chosen.shared();
        std::vector<QRgb> fills = globeFills(countries);
        std::vector<double> key = viewKey();
        key.push_back(isLightTheme() ? 1.0 : 0.0);
        key.push_back(globeFineGeometry ? 1.0 : 0.0);
        key.push_back(double(countries.size()));
        // Any change in a country's colour changes the hash and so asks for a new globe image.
        // This has to read the fills before they are moved into the drawing below.
        appendHash(key, QByteArray(reinterpret_cast<const char*>(fills.data()), qsizetype(fills.size() * sizeof(QRgb))));
        drawKeptLayer(canvas, keptGlobe_, std::move(key), true,
                      [view = viewport(), palette = mapPalette(), background = sceneBackground(),
                       outlines = globeCountries_, fills = std::move(fills)] {
                          QImage image = viewImage(view);
                          QPainter painter(&image);
                          paintGlobeBase(painter, view, palette, background, *outlines, fills);
                          return image;
                      });
        canvas.setRenderHint(QPainter::Antialiasing, true);
        // The clip holds for every layer up to the labels; the rim and the chrome are outside it.
        canvas.save();
        QPainterPath disc;
        disc.addEllipse(centre, radius, radius);
        canvas.setClipPath(disc);
    } else if (!basePicture) {
        fillBackground(canvas, sceneBackground());
    } else {
        paintFlatBase(canvas, sceneBackground());
    }
    canvas.setRenderHint(QPainter::Antialiasing, true);

    drawAreaOverlays(canvas);
    drawDayNight(canvas);
    drawFixedLayers(canvas);
    drawPointLineOverlays(canvas);
    drawCountryLabels(canvas);

    if (globeMode) {
        // Ends the disc clip from the save in the globe branch above; without it the rim would be
        // cut along its middle and the panels would be cut to the disc.
        canvas.restore();
        canvas.save();
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor(0x5a, 0x90, 0xe0, 85), 1.2));
        canvas.drawEllipse(centre, radius, radius);
        canvas.restore();
    }

    // From here on, order is stacking order: a later call paints over an earlier one, which leaves
    // the search overlay on top.
    drawTopBar(canvas);
    drawLayerPanel(canvas);
    drawCountryHoverBox(canvas);
    drawTradeFlows(canvas);
    drawCotChips(canvas);
    drawIndexCallouts(canvas);
    drawNewsPins(canvas);
    drawMarketSessions(canvas);
    drawMacroStrip(canvas);
    drawChoroplethLegend(canvas);
    drawMacroBrief(canvas);
    drawCountryCard(canvas);
    paintSignalsPanel(canvas);
    drawMarketsRibbon(canvas);
    drawTimeMachineBar(canvas);
    paintHoverCard(canvas);
    drawSignalCards(canvas);
    drawSearchOverlay(canvas);
}


void WorldMapWindow::drawDayNight(QPainter& canvas)
{
    // The remainder is taken twice so that times before 1970 also round down: 90000 ms becomes
    // 60000, and -1 ms becomes -60000, where a single remainder would give 0.
    if (!showDayNight)
        return;
    // The shade of a cell moves by a level about every half minute, so the layer follows
    // the clock in whole minutes and is drawn again once a minute on a still view.
    const int64_t clockMs = frameNowMs_ - (frameNowMs_ % kNightClockStepMs + kNightClockStepMs) % kNightClockStepMs;
    std::vector<double> key = viewKey();
    // The minute comes after the view entries, so the shade of the minute before still pans and
    // zooms with the flat map until the new one is drawn.
    key.push_back(double(clockMs));
    key.push_back(isLightTheme() ? 1.0 : 0.0);
    // On the globe only cells whose corners are all in view are shaded: inside the disc.
    drawKeptLayer(canvas, keptNight_, std::move(key), false, [view = viewport(), clockMs, palette = mapPalette()] {
        QImage image = viewImage(view);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintDayNight(painter, view, clockMs, palette);
        return image;
    }, true);
}

namespace {

void paintDayNight(QPainter& canvas, const MapViewport& view, int64_t clockMs, const MapPalette& palette)
{
    const SubsolarPoint sun = subsolarPoint(clockMs);
    // Each grid corner is projected once, and only when a night cell needs it.
    struct Corner {
        QPointF at;
        bool visible = false;
        bool done = false;
    };
    // Cells need one more corner than there are rows and columns: 60 * 121 = 7260. The vector is
    // not resized afterwards, which keeps the pointers taken in quad valid.
    std::vector<Corner> corners(std::size_t((kDayNightRows + 1) * (kDayNightColumns + 1)));
    const auto corner = [&](int row, int column) -> const Corner& {
        Corner& c = corners[std::size_t(row * (kDayNightColumns + 1) + column)];
        if (!c.done) {
            float x = 0.0f;
            float y = 0.0f;
            c.visible = projectOnView(view, -180.0 + kDayNightCellDeg * column, kDayNightFirstLat + kDayNightCellDeg * row, x, y);
            c.at = QPointF(x, y);
            c.done = true;
        }
        return c;
    };

    // Cells of one shade tile without overlapping, so each shade is filled once as one
    // path; without anti-aliasing neighbouring cells leave no seam between them.
    std::map<QRgb, QPainterPath> shades;
    for (int row = 0; row < kDayNightRows; ++row) {
        // The shade is judged at the middle of a cell, half of its 3 degrees from the edge: the
        // first row spans -88 to -85 and is judged at -86.5.
        const double latCentre = kDayNightFirstLat + kDayNightCellDeg * row + 1.5;
        for (int column = 0; column < kDayNightColumns; ++column) {
            const double lonCentre = -180.0 + kDayNightCellDeg * column + 1.5;
            const QColor shade = dayNightShade(solarElevationDeg(sun, lonCentre, latCentre), palette);
            // Day cells leave before their corners are asked for, which saves the projection of
            // about half the grid.
            if (shade.alpha() == 0)
                continue;
            const Corner* quad[4] = {&corner(row, column), &corner(row, column + 1), &corner(row + 1, column + 1),
                                     &corner(row + 1, column)};
            if (view.globe && !(quad[0]->visible && quad[1]->visible && quad[2]->visible && quad[3]->visible))
                continue;
            // The bounding box of the four corners, to drop cells that lie wholly outside the view
            // or behind the top bar.
            double x0 = quad[0]->at.x(), x1 = x0, y0 = quad[0]->at.y(), y1 = y0;
            for (const Corner* c : quad) {
                x0 = std::min(x0, c->at.x());
                x1 = std::max(x1, c->at.x());
                y0 = std::min(y0, c->at.y());
                y1 = std::max(y1, c->at.y());
            }
            if (x1 < -10.0 || x0 > view.width + 10.0 || y1 < kMapTopBarHeight || y0 > view.height + 10.0)
                continue;
            QPainterPath& path = shades[shade.rgba()];
            path.moveTo(quad[0]->at);
            path.lineTo(quad[1]->at);
            path.lineTo(quad[2]->at);
            path.lineTo(quad[3]->at);
            path.closeSubpath();
        }
    }
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (auto& [rgba, path] : shades) {
        // Under the default odd-even rule a spot covered by two cells of one path would come out
        // empty; the winding rule keeps it filled, as the cells are traced in one corner order.
        path.setFillRule(Qt::WindingFill);
        canvas.fillPath(path, QColor::fromRgba(rgba));
    }
    canvas.restore();
}

} // namespace

void WorldMapWindow::drawTradeFlows(QPainter& canvas)
{
    if (!showTradeFlows || tradeFlows.empty())
        return;
    // Wide anti-aliased strokes cost the raster engine about half a millisecond each.
    std::vector<double> key = viewKey();
    key.push_back(isLightTheme() ? 1.0 : 0.0);
    // Hashes the raw bytes of the flows, so any changed value asks for a new image. This relies on
    // TradeFlow holding its values directly; data behind a pointer would be compared by address.
    appendHash(key, QByteArray(reinterpret_cast<const char*>(tradeFlows.data()),
                               qsizetype(tradeFlows.size() * sizeof(TradeFlow))));
    drawKeptLayer(canvas, keptFlows_, std::move(key), false, [view = viewport(), flows = tradeFlows] {
        QImage image = viewImage(view);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintTradeFlows(painter, view, flows);
        return image;
    });
}

namespace {

void paintTradeFlows(QPainter& canvas, const MapViewport& view, const std::vector<TradeFlow>& tradeFlows)
{
    // Starting at 1 keeps the division below away from zero when every value is zero or not
    // finite.
    double maxValue = 1.0;
    for (const TradeFlow& flow : tradeFlows)
        if (std::isfinite(flow.exportsUsd))
            maxValue = std::max(maxValue, flow.exportsUsd);
    const QRectF screen(0.0, 0.0, view.width, view.height);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(Qt::NoBrush);
    for (const TradeFlow& flow : tradeFlows) {
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        const bool aVisible = projectOnView(view, flow.from.lon, flow.from.lat, ax, ay);
        const bool bVisible = projectOnView(view, flow.to.lon, flow.to.lat, bx, by);
        // On the globe both ends must be visible. On the flat map a flow spanning more than 70
        // percent of the width is dropped: at width 1000, ends 701 pixels apart are not joined.
        if (view.globe ? !(aVisible && bVisible) : std::fabs(ax - bx) > view.width * 0.7)
            continue;
        // A value that is not finite gets weight 0 and is then dropped with the flows under 5
        // percent of the largest.
        const double g = std::isfinite(flow.exportsUsd) ? std::clamp(flow.exportsUsd / maxValue, 0.0, 1.0) : 0.0;
        if (g < 0.05)
            continue;
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length = std::hypot(dx, dy);
        QPointF control((ax + bx) / 2.0, (ay + by) / 2.0);
        // Ends closer than a pixel keep a straight line, which also avoids dividing by zero.
        // Otherwise the control point moves sideways by 18 percent of the length: from (0,0) to
        // (100,0) it is (50,18) and the curve bows 9 pixels. The return flow bows to the other
        // side, so a pair does not overlap.
        if (length > 1.0)
            control += QPointF(-dy, dx) / length * (0.18 * length);
        // The curve lies inside the triangle of its ends and control point.
        const QRectF hull = QRectF(QPointF(std::min({double(ax), double(bx), control.x()}),
                                           std::min({double(ay), double(by), control.y()})),
                                   QPointF(std::max({double(ax), double(bx), control.x()}),
                                           std::max({double(ay), double(by), control.y()})))
                                .adjusted(-3.0, -3.0, 3.0, 3.0);
        // The hull was widened by 3 pixels, more than half the widest stroke of 2.2, so an arc
        // just outside the view whose edge would still show is kept.
        if (!hull.intersects(screen))
            continue;
        QPainterPath arc(QPointF(ax, ay));
        arc.quadTo(control, QPointF(bx, by));
        QColor colour = QColor::fromRgba(kTradeFlowBlue);
        // Weight 0.5 gives opacity 40 + 88 = 128 and a stroke of 1.3; the full weight gives 216
        // and 2.2. Flows under 0.15 share one faint level.
        colour.setAlpha(g < 0.15 ? 24 : 40 + int(176.0 * g));
        canvas.strokePath(arc, QPen(colour, g * 1.8 + 0.4));
    }
    canvas.restore();
}

} // namespace

void WorldMapWindow::drawCotChips(QPainter& canvas)
{
    if (!showPositioning)
        return;
    const SkFont font = mapFont(9.5f);
    canvas.save();
    canvas.setPen(Qt::NoPen);
    for (const PositioningMarker& marker : positioningMarkers) {
        if (!marker.hasPositioning || !std::isfinite(marker.netRatio))
            continue;
        float x = 0.0f;
        float y = 0.0f;
        project(marker.lon, marker.lat, x, y);
        if (x < -30.0f || x > viewWidth + 30.0f || y < kMapTopBarHeight || y > viewHeight + 10.0f)
            continue;
        const double v = marker.netRatio;
        // Strength saturates at a ratio of 0.4. A ratio of 0.2 gives k = 0.5 and opacity 136 + 48
        // = 184, within a range of 136 to 232.
        const double k = std::min(std::fabs(v), 0.4) / 0.4;
        const int alpha = 136 + int(96.0 * k);
        const QColor colour = QColor::fromRgba(v >= 0.0 ? skPositiveColor(alpha) : skNegativeColor(alpha));
        // The percentage is cut, not rounded: 0.256 shows +25% and -0.256 shows -25%, the minus
        // coming from the number itself. Passing all three parts in one arg call keeps a percent
        // sign inside the symbol from being taken for a placeholder.
        const QString label = QStringLiteral("%1 %2%3%").arg(marker.symbol, v >= 0.0 ? QStringLiteral("+") : QString(),
                                                            QString::number(int(std::trunc(v * 100.0))));
        const float w = mapTextWidth(font, label);
        canvas.fillRect(QRectF(x - (w + 12.0f) / 2.0f, y - 7.5f, w + 12.0f, 15.0f), colour);
        drawMapText(canvas, label, x - w / 2.0f, y + 3.5f, font, QColor::fromRgba(kChipText));
    }
    canvas.restore();
}

void WorldMapWindow::drawNewsPins(QPainter& canvas)
{
    if (!showNewsPins)
        return;
    // Runs from 0 to 1, taking the ring's radius from 4 to 6 and its opacity from 64 to 176.
    const double m = std::sin(pulsePhase * 0.13) * 0.5 + 0.5;
    const QColor accent = uiPalette().accent;
    QColor ring = accent;
    ring.setAlpha(64 + int(112.0 * m));
    const double radius = m * 2.0 + 4.0;
    // Every pin of a frame looks the same: drawn once, then stamped at each place, which
    // costs a fraction of two anti-aliased ellipses a pin.
    const int half = int(std::ceil(radius + 1.2));
    MapViewport spriteView;
    spriteView.width = 2 * half + 1;
    spriteView.height = 2 * half + 1;
    spriteView.pixelRatio = framePixelRatio_;
    QImage sprite = viewImage(spriteView);
    sprite.fill(Qt::transparent);
    {
        // The inner block ends this painter before the sprite is used as a source below.
        QPainter pin(&sprite);
        pin.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(half + 0.5, half + 0.5);
        pin.setPen(QPen(ring, 1.2));
        pin.setBrush(Qt::NoBrush);
        pin.drawEllipse(centre, radius, radius);
        pin.setPen(Qt::NoPen);
        pin.setBrush(accent);
        pin.drawEllipse(centre, 1.8, 1.8);
    }
    for (auto it = eventSeverity.constBegin(); it != eventSeverity.constEnd(); ++it) {
        // The negated test also drops a NaN severity. A pin needs a headline and a known centroid
        // as well.
        if (!(it.value() >= 0.5) || !eventHeadline.contains(it.key()))
            continue;
        const auto centroid = countryCentroids.constFind(it.key());
        if (centroid == countryCentroids.constEnd())
            continue;
        float x = 0.0f;
        float y = 0.0f;
        if (!project(centroid->lon, centroid->lat, x, y) || x < 0.0f || x > viewWidth || y < kMapTopBarHeight
            || y > viewHeight)
            continue;
        // Rounded down to whole logical pixels, so that a whole-number pixel ratio stamps the
        // sprite without resampling it.
        canvas.drawImage(QPointF(std::floor(x) - half, std::floor(y) - half), sprite);
    }
}

void WorldMapWindow::drawCountryLabels(QPainter& canvas)
{
    if ((globeMode ? globeZoom : flatZoom) < kLabelMinZoom)
        return;
    // Anchors are computed once per country list. The buffer's address and the count stand for the
    // list's identity, and a change in either rebuilds them; they stay index for index with
    // countriesFine.
    if (labelAnchorsSource_ != countriesFine.data() || labelAnchors_.size() != countriesFine.size()) {
        labelAnchors_.clear();
        for (const CountryShape& country : countriesFine)
            labelAnchors_.push_back(countryAnchor(country));
        labelAnchorsSource_ = countriesFine.data();
    }
    const SkFont font = mapFont(10.0f);
    std::vector<QRectF> placed;
    for (std::size_t i = 0; i < countriesFine.size(); ++i) {
        const CountryShape& country = countriesFine[i];
        if (country.name.isEmpty())
            continue;
        float x = 0.0f;
        float y = 0.0f;
        if (!project(labelAnchors_[i].lon, labelAnchors_[i].lat, x, y)
            || x < 4.0f || x > viewWidth - 4.0f || y < 32.0f || y > viewHeight - 4.0f)
            continue;
        const float w = mapTextWidth(font, country.name);
        const float left = x - w / 2.0f;
        // The box is measured from the baseline y: 9 pixels up, 4 down and 2 on either side of the
        // text.
        const QRectF box(left - 2.0f, y - 9.0f, w + 4.0f, 13.0f);
        // First come, first served: a label that touches one already placed is left out, so the
        // order of countriesFine decides which country keeps its name in a crowded area.
        if (std::any_of(placed.begin(), placed.end(), [&box](const QRectF& other) { return other.intersects(box); }))
            continue;
        placed.push_back(box);
        // The shadow goes first, one pixel down and right, so the text lies over it.
        drawMapText(canvas, country.name, left + 1.0f, y + 1.0f, font, QColor::fromRgba(kLabelShadow));
        drawMapText(canvas, country.name, left, y, font, QColor::fromRgba(kLabelText));
    }
}

QString WorldMapWindow::facilityTickerAt(QPointF point, const std::vector<SiteMarker>& facilities) const
{
    // The first site in list order wins, not the nearest. A site within reach whose tag has no
    // ticker does not end the search, so one beneath it can still answer; with no match the result
    // is empty.
    for (const SiteMarker& site : facilities) {
        float x = 0.0f;
        float y = 0.0f;
        project(site.lon, site.lat, x, y);
        if (std::fabs(x - point.x()) > kFacilityHitPx || std::fabs(y - point.y()) > kFacilityHitPx)
            continue;
        const QString ticker = operatorTickers.value(site.tag);
        if (!ticker.isEmpty())
            return ticker;
    }
    return {};
}

} // namespace veltrane
