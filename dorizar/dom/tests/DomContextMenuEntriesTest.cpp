// The ladder's menu entries on their own: checked and enabled as the state says, the alert
// only on a row with its side, and the menu built from them nesting its submenus and
// handing a chosen entry to its effect while its owner lives.
#include "dom/DomContextMenu.h"

#include "DomTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

using MenuEntry = DomContextMenu::Entry;
using MenuEffect = DomContextMenu::Effect;

// Returns a copy, not a pointer into the vector, so callers may pass the temporary list that
// entries() returns and still use the result afterwards. The text must match exactly, and the
// first match wins when two entries share it.
std::optional<MenuEntry> menuEntryNamed(const std::vector<MenuEntry>& entries, const QString& text)
{
    for (const MenuEntry& entry : entries)
        if (entry.text == text)
            return entry;
    return std::nullopt;
}

TEST(DomContextMenuEntriesTest, EntriesAreCheckedAndEnabledAsTheStateSays)
{
    testing_support::domTestApp();
    // Each case changes one default State through `set` and then looks up one entry by its text.
    // `enabled` belongs to the entry and `menuEnabled` to the submenu holding it: "Comet streaks"
    // without the recon tape is itself enabled, but sits in a disabled menu.
    struct Case {
        const char* name;
        std::function<void(DomContextMenu::State&)> set;
        const char* text;
        bool checked;
        bool enabled;
        bool menuEnabled;
    };
    // Some labels are derived from the state's number: a sizePct of 95 checks "Top 5%", since 100
    // - 95 = 5. The two brick cases set the same state and read different rows, which shows that
    // choosing bricks unchecks the minutes as well as checking the brick size.
    const Case cases[] = {
        {"the tick group chosen", [](auto& s) { s.tickGroup = 4; }, "4 ticks", true, true, true},
        {"and not the native ticks", [](auto& s) { s.tickGroup = 4; }, "Native (1 tick)", false, true, true},
        {"minute bars", [](auto& s) { s.footprintMinutes = 3; }, "3 minutes", true, true, true},
        {"renko bricks", [](auto& s) { s.footprintBrick = 2; }, "Renko, 2 point bricks", true, true, true},
        {"bricks leave no minute checked", [](auto& s) { s.footprintBrick = 2; }, "1 minute", false, true, true},
        {"the size emphasis", [](auto& s) { s.sizePct = 95; }, "Top 5%", true, true, true},
        {"the stats box's place", [](auto& s) { s.statsBoxPlacement = 2; }, "Top strip", true, true, true},
        {"the tape-paced fade", [](auto& s) { s.tapePacedFade = true; }, "Tape-paced fade (trades, not seconds)", true,
         true, true},
        {"tape styles wait for the recon tape", [](auto& s) { s.reconTape = false; }, "Comet streaks", false, true, false},
        {"and open with it", [](auto& s) { s.reconTape = true; s.reconTapeStyle = kReconTapeComets; }, "Comet streaks",
         true, true, true},
        {"no reset above without a price", [](auto& s) { s.hasPrice = false; }, "Reset above the last price", false,
         false, true},
        {"a reset below with one", [](auto& s) { s.hasPrice = true; }, "Reset below the last price", false, true, true},
        {"a delta baseline", [](auto& s) { s.wholeSession = false; }, "Whole session", false, true, true},
        {"the render is only said", [](auto& s) { s.renderText = QStringLiteral("GPU (this ladder)"); },
         "Render: GPU (this ladder)", false, false, true},
    };
    for (const Case& c : cases) {
        // A new State for every case, so a setting made by one cannot carry into the next and the
        // fields left alone keep their defaults.
        DomContextMenu::State state;
        c.set(state);
        const std::optional<MenuEntry> entry = menuEntryNamed(DomContextMenu::entries(state), QString::fromUtf8(c.text));
        // Asserted rather than expected, because the lines below dereference the entry.
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->checked, c.checked) << c.name;
        EXPECT_EQ(entry->enabled, c.enabled) << c.name;
        EXPECT_EQ(entry->menuEnabled, c.menuEnabled) << c.name;
    }
}

