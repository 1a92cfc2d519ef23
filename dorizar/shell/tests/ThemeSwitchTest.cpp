// The light and dark look switched through the shell: painted panels, chrome colours,
// authored style sheets, the corner caption with its stored choice, and the world map.
#include "ShellTestSupport.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomPalette.h"
#include "panels/fundamentals/CorporateBlueprintPalette.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/worldmap/WorldGeometryStore.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "profiles/TpoV2Window.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "ui/PanelChromeColors.h"
#include "ui/UiPalette.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>

namespace veltrane {
namespace {

using testing_support::ShellFixture;

// Holds the shell for cases that change the look, which is kept in process-wide palettes and not
// in the window.
class ThemeSwitchTest : public ShellFixture {
protected:
    void TearDown() override
    {
        // The window goes first, so the resets below do not act on a live shell. Every palette
        // then returns to dark, because the next case takes that as its starting point.
        shell.reset();
        setThemeMode(0);
        setDomLightPalette(false);
        applyLightChromeColors(false);
        corporateBlueprintPalette(false);
        applyUiPalette(qApp);
        ShellFixture::TearDown();
    }

    void startShell() { shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true); }

    // Empty when no look has been stored, which is how a case tells "nothing written" from "dark".
    static QString storedLook()
    {
        return testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString();
    }

    void clickThemeCaption()
    {
        ASSERT_TRUE(shell->themeLabel);
        const QPointF at(2, 2);
        // A release alone is enough to trigger the caption; no press is sent before it.
        QMouseEvent release(QEvent::MouseButtonRelease, at, shell->themeLabel->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so callers can check the new look at once, and the
        // event may live on the stack.
        QCoreApplication::sendEvent(shell->themeLabel, &release);
    }

    std::unique_ptr<MainShellWindow> shell;
};

// A pixel of the frame ground, below the waiting notice in the middle.
QRgb groundPixel(QWidget* widget)
{
    widget->resize(480, 360);
    // grab() renders the widget into a pixmap, so the sample does not depend on what is visible on
    // screen.
    const QImage shot = widget->grab().toImage();
    // Coordinates come from the image, not the widget, because a high-density screen gives a
    // larger picture: at 480x360 the point is (240, 270), at double density (480, 540). The OR
    // forces full alpha, so the comparison rests on the colour alone.
    return shot.pixel(shot.width() / 2, shot.height() * 3 / 4) | 0xFF000000u;
}

TEST_F(ThemeSwitchTest, TpoWindowPaintsTheLightGroundAfterTheSwitchAndTheDarkOneBack)
{
    startShell();
    shell->show();
    shell->onAddTpoV2Panel();
    // The window is not expected to exist right after the call; the event loop has to run until it
    // appears.
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->tpoV2Window != nullptr; }));
    EXPECT_EQ(groundPixel(shell->marketDockState->tpoV2Window), 0xFF181818u) << "dark ground";

    shell->applyTheme(true, false);
    EXPECT_EQ(shell->marketDockState->tpoV2Window->theme().id, QStringLiteral("veltrane-light"));
    EXPECT_EQ(groundPixel(shell->marketDockState->tpoV2Window), 0xFFFFFFFFu) << "light ground";

    shell->applyTheme(false, false);
    EXPECT_EQ(groundPixel(shell->marketDockState->tpoV2Window), 0xFF181818u) << "dark again";
}

TEST_F(ThemeSwitchTest, ChromeAndPanelPalettesSwapAndComeBackExactly)
{
    startShell();
    // Held by value, so the switch to light cannot change them and the way back can be compared
    // with the original colours.
    const PanelChromeColors dark = panelChromeColors();
    const CorporateBlueprintColors blueprintDark = corporateBlueprintColors();
    shell->onAddGexProfilePanel();
    QApplication::processEvents();
    ASSERT_TRUE(shell->marketDockState->gexProfileWindow);
    // Painting once clears the dirty flag, so when it is set again after the switch the theme
    // change is the cause.
    shell->marketDockState->gexProfileWindow->grab();
    ASSERT_FALSE(shell->marketDockState->gexProfileWindow->contentDirty());

    shell->applyTheme(true, false);
    EXPECT_TRUE(isLightTheme());
    EXPECT_TRUE(domPaletteIsLight());
    EXPECT_EQ(panelChromeColors().chipFill, 0xFFECE6DEu);
    EXPECT_EQ(corporateBlueprintColors().surface1, QColor(0xf3, 0xef, 0xea));
    EXPECT_EQ(corporateBlueprintColors().leiAccent, QColor(0x6e, 0x34, 0x9e));
    EXPECT_EQ(shell->marketDockState->gexProfileWindow->theme.id, QStringLiteral("veltrane-light"));
    EXPECT_TRUE(shell->marketDockState->gexProfileWindow->contentDirty()) << "the gamma picture is rebuilt on every theme";

    shell->applyTheme(false, false);
    EXPECT_FALSE(domPaletteIsLight());
    EXPECT_EQ(panelChromeColors().chipFill, dark.chipFill);
    EXPECT_EQ(panelChromeColors().alert, dark.alert);
    EXPECT_EQ(corporateBlueprintColors(), blueprintDark);
}

