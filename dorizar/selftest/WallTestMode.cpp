/*
 * Runs the wall layout code against a scratch folder and a fake shell and returns the number of
 * failed checks. Slugs, screen matching and rectangle remapping are tried first as plain
 * functions; then a fake host hands its hooks to a series of layout managers, and the checks
 * compare what the hooks recorded and the signals carried with fixed fixtures. The groups share
 * one host and one store file, so their order matters: the round trip group stores "Founder Wall",
 * and the apply and refusal groups read it back through new managers. The wall-mode group at the
 * end uses its own file.
 */
#include "selftest/WallTestMode.h"

#include "selftest/CheckReporter.h"
#include "shell/CommandRegistry.h"
#include "shell/WallLayoutManager.h"
#include "shell/WallScreenConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace veltrane {

namespace {

// Windows device names for displays; without the C++ escapes the text reads \\.\DISPLAY1. Windows
// may number the same monitors differently after a change, which is why several checks pair a
// familiar name with another monitor's identity.
const QString kDisplay1 = QStringLiteral("\\\\.\\DISPLAY1");
const QString kDisplay2 = QStringLiteral("\\\\.\\DISPLAY2");

QString display(int n)
{
    return QStringLiteral("\\\\.\\DISPLAY%1").arg(n);
}

WallScreenRecord screen(const QString& name, const char* make, const char* model, const char* serial, QRect geometry,
                        double ratio)
{
    return {name, QLatin1String(make), QLatin1String(model), QLatin1String(serial), geometry, ratio};
}

// The first two monitors share make, model, size and ratio, so only serial, name or position tells
// them apart. The third is the only one of its make and model and the only one at 1920x1080 with
// ratio 1.25. Expected indexes in the checks depend on this order.
QList<WallScreenRecord> connectedScreens()
{
    return {screen(kDisplay1, "DEL", "U2723QE", "ABC123", QRect(0, 0, 3840, 2160), 1.0),
            screen(kDisplay2, "DEL", "U2723QE", "XYZ789", QRect(3840, 0, 3840, 2160), 1.0),
            screen(display(3), "ACME", "TV1080", "", QRect(7680, 0, 1920, 1080), 1.25)};
}

// Matches no connected screen by name, make, model, serial or position. Its size equals the third
// screen's, but the ratio is 1.0 against 1.25, so the size and ratio rule misses too and a float
// saved on it has to be folded.
const WallScreenRecord kRetiredScreen =
    screen(display(9), "OLDCO", "RETIRED27", "GONE42", QRect(-1920, 0, 1920, 1080), 1.0);

// Every byte value, then text a careless store would mangle.
QByteArray dockBlob()
{
    // Compressed as the terminal stores it (NUL and high bytes), and a document the shell's
    // reader passes on to the docking library.
    return qCompress(QByteArrayLiteral("<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" "
                                       "Containers=\"1\"><Container Floating=\"0\"/></QtAdvancedDockingSystem>"));
}

QByteArray geometryBlob()
{
    QByteArray blob;
    // Gives 255, 252, 249 and so on down to 0: 86 bytes with high values and a NUL at the end, so
    // a store that cuts at NUL or re-encodes text returns something different. The counter is an
    // int because an unsigned byte would never drop below zero and the loop would not end.
    for (int byte = 255; byte >= 0; byte -= 3)
        blob.append(static_cast<char>(byte));
    return blob;
}

const QStringList kLedger{QStringLiteral("watchlist"), QStringLiteral("dom-v2"), QStringLiteral("chart-v3")};

// Everything the manager may ask of a shell, recorded.
struct FakeWallHost {
    QString settingsPath;
    WallStoreOpener openStore;
    QList<WallScreenRecord> screens = connectedScreens();
    QList<WallFloatRecord> floats;
    QByteArray dockState = dockBlob();
    QByteArray restoredDock;
    QByteArray restoredGeometry;
    int restoreCalls = 0;
    QStringList ensured;
    QList<QPair<QStringList, QRect>> placed;
    QStringList folded;
    bool placeFails = false;
    bool canApply = true;

