/*
 * Follows text from UTF-8 bytes to pixels: choosing a typeface for the script, shaping and
 * reordering right-to-left text, measuring it, and drawing it or returning its glyphs. Most
 * results are cached per thread, and skTextCacheStats tells a cache hit from new work. Tests on
 * the main thread share those caches, so they compare a counter with its value taken just before.
 * Tests that need exact totals or empty caches do their work in a new thread. Font choices that
 * are fixed once per process, and the loading of a real font file, are checked in child processes
 * that answer through their exit code.
 */
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"
#include "StyleTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace veltrane {
namespace {

// Fonts need the executable's one GUI application, whichever suite made it.
void ensureGuiApp()
{
    if (!QCoreApplication::instance())
        test::styleTestApp();
}

class SkiaTextTest : public ::testing::Test {
protected:
    // Runs once before the first test of a suite. The derived concurrency suite inherits it and so
    // has the application as well.
    static void SetUpTestSuite() { ensureGuiApp(); }

    static SkFont fontOf(TypefaceRef face, float size = 12.0f)
    {
        SkFont font;
        font.typeface = std::move(face);
        font.size = size;
        return font;
    }
};

// Tests that start a thread of their own to get empty caches, or to compare its caches with the
// caller's.
class SkiaTextConcurrencyTest : public SkiaTextTest {};

std::u32string decoded(const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::u32string out;
    // toUcs4 joins surrogate pairs, so the expected strings can be compared by code point and not
    // by UTF-16 unit.
    for (const char32_t cp : text.toUcs4()) out.push_back(cp);
    return out;
}

// Counts pixels with any alpha at all, however faint, so an image has to be filled with
// transparent before it is drawn on.
std::size_t inkedPixels(const QImage& image)
{
    std::size_t count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

// VELTRANE_MONO_FONT is read once per process, so each setting runs in a fresh child.
TEST_F(SkiaTextTest, MonoTypefaceFollowsVeltraneMonoFont)
{
    // The threadsafe style starts the test binary afresh for the child. A plain fork would inherit
    // a font choice the parent had already made, and the variable set in the child would have no
    // effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* value; // null: unset
        bool b612;
    };
    const Case cases[] = {{"unset prefers chart sans", nullptr, false},
                          {"B612 in any case", "B612", true},
                          {"other value prefers chart sans", "plex", false}};
    for (const Case& c : cases) {
        // A failed expectation inside the child would not reach the parent, so all conditions are
        // folded into one exit code. std::_Exit also skips static destructors. Where no chart sans
        // face is available, B612 is the expected answer for each row.
        EXPECT_EXIT(
            {
                if (c.value) qputenv("VELTRANE_MONO_FONT", c.value);
                else qunsetenv("VELTRANE_MONO_FONT");
                const TypefaceRef sans = chartSansTypeface(false);
                const TypefaceRef expected = (!c.b612 && sans) ? sans : b612Typeface(false);
                const bool ok = monoTypeface() == expected && b612Typeface(false)
                                && b612Typeface(false)->family == "B612 Mono"
                                && monoTypefaceFor(false) == (sans ? sans : monoTypeface());
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
    ASSERT_TRUE(b612Typeface(true));
    EXPECT_EQ(b612Typeface(true)->weight, 700);
    EXPECT_TRUE(uiTypeface());
}

TEST_F(SkiaTextTest, CjkSlotsUseTheNotoCjkFamilies)
{
    ASSERT_TRUE(cjkTypeface(false, false));
    // The first flag picks the Korean family over the Chinese one, the second the bold weight.
    ASSERT_TRUE(cjkTypeface(true, true));
    EXPECT_EQ(cjkTypeface(false, false)->family, "Noto Sans CJK SC");
    EXPECT_EQ(cjkTypeface(true, false)->family, "Noto Sans CJK KR");
    EXPECT_EQ(cjkTypeface(true, true)->weight, 700);
}

TEST_F(SkiaTextTest, LoadTypefaceFromResourceRejectsUnreadableFonts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath("empty.ttf");
    const QString garbage = dir.filePath("garbage.ttf");
    // Opening for writing creates the file, and the temporary closes it at once with nothing in
    // it.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile garbageFile(garbage);
    ASSERT_TRUE(garbageFile.open(QIODevice::WriteOnly));
    garbageFile.write("not a font at all");
    // Closing flushes the bytes; before that the loader might still find an empty file and repeat
    // the case above.
    garbageFile.close();

    EXPECT_FALSE(loadTypefaceFromResource(dir.filePath("missing.ttf")));
    EXPECT_FALSE(loadTypefaceFromResource(empty));
    EXPECT_FALSE(loadTypefaceFromResource(garbage));
}

// Registering a font makes the shared static application crash on its way out (Qt's
// font database is gone by then), so the real load runs in a child that skips exit.
TEST_F(SkiaTextTest, LoadTypefaceFromResourceReadsARealFont)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TypefaceRef real =
                loadTypefaceFromResource("/usr/share/fonts/opentype/b612/B612Mono-Regular.otf");
            const bool ok = real && real->family == "B612 Mono" && real->weight == 400;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SkiaTextTest, FontForTextSwapsToTheFaceTheScriptNeeds)
{
    const SkFont regular = fontOf(b612Typeface(false));
    const SkFont bold = fontOf(b612Typeface(true));
    struct Case {
        const char* name;
        // A reference to one of the two fonts above, which have to outlive the table.
        const SkFont& font;
        std::string text;
        TypefaceRef expected;
    };
    // The mixed row has ideographs first and Hangul last and still expects the Korean face, so the
    // search cannot stop at the first CJK character. The last row ends in E6 BC, the first two of
    // the three bytes of U+6F22, and must not count as an ideograph.
    const Case cases[] = {
        {"ascii keeps the font", regular, "12,345.67", regular.typeface},
        {"arabic keeps the font", regular, "\u0628\u0644", regular.typeface},
        {"ideographs take chinese", regular, "\u6F22\u5B57", cjkTypeface(false, false)},
        {"hangul after ideographs takes korean", regular, "\u6F22\u5B57 \uD55C", cjkTypeface(true, false)},
        {"hangul jamo takes korean", regular, "\u1100", cjkTypeface(true, false)},
        {"bold font takes bold face", bold, "\u6F22", cjkTypeface(false, true)},
        {"truncated lead byte is ignored", regular, "ab\xE6\xBC", regular.typeface},
    };
    for (const Case& c : cases) {
        SkFont source = c.font;
        // Size and slant are given values other than the fixture's, so a swap that builds a new
        // font instead of changing only the face is noticed.
        source.size = 17.5f;
        source.skewX = -0.25f;
        const SkFont swapped = fontForText(source, c.text);
        EXPECT_EQ(swapped.typeface, c.expected) << c.name;
        EXPECT_EQ(swapped.size, 17.5f) << c.name;
        EXPECT_EQ(swapped.skewX, -0.25f) << c.name;
    }
}

TEST_F(SkiaTextTest, BidiClassOfFollowsTheTableOrder)
{
    struct Case {
        char32_t cp;
        BidiClass expected;
    };
    // The order of the checks shows where ranges overlap. U+06F3 and U+0663 both lie in the Arabic
    // block but are EN and AN, so digits must be recognised before a general rule makes the block
    // AL. In the same way U+200F and U+200D differ from the ordinary punctuation near them, such
    // as U+2014.
    const Case cases[] = {
        {U'a', BidiClass::L},      {0x200F, BidiClass::R},  {0x061C, BidiClass::AL}, {0x200D, BidiClass::BN},
        {U'7', BidiClass::EN},     {0x06F3, BidiClass::EN}, {0x0663, BidiClass::AN}, {U'-', BidiClass::ES},
        {U'%', BidiClass::ET},     {0x20AC, BidiClass::ET}, {U',', BidiClass::CS},   {U' ', BidiClass::WS},
        {0x0628, BidiClass::AL},   {0xFEFB, BidiClass::AL}, {0x05D0, BidiClass::R},  {U'(', BidiClass::ON},
        {0x2014, BidiClass::ON},   {0x00D7, BidiClass::ON}, {0x4E00, BidiClass::L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bidiClassOf(c.cp), c.expected) << std::hex << std::uint32_t(c.cp);
}

TEST_F(SkiaTextTest, ShapeAndReorderRtlShapesJoinsAndReorders)
{
    struct Case {
        const char* name;
        std::string input;
        std::u32string expected;
    };
    // Expected strings are in visual order, leftmost first. For beh, lam, alef the last two merge
    // into a ligature, which is in final form because beh joins to it, and the reversal puts it
    // first: FEFC FE91. In the bracket row the digits follow an Arabic letter and count as Arabic
    // numbers, so 1.5 stays whole while the percent sign is not bound to it and moves to its left.
    // The overlong pair C0 AF gives two replacements, one per byte.
    const Case cases[] = {
        {"lam alef is one ligature", "\u0644\u0627", U"\uFEFB"},
        {"lam alef after a joining letter is final", "\u0628\u0644\u0627", U"\uFEFC\uFE91"},
        {"lam hamza-alef ligature", "\u0644\u0623", U"\uFEF7"},
        {"joined word takes initial medial final", "\u0628\u0628\u0628", U"\uFE90\uFE92\uFE91"},
        {"non-joining alef breaks the word", "\u0627\u0628", U"\uFE8F\uFE8D"},
        {"marks are dropped", "\u0628\u064E", U"\uFE8F"},
        {"digits keep reading order and brackets mirror", "\u0628 (1.5%)", U"(%1.5) \uFE8F"},
        {"latin run keeps its order", "\u0628 abc", U"abc \uFE8F"},
        {"lines are reordered apart", "\u0627\u0628\n\u0628", U"\uFE8F\uFE8D\n\uFE8F"},
        {"bidi marks are removed", "\u200F\u0628", U"\uFE8F"},
        {"bad byte becomes a replacement", "\u0628\xFF", U"\uFFFD\uFE8F"},
        {"truncated sequence ends decoding", "\u0628\xD8", U"\uFFFD\uFE8F"},
        {"overlong encoding becomes a replacement", "\u0628\xC0\xAF", U"\uFFFD\uFFFD\uFE8F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(shapeAndReorderRtl(c.input)), c.expected) << c.name;
}

TEST_F(SkiaTextTest, BracketsAroundLatinTextTakeTheLatinContext)
{
    // "abc (def) <alef>": the brackets hold only L and follow an L, so they stay with the Latin run.
    const std::vector<char32_t> line{U'a', U' ', U'(', U'd', U')', U' ', 0x05D0};
    // The line runs right to left although it starts with Latin, so "a (d)", first in memory, ends
    // up on the right. Taken alone, the closing bracket stands between d and alef and would follow
    // the line's direction; being matched with its partner keeps it beside d.
    const std::vector<char32_t> visual = reorderBidiLine(line);
    EXPECT_EQ(std::u32string(visual.begin(), visual.end()), std::u32string(U"\u05D0 a (d)"));
}

TEST_F(SkiaTextTest, RtlDisplayTextRewritesOnlyArabicAndCachesIt)
{
    std::string out = "untouched";
    // False means the text can be drawn as it is, and the output string is then left alone; the
    // caller goes on with its own bytes.
    EXPECT_FALSE(rtlDisplayText("a,b", 3, out));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(rtlDisplayText(nullptr, 0, out));

    const std::string arabic = "\u0633\u0639\u0631";
    // The count includes earlier rewrites on this thread, hence the comparison with a starting
    // value. It works only for a word this thread has not rewritten yet. The direct call to
    // shapeAndReorderRtl below does not add to it.
    const std::size_t before = skTextCacheStats().rewrites;
    ASSERT_TRUE(rtlDisplayText(arabic.data(), arabic.size(), out));
    EXPECT_EQ(out, shapeAndReorderRtl(arabic));
    EXPECT_EQ(skTextCacheStats().rewrites, before + 1);
    ASSERT_TRUE(rtlDisplayText(arabic.data(), arabic.size(), out));
    EXPECT_EQ(skTextCacheStats().rewrites, before + 1);

    EXPECT_EQ(skiaSafeText(nullptr), "");
    EXPECT_EQ(skiaSafeText("a,b"), "a,b");
    EXPECT_EQ(skiaSafeText(arabic.c_str()), out);
}

TEST_F(SkiaTextTest, MeasureSkTextSumsCachedAsciiAdvances)
{
    const SkFont font = fontOf(b612Typeface(false), 13.0f);
    EXPECT_EQ(measureSkText(font, nullptr, 4), 0.0f);
    EXPECT_EQ(measureSkText(font, "abc", 0), 0.0f);

    const std::string price = "12,345.67";
    const float first = measureSkText(font, price.data(), price.size()); // probe fills every digit
    // Taken after the first pass, so the second pass over the same price must find each
    // character's advance in the cache.
    const std::uint64_t afterFirst = skTextCacheStats().characterMeasures;
    EXPECT_EQ(measureSkText(font, price.data(), price.size()), first);
    EXPECT_EQ(skTextCacheStats().characterMeasures, afterFirst);
    EXPECT_GT(first, 0.0f);

    const float letters = measureSkText(font, "QWQ", 3);
    // Q and W are new to this font on this thread, so the three letters cost two measures. The
    // width is then the plain sum 2q + w, without kerning.
    EXPECT_EQ(skTextCacheStats().characterMeasures, afterFirst + 2); // Q measured once
    const float q = measureSkText(font, "Q", 1);
    const float w = measureSkText(font, "W", 1);
    EXPECT_FLOAT_EQ(letters, 2 * q + w);
    EXPECT_FLOAT_EQ(measureSkText(font, "WQ", 2), w + q);
    EXPECT_EQ(skTextCacheStats().characterMeasures, afterFirst + 2);

    // One character outside ASCII is enough to leave the per-character path; the string is
    // measured in one piece and the character count stays put.
    const std::string accented = "caf\u00E9";
    EXPECT_GT(measureSkText(font, accented.data(), accented.size()), 0.0f);
    EXPECT_EQ(skTextCacheStats().characterMeasures, afterFirst + 2); // measured whole
}

// A readout's dash is measured at every frame: each font's measure of it is laid out once
// and kept apart from the other font's.
TEST_F(SkiaTextTest, TextsMeasuredWholeAreLaidOutOncePerFont)
{
    const SkFont small = fontOf(b612Typeface(false), 9.0f);
    const SkFont large = fontOf(b612Typeface(false), 21.0f);
    const std::string texts[] = {"\u2014", "\u00B112.5"};
    // The reference metrics are taken against an image, so they use its resolution and not that of
    // a screen.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const auto expected = [&](const SkFont& font, const std::string& text) {
        return float(QFontMetricsF(toQFont(font), &device).horizontalAdvance(QString::fromStdString(text)));
    };
    const std::uint64_t before = skTextCacheStats().wholeMeasures;
    for (int round = 0; round < 2; ++round) {
        // Returning to the small font after the large one would show up a cache that remembers
        // just the last font.
        for (const SkFont* font : {&small, &large, &small}) {
            for (const std::string& text : texts)
                EXPECT_FLOAT_EQ(measureSkText(*font, text.data(), text.size()), expected(*font, text))
                    << text << " at " << font->size << ", round " << round;
        }
    }
    EXPECT_NE(measureSkText(small, texts[0].data(), texts[0].size()),
              measureSkText(large, texts[0].data(), texts[0].size()));
    // The loop makes 2 x 3 x 2 = 12 calls and the comparison above two more, yet only four of them
    // differ in font or text.
    EXPECT_EQ(skTextCacheStats().wholeMeasures, before + 4) << "two texts in two fonts";
}

TEST_F(SkiaTextConcurrencyTest, SeventeenthFontIsMeasuredWhole)
{
    std::thread worker([] {
        const TypefaceRef face = b612Typeface(false);
        // Sizes 8 to 23 make sixteen different fonts and fill the table of advances. The exact
        // count of 16 below holds only because this thread started without any.
        for (int i = 0; i < 16; ++i)
            measureSkText(fontOf(face, 8.0f + float(i)), "1", 1);
        EXPECT_EQ(skTextCacheStats().advanceFonts, 16u);
        const std::uint64_t before = skTextCacheStats().characterMeasures;
        // The font that finds the table full still gets a width, but no character advance is
        // stored for it and none of the sixteen is pushed out.
        EXPECT_GT(measureSkText(fontOf(face, 40.0f), "WWW", 3), 0.0f);
        EXPECT_EQ(skTextCacheStats().characterMeasures, before);
        EXPECT_EQ(skTextCacheStats().advanceFonts, 16u);
    });
    worker.join();
}

TEST_F(SkiaTextTest, DrawSkTextPaintsAndIgnoresNullInput)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SkFont font = fontOf(b612Typeface(false), 16.0f);
    // Each of the three calls lacks one thing: the painter, the text pointer, or any characters.
    // None may leave a mark.
    drawSkText(nullptr, "x", 0, 20, font, Qt::white);
    drawSkText(&painter, nullptr, 0, 20, font, Qt::white);
    drawSkText(&painter, "", 0, 20, font, Qt::white);
    // The painter has to let go of the image before its pixels are read.
    painter.end();
    EXPECT_EQ(inkedPixels(image), 0u);

    // One string for each route: plain ASCII, Arabic that gets rewritten, and Hangul that needs a
    // face other than the B612 font passed in.
    for (const std::string& text : {std::string("ACCT 12.5"), std::string("\u0644\u0627 \u0628"), std::string("\uD55C\uAD6D")}) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawSkText(&p, text.c_str(), 4, 28, font, Qt::white);
        drawSkText(&p, text.c_str(), 4, 28, font, Qt::white); // cached blob path
        p.end();
        EXPECT_GT(inkedPixels(image), 20u) << text;
    }
}

TEST_F(SkiaTextTest, RewrittenArabicIsDrawnInItsVisualOrder)
{
    // The rewrite of alef+beh is beh (isolated) then alef (isolated), left to right; a
    // second bidi pass would swap them back.
    const SkFont font = fontOf(cjkTypeface(false, false), 24.0f);
    auto render = [&](const std::function<void(QPainter&)>& paint) {
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        return image;
    };
    const QImage whole = render([&](QPainter& p) { drawSkText(&p, "\u0627\u0628", 10, 30, font, Qt::white); });
    const QImage pieces = render([&](QPainter& p) {
        const std::string beh = "\uFE8F";
        drawSkText(&p, beh.c_str(), 10, 30, font, Qt::white);
        // The second letter starts where the measured advance of the first ends, so both pieces
        // sit where a single left-to-right run would place them.
        drawSkText(&p, "\uFE8D", 10 + measureSkText(font, beh.data(), beh.size()), 30, font, Qt::white);
    });
    // The same two letters the other way round: what the picture would look like if the order had
    // been turned a second time.
    const QImage swapped = render([&](QPainter& p) {
        const std::string alef = "\uFE8D";
        drawSkText(&p, alef.c_str(), 10, 30, font, Qt::white);
        drawSkText(&p, "\uFE8F", 10 + measureSkText(font, alef.data(), alef.size()), 30, font, Qt::white);
    });
    // All text is white on transparent, so alpha alone carries the shapes. The margin of 64 lets
    // small differences in edge smoothing pass.
    auto differing = [](const QImage& a, const QImage& b) {
        std::size_t count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += qAbs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64;
        return count;
    };
    ASSERT_GT(inkedPixels(whole), 20u);
    // An exact match is not asked for, only that the right order is far closer: with 200 pixels
    // differing from the swapped picture, fewer than 50 may differ from the right one.
    EXPECT_LT(differing(whole, pieces), differing(whole, swapped) / 4);
}

TEST_F(SkiaTextConcurrencyTest, FullBlobCacheIsClearedBeforeTheNextString)
{
    std::thread worker([] {
        QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const SkFont font = fontOf(b612Typeface(false), 10.0f);
        // 1024 different strings fill the cache to its limit, and "5" below is one of them. The
        // next unknown string empties the cache and is then stored, which leaves one entry and not
        // 1025.
        for (int i = 0; i < 1024; ++i)
            drawSkText(&painter, std::to_string(i).c_str(), 0, 20, font, Qt::white);
        EXPECT_EQ(skTextCacheStats().blobs, 1024u);
        drawSkText(&painter, "5", 0, 20, font, Qt::white); // a hit leaves the cache alone
        EXPECT_EQ(skTextCacheStats().blobs, 1024u);
        drawSkText(&painter, "new", 0, 20, font, Qt::white);
        EXPECT_EQ(skTextCacheStats().blobs, 1u);
    });
    worker.join();
}

TEST_F(SkiaTextConcurrencyTest, CachesArePerThread)
{
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627";
    std::string out;
    rtlDisplayText(arabic.data(), arabic.size(), out);
    // Starts at a value the new thread cannot report, so the zero below has to come from that
    // thread's own counters.
    std::size_t workerRewrites = 99;
    std::thread worker([&] { workerRewrites = skTextCacheStats().rewrites; });
    worker.join();
    EXPECT_EQ(workerRewrites, 0u);
    EXPECT_GE(skTextCacheStats().rewrites, 1u);
}

// What the layout engine gives for a line of the text in the font, as drawSkText lays it out.
SkTextGlyphs laidOutLine(const std::string& text, const SkFont& font)
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QTextLayout layout(QString::fromUtf8(text.data(), qsizetype(text.size())), toQFont(font), &device);
    QTextOption option;
    // Without wrapping the whole text fits on the first line, so a single createLine is enough.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Placing the line at the origin makes the glyph positions comparable with those of
    // skTextGlyphs.
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {layout.glyphRuns(), line.ascent()};
}

// Numbers in a font whose character pairs do not interact are composed from their glyphs: the
// same glyphs at the same places as a layout, without laying each new number out.
TEST_F(SkiaTextConcurrencyTest, NumbersAreComposedAsTheLayoutPlacesThem)
{
    std::thread worker([this] {
        const struct {
            const char* name;
            SkFont font;
        } fonts[] = {
            {"mono", fontOf(b612Typeface(false), 9.5f)},
            {"mono bold between pixels", fontOf(b612Typeface(true), 8.7f)},
            {"interface", fontOf(uiTypeface(), 11.0f)},
        };
        // Covers signs, decimal and grouping marks, a colon, letter suffixes, a percent sign, a
        // space and a lone digit.
        const std::string texts[] = {"5007.50", "-1.2K", "+125", "12,345.67", "99%", "10:30", "7", "3.4M", "1 250"};
        for (const auto& f : fonts) {
            drawSkText(nullptr, "0", 0, 0, f.font, Qt::white);
            measureSkText(f.font, "0", 1);
            for (const std::string& text : texts) {
                const SkTextGlyphs expected = laidOutLine(text, f.font);
                const SkTextGlyphs drawn = skTextGlyphs(f.font, text.c_str());
                // Fatal, because the loop below indexes both lists with the same counter. It
                // leaves the thread's function, so later texts are not checked after a mismatch.
                ASSERT_EQ(drawn.runs.size(), expected.runs.size()) << f.name << ": " << text;
                EXPECT_EQ(drawn.ascent, expected.ascent) << f.name << ": " << text;
                for (qsizetype i = 0; i < drawn.runs.size(); ++i) {
                    EXPECT_EQ(drawn.runs[i].glyphIndexes(), expected.runs[i].glyphIndexes()) << f.name << ": " << text;
                    // Positions are compared as well as glyphs: at a size such as 8.7 advances can
                    // fall between pixels, and a composer that rounded them would drift from the
                    // layout.
                    EXPECT_EQ(drawn.runs[i].positions(), expected.runs[i].positions()) << f.name << ": " << text;
                    EXPECT_EQ(drawn.runs[i].rawFont(), expected.runs[i].rawFont()) << f.name << ": " << text;
                }
            }
        }
        // Once a font has been seen, its new numbers need no layout.
        const SkFont mono = fonts[0].font;
        // Makes sure the font has been seen before the layout count is taken, so any cost of its
        // first use is not charged to the numbers below.
        skTextGlyphs(mono, "1");
        const std::uint64_t layouts = skTextCacheStats().layouts;
        // None of these strings occurs in the list above, so they cannot simply be found in a
        // cache; an unchanged layout count means they were put together from known glyphs.
        for (const char* number : {"4812.25", "-0.75", "+3K", "100%"})
            EXPECT_FALSE(skTextGlyphs(mono, number).runs.isEmpty()) << number;
        EXPECT_EQ(skTextCacheStats().layouts, layouts);
    });
    worker.join();
}

} // namespace
} // namespace veltrane
