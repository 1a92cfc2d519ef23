/*
 * Runs WallLayoutManager against a fixture of lambdas and one settings file in a temporary
 * directory instead of a shell window. A test sets the fixture's fields, builds a manager on
 * hooks(), captures a layout, changes what the hooks will answer and applies the layout again. The
 * outcome is read from the manager's signals and from the calls the hooks wrote down. Captured
 * layouts also show up as commands in the process-wide CommandRegistry, which two of the tests
 * look into.
 */
#include "shell/CommandRegistry.h"
#include "shell/WallLayoutManager.h"

#include "ShellTestApp.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const WallScreenRecord kLeftScreen{QStringLiteral("DP-1"), QStringLiteral("Dell"), QStringLiteral("U2720Q"),
                                   QStringLiteral("SN-A"), QRect(0, 0, 1920, 1080), 1.0};
// Differs from the left screen in name, model and serial number. Its origin at x = 2560 makes the
// floats at (2600, 40) lie 40 pixels in from its left and top edges, the offset the placement
// cases work with.
const WallScreenRecord kRightScreen{QStringLiteral("DP-2"), QStringLiteral("Dell"), QStringLiteral("U2721"),
                                    QStringLiteral("SN-B"), QRect(2560, 0, 2560, 1440), 1.0};

// A host of test doubles around one settings file; records what the manager asked of it.
class WallLayoutManagerTest : public testing_support::ShellFixture {
protected:
    QTemporaryDir dir;
    // The smallest document the shell's reader passes to the docking library.
    QByteArray dockState = QByteArrayLiteral("<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" "
                                             "Containers=\"1\"><Container Floating=\"0\"/></QtAdvancedDockingSystem>");
    QStringList panels{QStringLiteral("watchlist"), QStringLiteral("domV2"), QStringLiteral("timeSales")};
    QList<WallFloatRecord> floats;
    QList<WallScreenRecord> screens{kLeftScreen, kRightScreen};
    bool ready = true;
    bool restoreResult = true;
    // Any other value is returned as the number of docks folded, so 1 for a float of two docks
    // stands for one that could not be found.
    int foldAnswer = -1;  // -1: every named dock comes back
    QStringList reopened;
    QList<QPair<QStringList, QRect>> placed;
    QList<QStringList> foldedDocks;

    // Each call opens a new object on the same file. What a test writes by hand and what the
    // manager stores therefore meet in wall.ini, and the directory belongs to one fixture, so no
    // test sees another's layouts.
    std::unique_ptr<SettingsBatch> store() const
    {
        return std::make_unique<testing_support::TestSettings>(dir.filePath(QStringLiteral("wall.ini")));
    }

    // The lambdas that capture this read the fixture's fields when they are called, not when the
    // hooks are built. A test can thus change ready, screens or restoreResult under a manager that
    // already exists, and the fixture has to outlive that manager.
    WallLayoutHooks hooks()
    {
        WallLayoutHooks h;
        h.saveDockState = [this] { return dockState; };
        // Succeeds only for the very bytes that saveDockState gave out, so a dock state altered on
        // its way through the settings would make the apply fail.
        h.restoreDockState = [this](const QByteArray& state) { return restoreResult && state == dockState; };
        h.saveMainGeometry = [] { return QByteArrayLiteral("geometry"); };
        h.mainScreenRecord = [] { return kLeftScreen; };
        h.openPanelKeys = [this] { return panels; };
        h.extraPanelsJson = [] { return QStringLiteral("[]"); };
        h.reopenPanelKeys = [this](const QStringList& keys) { reopened = keys; };
        h.captureFloats = [this] { return floats; };
        h.placeFloat = [this](const QStringList& docks, const QRect& rect) {
            placed.append({docks, rect});
            return true;
        };
        h.foldIntoMain = [this](const QStringList& docks) {
            foldedDocks.append(docks);
            return foldAnswer < 0 ? int(docks.size()) : foldAnswer;
        };
        h.isWorkspaceReady = [this] { return ready; };
        h.currentScreens = [this] { return screens; };
        h.makeSettings = [this] { return store(); };
        return h;
    }

