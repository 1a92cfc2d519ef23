#include "selftest/HeatPodWorkspaceTests.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "settings/PreferenceKeys.h"
#include "shell/WallScreen.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "shell/WorkspacePresets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace veltrane {

namespace {

void feedBothPaths(ChartCanvasV3& json, ChartCanvasV3& pod, double mid, int k, const DepthFrameParser& parse)
{
    const QJsonObject frame = depthFixtureJson(mid, k);
    json.ingestDepthSnapshot(QStringLiteral("ES"), frame);
    pod.ingestDepthBook(QStringLiteral("ES"), std::make_shared<const DepthBook>(parse(frame)));
}

int finish(const char* tag, const SplitCheckReporter& report, std::FILE* passes)
{
    std::fprintf(passes, "%s: %d failure(s)\n", tag, report.failures());
    std::fflush(passes);
    return report.failures();
}

QVariantMap seed(const QString& name, int marker)
{
    return {{QStringLiteral("shell/workspaceVersion"), 3},
            {QStringLiteral("shell/dockState"), QByteArray("layout-") + name.toUtf8()},
            {QStringLiteral("foo"), marker}};
}

bool commitSeed(SettingsBatch& settings, const QString& name, int marker)
{
    const QVariantMap map = seed(name, marker);
    return commitWorkspaceSettings(settings, map, serializeWorkspaceSnapshot(map));
}

QByteArray dockState(SettingsBatch& settings)
{
    return settings.value(QStringLiteral("shell/dockState")).toByteArray();
}

// Every key an import may write with its value, by key, as the snapshot encoder writes it.
// An import takes only the layout and panel keys; the others travel in the file alone.
QByteArray importableBytes(SettingsBatch& settings)
{
    QVariantMap map;
    for (const QString& key : settings.allKeys()) {
        if (isImportableWorkspaceKey(key))
            map.insert(key, settings.value(key));
    }
    return serializeWorkspaceSnapshot(map);
}

// A dock state as the terminal stores it: compressed, so NUL and high bytes and all, and a
// document the shell's reader passes on to the docking library.
const QByteArray kDockBlob = qCompress(QByteArrayLiteral(
    "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" Containers=\"1\"><Container Floating=\"0\"/>"
    "</QtAdvancedDockingSystem>"));
constexpr char kSessionKey[] = "authfallback/veltrane_session_token";
constexpr char kSourceToken[] = "src-token-0123456789abcd"; // 24 characters
constexpr char kPresentToken[] = "dst-token-12345678";     // 18
constexpr char kHostileToken[] = "hostile-token-injected";
constexpr char kRealToken[] = "real-token-kept-here";

void writeRichWorkspace(SettingsBatch& s)
{
    s.setValue(QStringLiteral("shell/workspaceVersion"), 3);
    s.setValue(QStringLiteral("shell/dockState"), kDockBlob);
    s.setValue(QStringLiteral("shell/mainGeometry"), QByteArray("GEOMETRY-blob"));
    s.setValue(QStringLiteral("studies/chartV3"), QByteArray(R"([{"typeId":"rsi","period":14}])"));
    s.setValue(QStringLiteral("chartV3/candleStyle"), 3);
    s.setValue(QStringLiteral("workspace/linkGroups"), QStringLiteral(R"({"dom-v2-panel":2})"));
    s.setValue(QStringLiteral("workspace/open_panels"),
               QStringList{QStringLiteral("tpoV2"), QStringLiteral("domV2"), QStringLiteral("alerts"),
                           QStringLiteral("newsFeed")});
    s.setValue(QStringLiteral("workspace/open_panels_visible"), QStringList{QStringLiteral("tpoV2"), QStringLiteral("domV2")});
    s.setValue(QStringLiteral("workspace/extra_panels"),
               QStringLiteral(R"([{"type":"domV2","symbol":"NQ","objName":"domV2#7"}])"));
    s.setValue(QStringLiteral("workspace/bus_symbol"), QStringLiteral("ES"));
    s.setValue(QStringLiteral("chart/heikin_ashi"), true);
    s.setValue(QStringLiteral("chart/subgraph_mask"), 21);
    s.setValue(QStringLiteral("drawings/ES"), QByteArray("DRAWINGS-ES-blob"));
    s.setValue(QStringLiteral("dom/columns"), QStringList{QStringLiteral("price"), QStringLiteral("bid"), QStringLiteral("ask")});
    s.setValue(QStringLiteral("audio/master_volume"), 0.65);
    s.setValue(QStringLiteral("voice/enabled"), false);
    s.setValue(QStringLiteral("alerts/entries"), QByteArray(R"([{"symbol":"ES","op":">="}])"));
    s.setValue(QLatin1String(kSessionKey), QLatin1String(kSourceToken));
    s.setValue(QStringLiteral("boot/in_progress"), true);
    s.setValue(QStringLiteral("render/gpu_init_crashed"), true);
    s.setValue(QStringLiteral("eula/acceptedVersion"), 2);
    s.sync();
}

} // namespace

int runHeatPodTest(std::FILE* passes, std::FILE* failures)
{
    return runHeatPodTest(parseDepthBook, passes, failures);
}

int runHeatPodTest(const DepthFrameParser& parse, std::FILE* passes, std::FILE* failures)
{
    SplitCheckReporter check(QStringLiteral("HEATPODTEST"), passes, failures);
    {
        ChartCanvasV3 json;
        ChartCanvasV3 pod;
        json.setSymbol(QStringLiteral("ES"));
        pod.setSymbol(QStringLiteral("ES"));
        for (int k = 0; k <= 3; ++k)
            feedBothPaths(json, pod, 5000.0, k, parse);
        const QByteArray a = json.parts().heatLayer.store().fingerprint();
        check.check(QStringLiteral("multi-frame heat state is non-empty (levels landed)"), !a.isEmpty());
        check.check(QStringLiteral("multi-frame JSON-path == POD-path fingerprint"),
                    a == pod.parts().heatLayer.store().fingerprint());
    }
    {
        ChartCanvasV3 json;
        ChartCanvasV3 pod;
        json.setSymbol(QStringLiteral("ES"));
        pod.setSymbol(QStringLiteral("ES"));
        feedBothPaths(json, pod, 4988.25, 2, parse);
        const QByteArray c = json.parts().heatLayer.store().fingerprint();
        check.check(QStringLiteral("single-frame fingerprint non-empty"), !c.isEmpty());
        check.check(QStringLiteral("single-frame JSON-path == POD-path fingerprint"),
                    c == pod.parts().heatLayer.store().fingerprint());
    }
    return finish("HEATPODTEST", check, passes);
}

int runWorkspaceTest(std::FILE* passes, std::FILE* failures)
{
    SplitCheckReporter check(QStringLiteral("WORKSPACETEST"), passes, failures);

    // Float screens.
    const auto screen = [](const char* name, const char* manufacturer, const char* model, const char* serial,
                           QRect geometry) {
        WallScreenRecord record;
        record.name = QString::fromLatin1(name);
        record.manufacturer = QString::fromLatin1(manufacturer);
        record.model = QString::fromLatin1(model);
        record.serialNumber = QString::fromLatin1(serial);
        record.geometry = geometry;
        return record;
    };
    const WallScreenRecord saved = screen("\\\\.\\DISPLAY2", "DEL", "U2723QE", "SN-ABC-123", QRect(1920, 0, 2560, 1440));
    const WallScreenRecord other = screen("\\\\.\\DISPLAY1", "AUS", "VG279", "SN-ZZZ-999", QRect(0, 0, 1920, 1080));
    WallFloatRecord floating;
    floating.docks = QStringList{QStringLiteral("dom-panel")};
    floating.geometry = QRect(2000, 100, 800, 600);
    floating.screen = saved;
    floating.visible = true;

    const QList<WallFloatRecord> back = floatRecordsFromJson(floatRecordsToJson({floating}));
    check.check(QStringLiteral("floatscreens: round-trips one record"), back.size() == 1);
    if (back.size() == 1) {
        check.check(QStringLiteral("floatscreens: geometry survives"), back[0].geometry == floating.geometry);
        check.check(QStringLiteral("floatscreens: EDID serial survives"),
                    back[0].screen.serialNumber == QLatin1String("SN-ABC-123"));
        check.check(QStringLiteral("floatscreens: dock names survive"), back[0].docks == floating.docks);
    }
    check.check(QStringLiteral("floatscreens: empty -> no records"), floatRecordsFromJson(QString()).isEmpty());
    check.check(QStringLiteral("floatscreens: garbage -> no records"),
                floatRecordsFromJson(QStringLiteral("{not json")).isEmpty());
    const int same = findMatchingScreen(saved, {saved});
    check.check(QStringLiteral("floatscreens: same monitor resolves"), same == 0);
    if (same == 0) {
        check.check(QStringLiteral("floatscreens: unchanged wall keeps the rect exactly"),
                    remapRectToScreen(floating.geometry, saved.geometry, saved.geometry) == floating.geometry);
    }
    check.check(QStringLiteral("floatscreens: removed monitor does NOT resolve"), findMatchingScreen(saved, {other}) < 0);

    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(failures, "WORKSPACETEST: no scratch dir\n");
        std::fflush(failures);
        return 1;
    }
    const auto file = [&](const char* name) { return scratch.filePath(QString::fromLatin1(name)); };

    // Content hash.
    check.check(QStringLiteral("6 content-hash: same content -> equal blob"),
                serializeWorkspaceSnapshot(seed(QStringLiteral("A"), 1)) == serializeWorkspaceSnapshot(seed(QStringLiteral("A"), 1)));
    check.check(QStringLiteral("6 content-hash: real change -> different blob (never skipped)"),
                serializeWorkspaceSnapshot(seed(QStringLiteral("A"), 1)) != serializeWorkspaceSnapshot(seed(QStringLiteral("B"), 2)));

    // Start-up repair.
    {
        SettingsBatch ws(file("ws.ini"));
        check.check(QStringLiteral("1 first launch heals Clean"), recoverTornWorkspaceWrite(ws) == TornWriteOutcome::Clean);
    }
    {
        SettingsBatch t2(file("t2.ini"));
        commitSeed(t2, QStringLiteral("A"), 1);
        check.check(QStringLiteral("2 commit is durable + gens equal"),
                    dockState(t2) == "layout-A"
                        && t2.value(QStringLiteral("shell/wsWriteGen")) == t2.value(QStringLiteral("shell/wsCommitGen")));
        check.check(QStringLiteral("2 next launch reads Clean"), recoverTornWorkspaceWrite(t2) == TornWriteOutcome::Clean);
        check.check(QStringLiteral("2 values intact after heal"), dockState(t2) == "layout-A");
        commitSeed(t2, QStringLiteral("A"), 1);
        check.check(QStringLiteral("3 re-heal of a good workspace is Clean (idempotent)"),
                    recoverTornWorkspaceWrite(t2) == TornWriteOutcome::Clean);
    }
    {
        SettingsBatch t4(file("t4.ini"));
        commitSeed(t4, QStringLiteral("A"), 1);
        t4.setValue(QStringLiteral("shell/wsWriteGen"), 2);
        t4.setValue(QStringLiteral("shell/dockState"), QByteArray("layout-TORN"));
        t4.setValue(QStringLiteral("foo"), 999);
        t4.sync();
        check.check(QStringLiteral("4 torn write detected + Healed"), recoverTornWorkspaceWrite(t4) == TornWriteOutcome::Healed);
        check.check(QStringLiteral("4 layout rolled back to last good"), dockState(t4) == "layout-A");
        check.check(QStringLiteral("4 partial key rolled back too"), t4.value(QStringLiteral("foo")).toInt() == 1);
        check.check(QStringLiteral("4 guard consistent after heal (next launch Clean)"),
                    recoverTornWorkspaceWrite(t4) == TornWriteOutcome::Clean);
    }
    {
        SettingsBatch t5(file("t5.ini"));
        t5.setValue(QStringLiteral("shell/wsWriteGen"), 1);
        t5.setValue(QStringLiteral("shell/workspaceVersion"), 3);
        t5.setValue(QStringLiteral("shell/dockState"), QByteArray("layout-PARTIAL"));
        t5.sync();
        check.check(QStringLiteral("5 torn first write -> ResetToDefault"),
                    recoverTornWorkspaceWrite(t5) == TornWriteOutcome::ResetToDefault);
        check.check(QStringLiteral("5 version key stripped (restore falls to first-launch)"),
                    !t5.contains(QStringLiteral("shell/workspaceVersion")));
        check.check(QStringLiteral("5 partial layout key stripped"), !t5.contains(QStringLiteral("shell/dockState")));
    }
    {
        SettingsBatch t7(file("t7.ini"));
        commitSeed(t7, QStringLiteral("A"), 1);
        check.check(QStringLiteral("7 backup taken before reset"),
                    backupWorkspaceBeforeVersionChange(t7, QStringLiteral("wsbak"), 2, 3));
        check.check(QStringLiteral("7 hasBackup reports the backup"), hasWorkspaceBackup(t7, QStringLiteral("wsbak")));
        commitSeed(t7, QStringLiteral("DEFAULT"), 0);
        check.check(QStringLiteral("7 live layout was reset to default"), dockState(t7) == "layout-DEFAULT");
        check.check(QStringLiteral("7 restoreBackup restored keys"), restoreWorkspaceBackup(t7, QStringLiteral("wsbak")) >= 1);
        check.check(QStringLiteral("7 customer layout recovered"), dockState(t7) == "layout-A");
        check.check(QStringLiteral("7 guard clean after restore (next launch loads it)"),
                    recoverTornWorkspaceWrite(t7) == TornWriteOutcome::Clean);
    }
    {
        SettingsBatch t8(file("t8.ini"));
        commitSeed(t8, QStringLiteral("A"), 1);
        clearWorkspaceCommitMarkers(t8);
        t8.setValue(QStringLiteral("shell/wsWriteGen"), 1);
        t8.setValue(QStringLiteral("shell/dockState"), QByteArray("layout-PARTIAL"));
        t8.setValue(QStringLiteral("shell/workspaceVersion"), 3);
        t8.sync();
        check.check(QStringLiteral("8 post-reset torn write -> ResetToDefault (no resurrection)"),
                    recoverTornWorkspaceWrite(t8) == TornWriteOutcome::ResetToDefault);
    }

    // Export.
    {
        SettingsBatch source(file("wsx_src.ini"));
        writeRichWorkspace(source);
    }
    SettingsBatch source(file("wsx_src.ini"));
    const QJsonObject exported = exportWorkspaceJson(source, QStringLiteral("1.9.46"));
    const QJsonObject keys = exported.value(QStringLiteral("keys")).toObject();
    check.check(QStringLiteral("9 secret token NOT exported"), !keys.contains(QLatin1String(kSessionKey)));
    check.check(QStringLiteral("9 boot sentinel NOT exported"), !keys.contains(QStringLiteral("boot/in_progress")));
    check.check(QStringLiteral("9 machine GPU verdict NOT exported"), !keys.contains(QStringLiteral("render/gpu_init_crashed")));
    check.check(QStringLiteral("9 eula acceptance NOT exported"), !keys.contains(QStringLiteral("eula/acceptedVersion")));
    check.check(QStringLiteral("9 rich workspace fully captured (>=17 portable keys)"), keys.size() >= 17);
    const QJsonObject document =
        QJsonDocument::fromJson(QJsonDocument(exported).toJson(QJsonDocument::Indented)).object();

    // Import.
    SettingsBatch destination(file("wsx_dst.ini"));
    destination.setValue(QStringLiteral("workspace/open_panels"), QStringList{QStringLiteral("STALE_LEFTOVER")});
    destination.setValue(QStringLiteral("chart/symbol"), QStringLiteral("STALE"));
    destination.setValue(QLatin1String(kSessionKey), QLatin1String(kPresentToken));
    destination.sync();
    const int applied = importWorkspaceJson(destination, document);
    destination.sync();
    const QJsonObject travelled = document.value(QStringLiteral("keys")).toObject();
    int importable = 0;
    for (auto it = travelled.begin(); it != travelled.end(); ++it)
        importable += isImportableWorkspaceKey(it.key()) ? 1 : 0;
    check.check(QStringLiteral("10 import applied every exported key"), importable > 0 && applied == importable);
    check.check(QStringLiteral("10 BYTE-FAITHFUL: src portable == dst portable"),
                importableBytes(source) == importableBytes(destination));
    check.check(QStringLiteral("10 QStringList ledger survived (open_panels)"),
                destination.value(QStringLiteral("workspace/open_panels")).toStringList()
                    == QStringList({QStringLiteral("tpoV2"), QStringLiteral("domV2"), QStringLiteral("alerts"),
                                    QStringLiteral("newsFeed")}));
    check.check(QStringLiteral("10 QByteArray blob survived (dockState, incl. NUL + high bytes)"),
                destination.value(QStringLiteral("shell/dockState")).toByteArray() == kDockBlob);
    // Sound and voice keys are not imported: their types must survive in the file itself.
    const QVariant voice = decodeWorkspaceValue(travelled.value(QStringLiteral("voice/enabled")).toString());
    check.check(QStringLiteral("10 bool survived (voice/enabled=false)"),
                voice.isValid() && voice.typeId() == QMetaType::Bool && !voice.toBool());
    const QVariant volume = decodeWorkspaceValue(travelled.value(QStringLiteral("audio/master_volume")).toString());
    check.check(QStringLiteral("10 double survived (audio/master_volume)"),
                volume.isValid() && std::abs(volume.toDouble() - 0.65) < 1e-9);
    check.check(QStringLiteral("11 stale-only portable key wiped (absent from file \u2192 removed)"),
                !destination.contains(QStringLiteral("chart/symbol")));
    check.check(QStringLiteral("11 overwritten key holds the file value, not the stale one"),
                !destination.value(QStringLiteral("workspace/open_panels")).toStringList().contains(QStringLiteral("STALE_LEFTOVER")));
    check.check(QStringLiteral("12 pre-existing sign-in token preserved across import"),
                destination.value(QLatin1String(kSessionKey)).toString() == QLatin1String(kPresentToken));

    // Hostile import.
    {
        SettingsBatch hostile(file("wsx_hostile.ini"));
        hostile.setValue(QLatin1String(kSessionKey), QLatin1String(kRealToken));
        hostile.sync();
        const QJsonObject attack{
            {QStringLiteral("_format"), QLatin1String(kWorkspaceFormatTag)},
            {QStringLiteral("keys"),
             QJsonObject{{QLatin1String(kSessionKey), encodeWorkspaceValue(QString::fromLatin1(kHostileToken))},
                         {QStringLiteral("chart/symbol"), encodeWorkspaceValue(QStringLiteral("NQ"))}}}};
        importWorkspaceJson(hostile, attack);
        hostile.sync();
        check.check(QStringLiteral("12 hostile file cannot inject an auth token"),
                    hostile.value(QLatin1String(kSessionKey)).toString() == QLatin1String(kRealToken));
        check.check(QStringLiteral("12 hostile file's benign key still applied"),
                    hostile.value(QStringLiteral("chart/symbol")).toString() == QLatin1String("NQ"));
    }

    // Opening layout.
    check.check(QStringLiteral("13 default opening preset is a shipped preset"),
                isKnownOpeningPreset(QLatin1String(kDefaultOpeningPreset)));
    check.check(QStringLiteral("13 the legacy fallback still exists"), isKnownOpeningPreset(QStringLiteral("one-screen")));
    {
        SettingsBatch opening(file("opening.ini"));
        check.check(QStringLiteral("14 absent setting resolves to the opening duza"),
                    openingPresetSetting(opening) == QLatin1String(kDefaultOpeningPreset));
        setOpeningPreset(opening, QString());
        check.check(QStringLiteral("15 empty setting = restore my last layout"), openingPresetSetting(opening).isEmpty());
        check.check(QStringLiteral("15 \u2026and fixedLayoutActive says so"), !fixedLayoutActive(opening));
        setOpeningPreset(opening, QStringLiteral("veltrane"));
        check.check(QStringLiteral("15 a chosen preset resolves to itself"),
                    openingPresetSetting(opening) == QLatin1String("veltrane"));
        setOpeningPreset(opening, QStringLiteral("no-such-preset-9000"));
        check.check(QStringLiteral("16 unknown id falls back to the default, never through"),
                    openingPresetSetting(opening) == QLatin1String(kDefaultOpeningPreset));
        setOpeningPreset(opening, QStringLiteral("   "));
        check.check(QStringLiteral("16 whitespace-only id = restore my last layout"), openingPresetSetting(opening).isEmpty());
    }
    check.check(QStringLiteral("18 opening-layout key is portable"), isPortableWorkspaceKey(QStringLiteral("shell/opening_preset")));
    return finish("WORKSPACETEST", check, passes);
}

} // namespace veltrane
