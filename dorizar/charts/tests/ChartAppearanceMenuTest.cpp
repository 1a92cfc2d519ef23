// The Appearance submenu: one entry checked for the chart's override, and each trigger
// asking for what it names.
#include "charts/ChartAppearanceMenu.h"
#include "ChartOwnerFixture.h"

#include "ui/ChartTheme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <optional>

namespace veltrane {
namespace {

// The texts of all checked entries in menu order, so a comparison with a one-entry list also fails
// when a second entry is checked.
QStringList chartAppearanceChecked(const QMenu& menu)
{
    QStringList checked;
    for (const QAction* action : menu.actions()) {
        if (action->isChecked())
            checked << action->text();
    }
    return checked;
}

// Matches the whole text, the ellipsis character included; null when no entry has it.
QAction* chartAppearanceEntry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST(ChartAppearanceMenuTest, ExactlyTheOverrideInUseIsChecked)
{
    // Qt needs its application object before the first QMenu is built.
    testing_support::chartTestApp();
    const ChartThemePreset& preset = kChartThemePresets[1];
    struct Case {
        const char* name;
        QString overrideId;
        QString checked;
    };
    // The last case expects no check mark at all: an unknown id does not fall back to the global
    // entry.
    const std::vector<Case> cases = {
        {"following the shell", QString(), QStringLiteral("Use Global Theme")},
        {"a preset", QString::fromLatin1(preset.id), QString::fromUtf8(preset.name)},
        {"a theme of its own", QStringLiteral("custom"), QStringLiteral("Customize This Chart…")},
        {"an id no preset has", QStringLiteral("gone"), QString()},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        QMenu parent;
        QObject context;
        QMenu* menu = ChartAppearanceMenu::add(&parent, tc.overrideId, &context, {[](const QString&) {}, [] {}});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QStringLiteral("Appearance"));
        // An empty expectation stands for an empty list, not for a list holding one empty text.
        EXPECT_EQ(chartAppearanceChecked(*menu), tc.checked.isEmpty() ? QStringList() : QStringList{tc.checked});
    }
}

TEST(ChartAppearanceMenuTest, EachEntryAsksForWhatItNames)
{
    testing_support::chartTestApp();
    QMenu parent;
    QObject context;
    std::optional<QString> selected;
    int customized = 0;
    // Starts from the custom override, so the customize entry triggered last is the one already
    // checked and must still call back.
    QMenu* menu = ChartAppearanceMenu::add(&parent, QStringLiteral("custom"), &context,
                                           {[&](const QString& id) { selected = id; }, [&] { ++customized; }});
    ASSERT_NE(menu, nullptr);

    const ChartThemePreset& preset = kChartThemePresets[0];
    chartAppearanceEntry(*menu, QString::fromUtf8(preset.name))->trigger();
    // An optional without a value equals no string, so this also fails if the callback never ran.
    EXPECT_EQ(selected, QString::fromLatin1(preset.id));
    chartAppearanceEntry(*menu, QStringLiteral("Use Global Theme"))->trigger();
    ASSERT_TRUE(selected.has_value());
    // The preset's id was stored just before, so an empty id here proves a second call.
    EXPECT_TRUE(selected->isEmpty()) << "following the shell is the empty id";
    EXPECT_EQ(customized, 0);
    // Cleared so that the last check can tell whether customizing also selected something.
    selected.reset();
    chartAppearanceEntry(*menu, QStringLiteral("Customize This Chart…"))->trigger();
    EXPECT_EQ(customized, 1);
    EXPECT_FALSE(selected.has_value());
}

TEST(ChartAppearanceMenuTest, NoParentNoMenu)
{
    testing_support::chartTestApp();
    QObject context;
    // The context and callbacks are valid, which leaves the null parent as the only reason for the
    // null result.
    EXPECT_EQ(ChartAppearanceMenu::add(nullptr, QString(), &context, {[](const QString&) {}, [] {}}), nullptr);
}

} // namespace
} // namespace veltrane
