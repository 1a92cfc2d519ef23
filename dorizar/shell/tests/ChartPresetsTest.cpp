/*
 * Drives chart presets through a shell window and checks what they leave in the chart, the
 * settings store, the menus and the status bar. The fixture finds menu entries by their text and
 * triggers them, or calls the shell's save, manage and apply methods directly. Saving and managing
 * open modal prompts that block the caller, so a timer-driven answerer has to exist before such a
 * call. Settings are written in the background, so the tests wait for those writes before they
 * read the store or claim that a key is absent. A last test checks the conversion of preset inputs
 * without any shell.
 */
#include "ShellTestSupport.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "services/SettingsBehind.h"
#include "shell/ChartPreset.h"
#include "shell/PanelOpenKeys.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "studies/ChartStudyList.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Answers the modal prompts in turn: records title and label, types the text or picks
// the item given, then accepts (or cancels when the answer is null).
class ChartPresetPromptAnswerer : public QObject {
public:
    // One prompt as it was found. The items stay empty when the dialog has no combo box.
    struct Seen {
        QString title;
        QString label;
        QStringList items;
    };

    // Create this before the call that opens the prompt. That call blocks in the dialog's own
    // event loop, and the 5 ms timer started here fires inside it. Give one answer for each
    // expected prompt.
    explicit ChartPresetPromptAnswerer(QStringList answers) : answers_(std::move(answers))
    {
        connect(&timer_, &QTimer::timeout, this, &ChartPresetPromptAnswerer::poll);
        timer_.start(5);
    }

    // The count is also the position in the answers: with one prompt seen, the next one gets
    // answers_.at(1).
    QList<Seen> seen;

private:
    // Handles at most one dialog per tick and does nothing until a visible modal dialog is up.
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Once the answers are used up, later dialogs are ignored. A spent answerer can therefore
        // stay in scope while another one serves the next prompt.
        if (!dialog || !dialog->isVisible() || seen.size() >= answers_.size())
            return;
        Seen one{dialog->windowTitle(), {}, {}};
        if (auto* label = dialog->findChild<QLabel*>())
            one.label = label->text();
        const QString answer = answers_.at(seen.size());
        if (auto* edit = dialog->findChild<QLineEdit*>())
            edit->setText(answer);
        if (auto* combo = dialog->findChild<QComboBox*>()) {
            for (int i = 0; i < combo->count(); ++i)
                one.items << combo->itemText(i);
            // findText returns the first match, so among equal items the earliest is picked. For a
            // text that isn't listed it returns -1, which leaves nothing selected.
            combo->setCurrentIndex(combo->findText(answer));
        }
        // Recorded before the dialog is closed, so the entry is there when the blocked call
        // returns and the next dialog gets the next answer.
        seen.append(one);
        // Null and empty differ here: a default QString() cancels, while an empty string that is
        // not null still accepts.
        dialog->done(answer.isNull() ? QDialog::Rejected : QDialog::Accepted);
    }

    QStringList answers_;
    QTimer timer_;
};

// Waits for pending writes first, or a preset just saved could be missed. A missing or unparsable
// value gives an empty array, so callers check the size before they use an element.
QJsonArray storedUserPresets()
{
    waitForSettingsBehind();
    return QJsonDocument::fromJson(testing_support::TestSettings().value(QLatin1String(kUserChartPresetsKey)).toByteArray()).array();
}

