/*
 * Switches the theme between mode 0 (dark) and mode 1 (light) and checks the palette values, the
 * style sheets rewritten from dark colours, and the QPalette installed on the application. The
 * theme mode is state shared by all these tests and outlives each one, so the fixture puts it back
 * to 0 at the end. Tests about light set mode 1 before they read a snapshot, a sheet or the
 * application palette.
 */
#include "ui/UiPalette.h"

#include "StyleTestSupport.h"

#include <QPalette>

namespace veltrane {
namespace {

class UiPaletteTest : public test::StyleFixture {
protected:
    // Runs after a failed test as well, so a light theme never leaks into the next test.
    ~UiPaletteTest() override { setThemeMode(0); }
};

TEST_F(UiPaletteTest, FirstDarkCallChangesNothing)
{
    setThemeMode(0);
    EXPECT_FALSE(isLightTheme());
    // A default-constructed UiPalette holds the dark values, which makes it the reference for mode
    // 0 here and after a round trip through light.
    EXPECT_EQ(snapshotUiPalette(), UiPalette{});
}

TEST_F(UiPaletteTest, LightAndBackRestoresAllDarkValues)
{
    setThemeMode(1);
    EXPECT_TRUE(isLightTheme());
    const UiPalette light = snapshotUiPalette();
    EXPECT_EQ(light.series5, QColor(77, 124, 15));
    EXPECT_EQ(light.accent, QColor(194, 65, 12));
    EXPECT_EQ(light.alternateRow, QColor(247, 243, 238));
    EXPECT_EQ(light.linkGroupColors[7], QColor(14, 116, 144));
    EXPECT_EQ(light.linkGroupColors[0], QColor(0, 0, 0, 0)) << "no-group colour stays transparent";

    setThemeMode(0);
    EXPECT_EQ(snapshotUiPalette(), UiPalette{});
    // Under light series5 was (77, 124, 15), that is #4d7c0f, so this also shows that the live
    // palette went back, not just the snapshot.
    EXPECT_EQ(uiPalette().series5.name(), QStringLiteral("#84cc16"));
}

TEST_F(UiPaletteTest, RepeatedLightCallIsHarmless)
{
    setThemeMode(1);
    const UiPalette once = snapshotUiPalette();
    setThemeMode(1);
    EXPECT_EQ(snapshotUiPalette(), once);
}

struct AdaptCase {
    const char* name;
    int mode;
    const char* input;
    const char* expected;
};

TEST_F(UiPaletteTest, AdaptStyleSheetRewritesListedDarkColours)
{
    // The hex and functional forms of one colour must agree: #ff6b35 is rgb(255,107,53), and both
    // turn into (194, 65, 12), or #c2410c. Only the three colour components are replaced, and the
    // alpha text is kept as written. A component of 300 must not fall to 0, since black is a
    // listed colour. Three-digit and eight-digit hex are left whole, not matched by a part of
    // their digits.
    const AdaptCase cases[] = {
        {"light-only tint kept in dark", 0, "background:#0e1014;", "background:#0e1014;"},
        {"light-only tint themed in light", 1, "background:#0e1014;", "background:#f7f3ee;"},
        {"dark stock colour unchanged", 0, "color:#ff6b35;", "color:#ff6b35;"},
        {"upper-case hex", 1, "color:#FF6B35;", "color:#c2410c;"},
        {"several hex colours", 1, "a{color:#a0a5aa;background:#14141a}", "a{color:#6b625a;background:#f3efea}"},
        {"functional with alpha", 1, "rgba(255, 107, 53, 0.4)", "rgba(194, 65, 12, 0.4)"},
        {"functional without alpha stays rgb", 1, "x:rgb(255,107,53);", "x:rgb(194, 65, 12);"},
        {"light-only functional kept in dark", 0, "rgba(0,0,0,0.5)", "rgba(0,0,0,0.5)"},
        {"light-only functional themed", 1, "rgba(0,0,0,0.5)", "rgba(250, 248, 245,0.5)"},
        {"unlisted functional colour", 1, "rgb(1,2,3)", "rgb(1,2,3)"},
        {"out-of-range component is not black", 1, "rgb(300,0,0)", "rgb(300,0,0)"},
        {"short hash at the end", 1, "color:#ff6b", "color:#ff6b"},
        {"three-digit hex", 1, "color:#000;", "color:#000;"},
        {"eight-digit hex", 1, "color:#ff6b35cc;", "color:#ff6b35cc;"},
        {"named colour", 1, "color:black;", "color:black;"},
        {"unlisted hex", 1, "color:#123456;", "color:#123456;"},
    };
    for (const AdaptCase& c : cases) {
        SCOPED_TRACE(c.name);
        setThemeMode(c.mode);
        EXPECT_EQ(adaptStyleSheetToTheme(QLatin1String(c.input)), QLatin1String(c.expected));
    }
}

TEST_F(UiPaletteTest, LightStyleSheetKeepsNoListedDarkColour)
{
    // Shows that the dark sheet does hold the accent; without this, its absence under light would
    // prove nothing.
    EXPECT_TRUE(tableStyleSheet().contains(QLatin1String("#ff6b35")));
    setThemeMode(1);
    const QString sheet = tableStyleSheet();
    for (const char* dark : {"#ff6b35", "#0a0a0c", "#14141a", "#1a1a1e", "#f0f0f0", "#0e1014", "#8a9099", "#7a3a1e"})
        EXPECT_FALSE(sheet.contains(QLatin1String(dark))) << dark;
    EXPECT_TRUE(sheet.contains(QLatin1String("#c2410c")));
}

TEST_F(UiPaletteTest, ApplyUiPaletteInstallsTheCurrentColours)
{
    // A null application must be accepted without a crash.
    applyUiPalette(nullptr);
    setThemeMode(1);
    applyUiPalette(&test::styleTestApp());
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), QColor(250, 248, 245));
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::HighlightedText), QColor(250, 248, 245));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::BrightText), QColor(185, 28, 28));
    // The Disabled group has a text colour of its own, so setting one colour for all groups would
    // fail here or on the Active check below.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), QColor(186, 177, 166));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(28, 25, 23));
}

} // namespace
} // namespace veltrane
