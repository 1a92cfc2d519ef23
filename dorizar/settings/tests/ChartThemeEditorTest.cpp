// The chart theme editor: presets load whole themes, an edited colour makes the theme the
// user's own, and the rows show the theme they were synced from.
#include "settings/ChartThemeEditor.h"

#include "ui/UiPalette.h"

#include "SettingsTestApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Qt widgets need an application object, so settingsTestApp() runs before a test builds its
// editor. The theme mode outlives the editor that a test creates. TearDown() therefore puts mode 0
// back, or a test that switches to the light look would change which themes the presets load in
// the tests after it.
class ChartThemeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::settingsTestApp(); }
    void TearDown() override { setThemeMode(0); }
};

// Looks a row up by its name, so tests need no fixed index for the colour they edit. A name that
// matches no row gives -1, which the tests that go on to use the row's swatch rule out with
// ASSERT_GE first.
int rowOf(const ChartThemeEditor& editor, const char* name)
{
    for (int row = 0; row < editor.colorRowCount(); ++row) {
        if (editor.colorRowName(row) == QLatin1String(name))
            return row;
    }
    return -1;
}

// Renders the button's own icon at 22 by 14 and reads pixel (11, 7), well inside the rim, so the
// result is the painted colour and not the value stored in the theme.
QRgb swatchCentre(const ChartThemeEditor& editor, int row)
{
    const QImage image = editor.swatchButton(row)->icon().pixmap(22, 14).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// How many grid lines the rows of a section take.
int gridLines(const QWidget* owner)
{
    // The cast gives null both for a widget without a layout and for one with another kind of
    // layout; both come out as -1, which no expected line count can match.
    const auto* grid = qobject_cast<const QGridLayout*>(owner->layout());
    return grid ? grid->rowCount() : -1;
}

TEST_F(ChartThemeEditorTest, EditedColourMakesTheThemeCustomAndIsAnnounced)
{
    ChartThemeEditor editor;
    editor.setTheme(*chartThemeForId(QStringLiteral("classic")));
    QComboBox* presets = editor.presetBox();
    EXPECT_EQ(presets->currentData().toString(), QStringLiteral("classic"));

    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    const int up = rowOf(editor, "up");
    ASSERT_GE(up, 0);
    editor.setRowColor(up, 0xFF00FF00);
    ASSERT_EQ(edited.size(), 1);
    // The signal carries the whole edited theme as its first argument, so these checks look at
    // what a listener receives, not only at the editor's own copy.
    const auto theme = edited.first().at(0).value<ChartTheme>();
    EXPECT_EQ(theme.id, QStringLiteral("custom"));
    EXPECT_EQ(theme.name, QStringLiteral("Custom"));
    EXPECT_EQ(theme.up, 0xFF00FF00u);
    EXPECT_EQ(theme.down, chartThemeForId(QStringLiteral("classic"))->down) << "other colours stay";
    EXPECT_EQ(presets->currentData().toString(), QStringLiteral("custom"));
    EXPECT_EQ(swatchCentre(editor, up), 0xFF00FF00u) << "the edited row shows its new colour";

    editor.setRowColor(rowOf(editor, "down"), 0xFF0000FF);
    EXPECT_EQ(edited.size(), 2) << "every pick is an edit";
    EXPECT_EQ(editor.theme().name, QStringLiteral("Custom"));
    // Valid rows run from 0 to colorRowCount() - 1, so this index is the first one past the end.
    editor.setRowColor(editor.colorRowCount(), 0xFF000000);
    EXPECT_EQ(edited.size(), 2) << "a row that does not exist is ignored";
}

TEST_F(ChartThemeEditorTest, TheUsersOwnThemeKeepsItsNameThroughEdits)
{
    ChartThemeEditor editor;
    // The id is already "custom" before the edits, and that is what preserves the name. A theme
    // that starts from a preset id, such as "classic", is renamed to "Custom" by its first edit.
    ChartTheme mine;
    mine.id = QStringLiteral("custom");
    mine.name = QStringLiteral("My Duza");
    editor.setTheme(mine);
    editor.setRowColor(rowOf(editor, "accent"), 0xFF112233);
    editor.washBox()->setValue(40);
    EXPECT_EQ(editor.theme().name, QStringLiteral("My Duza"));
    EXPECT_EQ(editor.theme().id, QStringLiteral("custom"));
}

TEST_F(ChartThemeEditorTest, PresetLoadsItsWholeThemeAndUnknownIdsChangeNothing)
{
    ChartThemeEditor editor;
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    // Unlike setTheme(), choosing a preset counts as an edit and emits themeEdited, even when the
    // chosen theme is already loaded.
    editor.choosePreset(QStringLiteral("crt"));
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(editor.theme(), *chartThemeForId(QStringLiteral("crt")));
    EXPECT_EQ(editor.washBox()->value(), chartThemeForId(QStringLiteral("crt"))->ethShadeAlpha);
    editor.choosePreset(QStringLiteral("crt"));
    EXPECT_EQ(edited.size(), 2) << "the same preset again is announced again";

    // No theme has this id, so the call must leave both the signal count and the loaded "crt"
    // theme as they were.
    editor.choosePreset(QStringLiteral("sepia"));
    EXPECT_EQ(edited.size(), 2);
    EXPECT_EQ(editor.theme().id, QStringLiteral("crt"));

    // With mode 1 set, entry 1 no longer loads its own theme but "veltrane-light". That theme has
    // no entry in the list, so the selection moves on to the Custom entry at index 4.
    setThemeMode(1);
    emit editor.presetBox()->activated(1);
    EXPECT_EQ(editor.theme().id, QStringLiteral("veltrane-light")) << "every preset is the light theme in the light look";
    EXPECT_EQ(editor.presetBox()->currentIndex(), 4) << "which the list shows as Custom";
}

TEST_F(ChartThemeEditorTest, ChoosingCustomKeepsTheColoursAndRenamesTheTheme)
{
    ChartThemeEditor editor;
    const ChartTheme classic = *chartThemeForId(QStringLiteral("classic"));
    editor.setTheme(classic);
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    // QComboBox emits activated only for a user's pick, not for setCurrentIndex(), so the test
    // emits it by hand. Index 4 is the Custom entry, after the four presets at 0 to 3.
    emit editor.presetBox()->activated(4);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(editor.theme().id, QStringLiteral("custom"));
    EXPECT_EQ(editor.theme().name, QStringLiteral("Custom"));
    // The id and name have changed by now, yet the fingerprints must match, so the comparison
    // covers the theme's content without its identity.
    EXPECT_EQ(chartThemeFingerprint(editor.theme()), chartThemeFingerprint(classic));

    emit editor.presetBox()->activated(7);
    EXPECT_EQ(edited.size(), 1) << "an index outside the list is nothing";
}

TEST_F(ChartThemeEditorTest, SettingAThemeSelectsItsPresetAndAnnouncesNothing)
{
    // Themes with an entry of their own select it; "veltrane-light" has none and shares index 4
    // with "custom".
    const struct {
        const char* id;
        int index;
    } cases[] = {{"crt", 3}, {"veltrane", 0}, {"veltrane-light", 4}, {"custom", 4}};
    ChartThemeEditor editor;
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    for (const auto& c : cases) {
        ChartTheme theme;
        theme.id = QString::fromLatin1(c.id);
        // A value set apart from the preset makes the sync carry something into the wash box. Its
        // change must not come back as an edit, or loading a theme would turn it into a custom
        // one.
        theme.ethShadeAlpha = 99;
        editor.setTheme(theme);
        EXPECT_EQ(editor.presetBox()->currentIndex(), c.index) << c.id;
        EXPECT_EQ(editor.washBox()->value(), 99) << c.id;
    }
    EXPECT_EQ(edited.size(), 0) << "the spin moved by a sync is no edit";
}

TEST_F(ChartThemeEditorTest, RowsFillTwoToAGridLineWithTheAdvancedOnesFolded)
{
    ChartThemeEditor editor;
    ASSERT_EQ(editor.colorRowCount(), 34);
    EXPECT_EQ(editor.colorRowName(7), QStringLiteral("gridMinor"));
    EXPECT_EQ(editor.colorRowLabel(7), QStringLiteral("Grid"));
    EXPECT_EQ(editor.colorRowLabel(19), QStringLiteral("Climax tier 1"));
    EXPECT_EQ(editor.colorRowLabel(29), QStringLiteral("Heat stop 1"));
    EXPECT_EQ(editor.colorRowLabel(33), QStringLiteral("Heat ref line"));

    // Two rows share a grid line: the ten main rows, 0 to 9, take 5 lines. The other 24 take 12,
    // and the wash adds one more to make 13.
    EXPECT_EQ(gridLines(editor.swatchButton(0)->parentWidget()), 5) << "ten main rows";
    QWidget* advanced = editor.advancedSection();
    EXPECT_EQ(editor.swatchButton(10)->parentWidget(), advanced);
    EXPECT_EQ(gridLines(advanced), 13) << "twenty-four advanced rows, then the wash";
    // The editor is never shown here, so isVisible() would be false in both states. isHidden()
    // tells whether the section itself was folded away.
    EXPECT_TRUE(advanced->isHidden());
    EXPECT_EQ(editor.advancedButton()->arrowType(), Qt::RightArrow);
    editor.advancedButton()->click();
    EXPECT_FALSE(advanced->isHidden());
    EXPECT_EQ(editor.advancedButton()->arrowType(), Qt::DownArrow);
}

TEST_F(ChartThemeEditorTest, PickedColoursAreStoredByTheRowsAlphaRule)
{
    // Each row stands for one way of storing a pick. "bg" offers no alpha and is forced opaque, so
    // 0x40123456 becomes 0xFF123456; "gridMinor" keeps the 0x40; a heat stop takes only red, green
    // and blue.
    const struct {
        const char* row;
        bool alphaOffered;
        uint32_t picked;
    } cases[] = {{"bg", false, 0x40123456}, {"gridMinor", true, 0x40123456}, {"heatStop1", false, 0x40ABCDEF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ChartThemeEditor editor;
        const int row = rowOf(editor, c.row);
        ASSERT_GE(row, 0);
        QString title;
        // Starts as the opposite of the expected answer, so the check below fails if the click
        // never reaches chooseColor.
        bool offered = !c.alphaOffered;
        // Stands in for the colour dialog, which would otherwise wait for a user. It records the
        // title and the alpha flag, and fromRgba() keeps the picked alpha so that the editor has
        // to apply the row's rule itself.
        editor.chooseColor = [&](const QColor&, const QString& shownTitle, bool alpha) {
            title = shownTitle;
            offered = alpha;
            return QColor::fromRgba(c.picked);
        };
        editor.swatchButton(row)->click();
        EXPECT_EQ(offered, c.alphaOffered);
        EXPECT_EQ(title, QStringLiteral("Chart theme — %1").arg(editor.colorRowLabel(row)));
        const ChartTheme& theme = editor.theme();
        if (QLatin1String(c.row) == QLatin1String("bg")) {
            EXPECT_EQ(theme.bg, 0xFF123456u);
        } else if (QLatin1String(c.row) == QLatin1String("gridMinor")) {
            EXPECT_EQ(theme.gridMinor, 0x40123456u);
            EXPECT_EQ(theme.gridLine, ChartTheme{}.gridLine) << "the major grid is not edited";
        } else {
            // The stop keeps its default position p and takes 0xAB, 0xCD and 0xEF from the pick;
            // the 0x40 alpha has no place in it.
            const HeatRampStop expected{ChartTheme{}.heatRamp[1].p, 0xAB, 0xCD, 0xEF};
            EXPECT_EQ(theme.heatRamp[1], expected) << "only the stop's colour changes";
            EXPECT_EQ(theme.heatRamp[0], ChartTheme{}.heatRamp[0]);
        }
    }
}

TEST_F(ChartThemeEditorTest, CancellingTheColourDialogChangesNothing)
{
    ChartThemeEditor editor;
    editor.setTheme(*chartThemeForId(QStringLiteral("monochrome")));
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    // A default-constructed QColor is invalid, which is also what Qt's colour dialog returns on
    // cancel.
    editor.chooseColor = [](const QColor&, const QString&, bool) { return QColor(); };
    editor.swatchButton(0)->click();
    EXPECT_EQ(edited.size(), 0);
    EXPECT_EQ(editor.theme(), *chartThemeForId(QStringLiteral("monochrome")));
    EXPECT_EQ(editor.presetBox()->currentData().toString(), QStringLiteral("monochrome"));
}

TEST_F(ChartThemeEditorTest, WashSpinEditsTheOvernightWash)
{
    ChartThemeEditor editor;
    QSignalSpy edited(&editor, &ChartThemeEditor::themeEdited);
    // A spin box reports only a real change, so the one signal also shows that a new editor does
    // not start at 0.
    editor.washBox()->setValue(0);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(editor.theme().ethShadeAlpha, 0);
    EXPECT_EQ(editor.theme().id, QStringLiteral("custom"));
    EXPECT_EQ(editor.washBox()->maximum(), 255);
}

TEST_F(ChartThemeEditorTest, SwatchShowsTheColourOverGreyInsideADarkRim)
{
    // The swatch blends over a grey of (80, 80, 85). For "half", alpha 0x80 is about 0.502, so red
    // is 255 * 0.502 + 80 * 0.498, about 168, and blue ends near 170 because the grey is slightly
    // bluer. At alpha 0 only the grey remains.
    const struct {
        const char* name;
        uint32_t argb;
        QRgb centre;
    } cases[] = {
        {"opaque", 0xFFFF0000, qRgb(255, 0, 0)},
        {"clear", 0x00FF0000, qRgb(80, 80, 85)},
        {"half", 0x80FFFFFF, qRgb(168, 168, 170)},
    };
    for (const auto& c : cases) {
        const QImage image = colorSwatchIcon(c.argb).pixmap(22, 14).toImage();
        // The size is settled first because the corner reads below use fixed positions up to (21,
        // 13).
        ASSERT_EQ(image.size(), QSize(22, 14)) << c.name;
        const QRgb centre = image.pixel(11, 7);
        // Blending may round either way, so the centre gets a tolerance of 2, while the opaque rim
        // must match exactly.
        EXPECT_NEAR(qRed(centre), qRed(c.centre), 2) << c.name;
        EXPECT_NEAR(qBlue(centre), qBlue(c.centre), 2) << c.name;
        EXPECT_EQ(image.pixel(0, 0), qRgb(32, 32, 36)) << c.name;
        EXPECT_EQ(image.pixel(21, 13), qRgb(32, 32, 36)) << c.name;
    }
}

} // namespace
} // namespace veltrane