// Adds menu lookups and a restart to a shell that the base fixture provides. Chart and menu
// pointers belong to the current shell and must be fetched again after restartShell().
class ChartPresetsTest : public testing_support::SkippedStartupShellFixture {
protected:
    ChartCanvasV3* openMainChart()
    {
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // Searched anew on each call, so no menu pointer is kept across a restart or a rebuild. The
    // text is compared with its mnemonic ampersand, so "Chart Presets" would not match.
    QMenu* presetsMenu() const
    {
        for (const QAction* action : shell->addStudyMenu->actions()) {
            if (action->menu() && action->text() == QStringLiteral("Chart &Presets"))
                return action->menu();
        }
        return nullptr;
    }

    // Separators become "--", so comparing the list checks the grouping as well as the order. A
    // missing menu gives an empty list.
    QStringList presetsMenuTexts() const
    {
        QStringList texts;
        QMenu* menu = presetsMenu();
        for (const QAction* action : menu ? menu->actions() : QList<QAction*>{})
            texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return texts;
    }

    // Triggers the first entry with exactly this text. A failure here ends only this helper, and
    // the calling test goes on to its own checks.
    void triggerPreset(const QString& text)
    {
        QMenu* menu = presetsMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no preset entry " << text.toStdString();
    }

    // A fresh shell reading the same settings, as the next start does.
    void restartShell()
    {
        // The old window is destroyed first. Assigning alone would build the new one while the old
        // one still existed.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // Read from the same table as the presets, so expected menus follow it when an entry is added.
    static QStringList builtInLabels()
    {
        QStringList labels;
        for (const ChartPreset& preset : builtInChartPresets())
            labels << QString::fromUtf8(preset.label);
        return labels;
    }
};

TEST_F(ChartPresetsTest, MenuListsBuiltInsThenLabelledSavedPresetsThenSaveAndManage)
{
    // Of these five elements only "Mine" and "Second" may appear. The object without a label, the
    // bare number and the empty label must be left out.
    const QJsonArray stored{QJsonObject{{"label", "Mine"}}, QJsonObject{{"timeframe", "5m"}}, 42,
                            QJsonObject{{"label", ""}}, QJsonObject{{"label", "Second"}}};
    // Written before the restart, so the new shell has the list from its start.
    writeSettingBehind(QLatin1String(kUserChartPresetsKey), QJsonDocument(stored).toJson(QJsonDocument::Compact));
    restartShell();

    // Seven built-ins, a separator, two saved presets, a separator and two commands make 13
    // entries.
    QStringList expected = builtInLabels();
    expected << QStringLiteral("--") << QStringLiteral("Mine") << QStringLiteral("Second") << QStringLiteral("--")
             << QStringLiteral("&Save Current Chart as Preset…") << QStringLiteral("&Manage Presets…");
    // The names are spelled out here because the expected menu comes from the built-in table
    // itself and would not notice a renamed or reordered preset.
    EXPECT_EQ(builtInLabels(),
              (QStringList{"1-Min Scalp", "Order Flow Micro", "Macro Swing", "Auto-TA Read", "Mean Reversion",
                           "Trend Day", "Gamma Lens"}));
    EXPECT_EQ(presetsMenuTexts(), expected);
    // Checked first because first() on an empty list is not allowed.
    ASSERT_FALSE(shell->addStudyMenu->actions().isEmpty());
    EXPECT_EQ(shell->addStudyMenu->actions().first()->menu(), presetsMenu()) << "the presets come first";
}

TEST_F(ChartPresetsTest, MalformedStoreListsNoSavedPresetsAndTheNextSaveReplacesIt)
{
    // The closing brace is missing, so the text does not parse as JSON at all.
    writeSettingBehind(QLatin1String(kUserChartPresetsKey), QByteArray("{\"label\":\"not a list\""));
    restartShell();
    // With seven built-ins this is 10 entries: the built-ins, one separator, Save and Manage.
    EXPECT_EQ(presetsMenuTexts().size(), builtInLabels().size() + 3) << "no separator for an empty list";

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    ChartPresetPromptAnswerer answerer({QStringLiteral("  Fresh  ")});
    // Blocks in the name prompt until the answerer's timer has typed the name and accepted.
    shell->saveChartPreset();
    const QJsonArray stored = storedUserPresets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("label").toString(), QStringLiteral("Fresh")) << "the name is trimmed";
}

TEST_F(ChartPresetsTest, MacroSwingSetsTheDailyChartTwoEmasAndTurnsTheHeatmapOff)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // Neither this study nor the switched-off volume profile fits the preset, so both must change.
    // GEX is also off but is not part of the preset, so it must stay off.
    chart->addStudy(QStringLiteral("cvd"));
    chart->setGexEnabled(false);
    chart->setVolumeProfileEnabled(false);

