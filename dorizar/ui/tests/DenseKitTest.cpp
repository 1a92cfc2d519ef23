/*
 * Paints the dense UI kit's headers, tables, bars, tiles and sparklines into small in-memory
 * images and checks returned offsets, exact pixels and the extent of coloured ink. The fixture
 * first swaps the shared palette for far-apart colours, then a test draws through a helper that
 * returns the finished image, scans it for one ink or blends the expected colour itself. Tests of
 * kept pictures and layouts paint the same thing by two routes and demand equal images, so the
 * uncached route serves as the reference. Theme mode, language and palette are process-wide state:
 * the fixture sets them before a test and puts them back afterwards, and a palette colour has to
 * be read after a theme switch.
 */
#include "ui/dense/DenseKit.h"

#include "InkTestSupport.h"
#include "PaintRecording.h"
#include "StyleTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace veltrane {
namespace {

// Pure, far-apart colours so that each ink can be told apart in a rendered image.
constexpr QRgb kRed = 0xffff0000;      // accentBand, negative fill tests use their own
constexpr QRgb kGreen = 0xff00ff00;    // textDim
constexpr QRgb kMagenta = 0xffff00ff;  // textMuted
constexpr QRgb kWhite = 0xffffffff;    // textPrimary
constexpr QRgb kCyan = 0xff00ffff;     // accentPressed
constexpr QRgb kOrange = 0xffff8000;   // accent
constexpr QRgb kYellow = 0xffffff00;   // caller colours
constexpr QRgb kBlue = 0xff0000ff;     // hairline
constexpr QRgb kTeal = 0xff008080;     // border
// Neither black nor one of the inks, so a pixel the kit left alone differs from one it filled with
// the black panel background.
constexpr QRgb kCanvas = 0xff323c46;   // what the image holds before painting

QImage canvas(int width, int height, QRgb fill = kCanvas)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage's constructor leaves the pixels uninitialised, so without this fill two images that
    // should be equal could differ in places nothing was painted on.
    image.fill(QColor::fromRgba(fill));
    return image;
}

// Gives the callback a fresh painter with no clip, offset or changed hints, so what one call sets
// cannot reach the next. The finished image is returned by value and can be compared whole with
// ==.
QImage paintOn(int width, int height, const std::function<void(QPainter&)>& paint, QRgb fill = kCanvas)
{
    QImage image = canvas(width, height, fill);
    QPainter painter(&image);
    paint(painter);
    // Painting ends before the return. Left to its destructor, the painter would still be active
    // on the image while the return value is formed.
    painter.end();
    return image;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding in blends: at the
// default of 2, a red of 16 passes for 14 and a red of 17 does not.
bool near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}


// The bounds are inclusive pixel positions, so ink in a single column has first equal to last and
// a width is last - first + 1. The value -1 means that no ink was seen.
struct InkSpan {
    int first = -1;
    int last = -1;
    int top = -1;
    int bottom = -1;
    bool found() const { return first >= 0; }
};

// Returns one box around the matching pixels of the area, whether or not they touch: two words in
// the same ink come back as one span. isScaledInk decides which pixels match.
InkSpan inkIn(const QImage& image, const QRect& area, QRgb ink)
{
    InkSpan span;
    // Clipping keeps pixelColor within the image. An area that lies wholly outside becomes an
    // empty rectangle, the loops do not run and found() is false.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (!testing_support::isScaledInk(image.pixelColor(x, y), ink))
                continue;
            // The minima need the test for -1, as std::min would otherwise hold on to the starting
            // value. The maxima can start from -1 because pixel positions begin at 0.
            span.first = span.first < 0 ? x : std::min(span.first, x);
            span.last = std::max(span.last, x);
            span.top = span.top < 0 ? y : std::min(span.top, y);
            span.bottom = std::max(span.bottom, y);
        }
    }
    return span;
}

