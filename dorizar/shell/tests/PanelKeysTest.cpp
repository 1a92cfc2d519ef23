/*
 * Follows a stored panel key on its way to an open dock. The first tests read the key table as
 * plain data: its order, the opener and guarding dock of a key, and the two ways a key is dropped.
 * The fixture then owns a shell and records the object name of each dock its manager takes in, and
 * the later tests call restorePanel or loadLayout and compare that record with the expected order.
 * The message handler and the skip variable belong to the whole process, so one test puts the
 * handler back and another runs in a child process.
 */
#include "shell/PanelKeys.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QLabel>
#include <QSettings>

#include <cstdlib>

namespace veltrane {
namespace {

// -- the key vocabulary --

TEST(PanelKeyTableTest, DispatchesEveryKeyOnceInTheSaveOrder)
{
    const auto& rows = singletonPanelKeys();
    ASSERT_EQ(rows.size(), 185);
    EXPECT_EQ(rows.first().key, QStringLiteral("chartCanvas"));
    EXPECT_EQ(rows.last().key, QStringLiteral("shortInterest"));
    // A set swallows duplicates, so equal sizes at the end prove that no key has two rows.
    QSet<QString> keys;
    for (const SingletonPanelKey& row : rows) {
        keys.insert(row.key);
        EXPECT_FALSE(ignoredPanelKeys().contains(row.key)) << row.key.toStdString();
    }
    EXPECT_EQ(keys.size(), rows.size());

    const QStringList saved = savedSingletonPanelKeys();
    // The 185 table rows less the five restore-only keys below give 180.
    EXPECT_EQ(saved.size(), 180);
    EXPECT_EQ(saved.first(), QStringLiteral("soundLab"));
    for (const char* restoreOnly : {"chartCanvas", "dom", "pnlStrip", "macd", "stochastic"})
        EXPECT_FALSE(saved.contains(QLatin1String(restoreOnly))) << restoreOnly;
    EXPECT_LT(saved.indexOf(QStringLiteral("domV2")), saved.indexOf(QStringLiteral("put-call-ratio-panel")));
}

TEST(PanelKeyTableTest, EachKeyNamesItsOpenerAndTheDockThatGuardsIt)
{
    struct Case {
        const char* key;
        const char* opener;
        // Empty for the two studies, whose openers have no dock key to check. "dom" and "domV2"
        // name the same one, so they share a single dock.
        const char* dockKey;
    };
    const Case cases[] = {
        {"volTerm", "onAddVolTermPanel", "volTerm"},
        {"tpoV2", "onAddTpoV2Panel", "tpoV2"},
        {"volSurface3D", "onAddVolSurface3DPanel", "volSurface3D"},
        {"pnlStrip", "onAddPnlStripPanel", "pnlStrip"},
        {"chartCanvas", "onAddChartCanvasV3Panel", "chartCanvas"},
        {"dom", "onAddDomV2Panel", "domV2"},
        {"domV2", "onAddDomV2Panel", "domV2"},
        {"macd", "onAddMacdPanel", ""},
        {"stochastic", "onAddStochasticPanel", ""},
        {"correlation", "onAddCorrelationMatrixPanel", "correlation"},
        {"srDetector", "onAddSRDetectorPanel", "srDetector"},
        {"patternRec", "onAddPatternRecognitionPanel", "patternRec"},
        {"ownership", "onAddInstitutionalOwnershipPanel", "ownership"},
        {"nyfedRrp", "onAddNyFedRrpPanel", "nyfedRrp"},
        {"put-call-ratio-panel", "onAddPutCallRatioPanel", "put-call-ratio-panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const SingletonPanelKey* row = findSingletonPanelKey(QLatin1String(c.key));
        // An unknown key yields null, and the row is dereferenced next, so a miss has to end the
        // test here.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->opener, QByteArray(c.opener));
        EXPECT_EQ(row->dockKey, QLatin1String(c.dockKey));
    }
    // The lookup is exact: neither another case of "volTerm" nor the camel-case "putCallRatio" for
    // "put-call-ratio-panel" finds a row.
    for (const char* stranger : {"", "VolTerm", "volterm", "putCallRatio", "tradeJournal", "chartV3"})
        EXPECT_EQ(findSingletonPanelKey(QLatin1String(stranger)), nullptr) << '"' << stranger << '"';
}

TEST(PanelKeyTableTest, SkipListAndIgnoredKeysDropExactMatchesOnly)
{
    EXPECT_EQ(ignoredPanelKeys().size(), 12);

    struct Case {
        const char* name;
        QByteArray skipValue;
        const char* key;
        bool dropped;
    };
    const Case cases[] = {
        {"skip item", "chartGrid, worldMap", "chartGrid", true},
        {"items are not trimmed", "chartGrid, worldMap", "worldMap", false},
        {"the blank stays part of the item", "chartGrid, worldMap", " worldMap", true},
        {"empty items are dropped", ",,journal,,", "", false},
        {"empty key with no variable", "", "", false},
        {"skip list is case-sensitive", "volTerm", "VolTerm", false},
        {"ignored key", "", "tradeJournal", true},
        {"last ignored key", "", "posLifecycle", true},
        {"ignored keys are case-sensitive", "", "TradeJournal", false},
        {"an ordinary key", "chartGrid", "worldMap", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "chartGrid, worldMap" splits at the comma alone, into "chartGrid" and " worldMap". So
        // "worldMap" survives while " worldMap" with its blank is dropped. The ignored keys drop
        // even with an empty skip value.
        EXPECT_EQ(panelKeyDropped(QLatin1String(c.key), parseSkipPanels(c.skipValue)), c.dropped);
    }
    // The five commas cut this into six items: two empty, "a", one empty, " b " and a last empty
    // one. The four empty ones go, and the blanks around b stay.
    EXPECT_EQ(parseSkipPanels(",,a,, b ,"), (QStringList{QStringLiteral("a"), QStringLiteral(" b ")}));
}

// -- the dispatcher --

class RestorePanelTest : public testing_support::ShellFixture {
protected:
    RestorePanelTest()
    {
        // Connected after the shell is complete, so any dock added during its construction is
        // missing from placed_.
        QObject::connect(shell_.dockManager, &ads::CDockManager::dockWidgetAdded, &shell_,
                         [this](ads::CDockWidget* dock) { placed_.append(dock->objectName()); });
    }

    // The only catalog entry: a board that counts its builds.
    void registerCatalogBoard(int* built)
    {
        // With the shell's own entries gone, a catalog lookup can only hit the board registered
        // next. The factory keeps the built pointer, so the counter must live as long as the board
        // can still be opened.
        shell_.panelState->panelCatalog.clear();
        shell_.registerPanel(QStringLiteral("heavyTruck"), QStringLiteral("Heavy Truck Sales"),
                             QStringLiteral("Heavy &Truck Sales"), QStringLiteral("Growth"),
                             [built](EngineHandle*, ads::CDockWidget* dock) {
                                 ++*built;
                                 return new QLabel(QStringLiteral("HEAVY TRUCK SALES"), dock);
                             });
    }

    // Static because Qt takes a plain function as message handler, with no object to carry state.
    // The list therefore outlasts a single test and is cleared before use.
    static QStringList qtMessages;
    static void captureQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) { qtMessages.append(text); }

    MainShellWindow shell_{nullptr, nullptr, nullptr, true};
    // Object names of the docks the manager took, in order.
    QStringList placed_;
};

QStringList RestorePanelTest::qtMessages;

TEST_F(RestorePanelTest, OpensKnownKeysInListOrderAndDropsTheRestSilently)
{
    qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureQtMessage);
    // Four of these ten keys place a dock. The empty, ignored, wrongly cased and unknown ones are
    // passed over, and "macd" comes before "chartCanvas", when there is no chart yet.
    for (const char* key : {"journal", "", "tradeJournal", "Journal", "bogusKey", "volTerm", "macd", "chartCanvas",
                            "auditLog", "domV2"})
        shell_.restorePanel(QLatin1String(key));
    // Put back before the checks, so that their own output and later tests go through the usual
    // handler.
    qInstallMessageHandler(previous);

    // "volTerm" has no panel of its own yet and opens as a placeholder; the "macd" study
    // has no main chart to go to.
    EXPECT_EQ(placed_, (QStringList{QStringLiteral("journal-board-panel"), QStringLiteral("vol-term-panel"),
                                    QStringLiteral("chartCanvasV3"), QStringLiteral("dom-v2-panel")}));
    // Keys whose opener is not built yet leave no warning behind.
    EXPECT_TRUE(qtMessages.isEmpty()) << qtMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RestorePanelTest, OpenerRunsOnlyWhileItsDockIsMissing)
{
    // The first "dom" makes the ladder and the first "journal" the board; the other three keys
    // find their dock present and add nothing.
    for (const char* key : {"dom", "domV2", "journal", "journal", "dom"})
        shell_.restorePanel(QLatin1String(key));
    // "dom" and "domV2" share the ladder's dock: one ladder.
    EXPECT_EQ(placed_, (QStringList{QStringLiteral("dom-v2-panel"), QStringLiteral("journal-board-panel")}));

    // An existing dock is neither shown nor moved.
    ads::CDockWidget* journal = shell_.panelState->singletonDocks.value(QStringLiteral("journal"));
    // Closing only hides this dock. It is still kept under its key, which counts as present, so
    // the restore below leaves it closed.
    journal->toggleView(false);
    shell_.restorePanel(QStringLiteral("journal"));
    EXPECT_TRUE(journal->isClosed());
    EXPECT_EQ(placed_.size(), 2);
}

TEST_F(RestorePanelTest, CatalogIdMakesItsDockOnceAndBringsItForwardAfterwards)
{
    int built = 0;
    registerCatalogBoard(&built);

    shell_.restorePanel(QStringLiteral("heavyTruck"));
    ads::CDockWidget* dock = shell_.dockManager->findDockWidget(QStringLiteral("heavyTruck-panel"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Heavy Truck Sales"));
    EXPECT_FALSE(dock->isClosed());
    // Hidden main window: the new dock lands in the centre, not floating.
    EXPECT_EQ(dock->floatingDockContainer(), nullptr);
    // An untouched cascade index shows that no floating position was used up.
    EXPECT_EQ(shell_.floatCascadeIndex, 0);

    dock->toggleView(false);
    // Unlike a singleton key, a catalog id reopens a dock that was closed, and it does so without
    // running the factory again.
    shell_.restorePanel(QStringLiteral("heavyTruck"));
    EXPECT_EQ(shell_.panelState->catalogDocks.value(QStringLiteral("heavyTruck")), dock);
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(dock->isClosed());

    // The wrong case matches nothing, so the record for the whole test still holds one dock.
    shell_.restorePanel(QStringLiteral("HeavyTruck"));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(placed_, QStringList{QStringLiteral("heavyTruck-panel")});
}

TEST_F(RestorePanelTest, CatalogLookupIsExactAndUnknownIdsMakeNothing)
{
    int built = 0;
    registerCatalogBoard(&built);
    EXPECT_NE(shell_.findCatalogEntry(QStringLiteral("heavyTruck")), nullptr);
    EXPECT_EQ(shell_.findCatalogEntry(QStringLiteral("heavytruck")), nullptr);
    EXPECT_EQ(shell_.showCatalogPanel(QStringLiteral("heavytruck")), nullptr);
    EXPECT_EQ(shell_.ensureCatalogDock(QStringLiteral("nothing")), nullptr);
    EXPECT_TRUE(shell_.panelState->catalogDocks.isEmpty());
    EXPECT_EQ(built, 0);

    // Made for a caller that places it itself: not in the dock manager yet.
    ads::CDockWidget* dock = shell_.ensureCatalogDock(QStringLiteral("heavyTruck"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("heavyTruck-panel"));
    EXPECT_EQ(shell_.dockManager->findDockWidget(QStringLiteral("heavyTruck-panel")), nullptr);
    // The dock must survive being closed, because catalogDocks keeps a pointer to it and hands the
    // same one out again.
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    EXPECT_EQ(shell_.ensureCatalogDock(QStringLiteral("heavyTruck")), dock);
    // A dock made elsewhere is not placed again by a later show.
    shell_.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    EXPECT_EQ(shell_.showCatalogPanel(QStringLiteral("heavyTruck")), dock);
    EXPECT_EQ(built, 1);
}

TEST_F(RestorePanelTest, NamedLayoutReopensItsStoredKeysInOrder)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("layouts/Morning/openPanels"),
                      QStringList{QStringLiteral("chartCanvas"), QStringLiteral("noSuchPanel"), QStringLiteral("journal")});
    // Neither an unknown name nor the wrong case of a stored one opens a panel.
    shell_.loadLayout(QStringLiteral("Evening"));
    shell_.loadLayout(QStringLiteral("morning"));
    EXPECT_TRUE(placed_.isEmpty());

    shell_.loadLayout(QStringLiteral("Morning"));
    // The unknown "noSuchPanel" in the middle is passed over without stopping the keys behind it.
    EXPECT_EQ(placed_, (QStringList{QStringLiteral("chartCanvasV3"), QStringLiteral("journal-board-panel")}));
}

// The skip list is read once per process, so this runs in a fresh child process.
TEST_F(RestorePanelTest, SkipListIsReadOnceAtTheFirstRestore)
{
    const auto restoreWithSkipList = [this] {
        // The blank makes the second item " chartCanvas", so only "journal" is skipped and the
        // chart opens. The later value would skip "domV2" if the variable were read again; its
        // dock in the expected list proves that it is not.
        qputenv(kSkipPanelsEnvVar, "journal, chartCanvas");
        shell_.restorePanel(QStringLiteral("journal"));
        shell_.restorePanel(QStringLiteral("chartCanvas"));
        qputenv(kSkipPanelsEnvVar, "chartCanvas,domV2");
        shell_.restorePanel(QStringLiteral("domV2"));
        const QStringList expected{QStringLiteral("chartCanvasV3"), QStringLiteral("dom-v2-panel")};
        // Leaves at once with the comparison as exit status, without running destructors.
        std::_Exit(placed_ == expected ? 0 : 1);
    };
    // This style starts the test binary afresh for the child. A plain fork would inherit a skip
    // list that an earlier test had already caused to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(restoreWithSkipList(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace veltrane
