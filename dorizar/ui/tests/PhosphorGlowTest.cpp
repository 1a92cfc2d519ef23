/*
 * Checks the glow by painting text and halos onto plain images and comparing pixels. A text glow
 * is a blurred, tinted image, kept in a cache and added over what is already painted; a halo is
 * drawn as rings around a rectangle. The environment, the stored settings and the caller's
 * strength together decide whether anything is drawn. Settings are cached too, so a stored change
 * has to be followed by resetPhosphorCaches() before it is sure to show.
 */
#include "ui/PhosphorGlow.h"

#include "StyleTestSupport.h"
#include "services/SettingsBehind.h"
#include "services/tests/HeldSettingsWriter.h"
#include "ui/UiPrefs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Every test starts with the effect allowed by the environment, default settings and
// empty caches.
class PhosphorGlowTest : public ::testing::Test {
protected:
    PhosphorGlowTest()
    {
        test::styleTestApp();
        testing_support::TestSettings settings;
        // The keys are removed rather than written, so the code's own defaults apply.
        for (const char* key : {kPhosphorKey, kPhosphorIntensityKey, kMinimalModeKey})
            settings.remove(QLatin1String(key));
        // A run on the offscreen platform would suppress the glow, so the environment's verdict is
        // overridden. The caches are cleared last, after everything they may depend on has been
        // set.
        overridePhosphorSuppressedForTest(false);
        resetPhosphorCaches();
    }
    ~PhosphorGlowTest() override
    {
        // An empty override hands the decision back to the environment for tests outside this
        // fixture.
        overridePhosphorSuppressedForTest(std::nullopt);
        resetPhosphorCaches();
    }

    // Stores one setting and makes it count at once: sync() gets the value to the file before the
    // reset, so the next read of the settings finds it there.
    static void store(const char* key, const QVariant& value)
    {
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(key), value);
        settings.sync();
        resetPhosphorCaches();
    }
};

// A size in pixels keeps the text boxes independent of the screen's resolution, which a size in
// points would not.
QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