// Works out what a tint of the given alpha, from 0 to 1, leaves on an opaque base, rounded per
// channel. For base (7, 7, 9), tint (200, 0, 0) and alpha 0.32, red is 64 + 4.76, so 69, and the
// whole colour is (69, 5, 6).
QColor over(const QColor& base, const QColor& tint, double alpha)
{
    const auto mix = [alpha](int b, int t) { return static_cast<int>(std::lround(t * alpha + b * (1.0 - alpha))); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

// Puts known colours into the shared palette for the length of one test. Tests may switch theme,
// language or single palette entries without cleaning up, as the destructor resets these.
class DenseKitTest : public test::StyleFixture {
protected:
    DenseKitTest()
    {
        // The first theme call remembers the dark set, so it must see the real colours.
        setThemeMode(0);
        // Taken after the switch to mode 0 and before the colours below are written, so it holds
        // the dark palette and not the test colours.
        saved_ = snapshotUiPalette();
        setLanguage(QStringLiteral("en"));
        // A reference to the live palette: the assignments below change what the kit reads, and
        // not a copy.
        UiPalette& palette = uiPalette();
        palette.appBackground = QColor(0, 0, 0);
        palette.panelBackground = QColor(0, 0, 0);
        // A blue of 8 sets raised areas apart from the black panel and inset backgrounds, so a
        // test can tell which background was used.
        palette.raisedBackground = QColor(0, 0, 8);
        palette.insetBackground = QColor(0, 0, 0);
        palette.accentBand = QColor::fromRgb(kRed);
        palette.textDim = QColor::fromRgb(kGreen);
        palette.textMuted = QColor::fromRgb(kMagenta);
        palette.textPrimary = QColor::fromRgb(kWhite);
        palette.accentPressed = QColor::fromRgb(kCyan);
        palette.accent = QColor::fromRgb(kOrange);
        palette.hairline = QColor::fromRgb(kBlue);
        palette.border = QColor::fromRgb(kTeal);
        // The two direction colours stop at 200, which keeps them apart from the full blue of the
        // hairline and the full red of the accent band. It also gives simple products in the blend
        // tests: 200 at alpha 0.16 over black is 32.
        palette.positive = QColor(0, 0, 200);
        palette.negative = QColor(200, 0, 0);
    }
    ~DenseKitTest() override
    {
        // saved_ belongs to mode 0, so the mode goes back first. The palette is copied last, so
        // nothing a theme switch writes can replace the saved colours.
        setThemeMode(0);
        uiPalette() = saved_;
        setLanguage(QStringLiteral("en"));
    }

    UiPalette saved_;
};

// ---- mnemonics and capture mode ----

TEST_F(DenseKitTest, MnemonicForCommandMatchesTrimmedIdExactly)
{
    // Blanks around the id are dropped before the match, but letter case counts: "view.panel.cvd"
    // has a code and "view.panel.CVD" has none. An id that is unknown, blank or empty gives an
    // empty string.
    const struct {
        const char* name;
        const char* id;
        const char* code;
    } cases[] = {
        {"panel id", "view.panel.account", "ACCT"},
        {"blanks around the id", "  view.panel.cvd ", "CVD"},
        {"first of two rows wins", "view.panel.marketBoard", "BRD"},
        {"other letter case", "view.panel.CVD", ""},
        {"unknown id", "view.panel.nothing", ""},
        {"blank id", "   ", ""},
        {"empty id", "", ""},
    };
    // QString's == treats a null string and an empty one as equal, so the cases without a code
    // accept either.
    for (const auto& c : cases)
        EXPECT_EQ(dense::mnemonicForCommand(QString::fromLatin1(c.id)), QString::fromLatin1(c.code)) << c.name;
}

TEST_F(DenseKitTest, CaptureModeIsReadOncePerProcess)
{
    // This call has to come before the variable is changed, as it fixes the answer for the
    // process. The variable is then given the opposite setting whichever way the run started, so a
    // second read of the environment would show.
    const bool first = dense::captureMode();
    const testing_support::ScopedEnv flipped("VELTRANE_CAPTURE", first ? std::nullopt : std::optional<std::string>("1"));
    EXPECT_EQ(dense::captureMode(), first);
}

// ---- header strip ----

TEST_F(DenseKitTest, HeaderShowsTitleThenMnemonicThenStatus)
{
    int bottom = 0;
    const QImage image = paintOn(400, 30, [&](QPainter& p) {
        bottom = dense::drawPanelHeader(p, 400, QStringLiteral("Account"), QStringLiteral("LIVE"),
                                        QColor::fromRgb(kYellow), QStringLiteral("view.panel.account"));
    });
    // The returned value is the first free row below the strip. The hairline lies in row 21, so
    // content placed at 22 does not cover it.
    EXPECT_EQ(bottom, 22);
    EXPECT_EQ(image.pixel(200, 5), QColor(0, 0, 0).rgb()) << "strip filled with the panel background";
    EXPECT_EQ(image.pixel(0, 21), kBlue);
    EXPECT_EQ(image.pixel(399, 21), kBlue);
    EXPECT_EQ(image.pixel(200, 22), kCanvas) << "nothing below the strip";

    // The search area is 21 rows high, rows 0 to 20, and so leaves out the hairline.
    const InkSpan title = inkIn(image, QRect(0, 0, 400, 21), kRed);
    const InkSpan code = inkIn(image, QRect(0, 0, 400, 21), kGreen);
    const InkSpan status = inkIn(image, QRect(0, 0, 400, 21), kYellow);
    ASSERT_TRUE(title.found());
    ASSERT_TRUE(code.found()) << "\"  \u2502 ACCT\" drawn in the dim colour";
    ASSERT_TRUE(status.found());
    // Title ink starts no further left than the strip's 9 px side margin. The lower bound alone is
    // checked, as the first glyph may have blank space before its ink.
    EXPECT_GE(title.first, 9);
    EXPECT_GT(code.first, title.last) << "mnemonic follows the drawn title";
    EXPECT_GT(status.first, code.last);
    // The bound is strict, so the last status ink may be at column 391 but not at 392.
    EXPECT_LT(status.last, 400 - 9 + 1) << "status ends 9 px inside the right edge";
}

// The live pill's age is in the language shown: no "LIVE · 0s" on a German or Japanese panel.
TEST_F(DenseKitTest, TheLivePillSaysItsAgeInTheLanguageShown)
{
    // The text passed in is the same English "LIVE · 5s" each time, so the header itself has to
    // recognise the age and put it into the current language, including the blank before the unit
    // that German and Spanish use.
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {{"en", "LIVE · 5s"}, {"de", "LIVE · 5 s"}, {"es", "EN VIVO · 5 s"}, {"ja", "ライブ · 5秒"}};
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        // This device keeps the drawn strings. An image would show that something was drawn but
        // not which words.
        TextKeepingDevice device(QSize(400, 30));
        QPainter painter(&device);
        dense::drawPanelHeader(painter, 400, QStringLiteral("Account"), QStringLiteral("LIVE · 5s"),
                               QColor::fromRgb(kYellow), QString());
        painter.end();
        // The pieces are joined without a separator, so the label is found even if it was drawn in
        // several runs. The bar between pieces appears in the failure message alone.
        EXPECT_TRUE(device.texts().join(QString()).contains(QString::fromUtf8(c.shown)))
            << c.language << ": " << device.texts().join(u'|').toStdString();
    }
    setLanguage(QStringLiteral("en"));
}

TEST_F(DenseKitTest, HeaderShowsNoMnemonicWithoutAShortCode)
{
    // The three ids fail in different ways: no id at all, an id with no code, and a known id with
    // one capital letter. None may leave dim ink behind.
    const struct {
        const char* name;
        const char* id;
    } cases[] = {{"no command id", ""}, {"id without a row", "view.panel.nothing"}, {"id in other case", "View.panel.account"}};
    for (const auto& c : cases) {
        const QImage image = paintOn(400, 22, [&](QPainter& p) {
            dense::drawPanelHeader(p, 400, QStringLiteral("Account"), QString(), QColor(), QString::fromLatin1(c.id));
        });
        // The title has to be there, or the check for missing dim ink would also pass on a strip
        // that drew nothing.
        EXPECT_TRUE(inkIn(image, image.rect(), kRed).found()) << c.name;
        EXPECT_FALSE(inkIn(image, image.rect(), kGreen).found()) << c.name;
    }
}

TEST_F(DenseKitTest, WideStatusIsElidedAtHalfTheStripAndTitleTakesTheRest)
{
    // Both texts are far too long for 200 px, so each must be cut to its own box. The title may
    // use what the status leaves and must not run under it.
    const QImage image = paintOn(200, 22, [](QPainter& p) {
        dense::drawPanelHeader(p, 200, QStringLiteral("Cumulative Volume Delta By Venue And Session"),
                               QStringLiteral("RECONNECTING TO THE PRIMARY FEED SERVER"), QColor::fromRgb(kYellow));
    });
    // Status box: width 100 ending 9 px from the right; title box: 200 - 108 - 18 = 74 px from x 9.
    const InkSpan status = inkIn(image, image.rect(), kYellow);
    const InkSpan title = inkIn(image, image.rect(), kRed);
    ASSERT_TRUE(status.found());
    ASSERT_TRUE(title.found());
    // The status box starts at 200 - 9 - 100 = 91, and its last column is 190, one before the
    // margin.
    EXPECT_GE(status.first, 91);
    EXPECT_LE(status.last, 190);
    EXPECT_GE(title.first, 9);
    // 9 + 74 = 83 is the right end of the title box, which stays clear of the status box at 91.
    EXPECT_LE(title.last, 9 + 74);
}

// A cut inside a word moves back to the word's start, so no fragment reads as another word.
TEST_F(DenseKitTest, ACutTextEndsAtAWholeWord)
{
    // A pixel size, unlike a point size, does not depend on the screen's resolution. The same
    // metrics go to the function under test and to the expected widths.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    // Widths are measured instead of written as numbers, so the cut falls at the chosen letter
    // whichever font the system puts in place of the named one.
    const auto widthOf = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    // The first width equals the text's own, which shows that an exact fit is not cut. The second
    // has room for "Confianza del cons…", but the cut goes back to "Confianza del…", without a
    // blank before the ellipsis. The third text has no earlier word to go back to, so the result
    // is the one Qt's own eliding gives.
    const struct {
        const char* name;
        QString text;
        int width;
        QString shown;
    } cases[] = {
        {"a text that fits stays whole", QStringLiteral("Confianza del consumidor"),
         widthOf(QStringLiteral("Confianza del consumidor")), QStringLiteral("Confianza del consumidor")},
        {"a cut inside a word ends at the word before",
         QStringLiteral("Confianza del consumidor"), widthOf(QStringLiteral("Confianza del cons") + ellipsis),
         QStringLiteral("Confianza del") + ellipsis},
        {"a single long word is cut as it must be", QStringLiteral("Verbraucherstimmung"),
         widthOf(QStringLiteral("Verbrauch") + ellipsis), metrics.elidedText(QStringLiteral("Verbraucherstimmung"),
                                                                              Qt::ElideRight,
                                                                              widthOf(QStringLiteral("Verbrauch") + ellipsis))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dense::elidedAtWord(metrics, c.text, c.width), c.shown);
    }
}

// A status of " · "-joined parts that does not fit leaves out whole parts from its end.
TEST_F(DenseKitTest, AStatusTooWideLeavesOutWholePartsFromItsEnd)
{
    // Five parts joined by blank, middle dot, blank. The last part is long, so a cut inside it
    // would leave a readable but misleading fragment.
    const QString status = QStringLiteral("ES \u00b7 Kurs 4385.25 \u00b7 ATR 59.605 \u00b7 5 Niveaus \u00b7 AM WIDERSTAND");
    const testing_support::PaintRecord record = testing_support::recordPaint(QSize(360, 22), [&](QPainter& p, const QRect&) {
        dense::drawPanelHeader(p, 360, QStringLiteral("AUTO S/R"), status, QColor::fromRgb(kYellow));
    });
    QString shown;
    // The header draws its title as well, so the status is picked out by its first letters.
    for (const auto& item : record.texts)
        if (item.text.startsWith(QStringLiteral("ES")))
            shown = item.text;
    ASSERT_FALSE(shown.isEmpty());
    // U+2066 to U+2069 are the invisible marks that isolate text direction. They are taken out so
    // that the plain string checks below see just the visible characters.
    shown.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u00b7 \u2026"))) << shown.toStdString();
    // The four characters removed are blank, middle dot, blank and ellipsis. What remains is split
    // at the same separator that joined the status.
    const QStringList parts = shown.chopped(4).split(QStringLiteral(" \u00b7 "));
    for (const QString& part : parts)
        EXPECT_TRUE(status.contains(part)) << part.toStdString();
    // "AM WIDERSTAND" stands last, so it is the first part to go, and no piece of it may stay in
    // front of the ellipsis.
    EXPECT_FALSE(shown.contains(QStringLiteral("WIDE")));
}

TEST_F(DenseKitTest, HeaderTranslatesTitleUnlessRaw)
{
    setLanguage(QStringLiteral("es"));
    // With raw set, the title is drawn as given. That makes the Spanish word with raw on a
    // reference for the English word with raw off.
    const auto header = [](const QString& title, bool raw) {
        return paintOn(300, 22, [&](QPainter& p) {
            dense::drawPanelHeader(p, 300, title, QString(), QColor(), QString(), raw);
        });
    };
    EXPECT_EQ(header(QStringLiteral("Account"), false), header(QStringLiteral("Cuenta"), true));
    // Shows that raw really leaves "Account" alone. It also shows that the two words give
    // different pictures, without which the equality above would prove nothing.
    EXPECT_NE(header(QStringLiteral("Account"), true), header(QStringLiteral("Cuenta"), true));

    // The subtitle is joined with " · " and stays untranslated.
    const QImage withStats = paintOn(300, 22, [](QPainter& p) {
        dense::drawPanelHeaderWithStats(p, 300, QStringLiteral("Account"), QStringLiteral("Account"), {}, QString(),
                                        QColor());
    });
    // The same word is passed as title and subtitle, and just the first comes out in Spanish. With
    // an empty stats list the picture is that of the plain header, so the two functions can be
    // compared.
    EXPECT_EQ(withStats, header(QStringLiteral("Cuenta \u00b7 Account"), true));
}

TEST_F(DenseKitTest, StatsStripDrawsItemsThatFitBelowTheHeader)
{
    int bottom = 0;
    const std::vector<dense::StatItem> stats{{QStringLiteral("Open"), QStringLiteral("1.25"), QColor::fromRgb(kCyan)},
                                             {QStringLiteral("Vol"), QStringLiteral("9"), QColor()}};
    const QImage image = paintOn(400, 40, [&](QPainter& p) {
        bottom = dense::drawPanelHeaderWithStats(p, 400, QStringLiteral("Rates"), QString(), stats, QString(), QColor());
    });
    // The header takes rows 0 to 21, the stats strip the 14 rows 22 to 35 and its hairline row 36,
    // so the first free row is 37.
    EXPECT_EQ(bottom, 37);
    const QRect strip(0, 22, 400, 14);
    // Column 395 is well to the right of the two short items, so the pixel shows bare background
    // and no text.
    EXPECT_EQ(image.pixel(395, 25), QColor(0, 0, 8).rgb()) << "strip filled with the raised background";
    EXPECT_EQ(image.pixel(200, 36), kBlue);
    EXPECT_EQ(image.pixel(200, 37), kCanvas);
    const InkSpan label = inkIn(image, strip, kGreen);
    const InkSpan coloured = inkIn(image, strip, kCyan);
    const InkSpan plain = inkIn(image, strip, kWhite);
    ASSERT_TRUE(label.found());
    ASSERT_TRUE(coloured.found()) << "a valid item colour paints the value";
    ASSERT_TRUE(plain.found()) << "an invalid item colour falls back to the primary text colour";
    EXPECT_GE(label.first, 9);
    // Values are told apart by ink: cyan belongs to the first item and white to the second, so
    // this checks that items run from left to right in list order.
    EXPECT_LT(coloured.last, plain.first);
}

// On a plain image the band comes from a kept picture; a clipped painter draws it afresh.
TEST_F(DenseKitTest, KeptHeaderBandGivesTheSamePixelsAsDrawingIt)
{
    const std::vector<dense::StatItem> two{{QStringLiteral("Open"), QStringLiteral("1.25"), QColor::fromRgb(kCyan)},
                                           {QStringLiteral("Vol"), QStringLiteral("9"), QColor()}};
    // Differs from the list above in one value, 1.50 for 1.25. Its case follows one that is the
    // same in width, offset, hint and status, so a kept picture chosen without regard to the
    // values would come out wrong here.
    const std::vector<dense::StatItem> moved{{QStringLiteral("Open"), QStringLiteral("1.50"), QColor::fromRgb(kCyan)},
                                             {QStringLiteral("Vol"), QStringLiteral("9"), QColor()}};
    // Twelve items cannot fit into the 200 px of their case, so this compares both routes when the
    // strip has to leave items out.
    std::vector<dense::StatItem> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({QStringLiteral("Item"), QString::number(i * 1111), QColor::fromRgb(kYellow)});
    const std::vector<dense::StatItem> none;
    const struct {
        const char* name;
        int width;
        bool antialiased;
        QPoint offset;
        // Null and an empty list are different cases: null calls drawPanelHeader, while an empty
        // list goes through drawPanelHeaderWithStats with nothing to show.
        const std::vector<dense::StatItem>* stats;
        const char* status;
    } cases[] = {
        {"plain header", 400, false, {0, 0}, nullptr, "LIVE"},
        {"smooth header moved", 400, true, {5, 7}, nullptr, "LIVE"},
        {"stats", 400, false, {0, 0}, &two, "LIVE"},
        {"stats moved smooth", 300, true, {3, 2}, &two, "STALE"},
        {"a stat value changed", 300, true, {3, 2}, &moved, "STALE"},
        {"stats that overflow", 200, true, {0, 4}, &many, ""},
        {"empty stats", 250, true, {1, 1}, &none, "LIVE"},
    };
    for (const auto& c : cases) {
        // The clip covers the whole image and so hides nothing. Its one effect is to send the
        // painter down the route that draws afresh.
        const auto draw = [&](bool clipped) {
            return paintOn(c.width + 20, 60, [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, c.antialiased);
                if (clipped)
                    p.setClipRect(QRect(0, 0, c.width + 20, 60));
                // The offset comes after the clip, so the clip rectangle stays in image
                // coordinates and still covers the image.
                p.translate(c.offset);
                // The first pass may have to build the band. The second can take the kept one and
                // has to land on the same pixels.
                for (int pass = 0; pass < 2; ++pass) {
                    if (c.stats)
                        dense::drawPanelHeaderWithStats(p, c.width, QStringLiteral("Market Board"), QStringLiteral("US"),
                                                        *c.stats, QString::fromLatin1(c.status),
                                                        QColor::fromRgb(kYellow), QStringLiteral("view.panel.account"));
                    else
                        dense::drawPanelHeader(p, c.width, QStringLiteral("Market Board"), QString::fromLatin1(c.status),
                                               QColor::fromRgb(kYellow), QStringLiteral("view.panel.account"));
                }
            });
        };
        EXPECT_EQ(draw(false), draw(true)) << c.name;
    }

    // A theme change reaches a band kept from before it.
    const auto header = [](bool clipped) {
        return paintOn(320, 30, [&](QPainter& p) {
            if (clipped)
                p.setClipRect(QRect(0, 0, 320, 30));
            dense::drawPanelHeader(p, 320, QStringLiteral("Rates"), QStringLiteral("LIVE"), QColor::fromRgb(kYellow));
        });
    };
    // Painted with the old accent colour, so a band for this title, status and width may be kept
    // by the time the palette changes.
    const QImage before = header(false);
    uiPalette().accentBand = QColor::fromRgb(kOrange);
    // The title is drawn in the accent band colour, so an unchanged image would mean that the old
    // band had been used again.
    EXPECT_NE(header(false), before);
    // Being different is not enough: the band made after the change must also match one drawn
    // afresh in the new colour.
    EXPECT_EQ(header(false), header(true));
}