    triggerPreset(QStringLiteral("Macro Swing"));

    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("1D"));
    // The same type appears twice, so the type list alone can't tell the two averages apart. The
    // loop below does it by period: 50 at index 0 and 200 at index 1.
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), (QStringList{"ema", "ema", "rsi", "macd", "volume"}));
    ASSERT_NE(chart->studyList(), nullptr);
    const auto& entries = chart->studyList()->entries();
    ASSERT_EQ(entries.size(), 5u);
    for (const auto& [index, period] : {std::pair{0, 50}, std::pair{1, 200}}) {
        const studies::InputValue value = entries[size_t(index)].study->inputValue("period");
        EXPECT_EQ(value.kind, studies::InputKind::Int);
        EXPECT_EQ(value.i, period);
    }
    EXPECT_FALSE(chart->isHeatmapEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isVolumeProfileEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isGexEnabled()) << "GEX is kept";
    EXPECT_FALSE(shell->heatmapAction->isChecked()) << "the menu checks follow the chart";
    // Without this wait a write still pending would go unseen, and the check for the absent key
    // would pass too early.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("overlays/heatmap"))) << "a preset writes no switch";
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Applied chart preset \"Macro Swing\""));
    // The flag must be down again once the preset has been applied.
    EXPECT_FALSE(shell->layoutChangeInProgress);
}

TEST_F(ChartPresetsTest, AutoTaKeepsTheTimeframeAndEveryOverlay)
{
    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // The overlays are set to a mix, two off and one on, so a preset that forced them all one way
    // would change at least one.
    chart->setTimeframe(QStringLiteral("5m"));
    chart->setHeatmapEnabled(false);
    chart->setVolumeProfileEnabled(false);
    chart->setGexEnabled(true);

    triggerPreset(QStringLiteral("Auto-TA Read"));

    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("5m"));
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), (QStringList{"swings", "srzones", "sessions", "vwapbands", "trendarchitect"}));
    EXPECT_FALSE(chart->isHeatmapEnabled());
    EXPECT_FALSE(chart->parts().overlaySwitches.isVolumeProfileEnabled());
    EXPECT_TRUE(chart->parts().overlaySwitches.isGexEnabled());
}

TEST_F(ChartPresetsTest, PresetWithoutAChartOpensOneAndThenItsCompanionPanel)
{
    // Each preset gets a shell of its own, or the second round would find the chart that the first
    // one opened.
    for (const QString& label : {QStringLiteral("1-Min Scalp"), QStringLiteral("Gamma Lens")}) {
        SCOPED_TRACE(label.toStdString());
        restartShell();
        ASSERT_EQ(shell->chartCanvas, nullptr);
        triggerPreset(label);
        ASSERT_NE(shell->chartCanvas, nullptr);
        EXPECT_FALSE(ChartStudyList::typeIdsOf(shell->chartCanvas->studyList()).isEmpty());
        // The dock key is taken from the panel table, so the test relies only on the panel's name.
        // The row is checked for null before it is used.
        const PanelOpenKey* row = findPanelOpenKey(QStringLiteral("put-call-ratio-panel"));
        ASSERT_NE(row, nullptr);
        ads::CDockWidget* dock = shell->panelState->singletonDocks.value(row->dockKey);
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isClosed());
    }
}

