/*
 * Pins down the header strip to the pixel: where title, status and chips land, which of them are
 * recorded as hit boxes, and what colours they get. Most tests fill a spec, draw it into an image
 * through drawStrip and compare the returned boxes with widths measured in the same font. The
 * cached strip is held against an uncached draw of the same header, with paint counters showing
 * whether it was copied, partly redrawn or drawn whole. Column helpers and the ring of frame times
 * are tested at the end. Chrome colours and frame times are shared by the whole process, so tests
 * put the colours back and compare frame counts by difference.
 */
#include "dom/DomHeaderStrip.h"

#include "DomTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::domTestApp;

// Text is measured at run time because glyph widths depend on the font the machine provides. The
// size of 8.5 has to match the chips' own, or every expected width built on it would be off.
float chipTextWidth(const char* text)
{
    return measureSkText(makeHeaderChipFont(8.5f), text, std::strlen(text));
}

// The kind keeps its default, which the strip draws as a text chip: label width plus 12.
HeaderChip textChip(int id, const char* label, bool clickable = true)
{
    HeaderChip chip;
    chip.id = id;
    chip.label = label;
    chip.clickable = clickable;
    return chip;
}

struct StripRun {
    QImage image;
    PanelHeaderHits hits;
};

StripRun drawStrip(float width, const PanelHeaderSpec& spec)
{
    // The image width is truncated but the layout gets the exact width: at 58.5 the image is 58
    // pixels wide while chips are still placed from 58.5.
    StripRun run{QImage(int(width), 22, QImage::Format_ARGB32_Premultiplied), {}};
    run.image.fill(Qt::transparent);
    QPainter painter(&run.image);
    run.hits = drawPanelHeaderStrip(painter, width, spec);
    return run;
}

class HeaderStripTest : public ::testing::Test {
protected:
    HeaderStripTest() { domTestApp(); }
};

TEST_F(HeaderStripTest, EmptyTitleKeepsItsPillAndChipsStartAtTheRightEdge)
{
    const std::vector<HeaderChip> chips{textChip(7, "QTY 1")};
    PanelHeaderSpec spec;
    // The spec holds a plain pointer into the vector, so the vector has to stay alive and
    // unresized until the strip is drawn.
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    const StripRun run = drawStrip(400, spec);

    // The empty title's pill runs from x = 6 to 25. The chip is placed from the other end: its
    // right edge is 400 - 6 = 394 and its left edge follows from its width.
    EXPECT_EQ(run.hits.titleRect, QRectF(6, 4, 19, 14));
    EXPECT_EQ(run.hits.statusRect, QRectF());
    const float w = chipTextWidth("QTY 1") + 12;
    EXPECT_EQ(run.hits.chipCount, 1);
    EXPECT_EQ(run.hits.chipRect(7), QRectF(394 - w, 4, w, 14));
}

TEST_F(HeaderStripTest, StatusPillReservesRoomBeforeTheChips)
{
    // The status is measured at size 9, not at the 8.5 of the chips, so chipTextWidth would give
    // the wrong slot.
    SkFont statusFont;
    statusFont.typeface = monoTypeface();
    statusFont.size = 9;
    const std::vector<HeaderChip> chips{textChip(1, "A")};
    PanelHeaderSpec spec;
    spec.status = "STALE";
    spec.statusColor = 0xFFF59E0B;
    spec.chips = chips.data();
    spec.chipCount = 1;
    const StripRun run = drawStrip(500, spec);

    const float slot = measureSkText(statusFont, "STALE", 5) + 12;
    // The status takes the right end, 500 - 6 = 494, and the first chip ends 4 pixels to the left
    // of it.
    EXPECT_EQ(run.hits.statusRect, QRectF(494 - slot, 4, slot, 14));
    EXPECT_FLOAT_EQ(float(run.hits.chipRect(1).right()), float(run.hits.statusRect.x() - 4));
}