    // Plants a layout past the manager, so its meta can be malformed in ways a capture would not
    // produce. The dock state beside it is the valid one, which leaves the meta alone to decide
    // whether the layout is listed and applied.
    void writeMeta(const QString& slug, const QByteArray& meta)
    {
        const auto settings = store();
        settings->setValue(QStringLiteral("wallLayouts/%1/meta").arg(slug), QString::fromUtf8(meta));
        settings->setValue(QStringLiteral("wallLayouts/%1/dockState").arg(slug), dockState);
    }
};

TEST_F(WallLayoutManagerTest, CaptureReadsBackEveryField)
{
    // The float is hidden and sits on the right screen while the main window is on the left, so
    // neither its visibility nor its screen can be read back correctly by falling back on the main
    // window's values.
    floats = {WallFloatRecord{{QStringLiteral("tape"), QStringLiteral("dom-v2-panel")}, QRect(2600, 40, 800, 600),
                              kRightScreen, false}};
    WallLayoutManager manager(hooks());
    QSignalSpy changed(&manager, &WallLayoutManager::layoutsChanged);
    // The name is stored without its outer blanks: the read below finds it as plain Zorevav, and
    // the command id is built from the lower-case slug.
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("  Zorevav  ")));
    EXPECT_EQ(changed.count(), 1);

    const std::optional<StoredWallLayout> layout = manager.readLayoutByName(QStringLiteral("Zorevav"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->meta.version, 1);
    EXPECT_GT(layout->meta.savedAtMs, 0);
    EXPECT_EQ(layout->meta.panelKeys, panels);
    EXPECT_EQ(layout->meta.mainScreen.serialNumber, kLeftScreen.serialNumber);
    EXPECT_EQ(layout->meta.mainScreen.geometry, kLeftScreen.geometry);
    ASSERT_EQ(layout->meta.floats.size(), 1);
    EXPECT_EQ(layout->meta.floats[0].docks, floats[0].docks);
    EXPECT_EQ(layout->meta.floats[0].geometry, floats[0].geometry);
    EXPECT_EQ(layout->meta.floats[0].screen.model, kRightScreen.model);
    EXPECT_FALSE(layout->meta.floats[0].visible);
    EXPECT_EQ(layout->dockState, dockState);
    EXPECT_EQ(layout->mainGeometry, QByteArrayLiteral("geometry"));
    EXPECT_TRUE(CommandRegistry::instance()->contains(QStringLiteral("layout.wall.zorevav")));
}

// An empty dock state means there is nothing to restore later, so the capture returns false and no
// name is left in the list.
TEST_F(WallLayoutManagerTest, EmptyDockStateRefusesTheCaptureAndStoresNothing)
{
    dockState.clear();
    WallLayoutManager manager(hooks());
    EXPECT_FALSE(manager.captureLayout(QStringLiteral("Pit")));
    EXPECT_TRUE(manager.layoutNames().isEmpty());
}

// Zorevav and ZOREVAV? both reduce to the slug zorevav, so the second one stored gets zorevav-2.
// The third capture repeats an existing name exactly and reuses its entry, which leaves two names
// and not three.
TEST_F(WallLayoutManagerTest, SlugsStayApartAndSavingOverKeepsOneEntry)
{
    WallLayoutManager manager(hooks());
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Zorevav")));
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("ZOREVAV?")));
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Zorevav")));
    EXPECT_EQ(manager.layoutNames(), (QStringList{QStringLiteral("Zorevav"), QStringLiteral("ZOREVAV?")}));
    EXPECT_EQ(manager.wallLayoutCommandId(QStringLiteral("Zorevav")), QStringLiteral("layout.wall.zorevav"));
    EXPECT_EQ(manager.wallLayoutCommandId(QStringLiteral("ZOREVAV?")), QStringLiteral("layout.wall.zorevav-2"));
    // A name with no character the slug can keep falls back to the word layout. In the next line
    // the outer blanks vanish and the run of blank, slash and blank becomes a single hyphen.
    EXPECT_EQ(wallLayoutSlug(QString::fromUtf8("Ωμέγα")), QStringLiteral("layout"));
    EXPECT_EQ(wallLayoutSlug(QStringLiteral(" Review / Close ")), QStringLiteral("review-close"));
}