TEST_F(ChartPresetsTest, BuiltInGexReachesFootprintAndExtraChartsButAUserPresetOnlyTheLadders)
{
    // One way of turning GEX on. The main chart and the ladder must follow in both cases, so only
    // the other two windows have an expected value here.
    struct Case {
        const char* name;
        bool builtIn;
        bool footprintAndExtraChart; // expected on afterwards
    };
    const Case cases[] = {{"built-in Gamma Lens", true, true}, {"user preset with gex", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartShell();
        // The footprint fills its dock once the dock shows.
        shell->resize(1200, 800);
        shell->show();
        // The footprint window depends on its dock being shown, so the shell has to be on screen
        // before the panel is added.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        ChartCanvasV3* chart = openMainChart();
        ASSERT_NE(chart, nullptr);
        shell->onAddFootprintV2Panel();
        // Adding the panel does not mean its window exists yet, so the event loop runs until the
        // pointer is set.
        ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }));
        ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
        ads::CDockWidget* ladderDock = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false);
        auto* extra = qobject_cast<ChartCanvasV3*>(extraDock->widget());
        auto* ladder = qobject_cast<DomV2Window*>(ladderDock->widget());
        // The casts give null for a dock with another kind of widget, so this stops the test
        // before any of the three is used.
        ASSERT_TRUE(extra && ladder && shell->marketDockState->footprintV2Window);
        // All four views start with their levels off, so one that is on afterwards was switched by
        // the preset.
        chart->setGexEnabled(false);
        extra->setGexEnabled(false);
        ladder->setGexEnabled(false);
        shell->marketDockState->footprintV2Window->showLevels = false;

        if (c.builtIn) {
            triggerPreset(QStringLiteral("Gamma Lens"));
        } else {
            // The object is applied directly, without being stored or listed in the menu first.
            shell->applyChartPreset(QJsonObject{{"label", "Mine"}, {"overlays", QJsonObject{{"gex", true}}}});
        }

        EXPECT_TRUE(chart->parts().overlaySwitches.isGexEnabled());
        EXPECT_TRUE(ladder->parts().switches.gex);
        EXPECT_EQ(extra->parts().overlaySwitches.isGexEnabled(), c.footprintAndExtraChart);
        EXPECT_EQ(shell->marketDockState->footprintV2Window->showLevels, c.footprintAndExtraChart);
    }
}

TEST_F(ChartPresetsTest, UserPresetReplacesStudiesAndTouchesOnlyTheOverlaysItNames)
{
    // The fields after the preset are the state expected once it has been applied to a 5m chart
    // with both overlays on and one study.
    struct Case {
        const char* name;
        QJsonObject preset;
        QStringList studies;
        QString timeframe;
        bool heatmap;
        bool volumeProfile;
    };
    const QJsonArray twoStudies{QJsonObject{{"type", "rsi"}}, QJsonObject{{"type", "macd"}}};
    // A value equal to the starting state means the preset left it alone. For "heatmap only" the
    // timeframe stays 5m and the volume profile stays on, while the heatmap goes off. Studies are
    // different: when the list is missing or is not an array, the chart ends up with none.
    const Case cases[] = {
        {"no overlays", QJsonObject{{"label", "A"}, {"studies", twoStudies}}, {"rsi", "macd"}, "5m", true, true},
        {"studies not an array", QJsonObject{{"label", "B"}, {"studies", "rsi"}, {"timeframe", "15m"}}, {}, "15m",
         true, true},
        {"heatmap only", QJsonObject{{"label", "C"}, {"overlays", QJsonObject{{"heatmap", false}}}}, {}, "5m", false,
         true},
        {"both named", QJsonObject{{"label", "D"}, {"overlays", QJsonObject{{"heatmap", false}, {"vp", false}}}}, {},
         "5m", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartShell();
        ChartCanvasV3* chart = openMainChart();
        ASSERT_NE(chart, nullptr);
        // This starting state is set explicitly for each case, so the results don't depend on what
        // a new chart opens with.
        chart->setTimeframe(QStringLiteral("5m"));
        chart->setHeatmapEnabled(true);
        chart->setVolumeProfileEnabled(true);
        // Not named by any of the presets, so it must be gone in all four cases.
        chart->addStudy(QStringLiteral("cvd"));

        shell->applyChartPreset(c.preset);

        EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), c.studies);
        EXPECT_EQ(chart->parts().identity.timeframe, c.timeframe);
        EXPECT_EQ(chart->isHeatmapEnabled(), c.heatmap);
        EXPECT_EQ(chart->parts().overlaySwitches.isVolumeProfileEnabled(), c.volumeProfile);
        EXPECT_EQ(shell->statusBar()->currentMessage(),
                  QStringLiteral("Applied chart preset \"%1\"").arg(c.preset.value("label").toString()));
    }
}