    // The lambdas capture this and read the fields when called, so a check can change screens,
    // floats or canApply and the manager sees it at its next question. The host must therefore
    // stay in place and outlive the managers built from these hooks, and a copied host needs its
    // own hooks() call.
    WallLayoutHooks hooks()
    {
        WallLayoutHooks h;
        h.makeSettings = [this] { return openStore(settingsPath); };
        h.saveDockState = [this] { return dockState; };
        h.restoreDockState = [this](const QByteArray& blob) {
            restoredDock = blob;
            ++restoreCalls;
            return true;
        };
        h.saveMainGeometry = [] { return geometryBlob(); };
        h.restoreMainGeometry = [this](const QByteArray& blob) {
            restoredGeometry = blob;
            return true;
        };
        h.mainScreenRecord = [this] { return screens.value(0); };
        h.openPanelKeys = [] { return kLedger; };
        h.reopenPanelKeys = [this](const QStringList& keys) { ensured = keys; };
        h.captureFloats = [this] { return floats; };
        h.placeFloat = [this](const QStringList& docks, const QRect& rect) {
            if (placeFails)
                return false;
            placed.append({docks, rect});
            return true;
        };
        h.foldIntoMain = [this](const QStringList& docks) {
            folded << docks;
            return static_cast<int>(docks.size());
        };
        h.currentScreens = [this] { return screens; };
        h.isWorkspaceReady = [this] { return canApply; };
        return h;
    }

    // Empties only the lists that grow from call to call. The restored blobs and ensured are
    // overwritten by the next apply, and restoreCalls keeps counting until a check sets it to
    // zero.
    void clearRecords()
    {
        placed.clear();
        folded.clear();
    }
};

// Lies wholly on the second screen, 160 right of and 100 below its corner at (3840, 0), the offset
// that later remaps are worked out from. It holds two docks, so a count of docks differs from a
// count of floats.
WallFloatRecord deckFloat()
{
    return {{QStringLiteral("domV2-1"), QStringLiteral("chartV3-ES")}, QRect(4000, 100, 1200, 900), connectedScreens().at(1), true};
}

WallFloatRecord retiredFloat()
{
    return {{QStringLiteral("newsTape")}, QRect(-1920, 0, 1920, 1080), kRetiredScreen, true};
}

// Its screen is connected and its rectangle fits there, so only the false visible flag can keep it
// from being placed again.
WallFloatRecord hiddenFloat()
{
    return {{QStringLiteral("ghostPanel")}, QRect(10, 10, 400, 300), connectedScreens().at(0), false};
}

// The last of each signal the manager sent.
struct WallSignals {
    int applied = 0;
    int fallbacks = 0;
    QString fallbackName;
    // Starts at -1 because 0 is a real count: an apply that folds nothing can then be told from a
    // signal that never came.
    int fallbackFolded = -1;
    int fallbackLost = -1;
    QString failedName;
    QString failedReason;