TEST_F(HeaderStripTest, ChipsAreCutAtTheFirstOneThatWouldReachTheTitle)
{
    // Room for the first chip only; the third would fit on its own but comes after the cut.
    const float first = chipTextWidth("FIRST") + 12;
    // The sum is the title's end at 25, a gap of 8, the first chip, the right margin of 6 and 20
    // spare pixels. The empty third chip would need 4 + 12 = 16 of those 20, so its absence shows
    // that layout stops at the first chip that does not fit instead of skipping it.
    const float width = 25 + 8 + first + 6 + 20;
    const std::vector<HeaderChip> chips{textChip(1, "FIRST"), textChip(2, "A MUCH LONGER CHIP"), textChip(3, "")};
    PanelHeaderSpec spec;
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    const StripRun run = drawStrip(width, spec);

    EXPECT_EQ(run.hits.chipCount, 1);
    EXPECT_GT(run.hits.chipRect(1).width(), 0);
    EXPECT_EQ(run.hits.chipRect(2), QRectF());
    EXPECT_EQ(run.hits.chipRect(3), QRectF());
}

TEST_F(HeaderStripTest, OnlySixteenClickableChipsAreRecorded)
{
    std::vector<HeaderChip> chips;
    for (int id = 1; id <= 20; ++id)
        chips.push_back(textChip(id, "X"));
    PanelHeaderSpec spec;
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    // At 2000 pixels there is room for all twenty chips, so the limit reached here is the number
    // of hit entries and not the width.
    const StripRun run = drawStrip(2000, spec);

    EXPECT_EQ(run.hits.chipCount, 16);
    EXPECT_GT(run.hits.chipRect(16).width(), 0);
    EXPECT_EQ(run.hits.chipRect(17), QRectF());
    EXPECT_EQ(run.hits.chipRect(20), QRectF());
}

TEST_F(HeaderStripTest, UnclickableChipTakesRoomAndUnknownKindTakesNone)
{
    // The unknown chip stands between two known ones, so any room or gap it took would move the
    // chip after it.
    HeaderChip unknown = textChip(2, "GHOST");
    unknown.kind = 4;
    const std::vector<HeaderChip> chips{textChip(1, "MODE", false), unknown, textChip(3, "QTY")};
    PanelHeaderSpec spec;
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    const StripRun run = drawStrip(400, spec);

    const float modeLeft = 394 - (chipTextWidth("MODE") + 12);
    EXPECT_EQ(run.hits.chipCount, 1);
    EXPECT_EQ(run.hits.chipRect(1), QRectF());
    EXPECT_EQ(run.hits.chipRect(2), QRectF());
    // QTY ends one gap of 4 left of MODE: the unclickable chip used its full width, the unknown
    // one not even a second gap.
    EXPECT_FLOAT_EQ(float(run.hits.chipRect(3).right()), modeLeft - 4);
}

TEST_F(HeaderStripTest, ChipWidthsFollowTheirKind)
{
    struct Case {
        const char* name;
        PanelHeaderChipKind kind;
        float extra; // width beyond the label
    };
    const Case cases[] = {
        {"text", PanelHeaderChipKind::Text, 12},
        {"dropdown", PanelHeaderChipKind::Dropdown, 22},
        {"clear icon", PanelHeaderChipKind::ClearIcon, -1},
    };
    for (const Case& c : cases) {
        HeaderChip chip = textChip(1, "SIMPLE");
        chip.kind = uint8_t(c.kind);
        PanelHeaderSpec spec;
        spec.chips = &chip;
        spec.chipCount = 1;
        const StripRun run = drawStrip(400, spec);
        // A negative extra stands for a fixed width: the clear icon is 20 wide whatever its label
        // says.
        const float expected = c.extra < 0 ? 20 : chipTextWidth("SIMPLE") + c.extra;
        EXPECT_FLOAT_EQ(float(run.hits.chipRect(1).width()), expected) << c.name;
    }
}