TEST_F(DenseKitTest, StatsStripShowsDashForEmptyValueAndDropsItemsThatOverflow)
{
    const auto strip = [](const std::vector<dense::StatItem>& stats, int width) {
        return paintOn(width, 37, [&](QPainter& p) {
            dense::drawPanelHeaderWithStats(p, width, QStringLiteral("Rates"), QString(), stats, QString(), QColor());
        });
    };
    // An empty value is shown as an em dash in the dim colour, whatever colour the item carries.
    // The cyan passed on the left therefore leaves no trace, and the item on the right with the
    // dash and dim green spelled out gives the same picture.
    EXPECT_EQ(strip({{QStringLiteral("Vol"), QString(), QColor::fromRgb(kCyan)}}, 300),
              strip({{QStringLiteral("Vol"), QStringLiteral("\u2014"), QColor::fromRgb(kGreen)}}, 300));

    // At 120 px the first item fits and the second does not. The second value must be missing
    // altogether, not cut off.
    const QImage narrow = strip({{QStringLiteral("Open"), QStringLiteral("1.25"), QColor::fromRgb(kCyan)},
                                 {QStringLiteral("Close"), QStringLiteral("12345.678"), QColor::fromRgb(kYellow)}},
                                120);
    EXPECT_TRUE(inkIn(narrow, QRect(0, 22, 120, 14), kCyan).found());
    EXPECT_FALSE(inkIn(narrow, QRect(0, 22, 120, 14), kYellow).found());

    int bottom = 0;
    paintOn(120, 37, [&](QPainter& p) {
        bottom = dense::drawPanelHeaderWithStats(p, 120, QStringLiteral("Rates"), QString(), {}, QString(), QColor());
    });
    // With no items the result is the height of the header, so callers that place their content at
    // the returned row leave no gap.
    EXPECT_EQ(bottom, 22) << "no strip without items";
}

// ---- tabs, column headers, bands ----

TEST_F(DenseKitTest, TabStripNumbersChipsAndMarksTheSelectedOne)
{
    // Starts with a leftover rectangle to show that the function replaces the contents of the list
    // instead of adding to them.
    std::vector<QRect> chips{QRect(1, 1, 1, 1)};
    int bottom = 0;
    const QImage image = paintOn(400, 60, [&](QPainter& p) {
        bottom = dense::drawTabStrip(p, 30, 400, {QStringLiteral("Curve"), QStringLiteral("Spreads"), QStringLiteral("Flies")},
                                     1, &chips);
    });
    // Chips are 17 px high and the strip starts at y 30, so the row after it is 47. The vector
    // receives one rectangle per drawn chip, in label order.
    EXPECT_EQ(bottom, 47);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].topLeft(), QPoint(10, 30));
    EXPECT_EQ(chips[0].height(), 17);
    // The gap is 4 px. It is counted from left + width, because QRect's right() is the last column
    // inside and would be one less.
    EXPECT_EQ(chips[1].left(), chips[0].left() + chips[0].width() + 4);

    const QRect selected = chips[1];
    EXPECT_EQ(image.pixel(selected.left(), selected.center().y()), kOrange) << "selected outline";
    EXPECT_EQ(image.pixel(selected.left() + 1, selected.top() + 1), kCyan) << "selected fill";
    // A 1 px pen drawn along a QRect normally falls one pixel outside it at the right and bottom.
    // These checks require the outline at right() and bottom(), and no outline one pixel further,
    // so a chip stays within its rectangle.
    EXPECT_EQ(image.pixel(selected.right(), selected.center().y()), kOrange) << "outline inside the chip";
    EXPECT_EQ(image.pixel(selected.center().x(), selected.bottom()), kOrange);
    EXPECT_NE(image.pixel(selected.right() + 1, selected.center().y()), kOrange);
    EXPECT_NE(image.pixel(selected.center().x(), selected.bottom() + 1), kOrange);
    // A chip that is not selected takes the border colour for its outline and the raised
    // background for its fill.
    EXPECT_EQ(image.pixel(chips[0].left(), chips[0].center().y()), kTeal);
    EXPECT_EQ(image.pixel(chips[0].left() + 1, chips[0].top() + 1), QColor(0, 0, 8).rgb());
    // The area is drawn in from the edges, so outline pixels are left out and the ink found is the
    // label's.
    EXPECT_TRUE(inkIn(image, selected.adjusted(1, 1, -2, -2), kWhite).found());
    EXPECT_TRUE(inkIn(image, chips[0].adjusted(1, 1, -2, -2), kMagenta).found());
}

TEST_F(DenseKitTest, TabStripLeavesOutChipsPastTheLimit)
{
    const QStringList labels{QStringLiteral("Curve"), QStringLiteral("Spreads"), QStringLiteral("Flies")};
    std::vector<QRect> all;
    // A first pass with plenty of room finds out how wide the chips are, as that depends on the
    // font.
    paintOn(400, 20, [&](QPainter& p) { dense::drawTabStrip(p, 0, 400, labels, 0, &all); });
    ASSERT_EQ(all.size(), 3u);

    // The limit lets the second chip end exactly at limit + 10.
    const int limit = all[1].left() + all[1].width() - 10;
    std::vector<QRect> clipped;
    int bottom = 0;
    paintOn(400, 20, [&](QPainter& p) { bottom = dense::drawTabStrip(p, 0, limit, labels, 0, &clipped); });
    // A chip may end up to 10 px past the limit, and ending exactly there still counts. The third
    // starts 4 px after the second and so cannot fit.
    EXPECT_EQ(clipped.size(), 2u);
    // Leaving out a chip does not change the height: 0 + 17.
    EXPECT_EQ(bottom, 17);

    std::vector<QRect> none{QRect(1, 1, 1, 1)};
    paintOn(400, 20, [&](QPainter& p) { bottom = dense::drawTabStrip(p, 5, 400, {}, 0, &none); });
    // Without labels the strip takes no room and the start row comes back unchanged, 5 and not 22.
    EXPECT_EQ(bottom, 5);
    EXPECT_TRUE(none.empty());
}

TEST_F(DenseKitTest, AccentBandFindsItsColumn)
{
    // The band's left edge is 10, its width 200 and the column widths 30, 40 and 0. Column 1
    // starts at 10 + 30 = 40 and ends at 79. Column 2 has no width of its own and runs from 80 to
    // 10 + 200 - 1 = 209, which leaves nothing for column 3.
    const struct {
        const char* name;
        int column;
        int height;
        int first;  // -1: nothing drawn
        int last;
    } cases[] = {
        {"first column", 0, 10, 10, 39},
        {"second column", 1, 10, 40, 79},
        {"non-positive width takes the rest", 2, 10, 80, 209},
        {"missing entry after the rest", 3, 10, -1, -1},
        {"negative index", -1, 10, -1, -1},
        {"no height", 1, 0, -1, -1},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(
            240, 12, [&](QPainter& p) { dense::fillAccentBand(p, 10, 1, 200, {30, 40, 0}, c.column, c.height); },
            0xff000000);
        // Scans one row for pixels that are no longer black. The image starts black instead of
        // canvas grey, so the blended colour below can be worked out directly.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, 5) == 0xff000000u)
                continue;
            first = first < 0 ? x : first;
            last = x;
        }
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
        if (c.first >= 0) {
            // Over black, a red of 255 at alpha 14 leaves a red of 14.
            EXPECT_TRUE(near(image.pixelColor(c.first, 5), QColor(14, 0, 0), 1)) << c.name << ": alpha 14 in dark";
        }
    }
}

TEST_F(DenseKitTest, AccentBandIsStrongerInTheLightTheme)
{
    setThemeMode(1);
    // Read after the theme switch, which replaces the pure red set by the fixture.
    const QColor band = uiPalette().accentBand;
    const QImage image = paintOn(
        60, 12, [](QPainter& p) { dense::fillAccentBand(p, 0, 0, 60, {}, 0, 12); }, 0xff000000);
    // The width list is empty, so column 0 covers the whole 60 px and x 30 lies inside it. The
    // expected tint is the light theme's colour at alpha 20 in place of 14.
    EXPECT_TRUE(near(image.pixelColor(30, 5), over(Qt::black, band, 20 / 255.0), 1));
}

TEST_F(DenseKitTest, ColumnHeadersAlignWithinInsetsAndMarkTheSortedColumn)
{
    // Three labels share two widths, so the third column gets 300 - 100 - 100 = 100 px. It has no
    // alignment entry either, and the sorted column is the one with index 1.
    int bottom = 0;
    const QImage image = paintOn(300, 30, [&](QPainter& p) {
        bottom = dense::drawColumnHeaders(p, 0, 10, 300, {QStringLiteral("Sym"), QStringLiteral("Last"), QStringLiteral("Chg")},
                                          {100, 100}, 1, {Qt::AlignLeft, Qt::AlignRight}, 6, 8);
    }, 0xff000000);
    // The labels take 15 rows from y 10, rows 10 to 24. The hairline is row 25 and the next free
    // row 26.
    EXPECT_EQ(bottom, 26);
    EXPECT_EQ(image.pixel(150, 25), kBlue);
    const InkSpan first = inkIn(image, QRect(0, 10, 100, 15), kMagenta);
    const InkSpan sorted = inkIn(image, QRect(100, 10, 100, 15), kRed);
    const InkSpan rest = inkIn(image, QRect(200, 10, 100, 15), kMagenta);
    ASSERT_TRUE(first.found());
    ASSERT_TRUE(sorted.found());
    ASSERT_TRUE(rest.found()) << "missing width takes the rest of the row";
    EXPECT_GE(first.first, 6) << "left inset";
    EXPECT_LE(sorted.last, 200 - 8) << "right inset";
    // The inset edge is 200 - 8 = 192. The ink may stop up to 3 px short of it, as a glyph can
    // have blank space at its side, so columns 189 to 192 pass.
    EXPECT_GT(sorted.last, 200 - 8 - 4) << "right-aligned";
    EXPECT_GE(rest.first, 206);
    EXPECT_FALSE(inkIn(image, QRect(100, 10, 100, 15), kMagenta).found()) << "sorted column in the accent colour";
}

