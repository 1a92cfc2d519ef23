// The Preferences dialog's Hotkeys tab over the real command registry: shortcuts typed in
// place, a cleared cell that unbinds, shared keys marked, and the key map the shell builds
// from what OK stored.
#include "ShellTestSupport.h"

#include "services/SettingsBehind.h"

#include "settings/SettingsDialog.h"
#include "shell/CommandRegistry.h"
#include "ui/UiPalette.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// An empty shortcut means that the command has no default key.
struct ProbeCommand {
    const char* id;
    const char* title;
    const char* shortcut;
};

// A category of their own sorts them together, in title order.
constexpr char kProbeCategory[] = "~Hotkey probes";
// Alpha and Charlie have defaults and Bravo has none, because clearing a cell is stored
// differently in the two cases. The two default keys differ, so a clash arises only when a test
// types one.
constexpr ProbeCommand kProbes[] = {
    {"probe.alpha", "Probe: Alpha", "Ctrl+Alt+Shift+F9"},
    {"probe.bravo", "Probe: Bravo", ""},
    {"probe.charlie", "Probe: Charlie", "Ctrl+Alt+Shift+F10"},
};

class PreferencesHotkeysTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        for (const ProbeCommand& probe : kProbes)
            CommandRegistry::instance()->registerCommand({QString::fromLatin1(probe.id), QString::fromLatin1(probe.title),
                                                          QString::fromLatin1(kProbeCategory),
                                                          QString::fromLatin1(probe.shortcut), {}});
    }
    void TearDown() override
    {
        // The registry is shared by the whole process, so probes left in it would show up in later
        // tests.
        for (const ProbeCommand& probe : kProbes)
            CommandRegistry::instance()->unregisterCommand(QString::fromLatin1(probe.id));
        SkippedStartupShellFixture::TearDown();
    }

    // Finds a command by the id kept in its first cell, since the row depends on sorting. Gives -1
    // when it is not listed.
    static int rowOf(const QTableWidget* table, const char* id)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->data(Qt::UserRole).toString() == QLatin1String(id))
                return row;
        }
        return -1;
    }
    // The editable cell is in column 2. Null for an unlisted id, so a caller can assert on it
    // before use.
    static QTableWidgetItem* shortcutOf(const SettingsDialog& dialog, const char* id)
    {
        const int row = rowOf(dialog.hotkeysTable(), id);
        return row < 0 ? nullptr : dialog.hotkeysTable()->item(row, 2);
    }
    // What the file holds once the settings writer landed what OK handed it.
    static QString storedKey(const char* id)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QStringLiteral("hotkeys/%1").arg(QLatin1String(id))).toString();
    }
    // Tells a stored empty override from no entry, which storedKey cannot: it returns an empty
    // string for both.
    static bool hasKey(const char* id)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().contains(QStringLiteral("hotkeys/%1").arg(QLatin1String(id)));
    }
};