TEST_F(HeaderStripTest, ToggleFillsTheActiveSegment)
{
    const uint32_t left = 0xFFE0479E;
    const uint32_t right = 0xFF5B9DFF;
    for (const bool rightActive : {false, true}) {
        // Both sides get an active colour in each run, so the test shows that the inactive side
        // falls back to the plain chip fill.
        HeaderChip chip;
        chip.id = 4;
        chip.kind = uint8_t(PanelHeaderChipKind::Toggle);
        chip.leftLabel = "MAG7";
        chip.rightLabel = "EUREX";
        chip.leftActiveColor = left;
        chip.rightActiveColor = right;
        chip.rightActive = rightActive;
        PanelHeaderSpec spec;
        spec.chips = &chip;
        spec.chipCount = 1;
        const StripRun run = drawStrip(400, spec);

        const QRectF box = run.hits.chipRect(4);
        // Each segment is its label plus 14, against 12 for a text chip.
        const float lw = chipTextWidth("MAG7") + 14;
        EXPECT_FLOAT_EQ(float(box.width()), lw + chipTextWidth("EUREX") + 14);
        // Row 5 sits inside the outline and above the labels.
        const QRgb inLeft = run.image.pixel(int(box.x()) + 2, 5);
        const QRgb inRight = run.image.pixel(int(box.right()) - 3, 5);
        const QRgb fill = panelChromeColors().chipFill;
        EXPECT_EQ(inLeft, rightActive ? fill : left) << rightActive;
        EXPECT_EQ(inRight, rightActive ? right : fill) << rightActive;
    }
}

// A clear icon is 20 wide without any text to measure, so tests built on it can state exact
// coordinates on any machine.
PanelHeaderChip binChip(int id)
{
    PanelHeaderChip chip;
    chip.id = id;
    chip.kind = uint8_t(PanelHeaderChipKind::ClearIcon);
    return chip;
}

// Title text is measured at size 10; the subtitle test relies on this to know how far the limit
// moves.
float titleTextWidth(const char* text)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 10;
    return measureSkText(font, text, std::strlen(text));
}

TEST_F(HeaderStripTest, EmptyTitleStillDrawsItsPillAndCaret)
{
    const uint32_t background = 0xFF020202;
    PanelHeaderSpec spec;
    spec.background = background;
    spec.bottomRule = false;
    const StripRun run = drawStrip(200, spec);

    struct Case {
        const char* name;
        int x, y;
        uint32_t expected;
    };
    // The pill covers x = 6 up to 25, so 9 and 23 lie inside it on either side of the caret, and 3
    // and 28 fall on the background.
    const Case cases[] = {
        {"pill left of the caret", 9, 14, panelChromeColors().chipFill},
        {"pill right of the caret", 23, 14, panelChromeColors().chipFill},
        {"middle of the caret", 17, 7, panelChromeColors().textDim},
        {"left of the pill", 3, 10, background},
        {"right of the pill", 28, 10, background},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run.image.pixel(c.x, c.y), QRgb(c.expected)) << c.name;
    EXPECT_EQ(run.hits.titleRect, QRectF(6, 4, 19, 14));
}

TEST_F(HeaderStripTest, BottomRuleShadesTheLastRowOnlyWhenAsked)
{
    for (const bool rule : {true, false}) {
        PanelHeaderSpec spec;
        spec.bottomRule = rule;
        const StripRun run = drawStrip(200, spec);
        // On a transparent image the translucent black of the rule is stored as it is. The strip
        // is 22 rows high, so row 21 is its last and row 20 has to stay untouched.
        EXPECT_EQ(run.image.pixel(100, 21), rule ? QRgb(0x4D000000) : QRgb(0)) << rule;
        EXPECT_EQ(run.image.pixel(100, 20), QRgb(0)) << rule;
    }
}

TEST_F(HeaderStripTest, TwentyFittingClickableChipsAreAllDrawnButOnlySixteenHit)
{
    std::vector<PanelHeaderChip> chips;
    for (int id = 1; id <= 20; ++id)
        chips.push_back(binChip(id));
    PanelHeaderSpec spec;
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    const StripRun run = drawStrip(2000, spec);

    // Bins are 20 wide and 4 apart, the first ending at 2000 - 6.
    const auto binLeft = [](int index) { return 1974 - 24 * index; };
    EXPECT_EQ(run.hits.chipCount, 16);
    EXPECT_EQ(run.hits.chipRect(1), QRectF(binLeft(0), 4, 20, 14));
    EXPECT_EQ(run.hits.chipRect(16), QRectF(binLeft(15), 4, 20, 14));
    for (const int id : {17, 18, 20})
        EXPECT_EQ(run.hits.chipRect(id), QRectF()) << id;
    const QRgb fill = panelChromeColors().chipFill;
    // Indexes 16 and 19 are chips 17 and 20, which have no hit box. Their fill and the empty gap
    // beside them prove that they were painted all the same.
    for (const int index : {16, 19}) {
        EXPECT_EQ(run.image.pixel(binLeft(index) + 2, 16), fill) << "chip " << index + 1 << " drawn";
        EXPECT_EQ(run.image.pixel(binLeft(index) - 2, 16), QRgb(0)) << "gap left of chip " << index + 1;
    }
}