TEST_F(DenseKitTest, SectionHeaderBandFollowsTheTheme)
{
    int bottom = 0;
    QImage image = paintOn(200, 40, [&](QPainter& p) {
        bottom = dense::drawSectionHeader(p, 10, 5, 150, QStringLiteral("CURVE"), 18);
    }, 0xff000000);
    // The last argument is the height: 5 + 18 = 23. The hairline takes the band's own last row,
    // 22, and row 23 stays untouched.
    EXPECT_EQ(bottom, 23);
    // In the dark theme the band has a fixed colour that does not come from the palette. The light
    // theme uses the palette's raised background, as checked further down.
    EXPECT_EQ(image.pixel(11, 6), QColor(18, 18, 22).rgb());
    EXPECT_EQ(image.pixel(100, 22), kBlue);
    EXPECT_EQ(image.pixel(100, 23), 0xff000000u);
    const InkSpan text = inkIn(image, QRect(10, 5, 150, 17), kRed);
    ASSERT_TRUE(text.found());
    // This bound is a column, 8 px right of the band's left edge at 10. It just happens to equal
    // the height passed above.
    EXPECT_GE(text.first, 18);

    setThemeMode(1);
    image = paintOn(200, 40, [](QPainter& p) { dense::drawSectionHeader(p, 10, 5, 150, QStringLiteral("CURVE"), 18); });
    EXPECT_EQ(image.pixelColor(11, 6), uiPalette().raisedBackground);
}

// ---- rows and flashes ----

TEST_F(DenseKitTest, RowBackgroundZebraAndTint)
{
    const QColor dark(0, 0, 0);
    const QColor evenDark(7, 7, 9);
    const QColor positive(0, 0, 200);
    const QColor negative(200, 0, 0);
    const struct {
        const char* name;
        int index;
        // The strength is capped at 1 and then multiplied by 0.32 to give the tint's alpha. So 0.5
        // gives 0.16 and a blue of 200 x 0.16 = 32 over black, while 3.0 counts as 1 and gives 64.
        // At 0.02 the tint is left out.
        double intensity;
        // Chooses between the positive and the negative colour. The tint goes over the row's own
        // base, so an even row blends with (7, 7, 9) and not with black.
        int sign;
        QColor expected;
    } cases[] = {
        {"odd row", 1, 0.0, 1, dark},
        {"even row in the dark theme", 0, 0.0, 1, evenDark},
        {"faint tint is skipped", 1, 0.02, 1, dark},
        {"half tint", 1, 0.5, 1, over(dark, positive, 0.16)},
        {"tint capped", 1, 3.0, 1, over(dark, positive, 0.32)},
        {"negative sign", 0, 1.0, -1, over(evenDark, negative, 0.32)},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(40, 10, [&](QPainter& p) {
            dense::paintRowBackground(p, QRect(0, 2, 40, 6), c.index, c.intensity, c.sign);
        });
        EXPECT_TRUE(near(image.pixelColor(20, 4), c.expected)) << c.name << ": " << image.pixelColor(20, 4).name().toStdString();
        // The row starts at y 2, so row 1 must still show the canvas: the fill does not reach
        // above its rectangle.
        EXPECT_EQ(image.pixel(20, 1), kCanvas) << c.name;
    }
}

TEST_F(DenseKitTest, EvenRowUsesAlternateRowInTheLightTheme)
{
    // Index 2 is even, and a strength of 0 adds no tint, so the pixel is the stripe colour itself.
    // In light mode that is a palette entry, not the fixed dark value.
    setThemeMode(1);
    const QImage image = paintOn(10, 10, [](QPainter& p) { dense::paintRowBackground(p, QRect(0, 0, 10, 10), 2, 0, 1); });
    EXPECT_EQ(image.pixelColor(5, 5), uiPalette().alternateRow);
}

TEST_F(DenseKitTest, FlashRowHoldsThenFadesWithACubicEase)
{
    // The fade takes the last 120 ms. With t as the share of that time gone, the alpha is (1 - t³)
    // x 0.37. At 60 ms left, t is 0.5 and the alpha 0.875 x 0.37 = 0.324, so a blue of 200 becomes
    // 65. While the flash holds, it is 74.
    const std::int64_t deadline = 1'000'000;
    const QColor base(0, 0, 0);
    const QColor positive(0, 0, 200);
    const struct {
        const char* name;
        std::int64_t remainingMs;
        double alpha;  // 0: plain row
        bool flashing;
    } cases[] = {
        {"long before the deadline", 500, 0.37, true},
        {"120 ms before", 120, 0.37, true},
        {"60 ms before", 60, (1 - 0.5 * 0.5 * 0.5) * 0.37, true},
        {"at the deadline", 0, 0.0, false},
        {"after the deadline", -40, 0.0, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a result that was not assigned cannot
        // pass.
        bool flashing = !c.flashing;
        const QImage image = paintOn(40, 10, [&](QPainter& p) {
            flashing = dense::paintFlashRow(p, QRect(0, 0, 40, 10), 1, deadline, 1, deadline - c.remainingMs);
        });
        // The returned flag tells whether the flash is still running. It is already false when the
        // time equals the deadline, and the row is then painted plain.
        EXPECT_EQ(flashing, c.flashing) << c.name;
        EXPECT_TRUE(near(image.pixelColor(20, 5), over(base, positive, c.alpha)))
            << c.name << ": " << image.pixelColor(20, 5).name().toStdString();
    }
}

TEST_F(DenseKitTest, FlashRowOnAnEvenRowUsesItsBaseAndTheSign)
{
    // The time 940 is 60 ms before the deadline of 1000, halfway through the fade. Over the even
    // base (7, 7, 9) the negative colour comes to (69, 5, 6).
    const QImage image = paintOn(40, 10, [](QPainter& p) {
        dense::paintFlashRow(p, QRect(0, 0, 40, 10), 0, 1000, -1, 940);
    });
    EXPECT_TRUE(near(image.pixelColor(20, 5), over(QColor(7, 7, 9), QColor(200, 0, 0), 0.875 * 0.37)));
}

// Column labels keep their shaping on plain raster painters; a clipped painter lays them out afresh.
TEST_F(DenseKitTest, KeptColumnLabelsGiveTheSamePixelsAsDrawingThem)
{
    const QStringList labels{QStringLiteral("Ticker"), QStringLiteral("Name"), QStringLiteral("Grp"),
                             QStringLiteral("Ccy"), QStringLiteral("Last"), QStringLiteral("Chg %")};
    const std::vector<Qt::Alignment> alignments{Qt::AlignLeft,    Qt::AlignLeft,  Qt::AlignHCenter,
                                                Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    const struct {
        const char* name;
        // May be shorter than the label list. In the last case five widths add up to 452 of the
        // 640 px, and the sixth column gets the other 188.
        std::vector<int> widths;
        int sorted;
        bool antialiased;
        QPoint offset;
        int leftInset;
        int rightInset;
    } cases[] = {
        {"board block", {74, 200, 52, 42, 84, 76}, 5, true, {8, 0}, 6, 4},
        {"moved, sorted in the middle", {74, 200, 52, 42, 84, 76}, 2, false, {3, 5}, 6, 4},
        {"narrow columns elide", {30, 25, 18, 15, 20, 40}, 4, true, {1, 1}, 2, 4},
        {"odd widths", {75, 201, 53, 43, 85, 77}, 1, true, {0, 2}, 0, 0},
        {"last column takes the rest", {74, 200, 52, 42, 84}, 0, true, {2, 0}, 6, 4},
    };
    for (const auto& c : cases) {
        const auto draw = [&](bool clipped) {
            return paintOn(700, 24, [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, c.antialiased);
                if (clipped)
                    p.setClipRect(QRect(0, 0, 700, 24));
                p.translate(c.offset);
                dense::drawColumnHeaders(p, 4, 2, 640, labels, c.widths, c.sorted, alignments, c.leftInset,
                                         c.rightInset);
            });
        };
        // The reference comes from the clipped route. Two plain paints follow, and their order
        // matters: the first may have to lay the labels out, the second can use what the first
        // kept.
        const QImage fresh = draw(true);
        // Guards against empty agreement: if no route drew anything, the equality checks below
        // would still pass.
        EXPECT_NE(fresh, canvas(700, 24)) << c.name << " draws nothing";
        EXPECT_EQ(draw(false), fresh) << c.name << ", first paint";
        EXPECT_EQ(draw(false), fresh) << c.name << ", kept";
    }
}

// Texts keep their shaping on plain raster painters; a clipped painter lays them out afresh.
TEST_F(DenseKitTest, KeptTextsGiveTheSamePixelsAsDrawingThem)
{
    const QString word = QStringLiteral("Amsterdam");
    const QString longLine = QStringLiteral("exchange stamp 2024-06-03 15:59:58 · by move · top 300 of 3000");
    const struct {
        const char* name;
        // A case holds its own drawing call, so single texts and the larger blocks that contain
        // texts run through the same comparison.
        std::function<void(QPainter&)> paint;
    } cases[] = {
        {"centred", [&](QPainter& p) { dense::drawShapedText(p, QRect(10, 3, 80, 15), Qt::AlignCenter, word); }},
        {"odd box centred",
         [&](QPainter& p) { dense::drawShapedText(p, QRect(11, 2, 77, 14), Qt::AlignCenter, QStringLiteral("US")); }},
        {"left", [&](QPainter& p) {
             dense::drawShapedText(p, QRect(4, 4, 300, 15), Qt::AlignLeft | Qt::AlignVCenter, longLine);
         }},
        {"right", [&](QPainter& p) {
             dense::drawShapedText(p, QRect(4, 4, 200, 15), Qt::AlignRight | Qt::AlignVCenter, word);
         }},
        {"elided", [&](QPainter& p) {
             // The last argument is the width at which the text is elided. The next case passes
             // none, and so covers a line longer than its box with no cut asked for.
             dense::drawShapedText(p, QRect(4, 4, 120, 15), Qt::AlignLeft | Qt::AlignVCenter, longLine, 120);
         }},
        {"too long for its box", [&](QPainter& p) {
             dense::drawShapedText(p, QRect(4, 4, 60, 15), Qt::AlignLeft | Qt::AlignVCenter, longLine);
         }},
        {"too tall for its box",
         [&](QPainter& p) { dense::drawShapedText(p, QRect(4, 6, 90, 6), Qt::AlignCenter, word); }},
        {"Arabic with a Latin word", [](QPainter& p) {
             // Right-to-left text with a Latin word inside is reordered for display, so a kept
             // layout has to preserve the order of the runs as well as the glyphs.
             dense::drawShapedText(p, QRect(4, 4, 200, 15), Qt::AlignLeft | Qt::AlignVCenter,
                                   QStringLiteral("إغلاق ES"));
         }},
        {"Arabic with a signed figure, right", [](QPainter& p) {
             // The plus and percent signs take their place from the direction of the text around
             // them. This call also passes a QRectF, where the cases before it pass a QRect.
             dense::drawShapedText(p, QRectF(4, 4, 200, 15), Qt::AlignRight | Qt::AlignVCenter,
                                   QStringLiteral("ارتفع +4.00% اليوم"));
         }},
        {"Arabic elided", [](QPainter& p) {
             dense::drawShapedText(p, QRect(4, 4, 90, 15), Qt::AlignLeft | Qt::AlignVCenter,
                                   QStringLiteral("هبط -5.01% اليوم بعد إعلان ES"), 90);
         }},
        {"tab strip", [](QPainter& p) {
             // From here on the texts are drawn by whole blocks, which choose their own font,
             // colour and box. A layout kept for one of them must not turn up in another.
             dense::drawTabStrip(p, 3, 380, {QStringLiteral("HOLDERS"), QStringLiteral("MOVERS")}, 1);
         }},
        {"section", [](QPainter& p) { dense::drawSectionHeader(p, 10, 2, 360, QStringLiteral("TOP HOLDINGS"), 15); }},
        {"kpi tile", [](QPainter& p) {
             dense::drawKpiTile(p, QRect(5, 0, 120, 30), QStringLiteral("TOTAL VALUE"), QStringLiteral("$2.10T"),
                                QColor::fromRgb(kYellow));
         }},
        {"kpi value elided", [](QPainter& p) {
             dense::drawKpiTile(p, QRect(5, 0, 60, 30), QStringLiteral("LATEST FILING"),
                                QStringLiteral("2024-Q3 and more"), QColor::fromRgb(kYellow));
         }},
        {"legend", [&](QPainter& p) {
             dense::drawLegendFooter(p, QRect(0, 0, 380, 30), longLine,
                                     {{QStringLiteral("added"), QColor::fromRgb(kCyan)}, {QStringLiteral("cut"), QColor::fromRgb(kRed)}});
         }},
    };
    for (const auto& c : cases) {
        // Both hint settings are tried in turn within one process, so something kept under one
        // setting must not spoil the pixels under the other.
        for (const bool antialiased : {false, true}) {
            const auto draw = [&](bool clipped) {
                return paintOn(400, 32, [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, antialiased);
                    if (clipped)
                        p.setClipRect(QRect(0, 0, 400, 32));
                    // A small shift in whole pixels, made after the clip, so kept texts also have
                    // to follow the painter's offset.
                    p.translate(3, 1);
                    c.paint(p);
                });
            };
            const QImage fresh = draw(true);
            EXPECT_NE(fresh, canvas(400, 32)) << c.name << " draws nothing";
            EXPECT_EQ(draw(false), fresh) << c.name << ", first paint";
            EXPECT_EQ(draw(false), fresh) << c.name << ", kept";
        }
    }
}

