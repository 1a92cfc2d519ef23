/*
 * Checks how header chips get from a state to the screen and back to a mouse press. A state is
 * turned into chips whose text and colour can be read by id, painting records where they landed,
 * and a press is then resolved against those recorded boxes. Two sets of boxes are kept apart:
 * those that take clicks and those that were merely drawn. Some tests feed hand-made boxes to fix
 * exact coordinates, while the last one paints for real and reads the pixels back.
 */
#include "dom/DomHeaderChips.h"

#include "DomTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace veltrane {
namespace {

// A strip drawn with the title at 0..60 and chips side by side, the basket chip drawn
// over the arm chip's left half and the quantity chip not clickable.
PanelHeaderHits drawnHeaderStrip()
{
    PanelHeaderHits hits;
    hits.titleRect = QRectF(0, 0, 60, 22);
    const std::vector<HeaderHit> chips = {
        {ChipFollow, QRectF(60, 0, 40, 22)},      {ChipTickGroup, QRectF(100, 0, 20, 22)},
        {ChipBaseline, QRectF(120, 0, 20, 22)},   {ChipBasket, QRectF(140, 0, 30, 22)},
        {ChipArm, QRectF(150, 0, 40, 22)},        {ChipStopLoss, QRectF(190, 0, 30, 22)},
        {ChipTakeProfit, QRectF(220, 0, 30, 22)}, {ChipPreset, QRectF(250, 0, 40, 22)},
    };
    for (const HeaderHit& chip : chips) {
        // The count serves as the next free index and is raised in the same step, so the used
        // entries stay contiguous from 0.
        hits.chips[size_t(hits.chipCount++)] = chip;
        hits.drawn[size_t(hits.drawnCount++)] = chip;
    }
    // The quantity chip goes into the drawn list alone, which leaves 8 clickable boxes and 9 drawn
    // ones.
    hits.drawn[size_t(hits.drawnCount++)] = {ChipQty, QRectF(290, 0, 40, 22)};
    return hits;
}

TEST(DomHeaderTargets, PressFindsTheChipUnderIt)
{
    DomHeaderTargets targets;
    // 0 is the answer for "no target", so an id of 0 could not be told apart from a miss.
    EXPECT_EQ(targets.pressedAt(QPointF(70, 10)), 0) << "nothing drawn yet";
    targets.take(drawnHeaderStrip());
    struct Case {
        const char* name;
        QPointF at;
        int32_t id;
    };
    // At x = 155 both the basket (140 to 170) and the arm chip (150 to 190) are hit, and the
    // basket must win. At 180 just the arm chip is left.
    const std::vector<Case> cases = {
        {"title", {10, 10}, kDomHeaderTitle},
        {"follow", {70, 10}, ChipFollow},
        {"tick group", {110, 10}, ChipTickGroup},
        {"the view's chip wins where it overlaps the trade's", {155, 10}, ChipBasket},
        {"arm", {180, 10}, ChipArm},
        {"stop loss", {200, 10}, ChipStopLoss},
        {"take profit", {230, 10}, ChipTakeProfit},
        {"preset", {260, 10}, ChipPreset},
        {"a chip that takes no clicks", {300, 10}, 0},
        {"below the strip", {70, 40}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(targets.pressedAt(c.at), c.id) << c.name;
    // The clickable box is empty while the drawn box is known, so code that only needs the
    // position has to ask for drawnRect.
    EXPECT_TRUE(targets.rect(ChipQty).isEmpty());
    EXPECT_EQ(targets.drawnRect(ChipQty), QRectF(290, 0, 40, 22));
}

TEST(DomHeaderChips, TextAndColourOfAChipById)
{
    testing_support::domTestApp();
    DomHeaderState state;
    state.symbol = "ES";
    state.eurex = true;
    state.tradeQty = 3;
    state.tradeModeLabel = "PAPER";
    DomHeaderChips chips;
    buildHeaderChips(state, chips);
    EXPECT_EQ(chips.text(ChipBasket), QStringLiteral("EUREX")) << "a toggle reads as its selected side";
    EXPECT_EQ(chips.text(ChipQty), QStringLiteral("QTY 3"));
    // Qt treats a null and an empty string as equal here, so either would pass. Colour 0 is the
    // matching mark for a chip that is absent.
    EXPECT_EQ(chips.text(ChipDataDelay), QString()) << "no book, no delay chip";
    EXPECT_EQ(chips.color(ChipDataDelay), 0u);
    EXPECT_NE(chips.color(ChipQty), 0u);
}

TEST(DomHeaderChips, ReadForAStateAsAFrameOfItDrawsThem)
{
    testing_support::domTestApp();
    DomHeaderState state;
    state.symbol = "ES";
    state.workingOrders = 2;
    state.positionQty = -3;
    for (const bool armed : {false, true}) {
        state.armed = armed;
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        // The static lookup has to agree with a full build for both values of armed, or text read
        // outside a frame would differ from what is painted.
        EXPECT_EQ(DomHeaderChips::textFor(state, ChipArm), chips.text(ChipArm)) << armed;
        EXPECT_EQ(DomHeaderChips::colorFor(state, ChipArm), chips.color(ChipArm)) << armed;
    }
    // The position's sign becomes a letter and its size loses the minus: -3 reads as S3, after W2
    // for two working orders.
    EXPECT_EQ(DomHeaderChips::textFor(state, ChipWorking), QStringLiteral("W2 S3"));
    EXPECT_EQ(DomHeaderChips::textFor(state, ChipDataDelay), QString());
    EXPECT_EQ(DomHeaderChips::colorFor(state, ChipDataDelay), 0u);
}

TEST(DomHeaderTargets, PaintKeepsWhereTheStripDrewItsChips)
{
    testing_support::domTestApp();
    DomHeaderState state;
    state.symbol = "ES";
    state.armed = true;
    state.tradeQty = 2;
    QImage image(900, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    DomHeaderTargets targets;
    PanelHeaderStripCache strip;
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        targets.paint(painter, strip, float(image.width()), state);
    }
    EXPECT_FALSE(targets.title().isEmpty());
    for (const int32_t id : {ChipArm, ChipQty, ChipFollow}) {
        // drawnRect is used since it also covers a chip that takes no clicks.
        const QRectF box = targets.drawnRect(id);
        ASSERT_FALSE(box.isEmpty()) << id;
        EXPECT_LE(box.right(), image.width()) << id;
    }
    const QRectF arm = targets.rect(ChipArm);
    EXPECT_EQ(targets.pressedAt(arm.center()), ChipArm);
    EXPECT_NE(image.pixel(int(arm.center().x()), int(arm.center().y())), QColor(Qt::black).rgb())
        << "the chip is drawn where it is kept";
}

} // namespace
} // namespace veltrane