    // The manager is also the context object, so the connections end with it. The slots write
    // through this, so the object must stay where it is while the manager can emit. Nothing here
    // resets the fields; a check that reads one a second time clears it first.
    void listen(WallLayoutManager& manager)
    {
        QObject::connect(&manager, &WallLayoutManager::layoutApplied, &manager, [this](const QString&) { ++applied; });
        QObject::connect(&manager, &WallLayoutManager::layoutAppliedWithFallback, &manager,
                         [this](const QString& name, int foldedCount, int lostCount) {
                             ++fallbacks;
                             fallbackName = name;
                             fallbackFolded = foldedCount;
                             fallbackLost = lostCount;
                         });
        QObject::connect(&manager, &WallLayoutManager::layoutApplyFailed, &manager,
                         [this](const QString& name, const QString& reason) {
                             failedName = name;
                             failedReason = reason;
                         });
    }
};

// Goes through the registry instead of a manager, so success shows that the id is registered.
// Running a layout command performs an apply on the fake host and so changes its records.
bool execute(const QString& id)
{
    return CommandRegistry::instance()->execute(id);
}

// Runs of spaces and punctuation become one dash, and none is left at the ends. A name without a
// usable character must give "layout", since an empty slug would leave a gap in the store key and
// the command id.
void wallSlugChecks(CheckReporter& wallCheck)
{
    wallCheck.check(slugify(QStringLiteral("Founder Wall #1!")) == QLatin1String("founder-wall-1"),
                    QStringLiteral("slugify punctuation"));
    wallCheck.check(slugify(QStringLiteral("  ZOREVAV  ")) == QLatin1String("zorevav"), QStringLiteral("slugify trims + lowers"));
    wallCheck.check(slugify(QStringLiteral("???")) == QLatin1String("layout"), QStringLiteral("slugify never empty"));
}

void wallScreenMatchChecks(CheckReporter& wallCheck)
{
    const QList<WallScreenRecord> screens = connectedScreens();
    // want is an index into screens, or -1 for no match. The first record has a name and size that
    // no screen has, and two screens share its model, so only serial XYZ789 can lead to 1. The
    // fourth bears the first screen's name but the second's geometry and must still give 1. The
    // seventh fits both 3840x2160 screens, and such a tie must end in -1 instead of a pick.
    const struct {
        WallScreenRecord saved;
        int want;
        const char* label;
    } cases[] = {
        {screen(display(9), "DEL", "U2723QE", "XYZ789", QRect(0, 0, 2560, 1440), 1.0), 1, "resolve: EDID serial identity hit"},
        {screen(display(7), "ACME", "TV1080", "", QRect(100, 100, 800, 600), 2.0), 2, "resolve: unique make+model hit"},
        {screen(kDisplay2, "DEL", "U2723QE", "", QRect(0, 0, 1, 1), 1.0), 1, "resolve: ambiguous model → name pass"},
        {screen(kDisplay1, "DEL", "U2723QE", "", QRect(3840, 0, 3840, 2160), 1.0), 1,
         "resolve: exact geometry outranks a permuted GDI name"},
        {screen(display(9), "X", "OTHER", "", QRect(3840, 0, 3840, 2160), 1.0), 1, "resolve: exact-geometry fingerprint"},
        {screen(display(9), "X", "OTHER", "", QRect(123, 456, 1920, 1080), 1.25), 2, "resolve: size+DPR fingerprint fallback"},
        {screen(display(9), "X", "OTHER", "", QRect(50, 50, 3840, 2160), 1.0), -1, "resolve: ambiguous size+DPR → fold"},
        {screen(display(8), "OLDCO", "RETIRED27", "GONE42", QRect(0, 0, 2560, 1440), 1.0), -1, "resolve: missing screen → fold"},
    };
    for (const auto& c : cases)
        wallCheck.check(findMatchingScreen(c.saved, screens) == c.want, QString::fromUtf8(c.label));
}

// A rectangle is taken relative to the old screen's corner, scaled by the ratio of the screen
// sizes and moved to the new corner. At half size, (400, 200, 800, 600) becomes (200, 100, 400,
// 300). Between equal sizes only the origin moves: x = 3850 on the right screen is 3850 - 3840 =
// 10 on the left.
void wallRemapChecks(CheckReporter& wallCheck)
{
    const QRect left(0, 0, 3840, 2160);
    const QRect right(3840, 0, 3840, 2160);
    wallCheck.check(remapRectToScreen(QRect(4000, 100, 800, 600), right, right) == QRect(4000, 100, 800, 600),
                    QStringLiteral("mapRect: unchanged screen is pixel-exact"));
    wallCheck.check(remapRectToScreen(QRect(400, 200, 800, 600), left, QRect(0, 0, 1920, 1080)) == QRect(200, 100, 400, 300),
                    QStringLiteral("mapRect: halves on a halved screen"));
    // Both directions across the virtual desktop.
    wallCheck.check(remapRectToScreen(QRect(3850, 20, 300, 200), right, left) == QRect(10, 20, 300, 200) &&
                        remapRectToScreen(QRect(10, 20, 300, 200), left, right) == QRect(3850, 20, 300, 200),
                    QStringLiteral("mapRect: re-origins across the virtual desktop"));
}

bool sameScreen(const WallScreenRecord& a, const WallScreenRecord& b)
{
    return a.name == b.name && a.manufacturer == b.manufacturer && a.model == b.model &&
           a.serialNumber == b.serialNumber && a.geometry == b.geometry && a.devicePixelRatio == b.devicePixelRatio;
}

void wallRoundTripChecks(CheckReporter& wallCheck, FakeWallHost& host)
{
    {
        // The inner block ends this manager before the second is built, so what the second reports
        // has to come from the store and not from the first one's memory.
        WallLayoutManager first(host.hooks());
        wallCheck.check(first.layoutNames().isEmpty(), QStringLiteral("fresh store lists nothing"));
        wallCheck.check(first.captureLayout(QStringLiteral("Founder Wall")), QStringLiteral("captureLayout"));
        wallCheck.check(!first.captureLayout(QStringLiteral("   ")), QStringLiteral("capture rejects a blank name"));
        wallCheck.check(first.wallLayoutCommandId(QStringLiteral("Founder Wall")) == QLatin1String("layout.wall.founder-wall"),
                        QStringLiteral("command id minted from the slug"));
    }
    WallLayoutManager second(host.hooks());
    wallCheck.check(second.layoutNames() == QStringList{QStringLiteral("Founder Wall")},
                    QStringLiteral("reload lists the saved layout"));
    const std::optional<StoredWallLayout> stored = second.readLayoutByName(QStringLiteral("Founder Wall"));
    wallCheck.check(stored.has_value(), QStringLiteral("reload loads the layout"));
    // The checks below dereference the optional, so they can run only when it holds a value; the
    // miss has already been counted.
    if (!stored)
        return;
    const WallLayoutMeta& meta = stored->meta;
    wallCheck.check(meta.version == 1, QStringLiteral("round trip: schema version"));
    wallCheck.check(stored->dockState == dockBlob(), QStringLiteral("round trip: dock state byte-equal"));
    wallCheck.check(stored->mainGeometry == geometryBlob(), QStringLiteral("round trip: main geometry byte-equal"));
    wallCheck.check(meta.panelKeys == kLedger, QStringLiteral("round trip: panel ledger order"));
    wallCheck.check(meta.savedAtMs >= 1, QStringLiteral("round trip: timestamp stamped"));
    wallCheck.check(meta.mainScreen.serialNumber == QLatin1String("ABC123"), QStringLiteral("round trip: main-screen identity"));
    // The size test comes first, so the chain stops before it indexes a list that is too short.
    // Rectangle and screen are both compared because a later remap needs the two together. The
    // second float also shows that a negative x, -1920, survives storing.
    const bool floatsKept = meta.floats.size() == 2 && meta.floats[0].docks == deckFloat().docks &&
                            meta.floats[0].geometry == deckFloat().geometry &&
                            meta.floats[0].screen.serialNumber == QLatin1String("XYZ789") &&
                            meta.floats[0].screen.geometry == connectedScreens().at(1).geometry && meta.floats[0].visible &&
                            meta.floats[1].docks == retiredFloat().docks && meta.floats[1].geometry == retiredFloat().geometry &&
                            sameScreen(meta.floats[1].screen, kRetiredScreen) && meta.floats[1].visible;
    wallCheck.check(floatsKept, QStringLiteral("round trip: float records (all fields)"));
}

// Needs "Founder Wall" in the store and a heard that has counted nothing yet, since the first
// apply must show exactly one fallback signal and no plain one.
void wallApplyChecks(CheckReporter& wallCheck, FakeWallHost& host, WallLayoutManager& manager, WallSignals& heard)
{
    const QString founder = QStringLiteral("Founder Wall");
    host.clearRecords();
    wallCheck.check(manager.applyLayout(founder), QStringLiteral("applyLayout"));
    wallCheck.check(host.ensured == kLedger, QStringLiteral("apply: panels pre-created from the ledger"));
    wallCheck.check(host.restoredDock == dockBlob(), QStringLiteral("apply: restore hook got the byte-equal blob"));
    wallCheck.check(host.restoredGeometry == geometryBlob(), QStringLiteral("apply: main geometry restored"));
    wallCheck.check(host.placed.size() == 1 && host.placed[0].first == deckFloat().docks &&
                        host.placed[0].second == deckFloat().geometry,
                    QStringLiteral("apply: identity-hit float re-placed pixel-exact"));
    wallCheck.check(host.folded == QStringList{QStringLiteral("newsTape")}, QStringLiteral("apply: missing-screen float folded to main"));
    wallCheck.check(heard.fallbacks == 1 && heard.fallbackName == founder && heard.fallbackFolded == 1 && heard.fallbackLost == 0,
                    QStringLiteral("apply: fallback signal carries the fold count"));
    wallCheck.check(heard.applied == 0, QStringLiteral("apply: no plain applied signal when folding"));

    host.clearRecords();
    // The same serial under a new name, at half the width and height and with a new origin. The
    // float's offset (160, 100) and size 1200x900 halve to (80, 50) and 600x450; adding the origin
    // (1920, 0) gives the (2000, 50, 600, 450) expected below.
    host.screens[1] = screen(display(7), "DEL", "U2723QE", "XYZ789", QRect(1920, 0, 1920, 1080), 1.0);
    wallCheck.check(manager.applyLayout(founder), QStringLiteral("applyLayout after resolution change"));
    wallCheck.check(host.placed.size() == 2 && host.placed[0].first == deckFloat().docks &&
                        host.placed[0].second == QRect(2000, 50, 600, 450),
                    QStringLiteral("apply: normalized re-place after res change"));
    // The changed screen is now the only one at 1920x1080 with ratio 1.0, so newsTape finds a
    // unique size match. It covered its old screen exactly and must cover this one too.
    wallCheck.check(host.placed.size() == 2 && host.placed[1].first == retiredFloat().docks &&
                        host.placed[1].second == QRect(1920, 0, 1920, 1080) && host.folded.isEmpty(),
                    QStringLiteral("apply: retired float lands on the UNIQUE size-matched replacement screen instead of folding"));
    // Puts the saved resolution back: later groups share this host and expect newsTape to fold
    // again.
    host.screens[1] = connectedScreens().at(1);

    // The applies above have already raised the counter; starting from zero, a 1 shows that the
    // command caused exactly one restore.
    host.restoreCalls = 0;
    wallCheck.check(execute(QStringLiteral("layout.wall.founder-wall")), QStringLiteral("registry exec applies the layout"));
    wallCheck.check(host.restoreCalls == 1, QStringLiteral("registry exec reached the restore hook"));
}

// Display names may share a slug, but command ids must stay unique. Both names here reduce to
// "zorevav", so the order of the two captures decides which keeps the slug and which gets "-2".
void wallNameChecks(CheckReporter& wallCheck, WallLayoutManager& manager)
{
    const QString zorevav = QStringLiteral("Zorevav");
    const QString colliding = QStringLiteral("ZOREVAV?");
    wallCheck.check(manager.captureLayout(zorevav), QStringLiteral("capture 'Zorevav'"));
    wallCheck.check(manager.captureLayout(colliding), QStringLiteral("capture colliding 'ZOREVAV?'"));
    wallCheck.check(manager.wallLayoutCommandId(zorevav) == QLatin1String("layout.wall.zorevav"),
                    QStringLiteral("collision: first keeps the base slug"));
    wallCheck.check(manager.wallLayoutCommandId(colliding) == QLatin1String("layout.wall.zorevav-2"),
                    QStringLiteral("collision: second slug suffixed unique"));
    // Counted after both captures: saving over a name must neither add an entry nor treat the
    // layout's own slug as taken, which would give it a new suffix.
    const qsizetype count = manager.layoutNames().size();
    wallCheck.check(manager.captureLayout(zorevav), QStringLiteral("re-capture the same name"));
    wallCheck.check(manager.layoutNames().size() == count &&
                        manager.wallLayoutCommandId(zorevav) == QLatin1String("layout.wall.zorevav"),
                    QStringLiteral("save-over keeps one entry + its slug"));

    const QString research = QStringLiteral("Research");
    wallCheck.check(manager.renameLayout(colliding, research), QStringLiteral("rename"));
    wallCheck.check(!manager.hasLayout(colliding) && manager.hasLayout(research), QStringLiteral("rename moved the display name"));
    wallCheck.check(!execute(QStringLiteral("layout.wall.zorevav-2")), QStringLiteral("rename unregistered the old command id"));
    wallCheck.check(execute(QStringLiteral("layout.wall.research")), QStringLiteral("rename registered the new command id"));
    // "Zorevav" is still stored and a rename onto it would replace it, so the call must return
    // false and leave "Research" in place for the delete that follows.
    wallCheck.check(!manager.renameLayout(research, zorevav), QStringLiteral("rename refuses to clobber an existing name"));

    wallCheck.check(manager.deleteLayout(research), QStringLiteral("delete"));
    wallCheck.check(!manager.layoutNames().contains(research), QStringLiteral("deleted layout no longer listed"));
    wallCheck.check(!execute(QStringLiteral("layout.wall.research")), QStringLiteral("delete unregistered the command id"));
    wallCheck.check(!manager.applyLayout(research), QStringLiteral("apply of a deleted layout fails cleanly"));
}

// Writes a layout without a manager, to produce records that captureLayout would not. It opens
// host.settingsPath directly and not through host.openStore, so the record reaches that file
// whichever opener the managers use. An empty dockState leaves its key out altogether.
void writeStoredMeta(const FakeWallHost& host, const QString& slug, const QJsonObject& meta, const QByteArray& dockState)
{
    SettingsBatch store(host.settingsPath);
    store.setValue(QStringLiteral("wallLayouts/%1/meta").arg(slug),
                   QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
    if (!dockState.isEmpty())
        store.setValue(QStringLiteral("wallLayouts/%1/dockState").arg(slug), dockState);
    store.sync();
}

void wallSchemaChecks(CheckReporter& wallCheck, FakeWallHost& host)
{
    // Version 99 with an unfamiliar field must still load as long as the known fields can be read.
    // The wall-mode records further down follow the opposite rule: there an unknown version is
    // dropped.
    writeStoredMeta(host, QStringLiteral("future-wall"),
                    QJsonObject{{"version", 99},
                                {"name", "Future Wall"},
                                {"savedAtMs", 1234},
                                {"panelKeys", QJsonArray{"watchlist"}},
                                {"floats", QJsonArray{}},
                                {"hologramProjector", "unknown future field"}},
                    dockBlob());
    writeStoredMeta(host, QStringLiteral("broken-wall"), QJsonObject{{"name", "Broken Wall"}}, {});
    // A manager made now registers the stored layouts' commands as the shell's would.
    WallLayoutManager manager(host.hooks());
    wallCheck.check(manager.layoutNames().contains(QStringLiteral("Future Wall")), QStringLiteral("schema: future version accepted"));
    const std::optional<StoredWallLayout> future = manager.readLayoutByName(QStringLiteral("Future Wall"));
    wallCheck.check(future && future->meta.version == 99 && future->meta.panelKeys == QStringList{QStringLiteral("watchlist")},
                    QStringLiteral("schema: unknown future field ignored, core read"));
    wallCheck.check(manager.applyLayout(QStringLiteral("Future Wall")), QStringLiteral("schema: future layout still applies"));
    wallCheck.check(!manager.layoutNames().contains(QStringLiteral("Broken Wall")), QStringLiteral("schema: version-less meta not listed"));
    wallCheck.check(!manager.applyLayout(QStringLiteral("Broken Wall")), QStringLiteral("schema: version-less meta rejected on apply"));
}

void wallRefusalChecks(CheckReporter& wallCheck, FakeWallHost& host, WallLayoutManager& manager, WallSignals& heard)
{
    host.floats = {deckFloat(), hiddenFloat()};
    wallCheck.check(manager.captureLayout(QStringLiteral("Ghost Wall")), QStringLiteral("capture a wall with a hidden float"));
    host.clearRecords();
    wallCheck.check(manager.applyLayout(QStringLiteral("Ghost Wall")), QStringLiteral("apply the ghost wall"));
    // Both records are searched, since a hidden float could come back as a window or be folded
    // into main. The placed count of 1 confirms that the visible float was still handled.
    bool ghostTouched = host.folded.contains(QStringLiteral("ghostPanel"));
    for (const auto& placement : host.placed)
        ghostTouched = ghostTouched || placement.first.contains(QStringLiteral("ghostPanel"));
    wallCheck.check(!ghostTouched && host.placed.size() == 1, QStringLiteral("apply: hidden float NOT resurrected"));
    host.floats = {deckFloat(), retiredFloat()};

    {
        // Working on a copy keeps the emptied dock state away from the shared host. The hooks must
        // be made from early itself, as those of host would still read host's blob, and early is
        // declared before third so that it outlives it.
        FakeWallHost early = host;
        early.dockState.clear();
        WallLayoutManager third(early.hooks());
        wallCheck.check(!third.captureLayout(QStringLiteral("Too Early")), QStringLiteral("capture refuses an empty dock blob"));
        wallCheck.check(!third.hasLayout(QStringLiteral("Too Early")), QStringLiteral("refused capture left no stored layout"));
    }

    // Readable meta without any dock state beside it. Restoring an empty blob would change nothing
    // and yet look like success, so the apply has to fail before it reaches the hook.
    writeStoredMeta(host, QStringLiteral("half-written"),
                    QJsonObject{{"version", 1}, {"name", "Half Written"}, {"savedAtMs", 1234}, {"floats", QJsonArray{}}}, {});
    host.restoreCalls = 0;
    heard.failedName.clear();
    wallCheck.check(!manager.applyLayout(QStringLiteral("Half Written")),
                    QStringLiteral("apply: empty stored dock blob fails (no false-success no-op restore)"));
    wallCheck.check(host.restoreCalls == 0, QStringLiteral("apply: empty dock blob never reached restore"));
    wallCheck.check(heard.failedName == QLatin1String("Half Written"), QStringLiteral("apply: failure signal carries the display name"));

    const QString founder = QStringLiteral("Founder Wall");
    // Placement is now refused for a float whose screen is connected. The two docks of deckFloat
    // count as lost and the single dock of newsTape folds as before, hence 1 folded and 2 lost,
    // while the apply as a whole still succeeds.
    host.placeFails = true;
    heard.fallbackName.clear();
    wallCheck.check(manager.applyLayout(founder), QStringLiteral("apply with unresolvable floats still applies"));
    wallCheck.check(heard.fallbackName == founder && heard.fallbackFolded == 1 && heard.fallbackLost == 2,
                    QStringLiteral("apply: unresolvable docks reported as lost in the fallback signal"));
    host.placeFails = false;

    // The gate is shut and reopened around the same manager and layout, so the refusal can only be
    // due to canApply.
    host.canApply = false;
    heard.failedReason.clear();
    wallCheck.check(!manager.applyLayout(founder), QStringLiteral("canApply gate blocks the apply"));
    wallCheck.check(heard.failedReason == QLatin1String("startup in progress"), QStringLiteral("canApply gate reports the reason"));
    host.canApply = true;
    wallCheck.check(manager.applyLayout(founder), QStringLiteral("canApply gate re-allows after startup"));

    wallCheck.check(manager.captureLayout(QStringLiteral("Pit")), QStringLiteral("capture 'Pit'"));
    // "Pit" and "PIT!" are different names with one slug. A rename that treated its own slug as
    // taken would end at "pit-2", and one that removed the old id after adding the new would
    // delete the command it had just registered.
    wallCheck.check(manager.renameLayout(QStringLiteral("Pit"), QStringLiteral("PIT!")), QStringLiteral("rename to a same-slug name"));
    wallCheck.check(manager.wallLayoutCommandId(QStringLiteral("PIT!")) == QLatin1String("layout.wall.pit"),
                    QStringLiteral("rename to own slug keeps the slug + command id"));
    wallCheck.check(execute(QStringLiteral("layout.wall.pit")), QStringLiteral("own-slug rename kept the command exec-able"));
}

void wallModeChecks(CheckReporter& wallCheck, const QString& folder)
{
    SettingsBatch store(QDir(folder).filePath(QStringLiteral("wallmode.ini")));
    const WallScreenRecord oled = screen(display(3), "LG", "OLED55", "SN-777", QRect(2560, 0, 3840, 2160), 1.0);
    wallCheck.check(saveWallModeScreens(store, {WallScreenConfig{1, oled}}), QStringLiteral("wallmode: save reports success"));
    const QList<WallScreenConfig> loaded = loadWallModeScreens(store);
    wallCheck.check(loaded.size() == 1 && loaded[0].screen.serialNumber == QLatin1String("SN-777") &&
                        sameScreen(loaded[0].screen, oled),
                    QStringLiteral("wallmode: round-trip keeps the record"));

    WallScreenRecord renumbered = oled;
    renumbered.name = kDisplay1;
    // Bears the name and geometry of the first connected screen but the serial of the second, so
    // the expected index 1 shows that the serial outranks both.
    const WallScreenConfig screenOneRecord{1, screen(kDisplay1, "DEL", "U2723QE", "XYZ789", QRect(0, 0, 3840, 2160), 1.0)};
    wallCheck.check(!loaded.isEmpty() && loaded[0].resolve({renumbered}) == 0 &&
                        screenOneRecord.resolve(connectedScreens()) == 1,
                    QStringLiteral("wallmode: resolves across GDI renumber (EDID)"));
    const QList<WallScreenRecord> other{screen(kDisplay2, "DEL", "U2720Q", "SN-111", QRect(0, 0, 2560, 1440), 1.0)};
    wallCheck.check(!loaded.isEmpty() && loaded[0].resolve(other) == -1, QStringLiteral("wallmode: unresolved when screen absent"));
    // A result of -1 only reports that the monitor is absent now. The record has to stay stored so
    // that it can resolve again when the monitor returns.
    wallCheck.check(loadWallModeScreens(store).size() == 1, QStringLiteral("wallmode: unresolved record KEPT persisted"));

    // The version 99 record stands first, so dropping it must not end the list early: the record
    // behind it still has to come back.
    wallCheck.check(saveWallModeScreens(store, {WallScreenConfig{99, oled}, WallScreenConfig{1, oled}}),
                    QStringLiteral("wallmode: save mixed versions"));
    const QList<WallScreenConfig> mixed = loadWallModeScreens(store);
    wallCheck.check(mixed.size() == 1 && mixed[0].version == 1, QStringLiteral("wallmode: unknown version dropped, known kept"));
}

// An empty value or "1" names no file. A file that cannot be opened is passed over, so the log
// does not affect the exit code, and an earlier log at the same path is overwritten.
void writeWallLog(const QString& selectorValue, const QStringList& lines)
{
    if (selectorValue.isEmpty() || selectorValue == QLatin1String("1"))
        return;
    QFile file(selectorValue);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write((lines.join(u'\n') + u'\n').toUtf8());
}

} // namespace

std::unique_ptr<SettingsBatch> openWallStore(const QString& path)
{
    return std::make_unique<SettingsBatch>(path);
}

int runWallTestMode(const QString& selectorValue, std::FILE* out)
{
    return runWallTestMode(selectorValue, openWallStore, out);
}

int runWallTestMode(const QString& selectorValue, const WallStoreOpener& openStore, std::FILE* out)
{
    // The folder and its contents are removed when this object is destroyed, so it is declared
    // ahead of the managers that keep their store in it.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/veltrane-walltest-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(out, "walltest: cannot create scratch dir\n");
        return 1;
    }
    QStringList lines;
    CheckReporter wallCheck(QStringLiteral("walltest"), out);
    wallCheck.keepLinesIn(&lines);