// Texts in boxes at fractional places (chart axis labels) keep their shaping and land on the
// pixels drawText gives for the same box, first paint and kept.
TEST_F(DenseKitTest, KeptTextsInFractionalBoxesGiveTheSamePixelsAsDrawText)
{
    const struct {
        const char* name;
        // Many of the heights are written as a centre minus half the box: 40.37 - 7 with a height
        // of 14 is centred on 40.37. A centre of 17.5001 lies just past a half, where a small
        // error in rounding would move the text by a whole pixel.
        QRectF box;
        int flags;
        QString text;
        // A point size with a fraction, such as 6.5, so it goes through setPointSizeF. The integer
        // setter could not carry it.
        double points;
    } cases[] = {
        {"tick label", {312, 40.37 - 7, 41, 14}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("51.25"), 7.0},
        {"tick label near a half", {312, 17.5001 - 7, 41, 14}, Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("-0.50"), 7.0},
        {"tick label on a row", {312, 22 - 7, 41, 14}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1,250"), 7.0},
        {"tick label high", {312.25, 8.93 - 7, 40.5, 14}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("4.0%"),
         7.0},
        {"centred date", {101.371, 44.6, 37.82, 12}, Qt::AlignCenter, QStringLiteral("Mar 2024"), 7.0},
        {"centred date, other fraction", {240.9, 45.14, 31.25, 12}, Qt::AlignCenter, QStringLiteral("Q1 2024"), 7.0},
        {"extreme above", {57.66, 30.81 - 11, 22.4, 10}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("62.10"),
         6.5},
        {"extreme below", {180.02, 12.49 + 1, 22.4, 10}, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("38.4"),
         6.5},
        {"right aligned", {20.3, 3.7, 90.6, 14}, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("NOW 4.1"), 7.0},
        {"too long for its box", {20.3, 3.7, 12.6, 14}, Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("much too long"), 7.0},
    };
    for (const auto& c : cases) {
        for (const bool moved : {false, true}) {
            // Here the reference is QPainter's own drawText and not the kit on a clipped painter,
            // so the test ties the placing of the glyphs to Qt's rounding.
            const auto draw = [&](bool plain) {
                return paintOn(400, 60, [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    if (moved)
                        p.translate(-7, 3);
                    // The font is copied, changed and set again, because painter.font() gives read
                    // access only. Size and pen are the same for both routes, so a difference can
                    // come from the text drawing alone.
                    QFont font = p.font();
                    font.setPointSizeF(c.points);
                    p.setFont(font);
                    p.setPen(QColor(200, 210, 220));
                    if (plain)
                        p.drawText(c.box, c.flags, c.text);
                    else
                        dense::drawShapedText(p, c.box, c.flags, c.text);
                });
            };
            const QImage drawn = draw(true);
            // Without this, a box that put the text off the image would make the comparisons pass
            // on blank pictures.
            EXPECT_NE(drawn, canvas(400, 60)) << c.name << " draws nothing";
            EXPECT_EQ(draw(false), drawn) << c.name << (moved ? ", moved" : "") << ", first paint";
            EXPECT_EQ(draw(false), drawn) << c.name << (moved ? ", moved" : "") << ", kept";
        }
    }
}

// A tinted row in one opaque fill where the device allows it; a clipped painter fills twice.
TEST_F(DenseKitTest, TintedRowsInOneFillGiveTheSamePixelsAsTwoFills)
{
    const struct {
        const char* name;
        QImage::Format format;
        int width;
        bool antialiased;
        QPoint offset;
        int rowIndex;
        double intensity;  // < 0: a flash row this many ms before its deadline, negated
        int sign;
    } cases[] = {
        {"one pixel", QImage::Format_ARGB32_Premultiplied, 1, false, {0, 0}, 0, 0.5, 1},
        {"odd width", QImage::Format_ARGB32_Premultiplied, 37, true, {3, 1}, 1, 0.03, -1},
        {"table row", QImage::Format_ARGB32_Premultiplied, 528, true, {8, 2}, 0, 1.0, 1},
        {"capped tint", QImage::Format_ARGB32_Premultiplied, 300, false, {0, 0}, 1, 4.0, -1},
        {"full width", QImage::Format_ARGB32_Premultiplied, 1900, true, {0, 3}, 1, 0.7, 1},
        {"opaque target", QImage::Format_RGB32, 257, true, {2, 0}, 0, 0.4, -1},
        {"flash held", QImage::Format_ARGB32_Premultiplied, 528, true, {1, 1}, 0, -500, 1},
        {"flash fading", QImage::Format_RGB32, 91, false, {0, 2}, 1, -37, -1},
    };
    for (const auto& c : cases) {
        const auto draw = [&](bool clipped) {
            // The image is made here because the pixel format varies by case. The 12 extra columns
            // leave room for the largest sideways offset, 8 px.
            QImage image(c.width + 12, 12, c.format);
            image.fill(QColor::fromRgba(kCanvas));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, c.antialiased);
            if (clipped)
                p.setClipRect(image.rect());
            p.translate(c.offset);
            const QRect row(0, 1, c.width, 7);
            // A negative strength marks a flash row. For -500 the time is 1000 - 500 = 500, half a
            // second before the deadline, so the flash is held. For -37 it is 963, inside the last
            // 120 ms, where it fades.
            if (c.intensity < 0)
                dense::paintFlashRow(p, row, c.rowIndex, 1000, c.sign, 1000 + std::int64_t(c.intensity));
            else
                dense::paintRowBackground(p, row, c.rowIndex, c.intensity, c.sign);
            p.end();
            return image;
        };
        // The comparison is exact. Two fills round twice, once per layer, so a single fill has to
        // use the colour that results from that rounding and not merely one close to it.
        EXPECT_EQ(draw(false), draw(true)) << c.name;
    }
}

// Whole-pixel rectangles filled without antialiasing cover what an antialiased fill covers.
TEST_F(DenseKitTest, AlignedFillsGiveTheSamePixelsAsAntialiasedFills)
{
    const struct {
        const char* name;
        QImage::Format format;
        QPoint offset;
        QRect rect;
        QColor colour;
    } cases[] = {
        {"opaque tile", QImage::Format_ARGB32_Premultiplied, {0, 0}, {8, 4, 141, 54}, QColor(30, 60, 40)},
        {"translucent bar", QImage::Format_ARGB32_Premultiplied, {3, 2}, {8, 4, 3, 54}, QColor(20, 190, 90, 187)},
        {"faint band", QImage::Format_RGB32, {0, 5}, {80, 0, 84, 72}, QColor(255, 0, 0, 14)},
        {"tall band", QImage::Format_ARGB32_Premultiplied, {1, 1}, {5, 0, 84, 150}, QColor(255, 128, 0, 20)},
        {"one pixel", QImage::Format_ARGB32_Premultiplied, {7, 0}, {0, 0, 1, 1}, QColor(0, 0, 255, 128)},
        {"past the edges", QImage::Format_RGB32, {-4, -3}, {-10, -10, 400, 200}, QColor(9, 9, 9)},
        {"empty", QImage::Format_ARGB32_Premultiplied, {0, 0}, {5, 5, 0, 10}, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const auto fill = [&](bool aligned) {
            QImage image(200, 160, c.format);
            image.fill(QColor::fromRgba(kCanvas));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(c.offset);
            // The guard works by scope: the fill is painted while it lives, and the hint must be
            // back once the block has been left.
            if (aligned) {
                dense::AlignedFills fills(p);
                p.fillRect(c.rect, c.colour);
                // Starts as false, so the check below fails if the callback is not run at all.
                bool outlineAntialiased = false;
                // withHints runs its callback with the antialiasing hint on while the guard is
                // still active. Outlines that need smooth edges can be drawn that way between
                // plain fills.
                fills.withHints([&] { outlineAntialiased = p.testRenderHint(QPainter::Antialiasing); });
                EXPECT_TRUE(outlineAntialiased) << c.name;
            } else {
                p.fillRect(c.rect, c.colour);
            }
            EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing)) << c.name << ": hint restored";
            p.end();
            return image;
        };
        EXPECT_EQ(fill(true), fill(false)) << c.name;
    }

    // Off whole pixels the hint stays, as the covers differ there.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // Just the painter's hint is read from here on. Nothing is painted or compared, so the image
    // needs no fill first.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0.5, 0);
    {
        // At an offset of half a pixel, the edges of a whole-number rectangle fall inside pixels.
        // Antialiasing then decides how strongly those pixels are covered, so it must stay on.
        const dense::AlignedFills fills(p);
        EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
    }
    // Drops the half-pixel offset first, so the next check depends on the scale alone. At 1.25 an
    // edge at x 1 lands on 1.25.
    p.resetTransform();
    p.scale(1.25, 1.25);
    // Locals are destroyed in reverse order, so this guard goes before the painter it works on.
    const dense::AlignedFills scaled(p);
    EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
}

