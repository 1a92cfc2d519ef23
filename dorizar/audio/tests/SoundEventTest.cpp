/*
 * Pins down the sound event and category tables through their lookup functions, so an edit to a
 * row shows up as a failed expectation. Some tests walk every index below kSoundEventCount to
 * check uniqueness and totals, while others spot-check chosen rows by converting a SoundEvent to
 * its index first. The tests share no state and can run in any order.
 */
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"

#include <set>
#include <string>

namespace veltrane {
namespace {

TEST(SoundEventTable, OutOfRangeIndicesReadAsUnknown)
{
    // With 44 wired and 6 hidden events the valid indices are 0 to 49, so 50 is the first one past
    // the end.
    for (const int index : {50, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(soundEventKey(index), "unknown");
        EXPECT_STREQ(soundEventLabel(index), "unknown");
        EXPECT_STREQ(soundEventCategory(index), "ui");
        EXPECT_FALSE(soundEventHasTone(index));
        // An out-of-range index counts as wired, so a true result here does not prove that the
        // index is valid.
        EXPECT_TRUE(isWiredSoundEvent(index));
        EXPECT_FALSE(SoundEngine::isDampingExempt(index));
    }
}

TEST(SoundEventTable, KeysAreUniqueAndCategoriesKnown)
{
    std::set<std::string> keys;
    for (int i = 0; i < kSoundEventCount; ++i) {
        SCOPED_TRACE(i);
        const std::string key = soundEventKey(i);
        EXPECT_FALSE(key.empty());
        EXPECT_NE(key, "unknown");
        keys.insert(key);
        // categoryIndex gives -1 for a key it does not know, so zero or more means the category
        // exists.
        EXPECT_GE(categoryIndex(soundEventCategory(i)), 0);
    }
    // The set drops duplicates, so two rows sharing a key would leave it smaller than the table.
    EXPECT_EQ(keys.size(), std::size_t(kSoundEventCount));
}

TEST(SoundEventTable, FortyFourEventsAreWiredAndEighteenHaveATone)
{
    std::set<std::string> hidden;
    int wired = 0;
    int toned = 0;
    for (int i = 0; i < kSoundEventCount; ++i) {
        // The comma expression yields 0 so that both branches of the conditional have type int.
        isWiredSoundEvent(i) ? ++wired : (hidden.insert(soundEventKey(i)), 0);
        toned += soundEventHasTone(i) ? 1 : 0;
    }
    EXPECT_EQ(wired, 44);
    EXPECT_EQ(toned, 18);
    const std::set<std::string> expected{"dom_size_leaves", "dom_absorption", "dom_imbalance",
                                         "dom_level_touched", "regime_flip", "trade_milestone"};
    // Comparing names catches one hidden event being swapped for another, which would leave the
    // wired total at 44.
    EXPECT_EQ(hidden, expected);
}

TEST(SoundEventTable, RowsKeepTheirToneAndPaletteCombinations)
{
    struct Case {
        SoundEvent event;
        const char* key;
        bool tone;
        bool palette;
    };
    const Case cases[] = {
        {SoundEvent::price_cross, "price_cross", true, false},
        {SoundEvent::boot_stage1, "boot_stage1", false, false},
        {SoundEvent::alert_info, "alert_info", false, true},
        {SoundEvent::order_fill, "order_fill", true, true},
        {SoundEvent::comms_incoming, "comms_incoming", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int index = soundEventIndex(c.event);
        EXPECT_STREQ(soundEventKey(index), c.key);
        EXPECT_EQ(soundEventHasTone(index), c.tone);
        // An empty paletteFile means no palette; the pointer is dereferenced, so it must not be
        // null.
        EXPECT_EQ(*soundEventRow(index)->paletteFile != '\0', c.palette);
    }
}

TEST(SoundEventTable, OrderAlertAndFeedCuesAreExemptFromDamping)
{
    struct Case {
        SoundEvent event;
        bool exempt;
    };
    const Case cases[] = {
        {SoundEvent::order_fill, true}, {SoundEvent::order_stop_hit, true}, {SoundEvent::flatten, true},
        {SoundEvent::alert, true},      {SoundEvent::alert_critical, true}, {SoundEvent::disconnect, true},
        {SoundEvent::ui_click, false},  {SoundEvent::ui_tab, false},        {SoundEvent::session_open, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(soundEventKey(soundEventIndex(c.event)));
        EXPECT_EQ(SoundEngine::isDampingExempt(soundEventIndex(c.event)), c.exempt);
    }
}

TEST(SoundCategoryTable, LabelsAndIndicesMatchKeysExactly)
{
    const QStringList keys = SoundEngine::categoryKeys();
    // A fatal check, because first() and last() need a non-empty list.
    ASSERT_EQ(keys.size(), kSoundCategoryCount);
    EXPECT_EQ(keys.first(), QStringLiteral("ui"));
    EXPECT_EQ(keys.last(), QStringLiteral("ambient"));
    EXPECT_EQ(SoundEngine::categoryLabel(QStringLiteral("market")), QStringLiteral("Market tape (tick ticker)"));
    // Matching is case-sensitive, and an unmatched key comes back unchanged as its own label.
    EXPECT_EQ(SoundEngine::categoryLabel(QStringLiteral("Market")), QStringLiteral("Market"));
    EXPECT_EQ(categoryIndex("ambient"), 12);
    EXPECT_EQ(categoryIndex("order"), 1);
    EXPECT_EQ(categoryIndex(""), -1);
    EXPECT_EQ(categoryIndex("Order"), -1);
}

} // namespace
} // namespace veltrane