QImage blankImage(int width, int height, const QColor& fill = Qt::black)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QImage paintedWith(const std::function<void(QPainter&)>& paint, const QColor& fill = Qt::black)
{
    QImage image = blankImage(240, 80, fill);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// The defaults describe a short label that does get a glow, so a test changes just the argument it
// is about.
QImage glowedText(const QString& text, int flags = Qt::AlignCenter, const QColor& colour = Qt::white,
                  const QFont& font = pixelFont(8), double strength = 1.0)
{
    return paintedWith(
        [&](QPainter& p) { drawPhosphorText(&p, QRectF(0, 0, 240, 80), flags, text, font, colour, strength); });
}

QImage haloed(const QRectF& rect, const QColor& colour = Qt::white)
{
    return paintedWith([&](QPainter& p) { drawPhosphorHalo(&p, rect, colour, 1.0); });
}

// The stored premultiplied value (QImage::pixel may convert it).
QRgb rawPixel(const QImage& image, int x, int y)
{
    // Reading a scan line as QRgb values works only for formats with 32 bits per pixel, such as
    // the premultiplied one used by blankImage().
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The comparison is with a black image, so this is meaningful only for pictures painted on the
// default fill.
bool anyLit(const QImage& image)
{
    return image != blankImage(image.width(), image.height());
}

// The box around every pixel that differs from black.
QRect litBounds(const QImage& image)
{
    // A null rectangle united with another gives the other, so the first lit pixel starts the
    // bounds and an unlit image returns a null rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(PhosphorSuppressionTest, FollowsTheEnvironment)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> variables;
        bool suppressed;
    };
    // A screenshot selector needs both the VELTRANE_ prefix and SHOT at the end of its name:
    // VELTRANE_PANELSHOT suppresses the glow, while VELTRANE_SHOTS_DIR and MY_SCREENSHOT do not.
    // VELTRANE_PHOSPHOR outranks all of these by being present, even when it is empty.
    const Case cases[] = {
        {"desktop run", {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"offscreen platform", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {"offscreen in any case", {{"QT_QPA_PLATFORM", "OffScreen"}}, true},
        {"silent run", {{"VELTRANE_SILENT", "1"}}, true},
        {"screenshot selector", {{"VELTRANE_PANELSHOT", "out.png"}}, true},
        {"self-test selector", {{"VELTRANE_JOURNALTEST", "1"}}, false},
        {"SHOT inside the name", {{"VELTRANE_SHOTS_DIR", "x"}}, false},
        {"SHOT without the prefix", {{"MY_SCREENSHOT", "x"}}, false},
        {"forced on beats harness and offscreen",
         {{"VELTRANE_PHOSPHOR", "1"}, {"VELTRANE_SILENT", "1"}, {"QT_QPA_PLATFORM", "offscreen"}},
         false},
        {"forced on by an empty value", {{"VELTRANE_PHOSPHOR", ""}, {"VELTRANE_CHARTSHOT", "a.png"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment starts empty and holds only the row's variables, so the one the tests
        // run in has no influence.
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.insert(QLatin1String(name), QLatin1String(value));
        EXPECT_EQ(phosphorSuppressedIn(environment), c.suppressed);
    }
}

TEST_F(PhosphorGlowTest, SettingsReadDefaultsAndClampIntensity)
{
    struct Case {
        const char* name;
        QVariant intensity; // invalid: unset
        double expected;
    };
    // The setting is a percentage and the result a fraction held within 0 to 1, so 250 becomes 1.0
    // and -10 becomes 0.0. Text that is no number counts as 0, not as the default of 0.55, which
    // applies only when the key is missing.
    const Case cases[] = {
        {"unset", QVariant(), 0.55},
        {"percent", QVariant(80), 0.8},
        {"percent as text", QVariant(QStringLiteral("30")), 0.3},
        {"above range", QVariant(250), 1.0},
        {"below range", QVariant(-10), 0.0},
        {"not a number", QVariant(QStringLiteral("bright")), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.remove(QLatin1String(kPhosphorIntensityKey));
        if (c.intensity.isValid())
            settings.setValue(QLatin1String(kPhosphorIntensityKey), c.intensity);
        settings.sync();
        resetPhosphorCaches();
        EXPECT_DOUBLE_EQ(phosphorSettings().intensity, c.expected);
    }
    // The last row left an intensity of zero behind, and the effect still reads as enabled: the
    // switch and the strength are separate values.
    EXPECT_TRUE(phosphorSettings().enabled);
    EXPECT_FALSE(phosphorSettings().minimal);
    store(kMinimalModeKey, true);
    EXPECT_TRUE(phosphorSettings().minimal);
}

TEST_F(PhosphorGlowTest, BlurRadiusAndHaloRingsFollowTheirSizes)
{
    // The radius grows with the height but not in proportion: a height of 6 still gets 2, while 40
    // gets 8.
    EXPECT_EQ(glowBlurRadius(12), 3);
    EXPECT_EQ(glowBlurRadius(40), 8);
    EXPECT_EQ(glowBlurRadius(6), 2);
    EXPECT_EQ(glowBlurRadius(20), 4);

    EXPECT_EQ(haloRingCount(QRectF(0, 0, 5, 5)), 8);
    EXPECT_EQ(haloRingCount(QRectF(0, 0, 1, 1)), 3);
    // The shorter side governs: a 300 by 4 strip gets 6 rings, fewer than the 8 of a 5 by 5
    // square. Growth also flattens, since 100 by 100 gets only 10.
    EXPECT_EQ(haloRingCount(QRectF(0, 0, 300, 4)), 6);
    EXPECT_EQ(haloRingCount(QRectF(0, 0, 100, 100)), 10);
}

TEST_F(PhosphorGlowTest, NothingIsDrawnOrBuiltWhileTheEffectIsOff)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        double strength;
        bool drawn;
    };
    // The caller's strength is multiplied by the stored intensity. The last two rows set that to
    // 100 percent, so the product equals the strength: 0.02 is still nothing, while 0.05 * 16 =
    // 0.8 rounds to one sixteenth and is drawn.
    const Case cases[] = {
        {"defaults", [] {}, 1.0, true},
        {"setting off", [] { store(kPhosphorKey, false); }, 1.0, false},
        {"minimal mode", [] { store(kMinimalModeKey, true); }, 1.0, false},
        {"intensity zero", [] { store(kPhosphorIntensityKey, 0); }, 1.0, false},
        {"suppressed run", [] { overridePhosphorSuppressedForTest(true); }, 1.0, false},
        {"effective strength at the floor", [] { store(kPhosphorIntensityKey, 100); }, 0.02, false},
        {"one sixteenth of strength", [] { store(kPhosphorIntensityKey, 100); }, 0.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored settings outlive a row, so each one starts by removing what the row before it
        // wrote; otherwise the glow would stay off after the first row that disables it.
        for (const char* key : {kPhosphorKey, kPhosphorIntensityKey, kMinimalModeKey})
            testing_support::TestSettings().remove(QLatin1String(key));
        overridePhosphorSuppressedForTest(false);
        resetPhosphorCaches();
        c.arrange();

        const QImage text = glowedText(QStringLiteral("LIVE"), Qt::AlignCenter, Qt::white, pixelFont(8), c.strength);
        const QImage halo = paintedWith(
            [&](QPainter& p) { drawPhosphorHalo(&p, QRectF(100, 30, 20, 10), Qt::white, c.strength); });
        EXPECT_EQ(anyLit(text), c.drawn);
        EXPECT_EQ(anyLit(halo), c.drawn);
        // Text and halo have both been painted by now, yet there is one entry at most: only the
        // text glow is cached. A disabled effect must not build an image either.
        EXPECT_EQ(phosphorGlowCacheSize(), c.drawn ? 1u : 0u);
    }
}

TEST_F(PhosphorGlowTest, LongMultiLineOrWrappedTextsGetNoGlow)
{
    struct Case {
        const char* name;
        QString text;
        int flags;
        QColor colour;
        QFont font;
        bool drawn;
    };
    // The limit is 48 characters. Those two rows use a narrow letter at 6 pixels, so that the
    // length decides and not the width of the text. The last row's 120 pixel font cannot fit the
    // canvas height of 80.
    const Case cases[] = {
        {"48 characters", QString(48, QLatin1Char('i')), Qt::AlignCenter, Qt::white, pixelFont(6), true},
        {"49 characters", QString(49, QLatin1Char('i')), Qt::AlignCenter, Qt::white, pixelFont(6), false},
        {"line feed", QStringLiteral("BID\nASK"), Qt::AlignCenter, Qt::white, pixelFont(8), false},
        {"empty", QString(), Qt::AlignCenter, Qt::white, pixelFont(8), false},
        {"word wrap", QStringLiteral("LIVE"), Qt::AlignCenter | Qt::TextWordWrap, Qt::white, pixelFont(8), false},
        {"wrap anywhere", QStringLiteral("LIVE"), Qt::AlignCenter | Qt::TextWrapAnywhere, Qt::white, pixelFont(8),
         false},
        {"invalid colour", QStringLiteral("LIVE"), Qt::AlignCenter, QColor(), pixelFont(8), false},
        {"taller than its rectangle", QStringLiteral("LIVE"), Qt::AlignCenter, Qt::white, pixelFont(120), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPhosphorCaches();
        EXPECT_EQ(anyLit(glowedText(c.text, c.flags, c.colour, c.font)), c.drawn);
    }
}

TEST_F(PhosphorGlowTest, BoxesWiderThan480PixelsGetNoGlow)
{
    const QFont font = pixelFont(48);
    const QString text = QStringLiteral("MARKET DEPTH LADDER");
    // The width depends on the installed font, so it is measured and asserted; with a narrow font
    // the test would otherwise check nothing.
    const double width = QFontMetricsF(font).boundingRect(text).width();
    ASSERT_GT(width, 480.0) << "the label must be wider than the limit for this test";

    const QImage image = [&] {
        QImage wide = blankImage(1200, 80);
        QPainter p(&wide);
        // The rectangle is 1200 pixels wide and has room for the label, so the glow is refused for
        // the width of the text box and not for a lack of space.
        drawPhosphorText(&p, QRectF(0, 0, 1200, 80), Qt::AlignCenter, text, font, Qt::white, 1.0);
        return wide;
    }();
    EXPECT_EQ(image, blankImage(1200, 80));
}

TEST_F(PhosphorGlowTest, GlowImageIsPaddedTintedAndPeaksAtSixtyPercentOfTheStrength)
{
    const int radius = 3;
    const QFont font = pixelFont(12);
    const GlowImage glow = buildGlowImage(QStringLiteral("H"), font, QColor(255, 0, 0), radius, 0.5, Qt::AlignLeft);
    ASSERT_FALSE(glow.image.isNull());
    EXPECT_EQ(glow.pad, 3 * radius + 2);

    // The text is measured in a rectangle far larger than it needs, so the box is the natural size
    // of the letter. The image adds the pad on both sides: 2 * (3 * 3 + 2) = 22 pixels, the same
    // as 6 * 3 + 4.
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft, QStringLiteral("H"));
    EXPECT_EQ(glow.image.width(), static_cast<int>(std::ceil(box.width())) + 6 * radius + 4);
    EXPECT_EQ(glow.image.height(), static_cast<int>(std::ceil(box.height())) + 6 * radius + 4);

    int peak = 0;
    for (int y = 0; y < glow.image.height(); ++y) {
        for (int x = 0; x < glow.image.width(); ++x) {
            const QRgb pixel = rawPixel(glow.image, x, y);
            peak = std::max(peak, qAlpha(pixel));
            // In premultiplied form a full red channel equals the alpha, and the other two stay
            // zero at any coverage. This holds only for the raw values, as pixel() may undo the
            // multiplication.
            ASSERT_EQ(qRed(pixel), qAlpha(pixel)) << "premultiplied red at " << x << "," << y;
            ASSERT_EQ(qGreen(pixel), 0);
            ASSERT_EQ(qBlue(pixel), 0);
        }
    }
    // The strongest pixel is scaled to 60 percent of the strength whatever the blur left over: 0.5
    // * 0.6 * 255 = 76.5, rounded to 77.
    EXPECT_EQ(peak, static_cast<int>(std::lround(0.5 * 0.6 * 255)));
    // The pad is wider than the blur reaches, so no glow is cut off at the edges.
    for (int x = 0; x < glow.image.width(); ++x) {
        EXPECT_EQ(qAlpha(rawPixel(glow.image, x, 0)), 0);
        EXPECT_EQ(qAlpha(rawPixel(glow.image, x, glow.image.height() - 1)), 0);
    }
}

TEST_F(PhosphorGlowTest, GlowIsAddedAroundTheTextBox)
{
    store(kPhosphorIntensityKey, 100);
    const QFont font = pixelFont(14);
    const QRectF rect(20, 10, 200, 60);
    const QString text = QStringLiteral("FILLED");
    // A grey base tells adding from covering: red painted over it in the normal way would lower
    // green and blue, whereas adding leaves them at 40.
    const QColor base(40, 40, 40);
    const QImage image = paintedWith(
        [&](QPainter& p) { drawPhosphorText(&p, rect, Qt::AlignCenter, text, font, QColor(255, 0, 0), 1.0); }, base);

    const QRectF box = QFontMetricsF(font).boundingRect(rect, Qt::AlignCenter, text);
    // This repeats the pad of the glow image, with the blur radius taken from the font's height.
    // The extra pixel in the check below allows for rounding when the image is placed.
    const int pad = 3 * glowBlurRadius(QFontMetricsF(font).height()) + 2;
    QRect lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != base.rgb())
                lit |= QRect(x, y, 1, 1);
    ASSERT_FALSE(lit.isEmpty());
    EXPECT_TRUE(box.adjusted(-pad - 1, -pad - 1, pad + 1, pad + 1).contains(QRectF(lit)));
    EXPECT_TRUE(QRectF(lit).contains(box.center()));

    // Additive: the red rises while the other channels keep the base.
    const QColor centre = image.pixelColor(box.center().toPoint());
    EXPECT_GT(centre.red(), base.red());
    EXPECT_EQ(centre.green(), base.green());
    EXPECT_EQ(centre.blue(), base.blue());
}

TEST_F(PhosphorGlowTest, CacheKeysQuantiseStrengthAndDropTheOldestThirtyTwo)
{
    store(kPhosphorIntensityKey, 100);
    // Strengths are rounded to sixteenths for the key: 0.5 and 0.51 (8.16 sixteenths) both give 8
    // and share an image, while 0.6 (9.6) gives 10. Colour and flags are part of the key too, so
    // the next three calls add one entry each.
    glowedText(QStringLiteral("LIVE"), Qt::AlignCenter, Qt::white, pixelFont(8), 0.5);
    glowedText(QStringLiteral("LIVE"), Qt::AlignCenter, Qt::white, pixelFont(8), 0.51); // same sixteenth
    EXPECT_EQ(phosphorGlowCacheSize(), 1u);
    glowedText(QStringLiteral("LIVE"), Qt::AlignCenter, Qt::white, pixelFont(8), 0.6);
    glowedText(QStringLiteral("LIVE"), Qt::AlignCenter, Qt::red, pixelFont(8), 0.6);
    glowedText(QStringLiteral("LIVE"), Qt::AlignLeft, Qt::red, pixelFont(8), 0.6);
    EXPECT_EQ(phosphorGlowCacheSize(), 4u);

    resetPhosphorCaches();
    const auto label = [](int i) { return QStringLiteral("L%1").arg(i); };
    for (int i = 0; i < 96; ++i)
        glowedText(label(i));
    EXPECT_EQ(phosphorGlowCacheSize(), 96u);
    // The cache is full at 96, so one more label first drops the oldest 32, L0 to L31, and is then
    // added: 96 - 32 + 1 = 65.
    glowedText(label(96));
    EXPECT_EQ(phosphorGlowCacheSize(), 65u);
    // L32 is the oldest survivor and L31 the newest one dropped. A hit leaves the count alone and
    // a rebuild raises it, so these two calls fix the exact boundary.
    glowedText(label(32)); // kept
    EXPECT_EQ(phosphorGlowCacheSize(), 65u);
    glowedText(label(31)); // dropped, built again
    EXPECT_EQ(phosphorGlowCacheSize(), 66u);
}

TEST_F(PhosphorGlowTest, ResetPicksUpChangedSettingsAtOnce)
{
    // This first paint fills both caches, so the second one would still glow if the old settings
    // or the old image survived.
    EXPECT_TRUE(anyLit(glowedText(QStringLiteral("LIVE"))));
    store(kPhosphorKey, false); // resets the caches
    EXPECT_FALSE(anyLit(glowedText(QStringLiteral("LIVE"))));
    EXPECT_EQ(phosphorGlowCacheSize(), 0u);
}

// The preferences dialog hands the glow to the settings writer and clears the caches at
// once: the next paint draws the new glow, not the file's until the writer has landed it.
TEST_F(PhosphorGlowTest, AGlowChangeOnItsWayToTheFileIsDrawnAsSet)
{
    testing_support::HeldSettingsWriter held;
    writeSettingsBehind({{QLatin1String(kPhosphorKey), true}, {QLatin1String(kPhosphorIntensityKey), 20}});
    // The file is given the opposite value while the queued ones are held back, so the checks can
    // pass only if pending writes take precedence over the file.
    QSettings().setValue(QLatin1String(kPhosphorKey), false); // the file says off, at the default strength
    EXPECT_TRUE(phosphorSettings().enabled);
    EXPECT_DOUBLE_EQ(phosphorSettings().intensity, 0.2);
    // The writer is released before the wait, because the queued values do not land while it is
    // held.
    held.release();
    waitForSettingsBehind();
    testing_support::TestSettings().remove(QStringLiteral("hold"));
}

TEST_F(PhosphorGlowTest, HaloReachesOnePixelPerRingAndFadesOutwards)
{
    store(kPhosphorIntensityKey, 100);
    const struct {
        const char* name;
        QRectF rect;
        int rings;
    } cases[] = {
        {"5 x 5 lamp", QRectF(100, 30, 5, 5), 8},
        {"1 x 1 dot", QRectF(100, 30, 1, 1), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = haloed(c.rect);
        // For the lamp at (100, 30) with 8 rings, the lit area runs from 92 to 112 across and from
        // 22 to 42 down. Exact equality also proves that the outermost ring is still visible.
        EXPECT_EQ(litBounds(image), c.rect.toRect().adjusted(-c.rings, -c.rings, c.rings, c.rings));
        const int y = static_cast<int>(c.rect.top());
        int previous = 256;
        // Walks left from the rectangle's edge to its last ring. The start value of 256 is above
        // any channel level, so the first pixel passes; equal neighbours are allowed, a brighter
        // one further out is not.
        for (int x = static_cast<int>(c.rect.left()); x >= static_cast<int>(c.rect.left()) - c.rings; --x) {
            const int level = qRed(image.pixel(x, y));
            EXPECT_LE(level, previous) << "at x " << x;
            previous = level;
        }
    }
    EXPECT_FALSE(anyLit(haloed(QRectF(100, 30, 0, 5))));
    EXPECT_FALSE(anyLit(haloed(QRectF(100, 30, 5, 5), QColor())));
}

TEST_F(PhosphorGlowTest, GrainTileHoldsOnlyLowEqualChannels)
{
    // A pixmap may use another format internally, so it is converted to the one that rawPixel()
    // can read directly.
    const QImage tile = grainTile().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(tile.size(), QSize(64, 64));
    int counts[3] = {0, 0, 0};
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb pixel = rawPixel(tile, x, y);
            const int level = qAlpha(pixel);
            // This has to be an assertion that stops the test, because the level is used below as
            // an index into an array of three.
            ASSERT_LE(level, 2);
            ASSERT_EQ(qRed(pixel), level);
            ASSERT_EQ(qGreen(pixel), level);
            ASSERT_EQ(qBlue(pixel), level);
            ++counts[level];
        }
    }
    for (const int count : counts) {
        // The tile has 64 * 64 = 4096 pixels, so an even spread over three levels would be about
        // 1365 each. The bounds of 1024 and 2048 allow for uneven noise but catch a missing or
        // dominant level.
        EXPECT_GT(count, 4096 / 4);
        EXPECT_LT(count, 4096 / 2);
    }
    // Copies of one pixmap share a cache key and a newly made one gets its own, so equal keys mean
    // that the tile was not built again.
    EXPECT_EQ(grainTile().cacheKey(), grainTile().cacheKey()) << "built once";
}

} // namespace
} // namespace veltrane