// The version must be a whole number of at least 1 and a name must be present. A higher version
// with unknown keys is still accepted, here without panels, floats or screens in the meta.
TEST_F(WallLayoutManagerTest, MetaWithoutAUsableVersionIsNeitherListedNorApplied)
{
    struct Case {
        const char* name;
        QByteArray meta;
        bool listed;
    };
    const Case cases[] = {
        {"version 2 with unknown keys", R"({"version":2,"name":"Two","future":true})", true},
        {"no version", R"({"name":"Two"})", false},
        {"version 0", R"({"version":0,"name":"Two"})", false},
        {"fractional version", R"({"version":1.5,"name":"Two"})", false},
        {"no name", R"({"version":1})", false},
        {"not JSON", "{{{", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one settings file and one slug, so the previous case's entry is cleared
        // before the next meta is planted.
        store()->remove(QStringLiteral("wallLayouts"));
        writeMeta(QStringLiteral("two"), c.meta);
        WallLayoutManager manager(hooks());
        QSignalSpy failed(&manager, &WallLayoutManager::layoutApplyFailed);
        EXPECT_EQ(manager.hasLayout(QStringLiteral("Two")), c.listed);
        EXPECT_EQ(manager.applyLayout(QStringLiteral("Two")), c.listed);
        if (!c.listed) {
            ASSERT_EQ(failed.count(), 1);
            // Argument 1 of layoutApplyFailed is the reason. A meta that cannot be used is
            // reported just like a name that was never stored.
            EXPECT_EQ(failed[0][1].toString(), QStringLiteral("unknown layout"));
        }
    }
}

TEST_F(WallLayoutManagerTest, ApplyIsRefusedUntilTheWorkspaceIsReady)
{
    WallLayoutManager manager(hooks());
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Pit")));
    // The manager asks isWorkspaceReady again at each apply, so the same object refuses now and
    // accepts once the flag is back. The refusal comes before a panel is reopened, which the empty
    // reopened list shows.
    ready = false;
    QSignalSpy failed(&manager, &WallLayoutManager::layoutApplyFailed);
    EXPECT_FALSE(manager.applyLayout(QStringLiteral("Pit")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("startup in progress"));
    EXPECT_TRUE(reopened.isEmpty());
    ready = true;
    QSignalSpy applied(&manager, &WallLayoutManager::layoutApplied);
    EXPECT_TRUE(manager.applyLayout(QStringLiteral("Pit")));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(reopened, panels);
}

TEST_F(WallLayoutManagerTest, FloatsFoldOrMoveByWhatMonitorsAreLeft)
{
    const WallScreenRecord replacement{QStringLiteral("HDMI-9"), QStringLiteral("LG"), QStringLiteral("27GP"),
                                       QStringLiteral("SN-Z"), QRect(-2560, 0, 2560, 1440), 1.0};
    // Only the platform's name is left to recognise it by.
    const WallScreenRecord smaller{QStringLiteral("DP-2"), QStringLiteral("LG"), QStringLiteral("27GP"),
                                   QStringLiteral("SN-Z"), QRect(-1280, 0, 1280, 720), 1.0};
    struct Case {
        const char* name;
        QList<WallScreenRecord> screensAtApply;
        int foldAnswer;
        int folded;
        int lost;
        QRect placedAt;  // null: nothing placed
    };
    // A float keeps its offset from its screen's corner. On the equal replacement x is -2560 + 40
    // = -2520; on the half-size one it is -1280 + 20 = -1260. With no second screen the two docks
    // fold into the main window, and those that foldIntoMain does not count are lost: 2 - 1 = 1.
    const Case cases[] = {
        {"monitor still there", {kLeftScreen, kRightScreen}, -1, 0, 0, QRect(2600, 40, 800, 600)},
        {"monitor gone, all docks fold", {kLeftScreen}, -1, 2, 0, QRect()},
        {"monitor gone, one dock missing", {kLeftScreen}, 1, 1, 1, QRect()},
        {"one replacement of the same size", {kLeftScreen, replacement}, -1, 0, 0, QRect(-2520, 40, 800, 600)},
        {"replacement at half resolution", {kLeftScreen, smaller}, -1, 0, 0, QRect(-1260, 20, 400, 300)},
    };
    // The second float has the same rectangle and screen as the first and differs in being hidden,
    // so the manager can leave it out only by its visible flag.
    floats = {WallFloatRecord{{QStringLiteral("tape"), QStringLiteral("dom-v2-panel")}, QRect(2600, 40, 800, 600),
                              kRightScreen, true},
              WallFloatRecord{{QStringLiteral("hidden-one")}, QRect(2600, 40, 800, 600), kRightScreen, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->clear();
        // The capture has to see both monitors again, because the previous case left its own list
        // in screens.
        screens = {kLeftScreen, kRightScreen};
        WallLayoutManager manager(hooks());
        ASSERT_TRUE(manager.captureLayout(QStringLiteral("Desk")));
        screens = c.screensAtApply;
        foldAnswer = c.foldAnswer;
        placed.clear();
        foldedDocks.clear();
        QSignalSpy applied(&manager, &WallLayoutManager::layoutApplied);
        QSignalSpy fallback(&manager, &WallLayoutManager::layoutAppliedWithFallback);
        ASSERT_TRUE(manager.applyLayout(QStringLiteral("Desk")));
        // The two signals exclude each other: layoutApplied when each visible float kept a window
        // of its own, layoutAppliedWithFallback with the folded and lost counts otherwise.
        if (c.folded == 0 && c.lost == 0) {
            EXPECT_EQ(applied.count(), 1);
            EXPECT_EQ(fallback.count(), 0);
        } else {
            EXPECT_EQ(applied.count(), 0);
            ASSERT_EQ(fallback.count(), 1);
            EXPECT_EQ(fallback[0][1].toInt(), c.folded);
            EXPECT_EQ(fallback[0][2].toInt(), c.lost);
        }
        if (c.placedAt.isNull()) {
            EXPECT_TRUE(placed.isEmpty());
        } else {
            ASSERT_EQ(placed.size(), 1);
            EXPECT_EQ(placed[0].second, c.placedAt);
        }
        // The hidden float is neither shown again nor counted.
        for (const QStringList& docks : foldedDocks)
            EXPECT_FALSE(docks.contains(QStringLiteral("hidden-one")));
    }
}

TEST_F(WallLayoutManagerTest, FailedDockRestoreAndEmptyStoredStateReportWhy)
{
    WallLayoutManager manager(hooks());
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Pit")));
    restoreResult = false;
    QSignalSpy failed(&manager, &WallLayoutManager::layoutApplyFailed);
    EXPECT_FALSE(manager.applyLayout(QStringLiteral("Pit")));
    // restoreResult is still false here, yet the second failure names the empty state. The stored
    // state is therefore checked before the docking hook is called, and it is read from the
    // settings at the time of the apply.
    store()->setValue(QStringLiteral("wallLayouts/pit/dockState"), QByteArray());
    EXPECT_FALSE(manager.applyLayout(QStringLiteral("Pit")));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("dock state restore failed"));
    EXPECT_EQ(failed[1][1].toString(),
              QString::fromUtf8("stored dock state is empty (incomplete capture — re-capture this layout)"));
}

TEST_F(WallLayoutManagerTest, RenameKeepsTheSlugAndDeleteForgetsTheCommand)
{
    WallLayoutManager manager(hooks());
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Pit")));
    ASSERT_TRUE(manager.captureLayout(QStringLiteral("Review")));
    // Taking the name of another stored layout is refused, so a rename cannot swallow that layout.
    EXPECT_FALSE(manager.renameLayout(QStringLiteral("Pit"), QStringLiteral("Review")));
    // The new name would reduce to pit as well, but the entry keeps the slug it has, with no -2
    // added. The command id therefore stays the same, and executing it applies the layout under
    // its new name.
    ASSERT_TRUE(manager.renameLayout(QStringLiteral("Pit"), QStringLiteral("PIT!")));
    EXPECT_EQ(manager.wallLayoutCommandId(QStringLiteral("PIT!")), QStringLiteral("layout.wall.pit"));
    QSignalSpy applied(&manager, &WallLayoutManager::layoutApplied);
    EXPECT_TRUE(CommandRegistry::instance()->execute(QStringLiteral("layout.wall.pit")));
    EXPECT_EQ(applied.count(), 1);

    ASSERT_TRUE(manager.deleteLayout(QStringLiteral("PIT!")));
    EXPECT_FALSE(manager.hasLayout(QStringLiteral("PIT!")));
    // Deleting has to take the command away too, or the registry would go on offering a layout
    // that can no longer be read.
    EXPECT_FALSE(CommandRegistry::instance()->contains(QStringLiteral("layout.wall.pit")));
    QSignalSpy failed(&manager, &WallLayoutManager::layoutApplyFailed);
    EXPECT_FALSE(manager.applyLayout(QStringLiteral("PIT!")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("unknown layout"));
}

} // namespace
} // namespace veltrane