    wallSlugChecks(wallCheck);
    wallScreenMatchChecks(wallCheck);
    wallRemapChecks(wallCheck);

    FakeWallHost host;
    host.settingsPath = QDir(folder.path()).filePath(QStringLiteral("wall.ini"));
    host.openStore = openStore;
    host.floats = {deckFloat(), retiredFloat()};
    wallRoundTripChecks(wallCheck, host);
    {
        // Listeners are attached before the first apply so that no signal is missed. The block
        // ends this manager before the schema group writes records into the file directly.
        WallLayoutManager manager(host.hooks());
        WallSignals heard;
        heard.listen(manager);
        wallApplyChecks(wallCheck, host, manager, heard);
        wallNameChecks(wallCheck, manager);
    }
    wallSchemaChecks(wallCheck, host);
    {
        WallLayoutManager manager(host.hooks());
        WallSignals heard;
        heard.listen(manager);
        wallRefusalChecks(wallCheck, host, manager, heard);
    }
    wallModeChecks(wallCheck, folder.path());

    wallCheck.note(QStringLiteral("walltest: %1 (%2 failure(s))")
                       .arg(wallCheck.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                            QString::number(wallCheck.failures())));
    writeWallLog(selectorValue, lines);
    return wallCheck.failures();
}

} // namespace veltrane
