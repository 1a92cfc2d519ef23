#include "app/HarnessModes.h"

#include "app/TimedApplication.h"
#include "app/FootprintFixture.h"
#include "alerts/AlertStudySelfTest.h"
#include "alerts/BookAlertSelfTest.h"
#include "brokers/AlpacaSession.h"
#include "brokers/MtBridgeSession.h"
#include "brokers/OandaSession.h"
#include "charts/StudyVersionSelfTest.h"
#include "brokers/CryptoDepthAggregator.h"
#include "brokers/CryptoDepthVenueSelfTest.h"
#include "brokers/CryptoExchangeSigning.h"
#include "brokers/CryptoOrderRequest.h"
#include "fix/FixSession.h"
#include "localfeed/LocalFeedSelfTest.h"
#include "selftest/AliveLayerShotMode.h"
#include "selftest/BrokerGateSelfTest.h"
#include "selftest/ArabicShapeMode.h"
#include "selftest/ChartGridShotMode.h"
#include "selftest/ChartPollMode.h"
#include "selftest/ChatStreamMode.h"
#include "selftest/ConfluenceMode.h"
#include "selftest/DockStateModes.h"
#include "selftest/DomHonestySelfTest.h"
#include "selftest/DomShotMode.h"
#include "selftest/DomFollowSelfTest.h"
#include "selftest/FlattenSelfTest.h"
#include "selftest/FleetTestMode.h"
#include "selftest/GexShotMode.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/HeatPodWorkspaceTests.h"
#include "selftest/IngestBenchMode.h"
#include "selftest/JournalArchiveMode.h"
#include "selftest/JournalStoreMode.h"
#include "selftest/KeyboardTradeSelfTest.h"
#include "selftest/LazyDockMode.h"
#include "selftest/LeakSoakMode.h"
#include "selftest/MacdShotMode.h"
#include "selftest/Mag7FootprintMode.h"
#include "selftest/MidiDeckSelfTest.h"
#include "selftest/MinimalMode.h"
#include "selftest/ModifySelfTest.h"
#include "selftest/OrderManagementSelfTests.h"
#include "selftest/PanelResolveMode.h"
#include "selftest/PanelShotMode.h"
#include "selftest/PopupI18nMode.h"
#include "selftest/PresenceMode.h"
#include "selftest/PresetShotMode.h"
#include "selftest/PresetWorkspaceMode.h"
#include "selftest/ProfileShotModes.h"
#include "selftest/RiskLockSelfTest.h"
#include "selftest/TableCopySelfTest.h"
#include "selftest/TradeBusSelfTest.h"
#include "selftest/TradeMarkSelfTest.h"
#include "selftest/TrendArchitectShotMode.h"
#include "selftest/VitalsMode.h"
#include "selftest/VitalsWireMode.h"
#include "selftest/WatchFolderMode.h"
#include "services/AuthManager.h"
#include "services/CrashStoreSelfTest.h"
#include "services/CredentialStore.h"
#include "studies/PluginSelfTests.h"
#include "studies/StudySelfTests.h"
#include "ui/GpuCaps.h"

#include <QFile>

#include <cstdio>

