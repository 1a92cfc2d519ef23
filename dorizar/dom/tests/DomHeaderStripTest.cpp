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

float chipTextWidth(const char* text)
{
    return measureSkText(makeHeaderChipFont(8.5f), text, std::strlen(text));
}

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
    spec.chips = chips.data();
    spec.chipCount = int(chips.size());
    const StripRun run = drawStrip(400, spec);

    EXPECT_EQ(run.hits.titleRect, QRectF(6, 4, 19, 14));
    EXPECT_EQ(run.hits.statusRect, QRectF());
    const float w = chipTextWidth("QTY 1") + 12;
    EXPECT_EQ(run.hits.chipCount, 1);
    EXPECT_EQ(run.hits.chipRect(7), QRectF(394 - w, 4, w, 14));
}

TEST_F(HeaderStripTest, StatusPillReservesRoomBeforeTheChips)
{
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
    EXPECT_EQ(run.hits.statusRect, QRectF(494 - slot, 4, slot, 14));
    EXPECT_FLOAT_EQ(float(run.hits.chipRect(1).right()), float(run.hits.statusRect.x() - 4));
}

TEST_F(HeaderStripTest, ChipsAreCutAtTheFirstOneThatWouldReachTheTitle)
{
    // Room for the first chip only; the third would fit on its own but comes after the cut.
    const float first = chipTextWidth("FIRST") + 12;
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
    const StripRun run = drawStrip(2000, spec);

    EXPECT_EQ(run.hits.chipCount, 16);
    EXPECT_GT(run.hits.chipRect(16).width(), 0);
    EXPECT_EQ(run.hits.chipRect(17), QRectF());
    EXPECT_EQ(run.hits.chipRect(20), QRectF());
}

TEST_F(HeaderStripTest, UnclickableChipTakesRoomAndUnknownKindTakesNone)
{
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
        const float expected = c.extra < 0 ? 20 : chipTextWidth("SIMPLE") + c.extra;
        EXPECT_FLOAT_EQ(float(run.hits.chipRect(1).width()), expected) << c.name;
    }
}

TEST_F(HeaderStripTest, ToggleFillsTheActiveSegment)
{
    const uint32_t left = 0xFFE0479E;
    const uint32_t right = 0xFF5B9DFF;
    for (const bool rightActive : {false, true}) {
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

TEST(HeaderColumnTest, ColumnWidthClampsBetweenMinAndMax)
{
    struct Case {
        const char* name;
        float available, max, fraction, min, expected;
    };
    const Case cases[] = {
        {"fraction inside", 500, 85, 0.15f, 62, 75},
        {"below min", 300, 85, 0.15f, 62, 62},
        {"above max", 1000, 85, 0.15f, 62, 85},
        {"max below min keeps min", 1000, 40, 0.15f, 62, 62},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(columnWidth(c.available, c.max, c.fraction, c.min), c.expected) << c.name;
}

TEST(HeaderColumnTest, TakeColumnReturnsTheCursorBeforeAdvancing)
{
    float cursor = 10;
    EXPECT_FLOAT_EQ(takeColumn(cursor, 62), 10);
    EXPECT_FLOAT_EQ(takeColumn(cursor, 18), 72);
    EXPECT_FLOAT_EQ(cursor, 90);
}

TEST(FrameTimeRingTest, KeepsTheLast256FramesAndCountsAll)
{
    const FrameTimeStats before = frameTimeStats();
    for (int i = 0; i < 300; ++i)
        recordFrameTimeMs(double(i));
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
    recordFrameTime(timer);
    const FrameTimeStats after = frameTimeStats();
    EXPECT_EQ(after.frames, frames + 1);
    EXPECT_GE(after.lastMs, 0);
    EXPECT_LT(after.lastMs, 1000);
}

} // namespace
} // namespace veltrane
