// The chart theme editor: presets load whole themes, an edited colour makes the theme the
// user's own, and the rows show the theme they were synced from.
#include "settings/ChartThemeEditor.h"

#include "ui/UiPalette.h"

#include "SettingsTestApp.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class ChartThemeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::settingsTestApp(); }
    void TearDown() override { setThemeMode(0); }
};

int rowOf(const ChartThemeEditor& editor, const char* name)
{
    for (int row = 0; row < editor.colorRowCount(); ++row) {
        if (editor.colorRowName(row) == QLatin1String(name))
            return row;
    }
    return -1;
}

TEST_F(ChartThemeEditorTest, EditedColourMakesTheThemeCustomAndIsAnnounced)
{
    ChartThemeEditor editor;
    editor.setTheme(*chartThemeForId(QStringLiteral("classic")));
    editor.syncFromTheme();
    auto* presets = editor.findChild<QComboBox*>();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->currentData().toString(), QStringLiteral("classic"));

    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    const int up = rowOf(editor, "up");
    ASSERT_GE(up, 0);
    editor.setRowColor(up, 0xFF00FF00);
    ASSERT_EQ(edited.size(), 1);
    const auto theme = edited.first().at(0).value<ChartTheme>();
    EXPECT_EQ(theme.id, QStringLiteral("custom"));
    EXPECT_EQ(theme.up, 0xFF00FF00u);
    EXPECT_EQ(theme.down, chartThemeForId(QStringLiteral("classic"))->down) << "other colours stay";
    EXPECT_EQ(presets->currentData().toString(), QStringLiteral("custom"));

    editor.setRowColor(up, 0xFF00FF00);
    EXPECT_EQ(edited.size(), 1) << "the same colour again is no edit";
    editor.setRowColor(editor.colorRowCount(), 0xFF000000);
    EXPECT_EQ(edited.size(), 1) << "a row that does not exist is ignored";
}

TEST_F(ChartThemeEditorTest, PresetLoadsItsWholeThemeAndUnknownIdsChangeNothing)
{
    ChartThemeEditor editor;
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    editor.choosePreset(QStringLiteral("crt"));
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(editor.theme(), *chartThemeForId(QStringLiteral("crt")));

    editor.choosePreset(QStringLiteral("sepia"));
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(editor.theme().id, QStringLiteral("crt"));

    setThemeMode(1);
    editor.choosePreset(QStringLiteral("classic"));
    EXPECT_EQ(editor.theme().id, QStringLiteral("veltrane-light")) << "every preset is the light theme in the light look";
}

TEST_F(ChartThemeEditorTest, RowsShowTheSyncedColours)
{
    ChartThemeEditor editor;
    ChartTheme theme;
    theme.bg = 0xFF123456;
    editor.setTheme(theme);
    editor.syncFromTheme();
    const QList<QPushButton*> buttons = editor.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), editor.colorRowCount());
    EXPECT_EQ(buttons.at(rowOf(editor, "bg"))->text(), QStringLiteral("#FF123456"));
}

} // namespace
} // namespace veltrane