TEST_F(HeaderStripTest, ChipKindsBeyondToggleTakeNoRoomAndNoHit)
{
    // 4 is the first value past the toggle and 255 the largest a byte can hold, so both ends of
    // the unknown range are covered.
    for (const uint8_t kind : {uint8_t(4), uint8_t(9), uint8_t(255)}) {
        PanelHeaderChip unknown = textChip(2, "GHOST");
        unknown.kind = kind;
        const std::vector<PanelHeaderChip> chips{binChip(1), unknown, binChip(3)};
        PanelHeaderSpec spec;
        spec.chips = chips.data();
        spec.chipCount = int(chips.size());
        const StripRun run = drawStrip(400, spec);

        EXPECT_EQ(run.hits.chipCount, 2) << int(kind);
        EXPECT_EQ(run.hits.chipRect(1), QRectF(374, 4, 20, 14)) << int(kind);
        EXPECT_EQ(run.hits.chipRect(2), QRectF()) << int(kind);
        // The third chip starts at 374 - 24 = 350, exactly where it would be if the middle one
        // were not in the list.
        EXPECT_EQ(run.hits.chipRect(3), QRectF(350, 4, 20, 14)) << int(kind);
    }
}

TEST_F(HeaderStripTest, ChipsStopEightPixelsRightOfTitleAndSubtitle)
{
    // Empty title: the left cursor is 25, so a bin fits while its left edge is at least 33.
    struct Case {
        const char* name;
        const char* subtitle;
        float width;
        bool drawn;
    };
    // A subtitle pushes the left cursor on by its text width plus 8.
    const float vol = titleTextWidth("VOL") + 8;
    // At width 59 the bin's left edge is 59 - 6 - 20 = 33, exactly 25 + 8, and it is still drawn:
    // the limit is inclusive. At 58.5 the edge is 32.5 and the chip is dropped.
    const Case cases[] = {
        {"left edge on the limit", nullptr, 59, true},
        {"half a pixel short", nullptr, 58.5f, false},
        {"empty subtitle takes no room", "", 59, true},
        {"subtitle moves the limit", "VOL", 59, false},
        {"room made for the subtitle", "VOL", 59 + vol, true},
    };
    for (const Case& c : cases) {
        const PanelHeaderChip bin = binChip(1);
        PanelHeaderSpec spec;
        spec.subtitle = c.subtitle;
        spec.chips = &bin;
        spec.chipCount = 1;
        const StripRun run = drawStrip(c.width, spec);

        EXPECT_EQ(run.hits.chipCount, c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(run.hits.chipRect(1), c.drawn ? QRectF(c.width - 26, 4, 20, 14) : QRectF()) << c.name;
    }
}

TEST_F(HeaderStripTest, NewChipTakesTheDimTextOfTheThemeInForce)
{
    struct Case {
        const char* name;
        bool light;
        uint32_t expected;
    };
    const Case cases[] = {
        {"dark", false, 0xFF8A8A92},
        {"light", true, 0xFF635B53},
    };
    for (const Case& c : cases) {
        // The theme has to be set before the chip is built, because a chip picks up its default
        // colour when it is constructed.
        applyLightChromeColors(c.light);
        const PanelHeaderChip chip;
        EXPECT_EQ(chip.color, c.expected) << c.name;
    }
    // The colours are shared by the process, so the dark set is put back for the tests that
    // follow.
    applyLightChromeColors(false);
}

TEST_F(HeaderStripTest, ImagePathReusesAFittingImageAndReplacesAnyOther)
{
    struct Case {
        const char* name;
        QImage start;
        bool reused;
    };
    const Case cases[] = {
        {"width and format fit", QImage(400, 22, QImage::Format_ARGB32_Premultiplied), true},
        {"other width", QImage(300, 22, QImage::Format_ARGB32_Premultiplied), false},
        {"other height", QImage(400, 30, QImage::Format_ARGB32_Premultiplied), false},
        {"other format", QImage(400, 22, QImage::Format_RGB32), false},
        {"no image yet", QImage(), false},
    };
    for (const Case& c : cases) {
        QImage image = c.start;
        // The copy shares its pixels with c.start until it is written to, and fill is what
        // separates the two. The address is therefore taken after the fill; taken earlier, it
        // would differ even for an image that was reused.
        if (!image.isNull())
            image.fill(Qt::red);
        const uchar* before = image.constBits();
        PanelHeaderSpec spec;
        spec.bottomRule = false;

        const PanelHeaderHits hits = renderPanelHeaderStripImage(image, 400, spec);

        EXPECT_EQ(image.size(), QSize(400, 22)) << c.name;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        // The address is compared only for the fitting image. For a new image it proves nothing,
        // since the allocator may hand out any address.
        if (c.reused) {
            EXPECT_EQ(image.constBits(), before) << c.name;
        }
        // With no chips the right end stays empty, so a trace of red here would mean that the old
        // content was not cleared.
        EXPECT_EQ(image.pixel(399, 10), QRgb(0)) << c.name << ": cleared to transparent";
        EXPECT_EQ(image.pixel(9, 14), QRgb(panelChromeColors().chipFill)) << c.name << ": title pill drawn";
        EXPECT_EQ(hits.titleRect, QRectF(6, 4, 19, 14)) << c.name;
    }
}

TEST_F(HeaderStripTest, ImagePathWithNoWidthLeavesNoImageAndNoHits)
{
    for (const float width : {0.0f, -5.0f}) {
        // Starting from a valid image shows that a width of zero or less actively drops it and
        // does not just leave it alone.
        QImage image(400, 22, QImage::Format_ARGB32_Premultiplied);
        PanelHeaderSpec spec;
        const PanelHeaderHits hits = renderPanelHeaderStripImage(image, width, spec);
        EXPECT_TRUE(image.isNull()) << width;
        EXPECT_EQ(hits.titleRect, QRectF()) << width;
        EXPECT_EQ(hits.chipCount, 0) << width;
    }
}

TEST(HeaderColumnTest, ColumnWidthClampsBetweenMinAndMax)
{
    struct Case {
        const char* name;
        float available, max, fraction, min, expected;
    };
    // The share is available * fraction: 500 * 0.15 = 75 fits, 300 gives 45 and rises to 62, 1000
    // gives 150 and is cut to 85. With max 40 under min 62 the minimum wins, so it has to be
    // applied last; std::clamp is undefined for such bounds.
    const Case cases[] = {
        {"fraction inside", 500, 85, 0.15f, 62, 75},
        {"below min", 300, 85, 0.15f, 62, 62},
        {"above max", 1000, 85, 0.15f, 62, 85},
        {"max below min keeps min", 1000, 40, 0.15f, 62, 62},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(clampedShare(c.available, c.max, c.fraction, c.min), c.expected) << c.name;
}

// A header the way a window keeps it: chips, texts and colours it owns, changed one at a time.
struct CachedHeader {
    // Assigning another short text usually reuses the string's buffer, so c_str() can keep its
    // address while the text changes. A cache that compared pointers would miss that.
    std::string title = "ES";
    std::string follow = "FOLLOW";
    uint32_t followColor = 0xFF8A8A92;
    bool eurex = false;
    uint32_t background = 0xFF0A0A0C;
    std::vector<HeaderChip> chips;

    // The returned spec points into this object's strings and chip vector. It is valid only while
    // the header lives unchanged, and the next call rebuilds the vector under any earlier spec.
    PanelHeaderSpec spec()
    {
        chips = {textChip(1, follow.c_str()), textChip(2, "1T")};
        chips[0].color = followColor;
        HeaderChip basket = textChip(3, "");
        basket.kind = uint8_t(PanelHeaderChipKind::Toggle);
        basket.leftLabel = "MAG7";
        basket.rightLabel = "EUREX";
        basket.leftActiveColor = 0xFFE0479E;
        basket.rightActiveColor = 0xFF3B82F6;
        basket.rightActive = eurex;
        chips.push_back(basket);
        PanelHeaderSpec s;
        s.title = title.c_str();
        s.background = background;
        s.titleColor = 0xFFFF6B35;
        s.chips = chips.data();
        s.chipCount = int(chips.size());
        return s;
    }
};

// Without a cache the strip is drawn directly, which gives the reference frame. The image is
// taller than the strip and filled with a known colour, so a comparison also catches a cached draw
// that spills below it.
QImage frameWithHeader(PanelHeaderStripCache* cache, CachedHeader& header, int width, PanelHeaderHits& hits)
{
    QImage image(width, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    QPainter painter(&image);
    const PanelHeaderSpec spec = header.spec();
    hits = cache ? cache->draw(painter, float(width), spec) : drawPanelHeaderStrip(painter, float(width), spec);
    return image;
}

TEST_F(HeaderStripTest, CachedStripShowsEveryChangeAndCopiesAnUnchangedOne)
{
    struct Case {
        const char* name;
        void (*change)(CachedHeader&, int& width);
    };
    const Case cases[] = {
        {"nothing changed", [](CachedHeader&, int&) {}},
        {"another symbol", [](CachedHeader& h, int&) { h.title = "NQ"; }},
        {"a chip's text", [](CachedHeader& h, int&) { h.follow = "LOCK"; }},
        {"a chip's colour", [](CachedHeader& h, int&) { h.followColor = 0xFFFFB000; }},
        {"a toggle's side", [](CachedHeader& h, int&) { h.eurex = true; }},
        {"the background", [](CachedHeader& h, int&) { h.background = 0xFFF7F3EE; }},
        {"a narrower window", [](CachedHeader&, int& width) { width = 380; }},
        {"the chrome colours", [](CachedHeader&, int&) { panelChromeColors().chipFill = 0xFFEEEEEE; }},
    };
    // One case changes the shared chrome colours, so they are saved here. They are restored only
    // after the fresh frame too, so that both frames of a case see the same colours.
    const PanelChromeColors chrome = panelChromeColors();
    for (const Case& c : cases) {
        PanelHeaderStripCache cache;
        CachedHeader header;
        int width = 420;
        PanelHeaderHits hits;
        // This first frame fills the cache; its hits are overwritten by the second frame, the one
        // under test.
        frameWithHeader(&cache, header, width, hits);
        c.change(header, width);
        const QImage cached = frameWithHeader(&cache, header, width, hits);
        PanelHeaderHits freshHits;
        const QImage fresh = frameWithHeader(nullptr, header, width, freshHits);
        panelChromeColors() = chrome;

        EXPECT_EQ(cached, fresh) << c.name;
        EXPECT_EQ(hits.chipCount, freshHits.chipCount) << c.name;
        for (int i = 0; i < freshHits.chipCount; ++i)
            EXPECT_EQ(hits.chipRect(freshHits.chips[size_t(i)].id), freshHits.chips[size_t(i)].rect) << c.name;
        // Equal pixels alone would not show that the cache does any work. One paint over two
        // frames means the second was copied; two mean that the change was noticed.
        EXPECT_EQ(cache.paints(), std::string(c.name) == "nothing changed" ? 1u : 2u) << c.name;
    }
}

// A chip that looks different in the same place is drawn again alone, over the strip
// copied back; the strip is the one a whole draw gives, frame after frame.
TEST_F(HeaderStripTest, CachedStripRedrawsOnlyAChipThatChangedInPlace)
{
    struct Case {
        const char* name;
        void (*change)(CachedHeader&, int& width);
        bool inPlace;
    };
    // In a monospaced font FOLLOX is as wide as FOLLOW, so no box moves. LOCK is narrower and
    // shifts the chips to its left, and a new title lies outside the chips, so both need a whole
    // draw.
    const Case cases[] = {
        {"a chip's colour", [](CachedHeader& h, int&) { h.followColor = 0xFFFFB000; }, true},
        {"a toggle's side", [](CachedHeader& h, int&) { h.eurex = true; }, true},
        {"a chip's text of the same width", [](CachedHeader& h, int&) { h.follow = "FOLLOX"; }, true},
        {"a chip's text of another width", [](CachedHeader& h, int&) { h.follow = "LOCK"; }, false},
        {"another symbol", [](CachedHeader& h, int&) { h.title = "NQ"; }, false},
    };
    for (const Case& c : cases) {
        PanelHeaderStripCache cache;
        CachedHeader header;
        int width = 420;
        PanelHeaderHits hits;
        frameWithHeader(&cache, header, width, hits);
        c.change(header, width);
        const QImage cached = frameWithHeader(&cache, header, width, hits);
        // And back again, then once more unchanged.
        CachedHeader original;
        const QImage back = frameWithHeader(&cache, original, width, hits);
        const QImage still = frameWithHeader(&cache, original, width, hits);
        PanelHeaderHits freshHits;
        EXPECT_EQ(cached, frameWithHeader(nullptr, header, width, freshHits)) << c.name;
        EXPECT_EQ(back, frameWithHeader(nullptr, original, width, freshHits)) << c.name;
        EXPECT_EQ(still, back) << c.name;
        // Four frames went through the cache: original, changed, original again and unchanged. The
        // first three paint and the last is copied. Partial paints are included in that count: two
        // when the chip stays in place, for the change and for the way back.
        EXPECT_EQ(cache.paints(), 3u) << c.name;
        EXPECT_EQ(cache.partialPaints(), c.inPlace ? 2u : 0u) << c.name;
    }
}

TEST_F(HeaderStripTest, CachedStripIsDrawnWhereItCannotBeCopied)
{
    PanelHeaderStripCache cache;
    CachedHeader header;
    for (int frame = 0; frame < 2; ++frame) {
        QImage image(420, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        // The clip cuts the strip at x = 200 of 420. The header is the same in both frames, yet
        // the count reaches 2, where an unclipped painter would have had the second frame copied.
        painter.setClipRect(QRect(0, 0, 200, 40));
        cache.draw(painter, 420, header.spec());
    }
    EXPECT_EQ(cache.paints(), 2u);
}

TEST(HeaderColumnTest, TakeColumnReturnsTheCursorBeforeAdvancing)
{
    float cursor = 10;
    // The first call returns 10 and moves the cursor to 72, which the second returns before moving
    // it to 90. The calls therefore have to follow the columns from left to right.
    EXPECT_FLOAT_EQ(takeColumn(cursor, 62), 10);
    EXPECT_FLOAT_EQ(takeColumn(cursor, 18), 72);
    EXPECT_FLOAT_EQ(cursor, 90);
}

TEST(FrameTimeRingTest, KeepsTheLast256FramesAndCountsAll)
{
    // The ring outlives a single test and may already hold frames, so the totals are compared with
    // this snapshot and not with fixed numbers.
    const FrameTimeStats before = frameTimeStats();
    for (int i = 0; i < 300; ++i)
        recordDomFrameTimeMs(double(i));
    const FrameTimeStats after = frameTimeStats();

    EXPECT_EQ(after.frames - before.frames, 300u);
    EXPECT_EQ(after.count, 256);
    EXPECT_DOUBLE_EQ(after.lastMs, 299);
    EXPECT_EQ(after.writeIndex, (before.writeIndex + 300) % 256);
    // The slot written last holds the newest value; the one about to be overwritten, 256 frames back.
    EXPECT_DOUBLE_EQ(after.ring[size_t((after.writeIndex + 255) % 256)], 299);
    EXPECT_DOUBLE_EQ(after.ring[size_t(after.writeIndex)], 44);
}

TEST(FrameTimeRingTest, RecordsATimerInMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    const uint64_t frames = frameTimeStats().frames;
    recordDomFrameTime(timer);
    const FrameTimeStats after = frameTimeStats();
    EXPECT_EQ(after.frames, frames + 1);
    // The elapsed time depends on the machine, so only its magnitude is checked: not negative and
    // under a second.
    EXPECT_GE(after.lastMs, 0);
    EXPECT_LT(after.lastMs, 1000);
}

} // namespace
} // namespace veltrane
