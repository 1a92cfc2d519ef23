// The interface language picked from the menu bar's corner: the caption, its menu, the
// switch over a workspace of a chart, a ladder and a data panel, and the menu walk.
#include "ShellTestSupport.h"
#include "shell/PanelKindSlots.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

// English source of the call-out. switchCallouts() translates it before comparing, so it has to
// match the spoken line's English text exactly.
constexpr char kSwitchCallout[] = "English it is. I will speak it from here.";

class LanguageSwitchTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // Before the base SetUp, so that English is in force while it runs, whatever an earlier
        // test stored.
        runIn("en");
        SkippedStartupShellFixture::SetUp();
        squawk = std::make_unique<testing_support::SquawkTestRig>();
    }

    void TearDown() override
    {
        squawk.reset();
        SkippedStartupShellFixture::TearDown();
        // Both steps are needed: removing the key clears the stored choice, and the reset keeps
        // the language in force from reaching the next test.
        testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
        detail::resetTranslationStateForTesting();
    }

    // Stores the code and drops the translation state, so that the language is worked out again
    // from the setting. Widgets already built keep their texts, which is why the caption test
    // calls updateLanguageButton() afterwards.
    static void runIn(const char* language)
    {
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(language));
        detail::resetTranslationStateForTesting();
    }

    // The switch call-outs said so far, in the language in force when each was said.
    int switchCallouts()
    {
        // The expected text is made in the current language, so call this after each switch and
        // before the next one: a German call-out looked for once English is back would not match
        // and, being marked as seen, would never be counted.
        const QString line = translateCalloutLine(QString::fromUtf8(kSwitchCallout));
        squawk->drain();
        for (const testing_support::RecordingTtsVoice::Line& said : squawk->voice->lines.mid(linesSeen)) {
            // Text and tier must both match. The total runs on across calls: 1 after the switch to
            // German, 2 after the switch back.
            switchesSaid += said.text == line && said.tier == SquawkEngine::P2 ? 1 : 0;
        }
        linesSeen = squawk->voice->lines.size();
        return switchesSaid;
    }

    std::unique_ptr<testing_support::SquawkTestRig> squawk;
    // Number of voice lines already examined. Starting from it keeps a line from being counted
    // twice.
    qsizetype linesSeen = 0;
    int switchesSaid = 0;

    // Clicks the language caption and hands the menu it opens to `step`; false when no
    // menu opened.
    bool withLanguageMenu(const std::function<void(QMenu&)>& step)
    {
        // The poll can fire only while an event loop runs inside the sendEvent() below, so opened
        // turns true during that call or not at all. Both timers therefore have to be running
        // before the event is sent.
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the step, so a step that runs the event loop itself is not entered a
            // second time.
            poll.stop();
            opened = true;
            step(*menu);
            // The step may have closed it already by triggering an entry.
            if (menu->isVisible())
                menu->close();
        });
        // Closes a popup still open after five seconds, so a menu the poll did not handle cannot
        // hang the test.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        poll.start();
        watchdog.start(5000);
        const QPointF at(2, 2);
        // A release sent straight to the label, two pixels inside its corner; no real pointer
        // moves.
        QMouseEvent release(QEvent::MouseButtonRelease, at, shell->languageLabel->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shell->languageLabel, &release);
        return opened;
    }

    void pickFromMenu(const char* caption)
    {
        const QString wanted = QString::fromUtf8(caption);
        // A failed assertion here leaves this helper, not the calling test, which goes on to its
        // own checks.
        ASSERT_TRUE(withLanguageMenu([&wanted](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                if (action->text() == wanted) {
                    action->trigger();
                    return;
                }
            }
            ADD_FAILURE() << "no entry " << wanted.toStdString();
        }));
        // The walk over the windows' labels and buttons runs on the next turn.
        QCoreApplication::processEvents();
    }

    // Looks menus up by their stored English, so the search finds the same menu in whatever
    // language is shown. Null when there is no match.
    QMenu* topMenu(const QString& english) const
    {
        for (QAction* action : shell->menuBar()->actions()) {
            if (action->menu() && action->property("i18nEnglish").toString() == english)
                return action->menu();
        }
        return nullptr;
    }

    // A dock without the property reads as an empty string and so does not match a title asked for
    // here.
    ads::CDockWidget* dockWithEnglishTitle(const QString& english) const
    {
        for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
            if (dock->property("i18nEnglish").toString() == english)
                return dock;
        }
        return nullptr;
    }

    // Several texts may be given, and the first button showing one of them wins; null when there
    // is none.
    static QPushButton* buttonShowing(QWidget* root, const QStringList& texts)
    {
        for (QPushButton* button : root->findChildren<QPushButton*>()) {
            if (texts.contains(button->text()))
                return button;
        }
        return nullptr;
    }
};