TEST_F(PreferencesHotkeysTest, EveryCommandIsListedInDisplayOrderWithItsShortcutAsStored)
{
    // Stored before the dialog is built, and in lower case, to show that loading does not rewrite
    // the text; typing does.
    testing_support::TestSettings().setValue(QStringLiteral("hotkeys/probe.charlie"), QStringLiteral("ctrl+alt+k"));
    SettingsDialog dialog;
    const QTableWidget* table = dialog.hotkeysTable();
    const QList<Command> commands = CommandRegistry::instance()->commands();
    ASSERT_EQ(table->rowCount(), commands.size());
    for (int row = 0; row < table->rowCount(); ++row)
        EXPECT_EQ(table->item(row, 0)->data(Qt::UserRole).toString(), commands.at(row).id) << row;
    const int alpha = rowOf(table, "probe.alpha");
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(table->item(alpha, 0)->text(), QStringLiteral("Probe: Alpha"));
    EXPECT_EQ(table->item(alpha, 1)->text(), QLatin1String(kProbeCategory));
    EXPECT_EQ(table->item(alpha, 2)->text(), QStringLiteral("Ctrl+Alt+Shift+F9"));
    // Bravo follows Alpha directly because the probes have a category to themselves and sort by
    // title within it.
    EXPECT_EQ(rowOf(table, "probe.bravo"), alpha + 1);
    EXPECT_EQ(shortcutOf(dialog, "probe.charlie")->text(), QStringLiteral("ctrl+alt+k")) << "shown as stored";
    EXPECT_FALSE(table->item(alpha, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table->item(alpha, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table->item(alpha, 2)->flags() & Qt::ItemIsEditable);
}

TEST_F(PreferencesHotkeysTest, TypedShortcutsAreNormalisedAndUnreadableOnesFallBack)
{
    SettingsDialog dialog;
    QTableWidgetItem* alpha = shortcutOf(dialog, "probe.alpha");
    ASSERT_NE(alpha, nullptr);
    // The rows run in order on one cell, and each depends on the text before it. The bad text
    // first falls back to the loaded Ctrl+Alt+Shift+F9; after "  ctrl+shift+x  " has become
    // Ctrl+Shift+X, the same bad text falls back to that. Blank text is a valid edit that clears.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"Ctrl+Shift+Alt+Wrong", "Ctrl+Alt+Shift+F9"},  // the loaded text until a valid edit
        {"  ctrl+shift+x  ", "Ctrl+Shift+X"},
        {"Ctrl+Shift+Alt+Wrong", "Ctrl+Shift+X"},       // now the last valid edit
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Setting the text counts as an edit, and the dialog corrects the cell before the call
        // returns, so the check can follow at once.
        alpha->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(alpha->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(PreferencesHotkeysTest, AClearedCellUnbindsTheCommandEvenWhenItHasADefault)
{
    // Gives Bravo an override to lose: it has no default, so clearing should remove the entry
    // altogether.
    testing_support::TestSettings().setValue(QStringLiteral("hotkeys/probe.bravo"), QStringLiteral("Ctrl+Alt+Shift+F12"));
    SettingsDialog dialog;
    shortcutOf(dialog, "probe.alpha")->setText(QString());
    shortcutOf(dialog, "probe.bravo")->setText(QString());
    dialog.onAccept();
    ASSERT_TRUE(hasKey("probe.alpha")) << "an empty override, not the default again";
    EXPECT_EQ(storedKey("probe.alpha"), QString());
    EXPECT_FALSE(hasKey("probe.bravo")) << "no default to hold off: nothing to store";
    EXPECT_EQ(storedKey("probe.charlie"), QStringLiteral("Ctrl+Alt+Shift+F10")) << "shown defaults are written";
    // The reads above have already waited for the settings writer, so the map is built from the
    // finished file.
    shell->applyHotkeys();
    EXPECT_FALSE(shell->hotkeyMap.contains(QStringLiteral("Ctrl+Alt+Shift+F9")));
    EXPECT_FALSE(shell->hotkeyMap.contains(QStringLiteral("Ctrl+Alt+Shift+F12")));
    EXPECT_EQ(shell->hotkeyMap.value(QStringLiteral("Ctrl+Alt+Shift+F10")), QStringLiteral("probe.charlie"));

    SettingsDialog reopened;
    EXPECT_EQ(shortcutOf(reopened, "probe.alpha")->text(), QString()) << "still unbound the next time";
}

TEST_F(PreferencesHotkeysTest, AShortcutAnEarlierCommandTakesIsMarkedAndOnlyTheFirstGetsIt)
{
    SettingsDialog dialog;
    QTableWidgetItem* charlie = shortcutOf(dialog, "probe.charlie");
    EXPECT_TRUE(charlie->toolTip().isEmpty());
    // Typed in lower case on purpose: the clash with Alpha's Ctrl+Alt+Shift+F9 shows once the text
    // is normalised.
    charlie->setText(QStringLiteral("ctrl+alt+shift+f9"));
    EXPECT_EQ(charlie->toolTip(), QStringLiteral("\"Probe: Alpha\" is listed first and keeps this shortcut; this command "
                                                 "gets no key."));
    EXPECT_EQ(charlie->foreground().color(), uiPalette().negative);
    EXPECT_TRUE(shortcutOf(dialog, "probe.alpha")->toolTip().isEmpty()) << "the owner is not marked";
    dialog.onAccept();
    shell->applyHotkeys();
    EXPECT_EQ(shell->hotkeyMap.value(QStringLiteral("Ctrl+Alt+Shift+F9")), QStringLiteral("probe.alpha"));

    // Starts from the stored clash. Charlie's cell is not touched here, so editing Alpha has to
    // refresh the marks of other rows too.
    SettingsDialog moved;
    shortcutOf(moved, "probe.alpha")->setText(QStringLiteral("Ctrl+Alt+Shift+F8"));
    EXPECT_TRUE(shortcutOf(moved, "probe.charlie")->toolTip().isEmpty()) << "the mark goes with the clash";
}

TEST_F(PreferencesHotkeysTest, CancelLeavesEveryOverrideAsItWas)
{
    // An existing override for Alpha and none for Charlie: Cancel must neither replace the one
    // with F6 nor write an empty one for the other.
    testing_support::TestSettings().setValue(QStringLiteral("hotkeys/probe.alpha"), QStringLiteral("F7"));
    SettingsDialog dialog;
    shortcutOf(dialog, "probe.alpha")->setText(QStringLiteral("F6"));
    shortcutOf(dialog, "probe.charlie")->setText(QString());
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(storedKey("probe.alpha"), QStringLiteral("F7"));
    EXPECT_FALSE(hasKey("probe.charlie"));
}

} // namespace
} // namespace veltrane