TEST_F(ThemeSwitchTest, CaptionClickSwitchesStoresAndNamesTheLookInForce)
{
    startShell();
    ASSERT_TRUE(shell->themeLabel) << "the caption sits in the menu bar's corner";
    // The caption names the look now in force, not the one a click would bring.
    EXPECT_EQ(shell->themeLabel->text(), QStringLiteral("◐ DARK"));
    EXPECT_TRUE(shell->themeLabel->toolTip().contains(QStringLiteral("Ctrl+Alt+Shift+L")));

    clickThemeCaption();
    EXPECT_TRUE(isLightTheme());
    EXPECT_EQ(shell->themeLabel->text(), QStringLiteral("◑ LIGHT"));
    EXPECT_EQ(storedLook(), QStringLiteral("light"));

    clickThemeCaption();
    EXPECT_FALSE(isLightTheme());
    EXPECT_EQ(shell->themeLabel->text(), QStringLiteral("◐ DARK"));
    EXPECT_EQ(storedLook(), QStringLiteral("dark"));
}

TEST_F(ThemeSwitchTest, StartUpReapplicationAndShortcutFollowTheStoredChoiceRules)
{
    // Set before the shell exists, so the window is constructed under the light look instead of
    // being switched to it.
    setThemeMode(1);
    startShell();
    EXPECT_EQ(panelChromeColors().chipFill, 0xFFECE6DEu) << "chrome follows the look at construction";
    // The caption is read after pending events have run, which gives queued start-up work its
    // turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->themeLabel->text(), QStringLiteral("◑ LIGHT"));
    EXPECT_TRUE(storedLook().isEmpty()) << "re-applying the light look at start stores nothing";

    QShortcut* themeShortcut = nullptr;
    for (QShortcut* shortcut : shell->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+Alt+Shift+L")))
            themeShortcut = shortcut;
    }
    ASSERT_NE(themeShortcut, nullptr);
    // Emitting the signal directly needs no keyboard focus or active window. Unlike the start-up
    // pass, this switch is a user's choice and is stored.
    emit themeShortcut->activated();
    EXPECT_FALSE(isLightTheme());
    EXPECT_EQ(storedLook(), QStringLiteral("dark"));
}

TEST_F(ThemeSwitchTest, AuthoredSheetsAreRetintedFromTheirFirstFormAndUnstyledWidgetsLeftAlone)
{
    startShell();
    // Both labels are children of the shell, which finds them when it switches the look and
    // deletes them with itself.
    auto* styled = new QLabel(QStringLiteral("styled"), shell.get());
    const QString authored = QStringLiteral("QLabel { color: #f0f0f0; background: #0a0a0c; }");
    styled->setStyleSheet(authored);
    auto* plain = new QLabel(QStringLiteral("plain"), shell.get());

    shell->applyTheme(true, false);
    EXPECT_NE(styled->styleSheet(), authored) << "the dark colours were rewritten";
    // The original sheet is kept in a dynamic property on the widget. Later switches start from
    // that text and not from the rewritten one, so dark can return it unchanged.
    EXPECT_EQ(styled->property("veltraneAuthoredQss").toString(), authored);
    EXPECT_TRUE(plain->styleSheet().isEmpty());
    EXPECT_FALSE(plain->property("veltraneAuthoredQss").isValid());

    // The same look again sets nothing: no style change reaches the widget.
    int styleChanges = 0;
    // Counts style changes on the label and returns false, so each event still reaches it.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::StyleChange)
                ++*count;
            return false;
        }
    } counter(&styleChanges);
    // Installed after the first switch, so the count covers the repeated retint and nothing
    // earlier.
    styled->installEventFilter(&counter);
    retintAuthoredStyleSheet(styled);
    EXPECT_EQ(styleChanges, 0);
    styled->removeEventFilter(&counter);

    shell->applyTheme(false, false);
    EXPECT_EQ(styled->styleSheet(), authored) << "dark again gives the authored sheet back";
    // A null widget has to be accepted and ignored.
    retintAuthoredStyleSheet(nullptr);
}

TEST_F(ThemeSwitchTest, WorldMapRebuildsItsWholePictureAfterTheSwitch)
{
    startShell();
    shell->onAddWorldMapPanel();
    WorldMapWindow* map = shell->panelState->worldMapWindow;
    ASSERT_NE(map, nullptr);
    map->resize(200, 100);
    // The outlines are read once per process on the pool; the picture is built once they land.
    ASSERT_TRUE(QTest::qWaitFor([] { return WorldGeometryStore::shared().geometry() != nullptr; }, 20000));
    map->grab();
    // Read after the first grab has built a picture, so exactly one more rebuild can be put down
    // to the theme.
    const int before = map->pictureRebuilds();

    shell->applyTheme(true, false);
    // The switch just marks the picture as out of date; the rebuild happens at the next paint,
    // here the grab below.
    EXPECT_TRUE(map->basePictureDirty);
    map->grab();
    EXPECT_EQ(map->pictureRebuilds(), before + 1);
    EXPECT_FALSE(map->basePictureDirty);
}

} // namespace
} // namespace veltrane