// Any translucent colour over any opaque one, against the two fills it stands for.
TEST_F(DenseKitTest, FlattenedFillIsTheDevicesOwnBlend)
{
    const struct {
        const char* name;
        // The colour below has to be opaque, as the result stands in for whatever was there
        // before. The colour laid over it may have any alpha, and the cases run from clear to
        // opaque.
        QColor base;
        QColor over;
        QImage::Format format;
    } cases[] = {
        {"faint", QColor(18, 18, 22), QColor::fromRgbF(0.1f, 0.8f, 0.3f, 0.01f), QImage::Format_ARGB32_Premultiplied},
        {"bar", QColor(30, 60, 40), QColor::fromRgbF(0.2f, 0.75f, 0.4f, 0.73f), QImage::Format_ARGB32_Premultiplied},
        {"nearly opaque", QColor(255, 255, 255), QColor(1, 2, 3, 254), QImage::Format_RGB32},
        {"opaque over", QColor(9, 9, 9), QColor(200, 100, 50), QImage::Format_RGB32},
        {"clear over", QColor(90, 24, 26), QColor(200, 100, 50, 0), QImage::Format_ARGB32_Premultiplied},
        {"dim", QColor(7, 7, 9), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f), QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        QImage flat(60, 3, c.format);
        QImage twice(60, 3, c.format);
        flat.fill(QColor::fromRgba(kCanvas));
        twice.fill(QColor::fromRgba(kCanvas));
        {
            // The block ends the painter before the images are compared. The other image gets a
            // painter and a block of its own.
            QPainter p(&flat);
            // Returns one opaque colour for a caller to use in place of two fills. An invalid
            // QColor means that the caller has to paint both layers.
            const QColor colour = dense::flattenedFill(p, c.base, c.over);
            ASSERT_TRUE(colour.isValid()) << c.name;
            // The fill covers 54 of the 60 columns and the middle one of three rows, so the
            // comparison also takes in untouched pixels around it.
            p.fillRect(QRect(3, 1, 54, 1), colour);
        }
        {
            QPainter p(&twice);
            p.fillRect(QRect(3, 1, 54, 1), c.base);
            p.fillRect(QRect(3, 1, 54, 1), c.over);
        }
        EXPECT_EQ(flat, twice) << c.name;
    }

    // Where one fill could not stand for two, there is no colour.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QColor over(200, 100, 50, 90);
    EXPECT_FALSE(dense::flattenedFill(p, QColor(10, 10, 10, 200), over).isValid()) << "translucent base";
    // Each condition is undone before the next is tried, so a refusal has one cause at a time. The
    // clip comes last on this painter and is left in place.
    p.setOpacity(0.5);
    EXPECT_FALSE(dense::flattenedFill(p, QColor(10, 10, 10), over).isValid()) << "opacity";
    p.setOpacity(1.0);
    p.translate(0.5, 0);
    EXPECT_FALSE(dense::flattenedFill(p, QColor(10, 10, 10), over).isValid()) << "half-pixel offset";
    p.resetTransform();
    p.setClipRect(QRect(0, 0, 4, 4));
    EXPECT_FALSE(dense::flattenedFill(p, QColor(10, 10, 10), over).isValid()) << "clip";
    p.end();
    // RGB16 keeps 5, 6 and 5 bits for the channels, so a blend made in 8 bits need not round to
    // the same stored value.
    QImage indexed(8, 8, QImage::Format_RGB16);
    QPainter q(&indexed);
    EXPECT_FALSE(dense::flattenedFill(q, QColor(10, 10, 10), over).isValid()) << "16-bit target";
}

// ---- numbers and bars ----

class SignedNumberTest : public DenseKitTest {
protected:
    // Draws white on black in a box of 120 x 20 whose right edge is the right end of the fraction
    // column. A width of 0 for both columns asks for plain right alignment.
    QImage number(const QString& text, int integerWidth, int fractionWidth)
    {
        return paintOn(120, 20, [&](QPainter& p) {
            // Measured on the painter that draws the number, before the drawing call, so the
            // widths come from the font the painter holds at that moment.
            advances(p);
            dense::drawSignedNumber(p, QRect(0, 0, 120, 20), text, integerWidth, fractionWidth, QColor::fromRgb(kWhite));
        }, 0xff000000);
    }
    void advances(QPainter& p)
    {
        plus = p.fontMetrics().horizontalAdvance(QStringLiteral("+"));
        twelve = p.fontMetrics().horizontalAdvance(QStringLiteral("12"));
    }
    // Both widths are 0 until number() has run, so a test has to draw first and work out its
    // search areas afterwards.
    int plus = 0;
    int twelve = 0;
};

TEST_F(SignedNumberTest, MinusSignGetsItsOwnBoxAndThePointStartsAtTheColumnBoundary)
{
    // The text has the true minus sign, U+2212, not a hyphen. With columns of 50 and 30 the
    // integer part occupies 40 to 89 and the fraction 90 to 119.
    const QImage image = number(QStringLiteral("\u221212.5"), 50, 30);
    const int boundary = 120 - 30;  // left edge 40 plus the integer column
    // Three areas side by side separate the parts of one white text: the width of "12" left of the
    // boundary, the 30 px right of it, and what remains on the far left for the sign.
    const InkSpan integer = inkIn(image, QRect(boundary - twelve, 0, twelve, 20), kWhite);
    const InkSpan fraction = inkIn(image, QRect(boundary, 0, 30, 20), kWhite);
    const InkSpan sign = inkIn(image, QRect(0, 0, boundary - twelve, 20), kWhite);
    ASSERT_TRUE(integer.found());
    ASSERT_TRUE(fraction.found());
    ASSERT_TRUE(sign.found());
    // The 3 px of slack allow for blank space at the side of the last digit. Ink in column 87, 88
    // or 89 passes.
    EXPECT_GE(integer.last, boundary - 3) << "integer digits end at the boundary";
    EXPECT_LE(fraction.first, boundary + 4) << "the point starts at the boundary";
    EXPECT_GE(sign.first, boundary - twelve - plus) << "sign box just left of the digits";
}

TEST_F(SignedNumberTest, IntegerWithoutPointEndsAtTheBoundary)
{
    // A number without a fraction still leaves the fraction column empty. Its digits end at 90 and
    // not at 120, so whole numbers line up with those that have a point.
    const QImage image = number(QStringLiteral("+12"), 50, 30);
    const int boundary = 90;
    const InkSpan ink = inkIn(image, image.rect(), kWhite);
    ASSERT_TRUE(ink.found());
    EXPECT_LT(ink.last, boundary);
    EXPECT_GE(ink.last, boundary - 3);
    EXPECT_GE(ink.first, boundary - twelve - plus);
}

TEST_F(SignedNumberTest, WithoutColumnsTheTextIsRightAligned)
{
    const QImage image = number(QStringLiteral("-12.5"), 0, 0);
    const InkSpan ink = inkIn(image, image.rect(), kWhite);
    ASSERT_TRUE(ink.found());
    // With no columns the text ends at the right edge of the box, where the last column is 119. Up
    // to 3 px may be blank space beside the glyph.
    EXPECT_GE(ink.last, 116);
}

TEST_F(DenseKitTest, RangeBarShowsValueMarkerAndTrack)
{
    // The range 0 to 10 is spread over the 100 px from x 10. The value 5 falls at x 60 and the
    // marker 8 at x 90, so 25 lies in the filled part and 80 in the bare track.
    const QImage image = paintOn(130, 20, [](QPainter& p) {
        dense::drawRangeBar(p, QRect(10, 0, 100, 20), 0, 10, 5, 8, QColor::fromRgb(kYellow));
    }, 0xff000000);
    EXPECT_EQ(image.pixel(25, 10), kYellow) << "filled part up to the value";
    EXPECT_EQ(image.pixel(80, 10), kTeal) << "track beyond the value";
    EXPECT_EQ(image.pixel(90, 7), kGreen) << "marker tick above the track";
    EXPECT_TRUE(testing_support::isScaledInk(image.pixelColor(60, 10), kWhite)) << "dot at the value";

    // Low and high are equal, which leaves no range to place a value in. The bar draws nothing at
    // all, not even its track.
    const QImage empty = paintOn(130, 20, [](QPainter& p) {
        dense::drawRangeBar(p, QRect(10, 0, 100, 20), 10, 10, 5, 8, QColor::fromRgb(kYellow));
    });
    EXPECT_EQ(empty, canvas(130, 20));

    // A value of 40 in a range up to 10 is held at the right end. A marker of 0 counts as none,
    // even though 0 lies within the range.
    const QImage clamped = paintOn(130, 20, [](QPainter& p) {
        dense::drawRangeBar(p, QRect(10, 0, 100, 20), 0, 10, 40, 0, QColor::fromRgb(kYellow));
    }, 0xff000000);
    EXPECT_EQ(clamped.pixel(100, 10), kYellow) << "value above the range fills the whole track";
    EXPECT_FALSE(inkIn(clamped, QRect(0, 0, 130, 8), kGreen).found()) << "no marker at 0";
}

TEST_F(DenseKitTest, BarFractionFillsTheClampedShare)
{
    // The bar starts at x 10 and has 100 px to fill. A share of 0.5 covers 10 to 59, and 2.0 is
    // held at 1 and covers 10 to 109. Zero, a negative share and NaN draw nothing.
    const struct {
        const char* name;
        double fraction;
        int last;  // -1: nothing
    } cases[] = {
        {"half", 0.5, 59},
        {"above one", 2.0, 109},
        {"zero", 0.0, -1},
        {"negative", -1.0, -1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), -1},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(120, 10, [&](QPainter& p) {
            dense::fillBarFraction(p, QRect(10, 0, 100, 10), c.fraction, QColor(0, 0, 255));
        }, 0xff000000);
        int last = -1;
        for (int x = 0; x < 120; ++x) {
            if (image.pixel(x, 5) != 0xff000000u)
                last = x;
        }
        EXPECT_EQ(last, c.last) << c.name;
        // Cases without a bar stop here, as there is no filled pixel to look at.
        if (c.last < 0)
            continue;
        // The caller passes an opaque blue and the function makes it translucent: 255 at alpha 58
        // over black leaves 58.
        EXPECT_TRUE(near(image.pixelColor(10, 5), QColor(0, 0, 58), 1)) << c.name;
        EXPECT_EQ(image.pixel(10, 0), 0xff000000u) << c.name << ": one pixel free at the top";
        EXPECT_EQ(image.pixel(10, 9), 0xff000000u) << c.name << ": and at the bottom";
    }
}

TEST_F(DenseKitTest, SignedBarGrowsFromTheCentre)
{
    // The centre is at x 50 and the full value of 1 reaches one edge. So -1 has to colour x 3 and
    // leave 60 empty, and 0.5 has to colour 60 and leave 40 empty.
    const struct {
        const char* name;
        double value;
        int filledX;
        int emptyX;
        QColor tint;
    } cases[] = {
        {"positive grows right", 0.5, 60, 40, QColor(0, 0, 200)},
        {"negative grows left", -1.0, 3, 60, QColor(200, 0, 0)},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(100, 10, [&](QPainter& p) {
            dense::fillSignedBar(p, QRect(0, 0, 100, 10), c.value);
        }, 0xff000000);
        // At alpha 70, a channel of 200 over black comes to 200 x 70 / 255, about 55.
        EXPECT_TRUE(near(image.pixelColor(c.filledX, 5), over(Qt::black, c.tint, 70 / 255.0), 1)) << c.name;
        EXPECT_EQ(image.pixel(c.emptyX, 5), 0xff000000u) << c.name;
        EXPECT_EQ(image.pixel(c.filledX, 1), 0xff000000u) << c.name << ": bar starts 2 px down";
        // The centre line is one pixel longer than the bar at the top: it starts in row 1 and the
        // bar in row 2. Row 0 stays free.
        EXPECT_EQ(image.pixel(50, 1), kTeal) << c.name;
        EXPECT_EQ(image.pixel(50, 8), kTeal) << c.name;
        EXPECT_EQ(image.pixel(50, 0), 0xff000000u) << c.name;
    }
}

// ---- colours and heat cells ----

TEST_F(DenseKitTest, LerpAndBlendClampAndTruncate)
{
    // The first colour has an alpha of 40, so the tests show that the input's alpha does not carry
    // over into the result.
    const QColor a(10, 200, 0, 40);
    const QColor b(255, 0, 101);
    // Halfway, red is 10 + 245 x 0.5 = 132.5 and blue 101 x 0.5 = 50.5. Both lose their fraction
    // and become 132 and 50, where rounding would give 133 and 51.
    const struct {
        const char* name;
        double t;
        QColor expected;
    } cases[] = {
        {"start", 0.0, QColor(10, 200, 0)},
        {"middle truncates", 0.5, QColor(132, 100, 50)},
        {"below zero clamps", -3.0, QColor(10, 200, 0)},
        {"above one clamps", 7.0, QColor(255, 0, 101)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dense::lerpColor(a, b, c.t), c.expected) << c.name;
        // Gives the same result as lerpColor but takes the share between the two colours instead
        // of after them.
        EXPECT_EQ(dense::blendColor(a, c.t, b), c.expected) << c.name;
    }
    EXPECT_EQ(dense::lerpColor(a, b, 0.0).alpha(), 255);
}