TEST_F(ChartPresetsTest, SavingNeedsAChartAndANameAndStoresTheChartAsItIs)
{
    // The notice is a modal dialog too and needs one answer, since the answerer ignores dialogs
    // once it has none left.
    ChartPresetPromptAnswerer noChart({QStringLiteral("")});
    shell->saveChartPreset();
    ASSERT_EQ(noChart.seen.size(), 1);
    EXPECT_EQ(noChart.seen.first().title, QStringLiteral("Chart Presets"));
    EXPECT_EQ(noChart.seen.first().label, QStringLiteral("Open a chart first, then save it as a preset."));
    // A pending write has to land before the key can be called absent.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kUserChartPresetsKey)));

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // The null string cancels the prompt. The three spaces are accepted but hold nothing once
    // trimmed, so both must leave the store untouched.
    for (const QString& refused : {QString(), QStringLiteral("   ")}) {
        // Made anew for each round, so its count starts at zero and its timer stops when the round
        // ends.
        ChartPresetPromptAnswerer answerer({refused});
        shell->saveChartPreset();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first().title, QStringLiteral("Save Chart Preset"));
        EXPECT_EQ(answerer.seen.first().label, QStringLiteral("Preset name:"));
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kUserChartPresetsKey))) << "cancel or a blank name";
    }

    // Each value is set by the test, so the stored preset can be checked against known settings.
    chart->setTimeframe(QStringLiteral("15m"));
    chart->addStudy(QStringLiteral("vwap"));
    chart->setHeatmapEnabled(false);
    ChartPresetPromptAnswerer answerer({QStringLiteral("Open drive")});
    shell->saveChartPreset();
    const QJsonArray stored = storedUserPresets();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject saved = stored.at(0).toObject();
    EXPECT_EQ(saved.value("timeframe").toString(), QStringLiteral("15m"));
    // Compared with the chart's own study JSON, which covers whatever is stored with each study
    // and not just its type.
    EXPECT_EQ(saved.value("studies").toArray(), QJsonDocument::fromJson(chart->studiesJson()).array());
    // The whole object is compared, so an additional overlay key would fail as well. The heatmap
    // is a fixed false because it was turned off above.
    EXPECT_EQ(saved.value("overlays").toObject(),
              (QJsonObject{{"vp", chart->parts().overlaySwitches.isVolumeProfileEnabled()},
                           {"gex", chart->parts().overlaySwitches.isGexEnabled()},
                           {"heatmap", false}}));
    EXPECT_TRUE(presetsMenuTexts().contains(QStringLiteral("Open drive"))) << "listed at once";
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Saved chart preset \"Open drive\""));

    // The saved preset brings the chart back after it changed.
    const QStringList savedStudies = ChartStudyList::typeIdsOf(chart->studyList());
    // Without this check, two lists that both lacked the study would still compare equal below.
    ASSERT_TRUE(savedStudies.contains(QStringLiteral("vwap")));
    // Studies, timeframe and heatmap are all moved away from the saved values, so a preset that
    // restored nothing would fail each check.
    chart->clearStudies();
    chart->setTimeframe(QStringLiteral("1m"));
    chart->setHeatmapEnabled(true);
    triggerPreset(QStringLiteral("Open drive"));
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), savedStudies);
    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("15m"));
    EXPECT_FALSE(chart->isHeatmapEnabled());
}