TEST_F(LanguageSwitchTest, TheCaptionSitsLeftOfTheThemeToggleAndOpensTheTenLanguages)
{
    ASSERT_TRUE(shell->languageLabel);
    ASSERT_TRUE(shell->themeLabel);
    QWidget* corner = shell->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_EQ(shell->languageLabel->parentWidget(), corner);
    EXPECT_EQ(corner->layout()->indexOf(shell->languageLabel), 0);
    EXPECT_EQ(corner->layout()->indexOf(shell->themeLabel), 1);
    EXPECT_EQ(shell->languageLabel->contentsMargins(), QMargins(10, 0, 4, 0));
    EXPECT_TRUE(shell->languageLabel->toolTip().contains(QStringLiteral("nobody translates 'bid'")));
    EXPECT_EQ(shell->languageLabel->text(), QString::fromUtf8("EN ▾"));

    QStringList captions;
    QStringList checked;
    bool allCheckable = true;
    ASSERT_TRUE(withLanguageMenu([&](QMenu& menu) {
        // Read inside the callback, since the menu is closed when it returns.
        for (QAction* action : menu.actions()) {
            captions << action->text();
            allCheckable = allCheckable && action->isCheckable();
            if (action->isChecked())
                checked << action->text();
        }
    }));
    EXPECT_EQ(captions, QString::fromUtf8("EN,ES,中文,한국어,Deutsch,Français,日本語,Português,Italiano,العربية")
                            .split(u','));
    EXPECT_TRUE(allCheckable);
    EXPECT_EQ(checked, QStringList{QStringLiteral("EN")});
    QCoreApplication::processEvents();
    EXPECT_EQ(currentLanguage(), QStringLiteral("en")) << "closing the menu picks nothing";
}

