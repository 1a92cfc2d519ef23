/*
 * Builds real shell windows and checks their status strip: the chips, readouts, turret lamps,
 * connection pills and alive layer. Tests set state directly, through pill statuses, gamma state,
 * an injected clock or stored settings, then usually call tickSessionClock() instead of waiting
 * for the timer and read the widgets back. The application font, language, theme, session token,
 * message log and sound engine outlive a single window, so tests that touch them set a known start
 * or put them back at the end. Language and settings are stored before a window is built, since
 * its texts and layers take them up from there.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/AuthManager.h"
#include "services/SessionToken.h"
#include "shell/AudioToggles.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MessageMonitorWindow.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusChip.h"
#include "shell/StatusStripRoom.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "voice/SquawkEngine.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// The result is compared with a chip's whole style sheet as a string, so even a space added to the
// chips' style has to be repeated here.
QString chipStyle(const char* color)
{
    return QStringLiteral("QFrame{background:%1;border:none;}").arg(QLatin1String(color));
}

// The message log is one instance shared by the whole process, so the fixture empties it on both
// sides of a test. Without that, a line logged by an earlier window would break the test that
// expects exactly one entry.
class StatusStripTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the log is touched and goes down after it, so the log
        // is cleared both times inside the base fixture's lifetime.
        ShellFixture::SetUp();
        MessageMonitorLog::instance().clear();
    }
    void TearDown() override
    {
        MessageMonitorLog::instance().clear();
        ShellFixture::TearDown();
    }

    // A window without the start-up road; the strip is built here until the build step does it.
    std::unique_ptr<MainShellWindow> makeShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The feed chip's pointer serves as the sign that a strip exists, so the explicit build
        // runs only when construction has left it null.
        if (!shell->stripState->feedChip)
            shell->buildStatusStrip();
        return shell;
    }

    // Searches the whole tree of descendants and matches on the window title, the only thing that
    // tells a monitor from other dialogs such as a sign-in gate. Hidden dialogs count too, as
    // visibility is not asked.
    static QList<QDialog*> monitors(const MainShellWindow& shell)
    {
        QList<QDialog*> found;
        for (QDialog* dialog : shell.findChildren<QDialog*>())
            if (dialog->windowTitle() == QString::fromUtf8(kMessageMonitorTitle))
                found << dialog;
        return found;
    }
};

TEST_F(StatusStripTest, FreshStripShowsGreyChipsAndZeroReadouts)
{
    const auto shell = makeShell();

    // The four chips are checked for null with ASSERT, which leaves the test before the size and
    // style calls could dereference one.
    for (QFrame* chip : {shell->stripState->feedChip.data(), shell->stripState->optChip.data(), shell->stripState->routeChip.data(),
                         shell->stripState->engineChip.data()}) {
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->size(), QSize(8, 8));
        EXPECT_EQ(chip->styleSheet(), chipStyle("#555a60"));
    }
    // This list is both the filter and the expected result: comparing it with the labels found
    // checks that each caption occurs once and that they come in this order.
    const QStringList captions = {"FEED", "OPT", "ROUTE", "ENGINE"};
    QStringList shownCaptions;
    for (QLabel* label : shell->statusBar()->findChildren<QLabel*>())
        if (captions.contains(label->text()))
            shownCaptions << label->text();
    EXPECT_EQ(shownCaptions, captions);
    EXPECT_EQ(shell->stripState->feedCaptionLabel->text(), QStringLiteral("FEED"));
    EXPECT_EQ(shell->stripState->engineCaptionLabel->text(), QStringLiteral("ENGINE"));

    // The expected version is asked of a separate EngineHandle, so the check holds across engine
    // versions.
    EXPECT_EQ(shell->engineVersionLabel->text(), QStringLiteral("Engine ") + EngineHandle().engineVersion());
    EXPECT_EQ(shell->sessionPhaseLabel->text(), QStringLiteral("CLOSED"));
    EXPECT_EQ(shell->clockLabel->text(), QStringLiteral("--:--:--"));
    EXPECT_EQ(shell->alertsLabel->text(), QStringLiteral("ALERTS  0 ARMED"));
    EXPECT_EQ(shell->positionLabel->text(), QStringLiteral("Pos 0"));
    EXPECT_EQ(shell->openPnlLabel->text(), QStringLiteral("OPEN $0"));
    EXPECT_EQ(shell->dayPnlLabel->text(), QStringLiteral("DAY $0"));
    EXPECT_EQ(shell->drawdownLabel->text(), QStringLiteral("DD $0"));
    // isHidden() is used because the window is never shown here: isVisible() would be false for
    // every child, while isHidden() is true only for a widget that is itself hidden.
    EXPECT_TRUE(shell->duzaLabel->isHidden());
    EXPECT_EQ(shell->talkButton->text(), QStringLiteral("● Talk"));
    EXPECT_EQ(shell->assistantButton->text(), QStringLiteral("● Tavrin"));
    EXPECT_NE(shell->connectionPills, nullptr);
    // The sound buttons are painted once as the strip is built, in the engines' states.
    EXPECT_EQ(shell->stripState->lastTapeAudioState, int(tapeAudioState(SoundEngine::instance())));
    EXPECT_EQ(shell->stripState->lastSquawkState, int(squawkCalloutsOn()));
    // The filled or hollow dot is worked out from the call-outs' current state, so the test passes
    // whichever state the process starts in.
    EXPECT_EQ(shell->squawkButton->text(), squawkCalloutsOn() ? QStringLiteral("● Squawk") : QStringLiteral("○ Squawk"));

    // The timer has to run as soon as the strip is built, at one tick a second; nothing else in
    // this test starts it.
    ASSERT_NE(shell->stripState->sessionClockTimer, nullptr);
    EXPECT_EQ(shell->stripState->sessionClockTimer->interval(), 1000);
    EXPECT_TRUE(shell->stripState->sessionClockTimer->isActive());
}

// A channel is either wired to a live source or awaits its panel. Both kinds must already name
// their source, so Alerts has a source text although isWired() is false for it.
TEST_F(StatusStripTest, TurretChannelsAreWiredOrAwaitTheirPanels)
{
    const auto shell = makeShell();
    TurretStrip* turret = shell->turretStrip;
    ASSERT_NE(turret, nullptr);

    EXPECT_TRUE(turret->isWired(TurretStrip::Ship));
    EXPECT_EQ(turret->source(TurretStrip::Ship), QStringLiteral("the ship's spoken answers"));
    EXPECT_TRUE(turret->isWired(TurretStrip::Brief));
    EXPECT_EQ(turret->source(TurretStrip::Brief), QStringLiteral("the day arc reaching a session mark"));
    EXPECT_FALSE(turret->isWired(TurretStrip::Alerts));
    EXPECT_TRUE(turret->awaitsPanel(TurretStrip::Alerts));
    EXPECT_EQ(turret->source(TurretStrip::Alerts), QStringLiteral("a price alert firing"));
    EXPECT_TRUE(turret->awaitsPanel(TurretStrip::Econ));
    EXPECT_EQ(turret->source(TurretStrip::Econ), QStringLiteral("the economic calendar refreshing"));

    // A press opens the channel's panel.
    emit turret->channelPressed(TurretStrip::Econ);
    // value() gives null for a key that is not there, so the ASSERT below catches a press that
    // created no dock. The lookup follows the emit directly, so the handler must have finished by
    // the time the signal returns.
    const ads::CDockWidget* calendar = shell->panelState->singletonDocks.value(QStringLiteral("econCalendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_FALSE(calendar->isClosed());
}

TEST_F(StatusStripTest, ASessionMarkLightsTheBriefLampAtFullStrength)
{
    const auto shell = makeShell();
    TurretStrip* turret = shell->turretStrip;
    ASSERT_NE(turret, nullptr);
    // The signal is raised on the shared engine, not on the window, so this covers the connection
    // made while the strip was built. No events are processed in between: the lamp must be lit
    // when emit returns.
    emit SquawkEngine::instance().sessionMarkReached(QStringLiteral("Opening bell"));
    EXPECT_EQ(turret->detail(TurretStrip::Brief), QStringLiteral("Opening bell"));
    // The bound lies a little under full strength because time passes between lighting the lamp
    // and reading its glow.
    EXPECT_GT(turret->glow(TurretStrip::Brief), 0.9);
    EXPECT_TRUE(turret->isAnimating());
}

TEST_F(StatusStripTest, KitCuesReachTheSoundEngineOnceTheStartUpHasSettled)
{
    const auto shell = makeShell();
    SoundEngine& sound = SoundEngine::instance();
    // The sound engine is shared by the process, so muting and events left from earlier are
    // cleared before the list is compared exactly.
    sound.setMuted(false);
    sound.clearRaisedEvents();
    ToastManager::instance().showToast(ToastManager::Error, QStringLiteral("Order rejected"), QStringLiteral("no route"));
    EXPECT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::error});

    // A pill's first status never rings; a change after the grace does.
    qint64 nowMs = 0;
    // The pills' clock is replaced by the local counter, held by reference, so adding to nowMs
    // moves their time forward without waiting.
    ConnectionStatusBar::setClock([&nowMs] { return nowMs; });
    sound.clearRaisedEvents();
    shell->connectionPills->setStatus(QStringLiteral("oanda"), QStringLiteral("OANDA"), QStringLiteral("Connecting…"));
    shell->deferStartupKicks();
    // Steps exactly to the end of the grace. The first status came at time 0 and adds nothing;
    // from here Connected adds connect and Offline adds disconnect, which gives the two-element
    // list expected below.
    nowMs += ConnectionStatusBar::kSettledGraceMs;
    shell->connectionPills->setStatus(QStringLiteral("oanda"), QStringLiteral("OANDA"), QStringLiteral("Connected"));
    shell->connectionPills->setStatus(QStringLiteral("oanda"), QStringLiteral("OANDA"), QStringLiteral("Offline"));
    // The installed function refers to the local nowMs and would outlive it, so it has to be taken
    // out before this test returns.
    ConnectionStatusBar::setClock({});
    EXPECT_EQ(sound.raisedEvents(), (QList<SoundEvent>{SoundEvent::connect, SoundEvent::disconnect}));
    sound.clearRaisedEvents();
}

TEST_F(StatusStripTest, TheRenderedStripShowsAPillDotAndALitLamp)
{
    const auto shell = makeShell();
    shell->resize(1900, 900);
    shell->show();
    shell->connectionPills->setStatus(QStringLiteral("ibkr"), QStringLiteral("IBKR"), QStringLiteral("Live"));
    shell->turretStrip->setClock([] { return int64_t(0); }); // held at the moment it lit
    shell->turretStrip->setChannel(TurretStrip::Ship, QStringLiteral("answer"), 1.0);
    QStatusBar* bar = shell->statusBar();
    // Lets the pending show and layout events land first, so that the positions mapped below
    // belong to the same arrangement as the grabbed image.
    QCoreApplication::processEvents();
    const QImage image = bar->grab().toImage();

    QFrame* dot = nullptr;
    // QLabel derives from QFrame, so the search also returns the pills' text labels; the cast
    // drops them and leaves the plain frame that is the dot.
    for (QFrame* frame : shell->connectionPills->findChildren<QFrame*>())
        if (!qobject_cast<QLabel*>(frame))
            dot = frame;
    ASSERT_NE(dot, nullptr);
    ASSERT_TRUE(dot->isVisible()) << "the pills fit in the strip";
    // The image covers the whole bar, so a point inside a nested widget must be mapped to the
    // bar's coordinates before its pixel is looked up.
    const QPoint dotCentre = dot->mapTo(bar, dot->rect().center());
    EXPECT_EQ(image.pixelColor(dotCentre).name(), QStringLiteral("#22c55e"));
    ASSERT_TRUE(shell->turretStrip->isVisible());
    // The point lies 9 pixels into the turret at half its height, inside the first lamp. With the
    // glow set to 1.0 and the clock held, the pixel must be the plain accent colour.
    const QPoint lamp = shell->turretStrip->mapTo(bar, QPoint(9, shell->turretStrip->height() / 2));
    EXPECT_EQ(image.pixelColor(lamp).name(), uiPalette().accent.name());
}

// On a full-HD desk in each language, in the desk's own face, the strip holds every reading:
// the turret shows its four lamps with each name whole, and each label is as wide as its text
// and covers none of its neighbours.
TEST_F(StatusStripTest, EveryReadingFitsTheStripInEachLanguage)
{
    // The font belongs to the whole application, so it is kept here and put back after the loop,
    // along with the language setting.
    const QFont before = QApplication::font();
    for (const char* code : {"en", "de", "fr", "ar", "es", "it", "pt", "ja", "ko", "zh"}) {
        SCOPED_TRACE(code);
        // The order matters: the setting is stored, the cached translation state is dropped so
        // that it is read again, and only then is a window built, because the strip takes its
        // texts from the language in force.
        testing_support::storeSetting(QLatin1String(kLanguageSettingKey), QString::fromLatin1(code));
        detail::resetTranslationStateForTesting();
        const QFont desk = deskFont(true);
        QApplication::setFont(desk);
        // QFontInfo reports the face actually matched, not the one asked for. With a substitute
        // face the widths measured below would say nothing about the real desk, hence the ASSERT.
        ASSERT_EQ(QFontInfo(desk).family(), QStringLiteral("B612 Mono"));
        const auto shell = makeShell();
        shell->resize(1920, 1080);
        shell->show();
        // Ticks once so that the widths are measured on the running readouts and not on
        // placeholders such as the dashes in the clock.
        shell->tickSessionClock();
        QStatusBar* bar = shell->statusBar();
        bar->layout()->activate();
        // Every lamp shows, each in a cell that holds at least its lamp.
        EXPECT_LT(shell->turretStrip->cellRect(TurretStrip::Econ).right(), shell->turretStrip->width()) << "a lamp is cut off";
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_GE(shell->turretStrip->cellRect(channel).width(), 24) << channel;
        EXPECT_GE(shell->turretStrip->width(), shell->turretStrip->sizeHint().width()) << "a lamp's name is cut";
        QList<QWidget*> shown;
        // Only direct children are compared, since a nested widget always overlaps its own parent.
        // The engine label is left out because it may be shortened.
        for (QWidget* widget : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (widget->isVisible() && widget != shell->engineVersionLabel)
                shown.append(widget);
        for (QWidget* widget : shown) {
            // A label that carries a picture has no text to measure. For the others the contents
            // rectangle is used, which leaves out margins that the text cannot occupy.
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull())
                EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << label->text().toStdString();
            // A pair where one rectangle wholly contains the other is let off, which covers a
            // layer spread over the strip; a partial overlap fails.
            for (QWidget* other : shown)
                if (other != widget && !other->geometry().contains(widget->geometry()) && !widget->geometry().contains(other->geometry()))
                    EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                        << widget->metaObject()->className() << " over " << other->metaObject()->className();
        }
    }
    QApplication::setFont(before);
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// At each desk size, in English and in German, a reading the strip shows is whole: a lamp's
// name, a button's word and a label's text are never cut to fit, the readings that matter
// least giving way whole instead, the same in both languages once the desk is full HD. The
// session, the links and the trade's own figures always show.
TEST_F(StatusStripTest, EveryReadingShownIsWholeAtEachDeskSize)
{
    const QFont before = QApplication::font();
    // The flag says whether the strip must hold every reading at that size. At the smallest desk
    // some may be hidden, but those still shown must be whole; from full HD up none may give way.
    const struct {
        const char* code;
        QSize desk;
        bool nothingGivesWay;
    } cases[] = {
        {"en", {1366, 768}, false}, {"de", {1366, 768}, false}, {"en", {1920, 1080}, true},
        {"de", {1920, 1080}, true}, {"en", {2560, 1440}, true}, {"de", {2560, 1440}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.desk.width()) + "x" + std::to_string(c.desk.height()));
        testing_support::storeSetting(QLatin1String(kLanguageSettingKey), QString::fromLatin1(c.code));
        detail::resetTranslationStateForTesting();
        QApplication::setFont(deskFont(true));
        const auto shell = makeShell();
        shell->resize(c.desk);
        shell->show();
        shell->tickSessionClock();
        QStatusBar* bar = shell->statusBar();
        QCoreApplication::sendPostedEvents(); // the new texts' layout requests
        bar->layout()->activate();
        // These six must be visible in every case, even on the narrowest desk, so they may never
        // be among the readings that give way.
        for (QWidget* always : std::initializer_list<QWidget*>{shell->positionLabel, shell->openPnlLabel,
                                                                shell->dayPnlLabel, shell->drawdownLabel,
                                                                shell->sessionPhaseLabel, shell->connectionPills})
            EXPECT_TRUE(always->isVisible()) << always->metaObject()->className();
        for (QWidget* widget : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget == shell->engineVersionLabel) // gives way by eliding, the whole in its tooltip
                continue;
            // gaveWay() is asked instead of isVisible(), because a widget can also be hidden for
            // reasons other than room, as the duza label is on a fresh strip.
            if (c.nothingGivesWay)
                EXPECT_FALSE(shell->stripState->room->gaveWay(widget)) << widget->metaObject()->className();
            if (!widget->isVisible())
                continue;
            // Each kind has its own measure of being whole: a label's inner width against its
            // text, a button's or other widget's full width against its size hint, which also
            // allows for frame and padding.
            if (auto* label = qobject_cast<QLabel*>(widget))
                EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << "cut: " << label->text().toStdString();
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                EXPECT_GE(button->width(), button->sizeHint().width()) << "cut: " << button->text().toStdString();
            else
                EXPECT_GE(widget->width(), widget->sizeHint().width()) << "cut: " << widget->metaObject()->className();
        }
    }
    QApplication::setFont(before);
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The readings give way in their order as the strip narrows and come back in the reverse
// order as it widens, each only once its whole width fits; one the trader switched off stays
// off whatever the room.
TEST_F(StatusStripTest, ReadingsGiveWayInTheirOrderAndComeBackWithTheRoom)
{
    QWidget host; // a child's resize reaches it at once, as the window's strip does
    host.resize(1200, 40);
    auto& bar = *new QStatusBar(&host);
    bar.setSizeGripEnabled(false);
    // Fixed widths keep the layout from squeezing the widgets, so the strip's minimum width is an
    // exact sum and the steps below can work to a single pixel.
    const auto fixed = [&bar](int width) {
        auto* widget = new QWidget(&bar);
        widget->setFixedSize(width, 10);
        bar.addPermanentWidget(widget, 0);
        return widget;
    };
    QWidget* first = fixed(100);
    QWidget* second = fixed(60);
    QWidget* stays = fixed(200);
    // The list sets the order of giving way: first goes before second. The third widget is not
    // listed and therefore never gives way.
    StatusStripRoom room(&bar, {first, second});
    bar.resize(1000, 20);
    host.show();
    // Measured while all three are shown, so this is the narrowest strip that holds everything.
    const int full = bar.layout()->minimumSize().width();
    // What the first takes of the strip: its width and the gap after it.
    const int firstTakes = second->x() - first->x();
    // Say the gap is 6, so first takes 106. At full - 1 hiding first is enough, as the rest needs
    // full - 106. At full - 107 that is one pixel too much and second goes too. At full - 106
    // second returns, and first waits until full.
    const struct {
        const char* name;
        int width;
        bool firstShown;
        bool secondShown;
    } steps[] = {
        {"all fit", full, true, true},
        {"one pixel short: the first gives way", full - 1, false, true},
        {"short even without the first: the second too", full - firstTakes - 1, false, false},
        {"room for the second again: it returns", full - firstTakes, false, true},
        {"a pixel short of the first", full - 1, false, true},
        {"room for all: the first returns", full, true, true},
    };
    // The steps share one strip and depend on each other: the return cases mean something only
    // because the step before has hidden the widget.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        bar.resize(step.width, 20);
        EXPECT_EQ(first->isVisible(), step.firstShown);
        EXPECT_EQ(second->isVisible(), step.secondShown);
        EXPECT_TRUE(stays->isVisible());
        // The layout's minimum may not exceed the strip, otherwise a reading that should have gone
        // is still claiming space.
        EXPECT_LE(bar.layout()->minimumSize().width(), step.width);
    }
    // With 50 pixels to spare, first would fit, so it stays hidden purely because it is not
    // wanted. Wanting it again brings it back at once, without another resize.
    room.setWanted(first, false);
    bar.resize(full + 50, 20);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    room.setWanted(first, true);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(StatusStripTest, TemporaryMessageCoversLeftGroupAndIsLogged)
{
    const auto shell = makeShell();
    shell->show();
    // isVisible() is true only when the parents are shown as well, so the window has to be up
    // before the checks below can tell the two groups apart.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    QStatusBar* bar = shell->statusBar();

    // QStatusBar hides its ordinary widgets while a temporary message is up and leaves the
    // permanent ones. The spaces around the text check that the log stores it trimmed.
    bar->showMessage(QStringLiteral("  Broker session error "), 4000);
    EXPECT_FALSE(shell->engineVersionLabel->isVisible());
    EXPECT_FALSE(shell->stripState->feedChip->isVisible());
    EXPECT_FALSE(shell->stripState->engineCaptionLabel->isVisible());
    EXPECT_TRUE(shell->sessionPhaseLabel->isVisible());
    EXPECT_TRUE(shell->clockLabel->isVisible());
    EXPECT_TRUE(shell->connectionPills->isVisible());
    EXPECT_TRUE(shell->drawdownLabel->isVisible());

    bar->clearMessage();
    EXPECT_TRUE(shell->engineVersionLabel->isVisible());
    EXPECT_TRUE(shell->stripState->feedChip->isVisible());

    const QList<MessageMonitorEntry> entries = MessageMonitorLog::instance().entries();
    // Exactly one entry also shows that clearing the message logs nothing. The ASSERT protects the
    // entries[0] reads that follow.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].level, MessageStatusLine);
    EXPECT_EQ(entries[0].text, QStringLiteral("Broker session error"));
}

TEST_F(StatusStripTest, ChipColoursFollowStateAndTheme)
{
    struct Case {
        StatusChipState state;
        int themeMode;
        const char* color;
    };
    // Down is tried in both themes, as its red changes from #ef4444 to #b91c1c. The values 4 and
    // -1 lie outside the listed states and must fall back to the grey of Off.
    const std::vector<Case> cases = {
        {StatusChipState::Off, 0, "#555a60"},
        {StatusChipState::Live, 0, "#22c55e"},
        {StatusChipState::Degraded, 0, "#f59e0b"},
        {StatusChipState::Down, 0, "#ef4444"},
        {StatusChipState::Down, 1, "#b91c1c"},
        {static_cast<StatusChipState>(4), 0, "#555a60"},
        {static_cast<StatusChipState>(-1), 0, "#555a60"},
    };
    testing_support::shellTestApp();
    QFrame chip;
    for (const Case& c : cases) {
        setThemeMode(c.themeMode);
        updateStatusChip(&chip, c.state);
        EXPECT_EQ(chip.styleSheet(), chipStyle(c.color))
            << "state " << static_cast<int>(c.state) << " theme " << c.themeMode;
    }
    // The theme mode is global, so it goes back to 0 for the tests that expect the colours of that
    // theme.
    setThemeMode(0);
    updateStatusChip(nullptr, StatusChipState::Live); // ignored
}

// One set of pills with the route chip it must produce: the colour of its style and the word that
// ends its tooltip.
struct RouteCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and made
    // of letters and digits.
    const char* name;
    std::vector<std::pair<const char*, const char*>> pills; // key, status text
    const char* color;
    const char* word;
};

// Adds the RouteCase parameter to the shared fixture, so that makeShell() and the log clearing
// also serve the parameterised runs.
class StatusStripRouteTest : public StatusStripTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(StatusStripRouteTest, RouteChipReadsTheBrokerPills)
{
    const auto shell = makeShell();
    for (const auto& [key, status] : GetParam().pills)
        shell->connectionPills->setStatus(QLatin1String(key), QString::fromLatin1(key).toUpper(),
                                          QLatin1String(status));
    // The chip is worked out from all the pills on a tick, so they are all set first.
    shell->tickSessionClock();
    EXPECT_EQ(shell->stripState->routeChip->styleSheet(), chipStyle(GetParam().color));
    EXPECT_EQ(shell->stripState->routeChip->toolTip(), QStringLiteral("ORDER ROUTE - ") + QLatin1String(GetParam().word));
}

// The best broker status decides: one Connected between Disconnected and error gives live, and
// Reconnecting beside an error gives connecting. Offline needs brokers of which none is live or
// connecting. A data feed that is LIVE does not count, so the chip stays grey.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusStripRouteTest,
    ::testing::Values(RouteCase{"NoPills", {}, "#555a60", "no broker linked"},
                      RouteCase{"DataConnectionsDoNotCount", {{"polygon", "LIVE"}}, "#555a60", "no broker linked"},
                      RouteCase{"ErrorBesideConnecting",
                                {{"ibkr", "error: gateway"}, {"ironbeam", "Reconnecting"}},
                                "#f59e0b",
                                "connecting"},
                      RouteCase{"OneLiveAmongErrors",
                                {{"oanda", "Disconnected"}, {"alpaca", "Connected"}, {"mt", "error"}},
                                "#22c55e",
                                "live"},
                      RouteCase{"OnlyErrors", {{"tastytrade", "OFFLINE"}, {"crypto-trade", "Idle"}}, "#ef4444",
                                "offline"}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(StatusStripTest, OptChipReadsTheGammaPoll)
{
    struct Case {
        const char* status;
        bool liveSeen;
        const char* color;
        const char* word;
    };
    // An empty status is grey until live data has been seen, then green. Only the exact text "GEX
    // offline" is red; the same text with a trailing space is amber, like any other message here.
    const std::vector<Case> cases = {
        {"", false, "#555a60", "awaiting first GEX poll"},
        {"", true, "#22c55e", "live (GEX poll)"},
        {"GEX offline", true, "#ef4444", "GEX offline"},
        {"Sign in for GEX", false, "#f59e0b", "Sign in for GEX"},
        {"GEX offline ", false, "#f59e0b", "GEX offline "},
    };
    const auto shell = makeShell();
    for (const Case& c : cases) {
        // The two fields are written directly in place of a poll. One window serves all the rows,
        // so each tick must replace the colour and the tooltip left by the row before.
        shell->gammaState->gexStatusText = QLatin1String(c.status);
        shell->gammaState->gexLiveSeen = c.liveSeen;
        shell->tickSessionClock();
        EXPECT_EQ(shell->stripState->optChip->styleSheet(), chipStyle(c.color)) << c.status;
        EXPECT_EQ(shell->stripState->optChip->toolTip(), QStringLiteral("OPTIONS STREAM - ") + QLatin1String(c.word));
    }
}

TEST_F(StatusStripTest, SessionClockWritesTheNewYorkTime)
{
    const auto shell = makeShell();
    shell->tickSessionClock();
    // The real clock is running, so only the form is checked; the anchors at both ends reject any
    // text before or after the time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ET$"))
                    .match(shell->clockLabel->text())
                    .hasMatch())
        << shell->clockLabel->text().toStdString();
}

TEST_F(StatusStripTest, ConnectionTonesFromStatusWords)
{
    // 1 is live, 2 is on the way, 3 is down. "Disconnected" contains "connected" and must still
    // give 3, while unknown words and an empty status also count as down.
    const std::vector<std::pair<const char*, int>> cases = {
        {"LIVE", 1},         {"Connected", 1}, {"Reconnecting", 2}, {"listening", 2},
        {"Disconnected", 3}, {"error", 3},     {"Idle", 3},         {"", 3},
    };
    for (const auto& [word, tone] : cases)
        EXPECT_EQ(connectionTone(QLatin1String(word)), tone) << word;
}

TEST_F(StatusStripTest, AliveLayerFollowsItsSettings)
{
    // Both settings are written before the window exists, because the layer is expected to have
    // taken them up once the strip is built.
    testing_support::TestSettings().setValue(QStringLiteral("ui/alive_layer"), false);
    testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), true);
    const auto shell = makeShell();
    ASSERT_NE(shell->aliveLayer, nullptr);
    EXPECT_TRUE(shell->aliveLayer->isHidden());
    EXPECT_TRUE(shell->aliveLayer->quiet);
}

TEST_F(StatusStripTest, AliveLayerShowsByDefault)
{
    const auto shell = makeShell();
    EXPECT_FALSE(shell->aliveLayer->isHidden());
    EXPECT_FALSE(shell->aliveLayer->quiet);
}

TEST_F(StatusStripTest, TheClockTickGivesTheAliveLayerTheSessionOfTheMainChartsMarket)
{
    // A period includes its first minute: 13:00 is already RTH PM and 15:00 already LAST HOUR. The
    // symbol matters outside cash hours: at 21:00 on the same evening AAPL gives CLOSED and ES
    // gives GLOBEX.
    const struct {
        const char* name;
        const char* chartSymbol;  // "" for no chart
        QDateTime at;
        const char* phase;
    } cases[] = {
        {"cash open", "", testing_support::newYork(2026, 7, 10, 10, 0), "RTH AM"},
        {"lunch", "", testing_support::newYork(2026, 7, 10, 12, 30), "LUNCH"},
        {"afternoon", "", testing_support::newYork(2026, 7, 10, 13, 0), "RTH PM"},
        {"last hour", "", testing_support::newYork(2026, 7, 10, 15, 0), "LAST HOUR"},
        {"pre-market", "", testing_support::newYork(2026, 7, 10, 5, 0), "PRE"},
        {"after the close", "", testing_support::newYork(2026, 7, 10, 17, 30), "POST"},
        {"night", "", testing_support::newYork(2026, 7, 9, 21, 0), "CLOSED"},
        {"Good Friday", "", testing_support::newYork(2026, 4, 3, 10, 0), "CLOSED"},
        {"stocks keep the cash clock", "AAPL", testing_support::newYork(2026, 7, 9, 21, 0), "CLOSED"},
        {"futures overnight", "ES", testing_support::newYork(2026, 7, 9, 21, 0), "GLOBEX"},
        {"futures in the daily halt", "ES", testing_support::newYork(2026, 7, 9, 17, 30), "CLOSED"},
        {"futures on Good Friday", "NQ", testing_support::newYork(2026, 4, 3, 10, 0), "GLOBEX"},
        {"futures cash hours", "ES", testing_support::newYork(2026, 7, 10, 15, 30), "LAST HOUR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.at.isValid());
        // Every case needs a new window, since the phase is expected to be empty before its first
        // tick.
        const auto shell = makeShell();
        // An empty symbol begins with the terminating zero, so no chart is added and the session
        // follows the cash clock.
        if (*c.chartSymbol) {
            shell->onAddChartCanvasV3Panel();
            ASSERT_NE(shell->chartCanvas, nullptr);
            shell->chartCanvas->setSymbol(QString::fromLatin1(c.chartSymbol));
        }
        const int64_t nowMs = c.at.toMSecsSinceEpoch();
        // The time is captured by value, so the stored function does not depend on this
        // iteration's variable and every call gives the same moment.
        shell->stripState->livenessClock = [nowMs] { return nowMs; };
        EXPECT_TRUE(shell->aliveLayer->phase.isEmpty()) << "nothing before the first tick";
        shell->tickSessionClock();
        EXPECT_EQ(shell->aliveLayer->phase, QString::fromLatin1(c.phase));
    }
}

// In another language the alive layer's session and the money chips read in that language;
// the dollars stay as they are.
TEST_F(StatusStripTest, TheSessionAndTheMoneyChipsReadInTheLanguageShown)
{
    const struct {
        const char* language;
        QDateTime at;
        const char* phase;
        const char* open;
        const char* day;
    } cases[] = {
        {"de", testing_support::newYork(2026, 7, 10, 15, 0), "LETZTE STUNDE", "OFFEN +$0.00", "HEUTE +$0.00"},
        {"fr", testing_support::newYork(2026, 7, 10, 12, 30), "DÉJEUNER", "LATENT +$0.00", "JOUR +$0.00"},
        {"ar", testing_support::newYork(2026, 7, 10, 10, 0), "RTH صباحًا", "عائم +$0.00", "اليوم +$0.00"},
        // The open P&L beside the position count, never the position word twice.
        {"zh", testing_support::newYork(2026, 7, 10, 15, 0), "尾盘", "浮动盈亏 +$0.00", "当日 +$0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        testing_support::storeSetting(QLatin1String(kLanguageSettingKey), QString::fromLatin1(c.language));
        detail::resetTranslationStateForTesting();
        const auto shell = makeShell();
        const int64_t nowMs = c.at.toMSecsSinceEpoch();
        shell->stripState->livenessClock = [nowMs] { return nowMs; };
        shell->tickSessionClock();
        // The expected texts hold characters outside Latin-1, so they are read as UTF-8.
        EXPECT_EQ(shell->aliveLayer->phase, QString::fromUtf8(c.phase));
        EXPECT_EQ(shell->openPnlLabel->text(), QString::fromUtf8(c.open));
        EXPECT_EQ(shell->dayPnlLabel->text(), QString::fromUtf8(c.day));
    }
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

TEST_F(StatusStripTest, ValueLabelsAreSemiBoldInThePermanentGroup)
{
    const auto shell = makeShell();
    // The flag only adds an 8-pixel right margin. The strip's own labels show both uses: the
    // position has the margin, the drawdown has none.
    QLabel* withMargin = shell->addStatusValueLabel(QStringLiteral("P&L"), true);
    QLabel* plain = shell->addStatusValueLabel(QStringLiteral("DD"), false);

    EXPECT_EQ(withMargin->parentWidget(), shell->statusBar());
    EXPECT_EQ(withMargin->font().weight(), QFont::DemiBold);
    EXPECT_EQ(withMargin->contentsMargins(), QMargins(0, 0, 8, 0));
    EXPECT_EQ(plain->contentsMargins(), QMargins());
    EXPECT_EQ(shell->drawdownLabel->contentsMargins(), QMargins());
    EXPECT_EQ(shell->positionLabel->contentsMargins(), QMargins(0, 0, 8, 0));

}

TEST_F(StatusStripTest, ClickOnFreePartOfTheBarOpensOneMonitor)
{
    const auto shell = makeShell();
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    QStatusBar* bar = shell->statusBar();

    // Walks along the middle of the bar to the first pixel with no child under it, which holds
    // however the readings are laid out. The -1 stays if there is none, and the ASSERT below stops
    // the test.
    QPoint freePoint(-1, -1);
    for (int x = 0; x < bar->width(); ++x) {
        if (!bar->childAt(x, bar->height() / 2)) {
            freePoint = QPoint(x, bar->height() / 2);
            break;
        }
    }
    ASSERT_NE(freePoint.x(), -1);
    // geometry() is in the parent's coordinates, so the centre can be used as a point on the bar;
    // the next check confirms that a child lies there.
    const QPoint overChild = shell->clockLabel->geometry().center();
    ASSERT_NE(bar->childAt(overChild), nullptr);

    // Sends the release straight to the bar even when the point is over a child, so the bar's own
    // handling has to look at the position and the button.
    const auto release = [&](QPoint at, Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), button, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    // The two releases that must do nothing come first, while no monitor exists yet; afterwards an
    // opened one could not be told from these.
    release(overChild, Qt::LeftButton);
    release(freePoint, Qt::RightButton);
    EXPECT_TRUE(monitors(*shell).isEmpty());

    release(freePoint, Qt::LeftButton);
    EXPECT_EQ(monitors(*shell).size(), 1);
}

TEST_F(StatusStripTest, SignInGateShowsOnlyWhileSignedOut)
{
    for (const bool signedIn : {false, true}) {
        setSessionToken(signedIn ? QStringLiteral("token") : QString());
        // makeShell() is not used because it would build the strip at once; the gate and the auth
        // manager are put in place before the build here.
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        auto* gate = new QDialog(shell.get());
        gate->setVisible(signedIn); // starts opposite to where it must end
        shell->stripState->loginGate = gate;
        shell->authManager = new AuthManager(shell.get());
        if (!shell->stripState->feedChip)
            shell->buildStatusStrip();
        // Runs pending events so that a change of the gate that was queued during the build takes
        // effect before it is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(gate->isVisible(), !signedIn) << "signed in " << signedIn;
    }
    // The token is held outside the window, so it is emptied to leave later tests signed out.
    setSessionToken(QString());
}

} // namespace
} // namespace veltrane