TEST_F(ChartPresetsTest, SavingOneNameTwiceListsBothAndDeletingRemovesTheEarlierOne)
{
    // The null answer rejects the dialog, which is enough to close the notice about the empty
    // list.
    ChartPresetPromptAnswerer none({QString()});
    shell->manageChartPresets();
    ASSERT_EQ(none.seen.size(), 1);
    EXPECT_EQ(none.seen.first().title, QStringLiteral("Manage Chart Presets"));
    EXPECT_EQ(none.seen.first().label,
              QStringLiteral("No saved chart presets yet. Use \"Save Current Chart as Preset…\" to create one."));

    ChartCanvasV3* chart = openMainChart();
    ASSERT_NE(chart, nullptr);
    // The timeframes differ so that the two presets with one name can be told apart in the store.
    for (const QString& timeframe : {QStringLiteral("5m"), QStringLiteral("15m")}) {
        chart->setTimeframe(timeframe);
        ChartPresetPromptAnswerer answerer({QStringLiteral("Twin")});
        shell->saveChartPreset();
    }
    EXPECT_EQ(presetsMenuTexts().count(QStringLiteral("Twin")), 2);

    // The answerer picks the first "Twin", which was saved with 5m. The one left must therefore be
    // the 15m preset.
    ChartPresetPromptAnswerer deleting({QStringLiteral("Twin")});
    shell->manageChartPresets();
    ASSERT_EQ(deleting.seen.size(), 1);
    EXPECT_EQ(deleting.seen.first().title, QStringLiteral("Delete Chart Preset"));
    EXPECT_EQ(deleting.seen.first().label, QStringLiteral("Preset to delete:"));
    EXPECT_EQ(deleting.seen.first().items, (QStringList{"Twin", "Twin"}));
    // Read back from the store, because the menu shows the same text whichever of the two was
    // removed.
    const QJsonArray stored = storedUserPresets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("timeframe").toString(), QStringLiteral("15m"));
    EXPECT_EQ(presetsMenuTexts().count(QStringLiteral("Twin")), 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Deleted chart preset \"Twin\""));
}

TEST_F(ChartPresetsTest, DeletingKeepsUnlabelledElementsInTheStore)
{
    // The element without a label comes first, so "Gone" is row 1 in the dialog and also element 1
    // in the store. Leaving the unlabelled one out of the dialog would shift the rows against the
    // array.
    const QJsonArray stored{QJsonObject{{"timeframe", "5m"}}, QJsonObject{{"label", "Gone"}}};
    writeSettingBehind(QLatin1String(kUserChartPresetsKey), QJsonDocument(stored).toJson(QJsonDocument::Compact));
    restartShell();
    ChartPresetPromptAnswerer deleting({QStringLiteral("Gone")});
    shell->manageChartPresets();
    ASSERT_EQ(deleting.seen.size(), 1);
    // The unlabelled element shows as a blank row here, although the presets menu leaves such
    // elements out.
    EXPECT_EQ(deleting.seen.first().items, (QStringList{QString(), QStringLiteral("Gone")}));
    EXPECT_EQ(storedUserPresets(), (QJsonArray{QJsonObject{{"timeframe", "5m"}}}));
}

// Needs no shell, because it compares the result of one conversion function with expected values.
TEST(ChartPresetInputTest, ValuesConvertByKind)
{
    struct Case {
        const char* name;
        ChartPresetInput input;
        studies::InputValue expected;
    };
    // The third member picks the kind: 0 gives an integer, 1 a real number, and the other codes
    // tried here, 2 and 7, a bool that is true for a nonzero value. Integers round to the nearest,
    // with halves away from zero, so 49.6 gives 50 and -2.5 gives -3. NaN has no integer value,
    // and converting it directly is undefined in C++, so its result of 0 is checked too.
    const Case cases[] = {
        {"integer rounds to nearest", {"period", 49.6, 0}, {.kind = studies::InputKind::Int, .i = 50}},
        {"negative integer rounds away", {"period", -2.5, 0}, {.kind = studies::InputKind::Int, .i = -3}},
        {"double kept", {"mult", 1.25, 1}, {.kind = studies::InputKind::Real, .d = 1.25}},
        {"other kinds are bools", {"fill", 2.0, 7}, {.kind = studies::InputKind::Bool, .b = true}},
        {"zero is false", {"fill", 0.0, 2}, {.kind = studies::InputKind::Bool, .b = false}},
        {"non-finite integer is 0", {"period", std::nan(""), 0}, {.kind = studies::InputKind::Int, .i = 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chartPresetInputValue(c.input), c.expected) << c.name;
}

} // namespace
} // namespace veltrane