TEST_F(DenseKitTest, HeatCellUsesTheDivergingScaleOfEachTheme)
{
    // A share of 0 is the negative end, 0.5 neutral and 1 the positive end, and values outside are
    // held at the ends. Each half has its own straight blend: 0.25 lies midway between (90, 24,
    // 26) and (18, 18, 22), which is (54, 21, 24).
    const auto heat = [](double t) {
        const QImage image = paintOn(4, 4, [&](QPainter& p) { dense::fillHeatCell(p, QRect(0, 0, 4, 4), t); });
        return image.pixelColor(2, 2);
    };
    EXPECT_EQ(heat(0.5), QColor(18, 18, 22));
    EXPECT_EQ(heat(-1.0), QColor(90, 24, 26));
    EXPECT_EQ(heat(2.0), QColor(22, 50, 94));
    EXPECT_EQ(heat(0.25), QColor(54, 21, 24));
    EXPECT_EQ(heat(0.75), QColor(20, 34, 58));

    // The light theme has three colours of its own, so the same share gives a pale cell instead of
    // a dark one.
    setThemeMode(1);
    EXPECT_EQ(heat(0.5), QColor(241, 237, 231));
    EXPECT_EQ(heat(0.0), QColor(243, 196, 190));
    EXPECT_EQ(heat(1.0), QColor(192, 212, 239));
}

TEST_F(DenseKitTest, SignedHeatCellScalesAroundTheMiddle)
{
    // The value divided by the scale moves the share away from the middle by half: 5 / 10 gives
    // 0.5 + 0.25 = 0.75, hence (20, 34, 58). For -30 / 10 the share falls below 0 and is held
    // there. NaN is mapped to the neutral middle.
    const struct {
        const char* name;
        double value;
        double scale;
        QColor expected;
    } cases[] = {
        {"half the scale", 5.0, 10.0, QColor(20, 34, 58)},
        {"non-positive scale counts as 1", 0.5, 0.0, QColor(20, 34, 58)},
        {"beyond the scale clamps", -30.0, 10.0, QColor(90, 24, 26)},
        {"unreadable value is neutral", std::numeric_limits<double>::quiet_NaN(), 1.0, QColor(18, 18, 22)},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(4, 4, [&](QPainter& p) {
            dense::fillSignedHeatCell(p, QRect(0, 0, 4, 4), c.value, c.scale);
        });
        EXPECT_EQ(image.pixelColor(2, 2), c.expected) << c.name;
    }
}

// ---- blocks ----

TEST_F(DenseKitTest, KpiTileDrawsCaptionAboveValue)
{
    // Row 19 separates the two texts. The caption, drawn in the pressed accent colour, has to stay
    // above it and the value, in the caller's colour, on or below it.
    const QImage image = paintOn(160, 60, [](QPainter& p) {
        dense::drawKpiTile(p, QRect(0, 0, 160, 60), QStringLiteral("Net flow"), QStringLiteral("+1.2B"),
                           QColor::fromRgb(kYellow));
    });
    EXPECT_EQ(image.pixel(2, 2), QColor(18, 18, 22).rgb());
    const InkSpan caption = inkIn(image, image.rect(), kCyan);
    const InkSpan value = inkIn(image, image.rect(), kYellow);
    ASSERT_TRUE(caption.found());
    ASSERT_TRUE(value.found());
    EXPECT_GE(caption.first, 8);
    EXPECT_GE(caption.top, 5);
    EXPECT_LT(caption.bottom, 19);
    EXPECT_GE(value.top, 19);

    // A tile 20 px high has a single row left from row 19 on, so the value is left out instead of
    // being squeezed in.
    const QImage flat = paintOn(160, 20, [](QPainter& p) {
        dense::drawKpiTile(p, QRect(0, 0, 160, 20), QStringLiteral("Net flow"), QStringLiteral("+1.2B"),
                           QColor::fromRgb(kYellow));
    });
    EXPECT_FALSE(inkIn(flat, flat.rect(), kYellow).found()) << "no room for the value";
}

TEST_F(DenseKitTest, LabelValueRowKeepsTheValueRightAligned)
{
    const auto row = [](int width, const QString& value) {
        return paintOn(width, 20, [&](QPainter& p) {
            dense::drawLabelValueRow(p, QRect(0, 0, width, 20), QStringLiteral("Volume"), value, QColor::fromRgb(kYellow));
        }, 0xff000000);
    };
    const QImage image = row(200, QStringLiteral("1,234"));
    const InkSpan label = inkIn(image, image.rect(), kMagenta);
    const InkSpan value = inkIn(image, image.rect(), kYellow);
    ASSERT_TRUE(label.found());
    ASSERT_TRUE(value.found());
    EXPECT_GE(label.first, 8);
    // The right edge for the value is 200 - 7 = 193, and its ink has to end between 189 and 193.
    EXPECT_LE(value.last, 200 - 7);
    EXPECT_GE(value.last, 200 - 7 - 4);

    // A long value gets what the seven-character label reserve leaves.
    const QImage crowded = row(100, QStringLiteral("123456789012345678901234"));
    const InkSpan crowdedLabel = inkIn(crowded, crowded.rect(), kMagenta);
    const InkSpan crowdedValue = inkIn(crowded, crowded.rect(), kYellow);
    ASSERT_TRUE(crowdedLabel.found());
    ASSERT_TRUE(crowdedValue.found());
    EXPECT_LT(crowdedLabel.last, crowdedValue.first);

    // Insets of 8 px on the left and 7 px on the right leave 1 px of a 16 px row, so neither text
    // is drawn.
    EXPECT_EQ(row(16, QStringLiteral("1")), canvas(16, 20, 0xff000000)) << "too narrow: nothing";
}

TEST_F(DenseKitTest, TagPillSitsAtTheRightEdge)
{
    const QImage image = paintOn(100, 30, [](QPainter& p) {
        dense::drawTagPill(p, QRect(0, 0, 100, 30), QColor(0, 0, 255), QStringLiteral("12.5"));
    }, 0xff000000);
    // The function applies its own alpha to the caller's opaque blue: 255 at alpha 210 over black
    // leaves 210.
    EXPECT_TRUE(near(image.pixelColor(99, 15), QColor(0, 0, 210), 1)) << "pill ends at the right edge, alpha 210";
    EXPECT_EQ(image.pixel(0, 15), 0xff000000u);
    EXPECT_EQ(image.pixel(99, 0), 0xff000000u) << "centred vertically";
    const InkSpan text = inkIn(image, image.rect(), kWhite);
    ASSERT_TRUE(text.found());
    // The pill ends at column 99 and its text no later than column 95, so some of the pill stays
    // visible to the right of the text.
    EXPECT_LE(text.last, 100 - 5);

    // An empty text draws nothing, not a blank pill.
    const QImage none = paintOn(100, 30, [](QPainter& p) {
        dense::drawTagPill(p, QRect(0, 0, 100, 30), QColor(0, 0, 255), QString());
    });
    EXPECT_EQ(none, canvas(100, 30));
}

TEST_F(DenseKitTest, LegendFooterLaysItemsOutOnTheBottomLine)
{
    int top = 0;
    const QImage image = paintOn(300, 40, [&](QPainter& p) {
        top = dense::drawLegendFooter(p, QRect(0, 0, 300, 40), QStringLiteral("Source: Treasury"),
                                      {{QStringLiteral("Yield"), QColor::fromRgb(kYellow)},
                                       {QStringLiteral("Spread"), QColor::fromRgb(kCyan)}});
    }, 0xff000000);
    // QRect's bottom() is its last row, here 39 and not 40. The returned value is the top of the
    // footer's line, so content above it has to end before row 25.
    EXPECT_EQ(top, 39 - 14);
    // Square at (8, bottom - 11), 8 x 8.
    EXPECT_EQ(image.pixel(8, 28), kYellow);
    // The square covers columns 8 to 15 and rows 28 to 35. Two opposite corners are checked, then
    // one pixel beyond each side.
    EXPECT_EQ(image.pixel(15, 35), kYellow);
    EXPECT_NE(image.pixel(16, 28), kYellow);
    EXPECT_NE(image.pixel(8, 36), kYellow);

    const InkSpan labels = inkIn(image, image.rect(), kMagenta);
    // The search is limited to the eight rows of the squares. The span from first to last is 7,
    // which means 8 px.
    const InkSpan second = inkIn(image, QRect(0, 28, 300, 8), kCyan);
    const InkSpan caption = inkIn(image, image.rect(), kGreen);
    ASSERT_TRUE(labels.found());
    ASSERT_TRUE(second.found());
    ASSERT_TRUE(caption.found());
    // The first square ends at column 15, and its label starts at 20 or later.
    EXPECT_GE(labels.first, 20);
    EXPECT_EQ(second.last - second.first, 7);
    EXPECT_GT(caption.first, labels.last) << "caption after the items";
    EXPECT_GE(labels.top, top);
}

TEST_F(DenseKitTest, EmptyStateIsCentred)
{
    const QImage image = paintOn(300, 100, [](QPainter& p) {
        dense::drawEmptyState(p, QRect(0, 0, 300, 100), QStringLiteral("No data for this series"));
    }, 0xff000000);
    const InkSpan text = inkIn(image, image.rect(), kMagenta);
    ASSERT_TRUE(text.found());
    // The middle of the ink is compared, with a tolerance of 3 px, as letters do not fill their
    // line evenly: ascenders and descenders differ in height.
    EXPECT_NEAR((text.first + text.last) / 2.0, 150.0, 3.0);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 50.0, 3.0);
}

TEST_F(DenseKitTest, GridCellsInRowMajorOrder)
{
    // With a margin of 5 and gaps of 2, three columns share 100 - 10 - 4 = 86 px, so 28 each with
    // the rest dropped. Two rows share 50 - 10 - 2 = 38 px, so 19 each. The next cell starts at 15
    // + 28 + 2 = 45, and the 2 px left over stay free at the right.
    const std::vector<QRect> cells = dense::gridCells(QRect(10, 20, 100, 50), 2, 3, 5, 2);
    const std::vector<QRect> expected{QRect(15, 25, 28, 19), QRect(45, 25, 28, 19), QRect(75, 25, 28, 19),
                                      QRect(15, 46, 28, 19), QRect(45, 46, 28, 19), QRect(75, 46, 28, 19)};
    EXPECT_EQ(cells, expected);

    // A count of zero or less gives an empty list, so a caller can loop over the result without a
    // check of its own.
    const struct {
        const char* name;
        int rows;
        int columns;
    } empty[] = {{"no rows", 0, 3}, {"no columns", 2, 0}, {"negative rows", -1, 3}};
    for (const auto& c : empty)
        EXPECT_TRUE(dense::gridCells(QRect(0, 0, 100, 100), c.rows, c.columns, 0, 0).empty()) << c.name;
}

TEST_F(DenseKitTest, GridCellsNeverNegativeInATinyRectangle)
{
    // Margins of 8 on both sides and a gap of 4 need 20 px where 10 are available. The plain sum
    // would give each cell a negative size, so sizes have to stop at 0.
    for (const QRect& cell : dense::gridCells(QRect(0, 0, 10, 10), 2, 2, 8, 4)) {
        EXPECT_GE(cell.width(), 0);
        EXPECT_GE(cell.height(), 0);
    }
}