TEST(DomContextMenuEntriesTest, AnAlertIsOfferedOnlyOnARowOnItsSideOfTheMarket)
{
    testing_support::domTestApp();
    struct Case {
        const char* name;
        double price;
        bool above;
        // Empty when the menu should have no alert row at all.
        std::optional<MenuEffect> effect;
    };
    const Case cases[] = {
        {"off the rows", 0, true, std::nullopt},
        {"above the market", 4502.0, true, MenuEffect::AlertAbove},
        {"below it", 4498.0, false, MenuEffect::AlertBelow},
    };
    for (const Case& c : cases) {
        DomContextMenu::State state;
        state.rowPrice = c.price;
        // The price and its text are separate fields, and the label uses the text: 4502.0
        // formatted with two decimals gives "Alert at 4502.00", while the entry's value stays the
        // number itself.
        state.rowPriceText = QString::number(c.price, 'f', 2);
        state.rowPriceAbove = c.above;
        const std::vector<MenuEntry> entries = DomContextMenu::entries(state);
        // The alert has to be the very first entry, so the test reads the front instead of
        // searching. The reference points into `entries`, which must stay alive for the rest of
        // the loop body.
        const MenuEntry& first = entries.front();
        if (!c.effect) {
            EXPECT_TRUE(first.text.isEmpty()) << c.name << ": the menu starts at its separator";
            continue;
        }
        EXPECT_EQ(first.text, QStringLiteral("Alert at %1").arg(state.rowPriceText)) << c.name;
        EXPECT_EQ(first.effect, *c.effect) << c.name;
        EXPECT_EQ(first.value, c.price) << c.name;
    }
}

// Looks only at the menu's direct children. The nesting checks below depend on this: a recursive
// search would find the tape styles from the top menu too.
QMenu* subMenuTitled(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

// Like subMenuTitled, this stays on one level, so an action in a submenu is found only when that
// submenu is passed in.
QAction* actionTexted(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST(DomContextMenuEntriesTest, TheMenuNestsItsSubmenusAndHandsAChoiceToItsEffect)
{
    testing_support::domTestApp();
    auto owner = std::make_unique<QWidget>();
    // Both vectors grow by one in each call of the effect, so the same index in each describes the
    // same choice. They are declared before the menu, whose callback holds references to them.
    std::vector<std::pair<MenuEffect, double>> applied;
    std::vector<bool> toggled;
    DomContextMenu::State state;
    state.reconTape = false;
    std::unique_ptr<QMenu> menu =
        DomContextMenu::build(DomContextMenu::entries(state), owner.get(), [&](const MenuEntry& entry, bool on) {
            applied.emplace_back(entry.effect, entry.value);
            toggled.push_back(on);
        });

    QMenu* feel = subMenuTitled(menu.get(), QStringLiteral("Feel (experimental)"));
    ASSERT_TRUE(feel);
    QMenu* styles = subMenuTitled(feel, QStringLiteral("Reconstructed-tape style"));
    ASSERT_TRUE(styles) << "the tape styles sit inside the feel menu";
    // The default state has the recon tape's style entries waiting on the tape, which was switched
    // off above; the entries' menuEnabled value ends up on the submenu as a whole.
    EXPECT_FALSE(styles->isEnabled());
    EXPECT_FALSE(subMenuTitled(menu.get(), QStringLiteral("Reconstructed-tape style")));

    QMenu* group = subMenuTitled(menu.get(), QStringLiteral("Group rows"));
    ASSERT_TRUE(group);
    QAction* native = actionTexted(group, QStringLiteral("Native (1 tick)"));
    QAction* eight = actionTexted(group, QStringLiteral("8 ticks"));
    ASSERT_TRUE(native && eight);
    EXPECT_TRUE(native->isChecked());
    // Triggering "8 ticks" also unchecks "Native (1 tick)". Only the chosen action may reach the
    // effect, which the count of two after the next trigger confirms.
    eight->trigger();
    EXPECT_FALSE(native->isChecked()) << "one choice of a group at a time";
    QAction* centred = actionTexted(menu.get(), QStringLiteral("Keep price centered (chip: CENTER)"));
    ASSERT_TRUE(centred);
    centred->trigger();
    ASSERT_EQ(applied.size(), 2u);
    // The entry's own value travels with its effect: "8 ticks" hands over 8.0.
    EXPECT_EQ(applied[0], std::make_pair(MenuEffect::TickGroup, 8.0));
    EXPECT_EQ(applied[1].first, MenuEffect::KeepCentered);
    EXPECT_TRUE(toggled[1]) << "a toggle hands over its new state";

    // A menu that outlives its owner reaches nothing.
    menu->setParent(nullptr, Qt::Popup);
    // The menu was taken off its parent just before this. A QWidget deletes its children, so a
    // menu still parented to the owner would be destroyed here while the unique_ptr went on
    // holding it.
    owner.reset();
    QAction* columns = actionTexted(menu.get(), QStringLiteral("Columns…"));
    ASSERT_TRUE(columns);
    columns->trigger();
    // Still the two earlier choices: the action was triggered, but with the owner gone the effect
    // was not called.
    EXPECT_EQ(applied.size(), 2u);
}

} // namespace
} // namespace veltrane