TEST_F(LanguageSwitchTest, CaptionNamesTheLanguageInForceAndEnglishForAnUnknownCode)
{
    struct Case {
        const char* stored;
        const char* caption;
    };
    // An unknown code and a known one in capitals both fall back to English: the lookup is
    // case-sensitive.
    const Case cases[] = {
        {"ko", "한국어 ▾"}, {"de", "Deutsch ▾"}, {"es", "ES ▾"}, {"xx", "EN ▾"}, {"DE", "EN ▾"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        runIn(c.stored);
        // The running shell is not told of the changed setting, so the caption is refreshed by
        // hand.
        shell->updateLanguageButton();
        EXPECT_EQ(shell->languageLabel->text(), QString::fromUtf8(c.caption));
    }
}

TEST_F(LanguageSwitchTest, WorkspaceOfChartLadderAndDataPanelSwitchesToGermanAndBackExactly)
{
    shell->show();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddChartCanvasV3Panel();
    shell->onAddDomV2Panel();
    shell->panelKindSlots->onAddYieldCurvePanel();
    // Titled like the chart but given no English property, so the switch must leave it alone and
    // dockWithEnglishTitle() passes over it.
    auto* untitled = new ads::CDockWidget(QStringLiteral("Chart"));
    untitled->setObjectName(QStringLiteral("no-english-dock"));
    untitled->setWidget(new QLabel(QStringLiteral("plain"), untitled));
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, untitled);
    QCoreApplication::processEvents();

    ads::CDockWidget* chartDock = dockWithEnglishTitle(QStringLiteral("Chart"));
    ads::CDockWidget* dataDock = dockWithEnglishTitle(QStringLiteral("Yield Curve"));
    ASSERT_NE(chartDock, nullptr);
    ASSERT_NE(dataDock, nullptr);
    ASSERT_TRUE(shell->tradeDockState->domV2Window);
    QPushButton* flatten = buttonShowing(shell->tradeDockState->domV2Window, {QStringLiteral("Flatten")});
    ASSERT_NE(flatten, nullptr);
    QMenu* edit = topMenu(QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(chartDock->windowTitle(), QString::fromUtf8("Chart · ES"));

    pickFromMenu("Deutsch");
    EXPECT_EQ(currentLanguage(), QStringLiteral("de"));
    // The setting is written behind the switch; reading it before this wait could still find the
    // old value.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kLanguageSettingKey)).toString(), QStringLiteral("de"));
    EXPECT_EQ(shell->languageLabel->text(), QString::fromUtf8("Deutsch ▾"));
    EXPECT_EQ(chartDock->windowTitle(), QString::fromUtf8("Chart · ES"))
        << "the symbol stays on the chart's title, which German names as its menu does";
    EXPECT_EQ(dataDock->windowTitle(), QStringLiteral("Zinsstrukturkurve"));
    EXPECT_EQ(flatten->text(), QStringLiteral("Glattstellen")) << "the ladder's buttons follow";
    EXPECT_EQ(edit->menuAction()->text(), QStringLiteral("&Bearbeiten"));
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Chart")) << "a dock without its English keeps its title";
    // Counted while German is in force, as the match needs.
    EXPECT_EQ(switchCallouts(), 1);

    pickFromMenu("EN");
    EXPECT_EQ(currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(shell->languageLabel->text(), QString::fromUtf8("EN ▾"));
    EXPECT_EQ(chartDock->windowTitle(), QString::fromUtf8("Chart · ES"));
    EXPECT_EQ(dataDock->windowTitle(), QStringLiteral("Yield Curve"));
    EXPECT_EQ(flatten->text(), QStringLiteral("Flatten"));
    EXPECT_EQ(edit->menuAction()->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(switchCallouts(), 2) << "the call-out follows every change, whatever the language";
}

TEST_F(LanguageSwitchTest, PickingTheLanguageInForceChangesNothing)
{
    QMenu* edit = topMenu(QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    // A stale text in the menu shows whether a walk ran.
    edit->menuAction()->setText(QStringLiteral("stale"));
    // With the key gone, a write of any value would show up as its return. The state is reset
    // after it so that currentLanguage() starts from the missing setting.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
    const int walksBefore = shell->panelState->retranslateWalkCount;

    onLanguageChosen(shell.get(), currentLanguage());
    QCoreApplication::processEvents();
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kLanguageSettingKey))) << "nothing stored";
    EXPECT_EQ(edit->menuAction()->text(), QStringLiteral("stale")) << "no menu walk";
    EXPECT_EQ(shell->panelState->retranslateWalkCount, walksBefore) << "no window walk";
    EXPECT_EQ(switchCallouts(), 0);
}

TEST_F(LanguageSwitchTest, EveryMenuEntryComesBackToItsEnglishMnemonicsIncluded)
{
    QMap<QAction*, QString> english;
    for (QAction* action : shell->menuBar()->findChildren<QAction*>()) {
        if (!action->isSeparator() && !action->text().isEmpty())
            english.insert(action, action->text());
    }
    // Keeps the comparison below from passing on an empty or nearly empty map.
    ASSERT_GT(english.size(), 50);

    // French has to be made from the stored English, not from the German text on show, and English
    // has to return with its & marks.
    onLanguageChosen(shell.get(), QStringLiteral("de"));
    onLanguageChosen(shell.get(), QStringLiteral("fr"));
    onLanguageChosen(shell.get(), QStringLiteral("en"));
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        EXPECT_EQ(it.key()->text(), it.value());
}

TEST_F(LanguageSwitchTest, PreferencesKeepsItsEnglishAndItsDerivedTooltipFollowsTheGermanText)
{
    QMenu* edit = topMenu(QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    QAction* preferences = nullptr;
    for (QAction* action : edit->actions()) {
        if (action->property("i18nEnglish").toString() == QLatin1String("&Preferences..."))
            preferences = action;
    }
    ASSERT_NE(preferences, nullptr);
    // Qt derives the tooltip from the text, without the & and the dots: "&Preferences..." gives
    // "Preferences". No tooltip of its own is stored for such an action, so in German the tooltip
    // comes from the new text.
    EXPECT_FALSE(preferences->property("i18nToolTip").isValid());

    onLanguageChosen(shell.get(), QStringLiteral("de"));
    EXPECT_EQ(preferences->text(), QStringLiteral("&Einstellungen..."));
    EXPECT_EQ(preferences->toolTip(), QStringLiteral("Einstellungen"));
    // A second walk in German must not mistake the German tooltip for an English one.
    shell->retranslateMenus();
    EXPECT_FALSE(preferences->property("i18nToolTip").isValid());
    EXPECT_EQ(preferences->property("i18nEnglish").toString(), QStringLiteral("&Preferences..."));
}

TEST_F(LanguageSwitchTest, ActionsBelowTheBarOutsideItsMenusAreWalkedAndEllipsisTooltipsAreDerived)
{
    // An action owned by the bar but in no menu.
    auto* loose = new QAction(QStringLiteral("&Help"), shell->menuBar());
    QMenu* file = topMenu(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    // Qt derives "Sign in…" from this text: not a tooltip of its own.
    QAction* ellipsis = file->addAction(QString::fromUtf8("Sign &in…"));
    // Records the English of the two actions just added, which the switch to German below then
    // starts from.
    shell->retranslateMenus();
    EXPECT_EQ(loose->property("i18nEnglish").toString(), QStringLiteral("&Help"));
    EXPECT_FALSE(ellipsis->property("i18nToolTip").isValid()) << ellipsis->toolTip().toStdString();

    onLanguageChosen(shell.get(), QStringLiteral("de"));
    EXPECT_EQ(loose->text(), QStringLiteral("&Hilfe"));
}

} // namespace
} // namespace veltrane
