/*
 * Builds the bracket preset menu for several presets in force and checks that each entry has its
 * label, its check mark and the index read back from its action.
 */
#include "dom/DomBracketPresetMenu.h"
#include "dom/DomClickTrading.h"

#include "DomTestSupport.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class DomBracketPresetMenuTest : public ::testing::Test {
protected:
    // Qt needs an application object before a menu can be created.
    DomBracketPresetMenuTest() { testing_support::domTestApp(); }
};

TEST_F(DomBracketPresetMenuTest, EveryPresetIsAnEntryAndOnlyTheOneInForceIsChecked)
{
    // Covers the first preset, one in the middle, the last, and -1 for custom ticks, which matches
    // no entry and so leaves all of them unchecked.
    for (const int current : {0, 3, DomClickTrading::kBracketPresetCount - 1, -1}) {
        // The menu has no parent to delete it, so the test owns it.
        const std::unique_ptr<QMenu> menu(DomBracketPresetMenu::make(nullptr, current));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), DomClickTrading::kBracketPresetCount) << current;
        for (int i = 0; i < actions.size(); ++i) {
            EXPECT_EQ(actions[i]->text(), DomClickTrading::bracketPresetLabel(i)) << i;
            EXPECT_TRUE(actions[i]->isCheckable()) << i;
            EXPECT_EQ(actions[i]->isChecked(), i == current) << "entry " << i << " with " << current << " in force";
            EXPECT_EQ(DomBracketPresetMenu::presetOf(*actions[i]), i) << i;
        }
    }
}

} // namespace
} // namespace veltrane