namespace veltrane {

namespace {

// Before the logger and the crash handlers: it empties the ring and writes a dump itself.
int runCrashStoreSelfTestMode(const ModeRun&)
{
    return crashStoreSelfTest(crashStoreSelfTestFolder()) == 0 ? 0 : 1;
}

// The report goes to standard error whole; the exit code says whether every check passed.
int reportSelfTest(bool (*selfTest)(QString*))
{
    QString report;
    const bool passed = selfTest(&report);
    const QByteArray text = report.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    return passed ? 0 : 1;
}

// The bridge's report goes to standard error and, when the selector's value names a file
// (anything but empty or "1"), to that file too; a file that cannot be written is passed over.
int runMtBridgeSelfTestMode(const ModeRun& run)
{
    QString report;
    const bool passed = MtBridgeSession::runSelfTest(&report);
    const QByteArray text = report.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    if (!run.selectorValue.isEmpty() && run.selectorValue != QLatin1String("1")) {
        QFile file(run.selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }
    return passed ? 0 : 1;
}

int runOandaSelfTestMode(const ModeRun&)
{
    return reportSelfTest([](QString* report) { return runOandaOrderShapeSelfTest(*report); });
}

// 1 on a machine without a hardware GPU: the report's "hardwareGpu : no" says why.
int runGpuCapsSelfTestMode(const ModeRun&)
{
    return reportSelfTest([](QString* report) { return printGpuCapabilityReport(*report); });
}

// The probe goes through the fallback file under the data folder and the default settings
// store: the sandbox and a throw-away store keep both away from the user's own.
int runAuthFallbackMode(const ModeRun& run)
{
    const TemporarySettingsSandbox settings;
    enterHarnessSandbox(&run.app, QStringLiteral("authfallback"));
    const bool passed = settings.isActive() && authFallbackSelfTest();
    std::fprintf(stderr, "authfallback: %s — token round-trips obfuscated through the Wine fallback store\n",
                 passed ? "PASS" : "FAIL");
    std::fflush(stderr);
    return passed ? 0 : 1;
}

int runBracketSelfTestMode(const ModeRun&)
{
    return bracketSelfTest();
}

int runHedgeModeSelfTestMode(const ModeRun&)
{
    return hedgeModeSelfTest();
}

int runTrailGateSelfTestMode(const ModeRun&)
{
    return trailGateSelfTest();
}

int runFixSeqSelfTestMode(const ModeRun&)
{
    return reportSelfTest(&FixSession::runSeqReframeSelfTest);
}

int runCryptoAggregatorSelfTestMode(const ModeRun&)
{
    return reportSelfTest(&runCryptoAggregatorSelfTest);
}

int runCryptoDepthSelfTestMode(const ModeRun&)
{
    return reportSelfTest(&runCryptoDepthVenueSelfTest);
}

int runSignerSelfTestMode(const ModeRun&)
{
    return reportSelfTest(&runSignerSelfTest);
}

int runCryptoOrderTestMode(const ModeRun&)
{
    return reportSelfTest(&runCryptoOrderShapeSelfTest);
}

int runAlpacaSelfTestMode(const ModeRun&)
{
    return reportSelfTest([](QString* report) { return runAlpacaOrderShapeSelfTest(*report); });
}

int runStudySelfTestMode(const ModeRun&)
{
    return studies::runStudySelfTest();
}

int runStudyMembersTestMode(const ModeRun&)
{
    return studies::runStudyMembersTest();
}

int runStudyVersionTestMode(const ModeRun&)
{
    return runStudyVersionTest();
}

int runAlertStudyTestMode(const ModeRun&)
{
    return runAlertStudySelfTest();
}

int runBookAlertTestMode(const ModeRun&)
{
    return runBookAlertSelfTest();
}

int runLocalFeedSelfTestMode(const ModeRun&)
{
    return runLocalFeedSelfTest();
}

int runTradeBusTestMode(const ModeRun&)
{
    return tradeBusSelfTest();
}

int runModifyTestMode(const ModeRun&)
{
    return modifySelfTest();
}

int runFlattenTestMode(const ModeRun&)
{
    return flattenSelfTest();
}

int runDomFollowTestMode(const ModeRun& run)
{
    return domFollowSelfTest(run.selectorValue);
}

int runMidiDeckTestMode(const ModeRun&)
{
    return midiDeckSelfTest();
}

int runTableCopyTestMode(const ModeRun& run)
{
    return tableCopySelfTest(run.selectorValue);
}

int runLeakSoakMode(const ModeRun& run)
{
    return runLeakSoak(run.selectorValue);
}

int runHeatPodTestMode(const ModeRun&)
{
    return runHeatPodTest();
}

// Every settings file it touches lies in its own scratch folder.
int runWorkspaceTestMode(const ModeRun&)
{
    return runWorkspaceTest();
}

// The selector's value names the two builds, "v1;v2".
int runPluginTestMode(const ModeRun& run)
{
    return studies::runPluginSelfTest(run.selectorValue, stderr);
}

int runStudyMarketTestMode(const ModeRun&)
{
    return studies::runStudyMarketSelfTest(stderr);
}

// The selector's value is the picture's path.
int runPanelShot(const ModeRun& run)
{
    return runPanelShotMode(&run.app, run.selectorValue);
}

int runChatStream(const ModeRun& run)
{
    return runChatStreamMode(&run.app);
}

// The selector's value is the preset's id.
int runPresetWorkspace(const ModeRun& run)
{
    return runPresetWorkspaceMode(&run.app, run.selectorValue);
}

// The selector's value is the picture's path.
int runAliveLayerShot(const ModeRun& run)
{
    return runAliveLayerShotMode(run.selectorValue);
}

int runChartGridShot(const ModeRun& run)
{
    return runChartGridShotMode(&run.app, run.selectorValue, qEnvironmentVariable("VELTRANE_CHARTGRIDSHOT_TEMPLATE"));
}

int runPresetShot(const ModeRun& run)
{
    return runPresetShotMode(&run.app, run.selectorValue);
}

// Set, even empty, VELTRANE_GEXSHOT_STATUS replaces the walls by its text.
int runGexShot(const ModeRun& run)
{
    const QString status = qEnvironmentVariableIsSet("VELTRANE_GEXSHOT_STATUS")
                               ? qEnvironmentVariable("VELTRANE_GEXSHOT_STATUS", QStringLiteral(""))
                               : QString();
    return runGexShotMode(&run.app, run.selectorValue, status);
}

int runTrendArchitectShot(const ModeRun& run)
{
    return runTrendArchitectShotMode(run.selectorValue);
}

// The selector's value names a log file when it holds a slash or backslash.
int runFleetTest(const ModeRun& run)
{
    return runFleetTestMode(&run.app, run.selectorValue);
}

// The selector's value is the chart payload file.
int runIngestBench(const ModeRun& run)
{
    return runIngestBenchMode(&run.app, run.selectorValue);
}

int runMacdShot(const ModeRun& run)
{
    return runMacdShotMode(&run.app, run.selectorValue);
}

// The selector's value is the dock-state file's path.
int runDockSan(const ModeRun& run)
{
    return runDockSanMode(run.selectorValue);
}

int runDockRename(const ModeRun&)
{
    return runDockRenameMode();
}

int runLazyDock(const ModeRun& run)
{
    return runLazyDockMode(&run.app);
}

// A value that is a path receives the check lines too.
int runMag7Footprint(const ModeRun& run)
{
    return runMag7FootprintMode(run.selectorValue);
}

int runPanelResolve(const ModeRun&)
{
    return runPanelResolveMode();
}

int runMinimalTest(const ModeRun& run)
{
    return runMinimalTestMode(&run.app);
}

int runArabicShape(const ModeRun&)
{
    return runArabicShapeMode();
}

int runPopupI18n(const ModeRun& run)
{
    return runPopupI18nMode(&run.app);
}

int runPresenceTest(const ModeRun&)
{
    return runPresenceTestMode();
}

constexpr HarnessMode kHarnessModes[] = {
    {"VELTRANE_SIGNER_SELFTEST", nullptr, ModeGroup::Early, runSignerSelfTestMode},
    {kCryptoAggregatorSelfTestVariable, nullptr, ModeGroup::Early, runCryptoAggregatorSelfTestMode},
    {kCryptoDepthSelfTestVariable, nullptr, ModeGroup::Early, runCryptoDepthSelfTestMode},
    {"VELTRANE_CRYPTOORDERTEST", nullptr, ModeGroup::Early, runCryptoOrderTestMode},
    {"VELTRANE_MTBRIDGE_SELFTEST", nullptr, ModeGroup::Early, runMtBridgeSelfTestMode},
    {"VELTRANE_BRACKETR_SELFTEST", nullptr, ModeGroup::Early, runBracketSelfTestMode},
    {"VELTRANE_HEDGEMODE_SELFTEST", nullptr, ModeGroup::Early, runHedgeModeSelfTestMode},
    {"VELTRANE_TRAILGATE_SELFTEST", nullptr, ModeGroup::Early, runTrailGateSelfTestMode},
    {"VELTRANE_OANDA_SELFTEST", nullptr, ModeGroup::Early, runOandaSelfTestMode},
    {"VELTRANE_ALPACA_SELFTEST", nullptr, ModeGroup::Early, runAlpacaSelfTestMode},
    {"VELTRANE_FIXSEQ_SELFTEST", nullptr, ModeGroup::Early, runFixSeqSelfTestMode},
    {"VELTRANE_GPUCAPS_SELFTEST", nullptr, ModeGroup::Early, runGpuCapsSelfTestMode},
    {"VELTRANE_CRASHSTORE_SELFTEST", nullptr, ModeGroup::Early, runCrashStoreSelfTestMode},
    {"VELTRANE_SFXBUNDLE", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_AUTHFALLBACK", nullptr, ModeGroup::Early, runAuthFallbackMode},
    {"VELTRANE_VOICEPACKTEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_VOICEPACKLIVETEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_CHARTPOLLTEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runChartPollChecks(stderr); }},
    {"VELTRANE_CONFLUENCETEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runConfluenceChecks(stderr); }},
    {"VELTRANE_VITALSTEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runVitalsChecks(stderr); }},
    {"VELTRANE_VITALSWIRETEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runVitalsWireChecks(&run.app, stderr); }},
    {"VELTRANE_JOURNALVOICETEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_GEXEXPTEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_EDGARSHEETTEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_CALLOUTLOGTEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_IPSIMPORTTEST", nullptr, ModeGroup::Early, nullptr},
    {"VELTRANE_CONNECTIONSSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHATSHOT", nullptr, ModeGroup::Main, nullptr},
    {kPanelShotSelector, nullptr, ModeGroup::Main, runPanelShot},
    // Read by the panel shot itself: it writes the catalogue's ids instead of a picture.
    {"VELTRANE_PANELSHOT_LIST", nullptr, ModeGroup::Main, runPanelShot, kPanelShotSelector},
    {"VELTRANE_FREDSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_MACROSHEETSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SECTORSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SOUNDLABSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_COMMANDERSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SESSIONLOGTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_FILMNOTETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CONTRACTSPECSSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CODEXSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHARTV3SHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHARTV3SHOT_ZOOMCYCLE", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_CLICKSTORM", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_CLEARALL", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_GESTUREGATE", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_DRAWINGGATE", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_EXPORT", nullptr, ModeGroup::Main, nullptr, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_MACDSHOT", nullptr, ModeGroup::Main, runMacdShot},
    {"VELTRANE_ALIVELAYERSHOT", nullptr, ModeGroup::Main, runAliveLayerShot},
    {"VELTRANE_TRENDARCHITECTSHOT", nullptr, ModeGroup::Main, runTrendArchitectShot},
    {"VELTRANE_STUDYTEST", nullptr, ModeGroup::Main, runStudySelfTestMode},
    {"VELTRANE_STUDYMEMBERS", nullptr, ModeGroup::Main, runStudyMembersTestMode},
    {"VELTRANE_STUDYVERTEST", nullptr, ModeGroup::Main, runStudyVersionTestMode},
    {"VELTRANE_ALERTSTUDYTEST", nullptr, ModeGroup::Main, runAlertStudyTestMode},
    {"VELTRANE_LOCALFEEDTEST", nullptr, ModeGroup::Main, runLocalFeedSelfTestMode},
    {"VELTRANE_BOOKALERTTEST", nullptr, ModeGroup::Main, runBookAlertTestMode},
    {"VELTRANE_HEATPODTEST", nullptr, ModeGroup::Main, runHeatPodTestMode},
    {"VELTRANE_WORKSPACETEST", nullptr, ModeGroup::Main, runWorkspaceTestMode},
    {"VELTRANE_PLUGINTEST", nullptr, ModeGroup::Main, runPluginTestMode},
    {"VELTRANE_STUDYMKTTEST", nullptr, ModeGroup::Main, runStudyMarketTestMode},
    {"VELTRANE_LEVELSSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHARTGRIDSHOT", nullptr, ModeGroup::Main, runChartGridShot},
    {"VELTRANE_FLEETTEST", nullptr, ModeGroup::Main, runFleetTest},
    {"VELTRANE_TOMBSTONETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHARTOPENTEST", nullptr, ModeGroup::Main, nullptr},
    {kDockSanSelector, nullptr, ModeGroup::Main, runDockSan},
    {kDockRenameSelector, nullptr, ModeGroup::Main, runDockRename},
    {kLazyDockSelector, nullptr, ModeGroup::Main, runLazyDock},
    {kChatStreamSelector, nullptr, ModeGroup::Main, runChatStream},
    {kPresetWorkspaceSelector, nullptr, ModeGroup::Main, runPresetWorkspace},
    {"VELTRANE_GEXLIVE", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_BLACKBOX", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_GEXSHOT", nullptr, ModeGroup::Main, runGexShot},
    {"VELTRANE_GEXPROFILESHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PRESETSHOT", nullptr, ModeGroup::Main, runPresetShot},
    {"VELTRANE_LEVELSCORECARDSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_GPU_SMOKE", "VELTRANE_GPUPARITY", ModeGroup::Main, nullptr},
    {"VELTRANE_INGEST_BENCH", nullptr, ModeGroup::Main, runIngestBench},
    {"VELTRANE_WALLBOARDSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_MARQUEESHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SPOTLIGHTSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_DOMLOADTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_TRADEBUS_TEST", nullptr, ModeGroup::Main, runTradeBusTestMode},
    {"VELTRANE_RISKLOCKSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_DIALOGSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PNLSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_MODIFYTEST", nullptr, ModeGroup::Main, runModifyTestMode},
    {"VELTRANE_FLATTENTEST", nullptr, ModeGroup::Main, runFlattenTestMode},
    {"VELTRANE_JOURNALTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runJournalStoreChecks(&run.app, stderr); }},
    {"VELTRANE_JOURNALARCHIVETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runJournalArchiveChecks(&run.app, stderr); }},
    {"VELTRANE_WATCHFOLDER", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWatchFolderChecks(&run.app, stderr); }},
    {"VELTRANE_SIGCHECKTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_WSAUTHTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEVELALERTTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CLASSICMIGRATETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_DRAWINGTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_BOOTSENTINELTEST", nullptr, ModeGroup::Main, nullptr},
    {kMinimalTestSelector, nullptr, ModeGroup::Main, runMinimalTest},
    {kPresenceTestSelector, nullptr, ModeGroup::Main, runPresenceTest},
    {"VELTRANE_DOMFOLLOWTEST", nullptr, ModeGroup::Main, runDomFollowTestMode},
    {"VELTRANE_DOMHONESTYTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return domHonestySelfTest(); }},
    {"VELTRANE_TABLECOPYTEST", nullptr, ModeGroup::Main, runTableCopyTestMode},
    {"VELTRANE_MIDIDECKTEST", nullptr, ModeGroup::Main, runMidiDeckTestMode},
    {"VELTRANE_AUTODESKTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_RISKLOCKTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return riskLockSelfTest(&run.app, run.selectorValue); }},
    {"VELTRANE_BROKERGATETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return brokerGateSelfTest(&run.app, run.selectorValue); }},
    {"VELTRANE_TRADEMARKTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return tradeMarkSelfTest(run.selectorValue); }},
    {"VELTRANE_KBTRADETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return keyboardTradeSelfTest(run.selectorValue); }},
    {"VELTRANE_PERFPANEL_TEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_TICKGLASSTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_KEYGLASSTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PREFSFILTERTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PANELGATETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_AUDIORETRYTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEAKSOAK", nullptr, ModeGroup::Main, runLeakSoakMode},
    {"VELTRANE_DOMSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return domShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_TPOSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return tpoShotMode(run.selectorValue, tpoHistoryFixture()); }},
    {"VELTRANE_FPSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return footprintShotMode(run.selectorValue, tpoHistoryFixture()); }},
    {"VELTRANE_REPLAYTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_GAMEFILMSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_JOURNALSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PLAYBOOKEDGESHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_REPORTCARDSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PACKETSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PLAYBOOKSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_IMPORTTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_WALLTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEVELSTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEVELSCORETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEVELTOUCHTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOICETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOICEROUTERTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOICEASSISTANTTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SHIPWATCH", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_TAPECALLOUTSTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_TAPEREPLAY", nullptr, ModeGroup::Main, nullptr},
    {kMag7FootprintSelector, nullptr, ModeGroup::Main, runMag7Footprint},
    {kPanelResolveSelector, nullptr, ModeGroup::Main, runPanelResolve},
    {"VELTRANE_FILLCLIP", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_FILLSEAM", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_MECHTAGS", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_FILLBOARDTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_RETRADETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PATTERNMEMORYTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_GEXPROJTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_HEDGETAPETEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_EVALGYMTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_EVALWINDOWTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_WINDTUNNELTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CLIPEXPORTTEST", nullptr, ModeGroup::Main, nullptr},
    {kArabicShapeSelector, nullptr, ModeGroup::Main, runArabicShape},
    {kPopupI18nSelector, nullptr, ModeGroup::Main, runPopupI18n},
    {"VELTRANE_WINDTUNNELSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOLTERMSHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SECTORTRACESHOT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_PLANREPLAYTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_FILLQUALITYTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_EXITEFFTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SYMSEARCHTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_LEVELSEXPECT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_AUDIOWIRE", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_CHATTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SQUAWKTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOICECONCAT", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_VOICEMODELSYNCTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_ASRMODELSYNCTEST", nullptr, ModeGroup::Main, nullptr},
    {"VELTRANE_SPLASHSHOT", nullptr, ModeGroup::Late, nullptr},
};

bool selectorSet(const char* name)
{
    return name && qEnvironmentVariableIsSet(name);
}

} // namespace

std::span<const HarnessMode> harnessModes()
{
    return kHarnessModes;
}

std::optional<SelectedMode> selectedHarnessMode(ModeGroup group)
{
    for (const HarnessMode& mode : kHarnessModes) {
        if (mode.group != group || mode.insideOf)
            continue;
        for (const char* name : {mode.selector, mode.alternateSelector}) {
            if (selectorSet(name))
                return SelectedMode{&mode, QString::fromLatin1(name)};
        }
    }
    return std::nullopt;
}

int runHarnessMode(const SelectedMode& selected, TimedApplication& app)
{
    if (!selected.mode || !selected.mode->run) {
        std::fprintf(stderr, "%s%s — this terminal has no such mode, nothing was checked\n",
                     selected.selector.toLatin1().constData(), kModeNotBuiltMarker);
        std::fflush(stderr);
        return kModeNotBuiltExitCode;
    }
    // No mode may sign in with, refresh or overwrite the user's own stored tokens.
    setKeychainSealedForHarness(true);
    const ModeRun run{app, selected.selector, qEnvironmentVariable(selected.selector.toLatin1().constData())};
    return selected.mode->run(run);
}

std::optional<int> dispatchHarnessMode(ModeGroup group, TimedApplication& app)
{
    const std::optional<SelectedMode> selected = selectedHarnessMode(group);
    if (!selected)
        return std::nullopt;
    return runHarnessMode(*selected, app);
}

} // namespace veltrane