TEST_F(DenseKitTest, FormStyleUsesTheCurrentPalette)
{
    // A null widget is accepted, so callers need not test for one first.
    dense::applyFormStyle(nullptr);

    setThemeMode(1);
    // Taken after the switch to the light theme, so the expected text below is built from the same
    // colours the style uses.
    const UiPalette& palette = uiPalette();
    QWidget widget;
    dense::applyFormStyle(&widget);
    const QString font = QStringLiteral("font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;");
    // The whole style sheet is compared as one string, so a change to its wording, order or
    // spacing has to be made here as well. QColor's name() writes a colour as #rrggbb.
    EXPECT_EQ(widget.styleSheet(),
              QStringLiteral("QLabel{color:") + palette.textMuted.name() + u';' + font +
                  QStringLiteral("}QLineEdit,QSpinBox,QDoubleSpinBox{background:") + palette.panelBackground.name() +
                  QStringLiteral(";color:") + palette.textPrimary.name() + QStringLiteral(";border:1px solid ") +
                  palette.hairline.name() + QStringLiteral(";border-radius:0;") + font +
                  QStringLiteral("padding:1px 3px;}"));
}

// ---- paths and sparklines ----

TEST_F(DenseKitTest, SmoothPathStraightWhenSparseCurvedWhenDense)
{
    // An empty list gives an empty path. One point gives a single move with no line, so nothing
    // would be stroked between points.
    EXPECT_EQ(dense::smoothPath({}).elementCount(), 0);
    EXPECT_EQ(dense::smoothPath({QPointF(3, 4)}).elementCount(), 1);

    // The points are just 0.5 px apart across, closer than in the curved example below, so it is
    // the number of points that keeps this path straight.
    const QPainterPath pair = dense::smoothPath({QPointF(0, 0), QPointF(0.5, 3)});
    ASSERT_EQ(pair.elementCount(), 2);
    EXPECT_TRUE(pair.elementAt(1).isLineTo()) << "two points: one straight segment";

    // At 2 px between neighbours across, the path joins the points with lines and passes through
    // them exactly.
    const std::vector<QPointF> sparse{QPointF(0, 0), QPointF(2, 5), QPointF(4, 1)};
    const QPainterPath straight = dense::smoothPath(sparse);
    ASSERT_EQ(straight.elementCount(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(straight.elementAt(i).isLineTo());
        EXPECT_EQ(QPointF(straight.elementAt(i)), sparse[static_cast<std::size_t>(i)]);
    }

    // At 1 px between neighbours the path is curved. A cubic adds three elements, two control
    // points and an end point, so three segments after the first move make 1 + 9 = 10.
    const std::vector<QPointF> crowded{QPointF(0, 0), QPointF(1, 3), QPointF(2, 1), QPointF(3, 4)};
    const QPainterPath curve = dense::smoothPath(crowded);
    ASSERT_EQ(curve.elementCount(), 1 + 3 * 3);
    EXPECT_EQ(curve.elementAt(1).type, QPainterPath::CurveToElement);
    // First segment: p(-1) is p(0).
    EXPECT_EQ(QPointF(curve.elementAt(1)), QPointF(1.0 / 6.0, 0.5));
    // The second control point is the segment's end less a sixth of the step between its
    // neighbours. From p(0) to p(2) that step is (2, 1), which gives (1 - 2/6, 3 - 1/6). QPointF
    // compares with a small tolerance, so the fractions need not match to the last bit.
    EXPECT_EQ(QPointF(curve.elementAt(2)), QPointF(1 - 2.0 / 6.0, 3 - 1.0 / 6.0));
    EXPECT_EQ(QPointF(curve.elementAt(3)), crowded[1]);
    // Last segment: p(k + 2) is the last point.
    EXPECT_EQ(QPointF(curve.elementAt(8)), QPointF(3 - 1.0 / 6.0, 4 - 3.0 / 6.0));
    EXPECT_EQ(QPointF(curve.elementAt(9)), crowded[3]);
}

TEST_F(DenseKitTest, SparklineNeedsTwoValuesAndRoom)
{
    // The calls below ask for a filled line in a clear colour, so the lack of a second value or of
    // room is the one reason for the untouched image.
    const struct {
        const char* name;
        std::vector<double> values;
        QRect rect;
    } cases[] = {
        {"one value", {1.0}, QRect(0, 0, 50, 20)},
        {"three px wide", {1.0, 2.0}, QRect(0, 0, 3, 20)},
        {"two px tall", {1.0, 2.0}, QRect(0, 0, 50, 2)},
    };
    for (const auto& c : cases) {
        const QImage image = paintOn(60, 30, [&](QPainter& p) {
            dense::drawSparkline(p, c.rect, c.values, QColor::fromRgb(kYellow), 0.0, true);
        });
        EXPECT_EQ(image, canvas(60, 30)) << c.name;
    }
}

TEST_F(DenseKitTest, SparklineFillFollowsTheDirectionAndDotMarksTheLastPoint)
{
    const QRect rect(10, 10, 100, 40);
    const auto spark = [&](const std::vector<double>& values, double reference, const QColor& dot) {
        return paintOn(130, 60, [&](QPainter& p) {
            dense::drawSparkline(p, rect, values, QColor::fromRgb(kYellow), reference, true, dot);
        }, 0xff000000);
    };
    // Without a reference the base is the minimum, at or below the last value.
    const QImage rising = spark({1, 2, 3, 4}, std::numeric_limits<double>::quiet_NaN(), QColor());
    // The fill takes the positive colour because the last value, 4, is not below the base. At x
    // 100 the line runs near y 14 and the fill goes down from there, so y 45 lies inside it. At
    // alpha 34, a blue of 200 comes to about 27.
    EXPECT_TRUE(near(rising.pixelColor(100, 45), over(Qt::black, QColor(0, 0, 200), 34 / 255.0), 1));
    EXPECT_EQ(rising.pixel(100, 55), 0xff000000u) << "fill clipped to the rectangle";
    EXPECT_TRUE(inkIn(rising, QRect(108, 8, 4, 4), kYellow).found()) << "dot in the line colour";

    // A reference of 2.5 above the last value: filled down to y 30 in the negative colour.
    const QImage falling = spark({4, 3, 2, 1}, 2.5, QColor::fromRgb(kCyan));
    // The values 4 to 1 span the 40 px from y 10 to 50, so 2.5 lies at 10 + 1.5 / 3 x 40 = 30. At
    // x 20 the line is near y 14, so y 22 is between line and base while y 40 is below the base.
    EXPECT_TRUE(near(falling.pixelColor(20, 22), over(Qt::black, QColor(200, 0, 0), 34 / 255.0), 1));
    EXPECT_EQ(falling.pixel(20, 40), 0xff000000u) << "nothing filled below the base";
    EXPECT_TRUE(inkIn(falling, QRect(108, 48, 4, 4), kCyan).found()) << "dot in the dot colour";
}

TEST_F(DenseKitTest, SparklineReferenceWidensTheRangeAndDrawsALine)
{
    // Values 1..4 with reference 0: the range is 0..4, so the reference sits on the bottom edge
    // and the first point a quarter of the way up.
    const QImage image = paintOn(130, 60, [](QPainter& p) {
        dense::drawSparkline(p, QRect(10, 10, 100, 40), {1, 2, 3, 4}, QColor::fromRgb(kYellow), 0.0, false);
    }, 0xff000000);
    // The columns 60 to 63 are in the middle, where the value line runs near y 25, far from the
    // reference line at the bottom edge.
    EXPECT_TRUE(inkIn(image, QRect(60, 49, 4, 2), kTeal).found()) << "reference line at its height";
    EXPECT_TRUE(inkIn(image, QRect(10, 38, 3, 4), kYellow).found()) << "first point at y 40";
    // Were the range 1 to 4, the first point would lie at the bottom edge, y 50. With 0 included
    // it is at 50 - 40 x 1/4 = 40, so these rows hold no line at this end.
    EXPECT_FALSE(inkIn(image, QRect(10, 45, 3, 4), kYellow).found());
}

// ---- every function leaves the painter as it found it ----

TEST_F(DenseKitTest, PaintingFunctionsRestoreThePainterState)
{
    const QRect r(5, 5, 150, 60);
    const struct {
        const char* name;
        std::function<void(QPainter&)> paint;
    } cases[] = {
        {"header", [](QPainter& p) { dense::drawPanelHeader(p, 200, "T", "LIVE", Qt::green, "view.panel.account"); }},
        {"header with stats",
         [](QPainter& p) { dense::drawPanelHeaderWithStats(p, 200, "T", "S", {{"A", "1", QColor()}}, "", QColor()); }},
        {"tabs", [](QPainter& p) { dense::drawTabStrip(p, 0, 200, {"A", "B"}, 0); }},
        {"column headers", [](QPainter& p) { dense::drawColumnHeaders(p, 0, 0, 200, {"A", "B"}, {50}, 0); }},
        {"section", [](QPainter& p) { dense::drawSectionHeader(p, 0, 0, 200, "S", 14); }},
        {"flash", [r](QPainter& p) { dense::paintFlashRow(p, r, 0, 100, 1, 50); }},
        {"number", [r](QPainter& p) { dense::drawSignedNumber(p, r, "-1.5", 40, 20, Qt::white); }},
        {"range", [r](QPainter& p) { dense::drawRangeBar(p, r, 0, 1, 0.5, 0.2, Qt::white); }},
        {"kpi", [r](QPainter& p) { dense::drawKpiTile(p, r, "C", "V", Qt::white); }},
        {"label value", [r](QPainter& p) { dense::drawLabelValueRow(p, r, "L", "V", Qt::white); }},
        {"pill", [r](QPainter& p) { dense::drawTagPill(p, r, Qt::blue, "P"); }},
        {"signed bar", [r](QPainter& p) { dense::fillSignedBar(p, r, 0.5); }},
        {"legend", [r](QPainter& p) { dense::drawLegendFooter(p, r, "C", {{"L", Qt::red}}); }},
        {"empty", [r](QPainter& p) { dense::drawEmptyState(p, r, "E"); }},
        {"sparkline", [r](QPainter& p) { dense::drawSparkline(p, r, {1, 3, 2}, Qt::white, 2.0, true); }},
    };
    for (const auto& c : cases) {
        // A new image and painter per case keep a setting left behind by one function from failing
        // the cases after it.
        QImage image = canvas(220, 80);
        QPainter painter(&image);
        QFont font = painter.font();
        // Font, pen and brush are given unusual values, so a function that went back to Qt's
        // defaults instead of the caller's settings would be noticed.
        font.setPointSize(13);
        painter.setFont(font);
        const QPen pen(Qt::darkMagenta, 3);
        painter.setPen(pen);
        painter.setBrush(Qt::darkCyan);
        // Off is what has to come back: a function that turns smoothing on for its own shapes must
        // turn it off again before it returns.
        painter.setRenderHint(QPainter::Antialiasing, false);
        c.paint(painter);
        EXPECT_EQ(painter.font(), font) << c.name;
        EXPECT_EQ(painter.pen(), pen) << c.name;
        EXPECT_EQ(painter.brush(), QBrush(Qt::darkCyan)) << c.name;
        EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing)) << c.name;
        // A clip left behind would cut off whatever the caller paints next, and it would also move
        // later kit calls off the kept pictures and texts.
        EXPECT_FALSE(painter.hasClipping()) << c.name;
    }
}

} // namespace
} // namespace veltrane
