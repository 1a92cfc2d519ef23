/*
 * Picks a test, picture or benchmark mode by environment variable and returns its exit code.
 * dispatchHarnessMode() asks selectedHarnessMode() for the first row of the constant table that
 * belongs to the wanted group and whose variable is set, then runHarnessMode() seals the stored
 * sign-in tokens, reads the variable's value and calls the row's function. The small wrappers
 * above the table fit one ModeRun to the arguments of each check, and reportSelfTest() serves the
 * checks that fill a text report. Nothing is remembered between calls, so the order of the rows
 * alone decides which mode wins when several variables are set.
 */
#include "app/HarnessModes.h"

#include "app/BootSentinelMode.h"
#include "app/TimedApplication.h"
#include "app/FootprintFixture.h"
#include "alerts/AlertStudySelfTest.h"
#include "alerts/BookAlertSelfTest.h"
#include "brokers/AlpacaSession.h"
#include "brokers/MtBridgeSession.h"
#include "brokers/OandaSession.h"
#include "charts/ChartBuildJob.h"
#include "charts/StudyVersionSelfTest.h"
#include "brokers/CryptoDepthAggregator.h"
#include "brokers/CryptoDepthVenueSelfTest.h"
#include "brokers/CryptoExchangeSigning.h"
#include "brokers/CryptoOrderRequest.h"
#include "fix/FixSession.h"
#include "localfeed/LocalFeedSelfTest.h"
#include "selftest/AliveLayerShotMode.h"
#include "selftest/AnimatedPanelShots.h"
#include "selftest/BrokerGateSelfTest.h"
#include "selftest/ArabicShapeMode.h"
#include "selftest/BlackBoxMode.h"
#include "selftest/ChartGridShotMode.h"
#include "selftest/ChartPollMode.h"
#include "selftest/CalloutLogMode.h"
#include "selftest/ChartOpenMode.h"
#include "selftest/ChartV3ShotMode.h"
#include "selftest/ChatShotMode.h"
#include "selftest/ChatStreamMode.h"
#include "selftest/ChatTestMode.h"
#include "selftest/ClassicMigrateMode.h"
#include "selftest/ClipExportMode.h"
#include "selftest/ClipVoiceConcatMode.h"
#include "selftest/CodexShotMode.h"
#include "selftest/CommanderShotMode.h"
#include "selftest/ConfluenceMode.h"
#include "selftest/ConnectionsShotMode.h"
#include "selftest/ContractTermsShot.h"
#include "selftest/DockStateModes.h"
#include "selftest/DomHonestySelfTest.h"
#include "selftest/DomLoadTestMode.h"
#include "selftest/DomShotMode.h"
#include "selftest/DomFollowSelfTest.h"
#include "selftest/DrawingUndoMode.h"
#include "selftest/EdgarSheetMode.h"
#include "selftest/EvalRulesMode.h"
#include "selftest/EvalWindowMode.h"
#include "selftest/FillArithmeticModes.h"
#include "selftest/FillBoardMode.h"
#include "selftest/FlattenSelfTest.h"
#include "selftest/FredShotMode.h"
#include "selftest/FleetTestMode.h"
#include "selftest/GameFilmShotMode.h"
#include "selftest/GammaProjectionMode.h"
#include "selftest/GexExpiryMode.h"
#include "selftest/GexLiveMode.h"
#include "selftest/GexProfileShotMode.h"
#include "selftest/GexShotMode.h"
#include "selftest/GpuParityMode.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/HedgeTapeMode.h"
#include "selftest/HeatPodWorkspaceTests.h"
#include "selftest/ImportTestMode.h"
#include "selftest/IngestBenchMode.h"
#include "selftest/IpsImportMode.h"
#include "selftest/JournalArchiveMode.h"
#include "selftest/JournalShotMode.h"
#include "selftest/JournalStoreMode.h"
#include "selftest/JournalVoiceMode.h"
#include "selftest/KeyGlassMode.h"
#include "selftest/KeyboardTradeSelfTest.h"
#include "selftest/LazyDockMode.h"
#include "selftest/LinkedDocksShotMode.h"
#include "selftest/LevelAlertKeyMode.h"
#include "selftest/LevelTouchMode.h"
#include "selftest/LevelsStoreMode.h"
#include "selftest/LeakSoakMode.h"
#include "selftest/LevelScorecardShotMode.h"
#include "selftest/LevelsShotMode.h"
#include "selftest/MacroSheetShotMode.h"
#include "selftest/MacdShotMode.h"
#include "selftest/Mag7FootprintMode.h"
#include "selftest/MidiDeckSelfTest.h"
#include "selftest/MinimalMode.h"
#include "selftest/ModelSyncModes.h"
#include "selftest/ModifySelfTest.h"
#include "selftest/OrderManagementSelfTests.h"
#include "selftest/PacketShotMode.h"
#include "selftest/PanelCacheModes.h"
#include "selftest/PanelDialogShots.h"
#include "selftest/PanelResolveMode.h"
#include "selftest/PanelShotMode.h"
#include "selftest/PatternMemoryMode.h"
#include "selftest/PlaybookShotModes.h"
#include "selftest/PopupI18nMode.h"
#include "selftest/PrefsFilterMode.h"
#include "selftest/PresenceMode.h"
#include "selftest/PresetShotMode.h"
#include "selftest/PresetWorkspaceMode.h"
#include "selftest/ProfileShotModes.h"
#include "selftest/ReplayFeedMode.h"
#include "selftest/ReportCardShotMode.h"
#include "selftest/RetradeMode.h"
#include "selftest/AutoDeskSelfTest.h"
#include "selftest/RiskLockSelfTest.h"
#include "selftest/SectorShotMode.h"
#include "selftest/SessionRecordModes.h"
#include "selftest/SfxBundleMode.h"
#include "selftest/ShipWatchMode.h"
#include "selftest/SoundLabShotMode.h"
#include "selftest/SplashShotMode.h"
#include "selftest/SquawkTestMode.h"
#include "selftest/StreamFrameMode.h"
#include "selftest/SymbolSearchAudioModes.h"
#include "selftest/TableCopySelfTest.h"
#include "selftest/TapeCalloutsMode.h"
#include "selftest/TickGlassMode.h"
#include "selftest/TombstoneTestMode.h"
#include "selftest/UpdateSafetyMode.h"
#include "selftest/TradeBusSelfTest.h"
#include "selftest/TradeMarkSelfTest.h"
#include "selftest/TradeQualityModes.h"
#include "selftest/TrendArchitectShotMode.h"
#include "selftest/VoicePackModes.h"
#include "selftest/VitalsMode.h"
#include "selftest/VitalsWireMode.h"
#include "selftest/VoiceCommandModes.h"
#include "selftest/WallTestMode.h"
#include "selftest/WatchFolderMode.h"
#include "selftest/WindTunnelMode.h"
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
    // Whatever the test returns other than 0 is folded to 1: a result of 3 leaves as exit code 1,
    // and 0 stays 0. The run argument is unused, so the value of the selecting variable plays no
    // part here.
    return crashStoreSelfTest(crashStoreSelfTestFolder()) == 0 ? 0 : 1;
}

// The report goes to standard error whole; the exit code says whether every check passed.
int reportSelfTest(bool (*selfTest)(QString*))
{
    // Starts empty and is filled by the check. A check that adds nothing prints nothing, and then
    // the exit code is the only result.
    QString report;
    // The check has to finish before the text is taken, because toUtf8() copies what the report
    // holds at that moment. The address is that of a local, so it is never null here, and a check
    // must not keep it beyond the call.
    const bool passed = selfTest(&report);
    // Held in a named variable because constData() points into it and must stay valid through the
    // write. The length must come from here too, not from the report: a dash such as "—" is one
    // QChar but three bytes in UTF-8, so report.size() would cut the text short.
    const QByteArray text = report.toUtf8();
    // Written by length and not through a format string, so a percent sign or a zero byte in the
    // report goes out as it stands. The cast turns Qt's signed size into the unsigned one fwrite
    // takes; a size is never negative, so no value changes.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    // Pushes the text out before the result goes back to the caller, so the report does not depend
    // on how the process ends afterwards.
    std::fflush(stderr);
    // The sense turns round here: true, a pass, becomes 0, the exit code for success. Returning
    // the bool itself would report each pass as 1.
    return passed ? 0 : 1;
}

// The bridge's report goes to standard error and, when the selector's value names a file
// (anything but empty or "1"), to that file too; a file that cannot be written is passed over.
int runMtBridgeSelfTestMode(const ModeRun& run)
{
    // Does by hand what reportSelfTest() does, since that function hands back only the exit code
    // and the text is needed a second time for the file.
    QString report;
    const bool passed = MtBridgeSession::runSelfTest(&report);
    const QByteArray text = report.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    // Decides whether a file is wanted. An empty value or "1" prints to standard error only, while
    // "out.txt" also writes out.txt, relative to the working directory. Other short values count
    // as names too: "0" writes a file called 0 and does not switch the mode off.
    if (!run.selectorValue.isEmpty() && run.selectorValue != QLatin1String("1")) {
        QFile file(run.selectorValue);
        // Truncate drops what an earlier run left, so a shorter report has no old lines after its
        // end. The Text flag is not given, so the file gets the same bytes that were handed to
        // standard error. The QFile closes itself when the block ends.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }
    // Rests on the check alone. The outcome of the file write is not looked at, so a script that
    // needs the file has to test for it separately.
    return passed ? 0 : 1;
}

// For checks that take the report by reference and so do not fit reportSelfTest() directly.
int runOandaSelfTestMode(const ModeRun&)
{
    // The lambda only turns the pointer it is given into the reference the check wants. It must
    // capture nothing: only then does it convert to the plain function pointer reportSelfTest()
    // takes, and a capture would stop this line from compiling.
    return reportSelfTest([](QString* report) { return runOandaOrderShapeSelfTest(*report); });
}

// 1 on a machine without a hardware GPU: the report's "hardwareGpu : no" says why.
int runGpuCapsSelfTestMode(const ModeRun&)
{
    // A true from the capability report counts as a pass and becomes 0, by the same route as the
    // other checks. The lambda adapts pointer to reference.
    return reportSelfTest([](QString* report) { return printGpuCapabilityReport(*report); });
}

// The probe goes through the fallback file under the data folder and the default settings
// store: the sandbox and a throw-away store keep both away from the user's own.
int runAuthFallbackMode(const ModeRun& run)
{
    // Named so that it lives until the function returns and covers the whole check. An unnamed
    // temporary would be destroyed at the end of this line, before the check has started.
    const TemporarySettingsSandbox settings;
    // Has to stand before authFallbackSelfTest(), as does the settings object above. With either
    // one moved below the check, the probe would work on the user's own folder or settings.
    enterHarnessSandbox(&run.app, QStringLiteral("authfallback"));
    // The order of the two operands matters: if the throw-away settings store did not come up, &&
    // stops there and the check is not run at all, so nothing is written to the real store. That
    // case counts as failed, with exit code 1.
    const bool passed = settings.isActive() && authFallbackSelfTest();
    std::fprintf(stderr, "authfallback: %s — token round-trips obfuscated through the Wine fallback store\n",
                 passed ? "PASS" : "FAIL");
    std::fflush(stderr);
    // The same mapping as in reportSelfTest(), done here because this check returns a bool and
    // fills no report.
    return passed ? 0 : 1;
}

// One of the wrappers around a check that takes no report and returns its own result. They exist
// so that each check fits the one function type the table holds.
int runBracketSelfTestMode(const ModeRun&)
{
    // The result is handed on as it comes, with no mapping from pass to 0 as in reportSelfTest().
    // A check called this way must itself return 0 for success.
    return bracketSelfTest();
}

// The ModeRun parameter is unnamed because nothing in it is used. The variable only has to exist
// for the mode to start, so setting it to "0" starts it as well.
int runHedgeModeSelfTestMode(const ModeRun&)
{
    return hedgeModeSelfTest();
}

int runTrailGateSelfTestMode(const ModeRun&)
{
    return trailGateSelfTest();
}

// Needs no lambda, because the check already has the form reportSelfTest() expects.
int runFixSeqSelfTestMode(const ModeRun&)
{
    // The address of a class member fits an ordinary function pointer only because the member is
    // static. Made non-static, it would need an object and this line would no longer compile.
    return reportSelfTest(&FixSession::runSeqReframeSelfTest);
}

int runCryptoAggregatorSelfTestMode(const ModeRun&)
{
    // A free function taking QString* and returning bool goes in as it is. The depth, signer and
    // order checks below are passed the same way, so a change to the parameter of reportSelfTest()
    // touches all of them together with the lambdas.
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
    // The check takes a reference, hence the small lambda between it and reportSelfTest().
    return reportSelfTest([](QString* report) { return runAlpacaOrderShapeSelfTest(*report); });
}

int runStudySelfTestMode(const ModeRun&)
{
    // toStudyBar is handed over by address, so the test converts bars through the function it is
    // given. Changing the signature of toStudyBar means changing what the test accepts as well.
    return studies::runStudySelfTest(&toStudyBar);
}

int runStudyMembersTestMode(const ModeRun&)
{
    return studies::runStudyMembersTest();
}

int runStudyVersionTestMode(const ModeRun&)
{
    return runStudyVersionTest();
}

// From here on many wrappers only drop the ModeRun and return what the check returns. The meaning
// of the exit code is then set by the check and not by this code.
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
    // Passes the value on without reading it. The value is empty when the variable is set to
    // nothing, so the check has to cope with an empty string.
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
    // The value is not parsed or range-checked here; turning the text into anything else is left
    // to the called function.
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
    // The stream is an argument, so the check writes its lines where it is told to. The value goes
    // on unsplit, and taking it apart at the semicolon is the check's task.
    return studies::runPluginSelfTest(run.selectorValue, stderr);
}

int runStudyMarketTestMode(const ModeRun&)
{
    return studies::runStudyMarketSelfTest(stderr);
}

// The selector's value is the picture's path.
int runPanelShot(const ModeRun& run)
{
    // Serves two table rows, the panel shot's own and that of VELTRANE_PANELSHOT_LIST. The second
    // is marked as belonging to the first and is never selected by itself, so the value passed
    // here is that of the panel shot's variable.
    return runPanelShotMode(&run.app, run.selectorValue);
}

int runChatStream(const ModeRun& run)
{
    // The mode borrows the application object that the caller passed to runHarnessMode(). No
    // second one is created here, and ownership stays with that caller.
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
    // The template variable is read on top of the selecting one and has no row in the table, so
    // setting it alone starts nothing. Unset, it gives an empty string.
    return runChartGridShotMode(&run.app, run.selectorValue, qEnvironmentVariable("VELTRANE_CHARTGRIDSHOT_TEMPLATE"));
}

int runPresetShot(const ModeRun& run)
{
    return runPresetShotMode(&run.app, run.selectorValue);
}

// Set, even empty, VELTRANE_GEXSHOT_STATUS replaces the walls by its text.
int runGexShot(const ModeRun& run)
{
    // Asks whether the variable exists, not whether it has text. Unset gives a null QString; set
    // to nothing still counts as a given status. A test with isEmpty() would treat both alike. The
    // fallback argument in the second call is not reached, since the variable has just been found
    // set.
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

// The selector's value is the picture's path; the gates write their reports beside it.
int runChartV3Shot(const ModeRun& run)
{
    // Shared by the main chart picture row and the rows marked as inside it, such as the zoom
    // cycle and the export. Those extra variables are not passed on from here; only the
    // application and the main variable's value are.
    return runChartV3ShotMode(&run.app, run.selectorValue);
}

// The selector's value is the picture's path.
int runLevelsShot(const ModeRun& run)
{
    return runLevelsShotMode(&run.app, run.selectorValue);
}

int runTombstoneTest(const ModeRun& run)
{
    return runTombstoneTestMode(&run.app);
}

// The selector's value names the log; "1" keeps it in the mode's sandbox.
int runBlackBox(const ModeRun& run)
{
    return runBlackBoxMode(&run.app, run.selectorValue);
}

// The value "off" turns the multi-timeframe value area off.
int runDomLoadTest(const ModeRun& run)
{
    return runDomLoadTestMode(run.selectorValue);
}

// VELTRANE_GPUPARITY compares with the raster path, its value the output prefix;
// VELTRANE_GPU_SMOKE runs the GL leg alone.
int runGpuParity(const ModeRun& run)
{
    // Both names share one table row, so the name that matched has to tell the two uses apart.
    // VELTRANE_GPU_SMOKE is tested first: with both variables set, selector holds that name,
    // parity is false, and the value is the one of VELTRANE_GPU_SMOKE, not the output prefix in
    // the other.
    const bool parity = run.selector == QLatin1String("VELTRANE_GPUPARITY");
    return runGpuParityMode(parity, run.selectorValue);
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

// A value other than "1" names the report file.
int runSfxBundle(const ModeRun& run)
{
    return runSfxBundleMode(run.selectorValue);
}

int runVoicePackTest(const ModeRun& run)
{
    return runVoicePackTestMode(run.selectorValue);
}

// The selector's value is the pack's language.
int runVoicePackLiveTest(const ModeRun& run)
{
    return runVoicePackLiveTestMode(&run.app, run.selectorValue);
}

// VELTRANE_VOICEEXTRACT_ZIP names a real model archive to install as well.
int runVoiceModelSyncTest(const ModeRun& run)
{
    // The archive variable is optional and does not select a mode. Without it the third argument
    // is an empty string.
    return runVoiceModelSyncTestMode(&run.app, run.selectorValue, qEnvironmentVariable("VELTRANE_VOICEEXTRACT_ZIP"));
}

int runAsrModelSyncTest(const ModeRun& run)
{
    return runAsrModelSyncTestMode(&run.app, run.selectorValue);
}

// A value other than "1" names the report file.
int runVoiceTest(const ModeRun& run)
{
    return runVoiceTestMode(run.selectorValue);
}

int runVoiceRouterTest(const ModeRun& run)
{
    return runVoiceRouterTestMode(run.selectorValue);
}

int runVoiceAssistantTest(const ModeRun&)
{
    return runVoiceAssistantTestMode();
}

// A value longer than one character names a file the check lines are appended to.
int runShipWatch(const ModeRun& run)
{
    return runShipWatchMode(run.selectorValue);
}

// A value longer than one character names a file every line is appended to.
int runTapeCalloutsTest(const ModeRun& run)
{
    return runTapeCalloutsTestMode(&run.app, run.selectorValue);
}

// The selector's value is "tape file;root;cash min;cash max;night max".
int runTapeReplay(const ModeRun& run)
{
    return runTapeReplayMode(run.selectorValue);
}

// A value other than "1" names the report file.
int runChatTest(const ModeRun& run)
{
    return runChatTestMode(run.selectorValue);
}

// A value other than "1" names the report file.
int runSquawkTest(const ModeRun& run)
{
    return runSquawkTestMode(&run.app, run.selectorValue);
}

int runSymbolSearchTest(const ModeRun&)
{
    return runSymbolSearchTestMode();
}

// A value other than "1" names the report file.
int runAudioWire(const ModeRun& run)
{
    return runAudioWireMode(run.selectorValue);
}

// A value other than "1" names the report file; VELTRANE_VOICECONCAT_WAV receives the spliced price.
int runVoiceConcat(const ModeRun& run)
{
    // Takes two outputs from two variables: the report's name from the selecting one, the sound
    // file's from this extra one. The extra one is empty when unset and starts no mode by itself.
    return runVoiceConcatMode(run.selectorValue, qEnvironmentVariable("VELTRANE_VOICECONCAT_WAV"));
}

// The selector's value is the pictures' path prefix; VELTRANE_SPLASHSHOT_VERSION, when set,
// stands in for the build's version (blank: none).
int runSplashShot(const ModeRun& run)
{
    // The name is kept in one place because the test and the read below must mean the same
    // variable.
    const char* versionVariable = "VELTRANE_SPLASHSHOT_VERSION";
    // Existence decides, not content. With the variable unset the picture shows the application's
    // own version, with "9.9" it shows 9.9, and set to nothing it passes an empty version on and
    // does not fall back to the application's.
    const QString version = qEnvironmentVariableIsSet(versionVariable) ? qEnvironmentVariable(versionVariable)
                                                                        : QCoreApplication::applicationVersion();
    // The application's version is read at the moment of the call, so it must have been set before
    // this mode is dispatched.
    return runSplashShotMode(run.selectorValue, version);
}

// Each row gives the variable, an optional second name, the group, the function and, for some, the
// variable of the mode it belongs to. Order counts within a group: with VELTRANE_MACDSHOT and
// VELTRANE_STUDYTEST both set, the first runs because its row stands higher. A name repeated lower
// down in the same group would not be reached. The array is constant and lives as long as the
// program, so pointers to its rows stay valid. Lambdas here must capture nothing, as they are
// stored as plain functions.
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
    {"VELTRANE_SFXBUNDLE", nullptr, ModeGroup::Early, runSfxBundle},
    {"VELTRANE_AUTHFALLBACK", nullptr, ModeGroup::Early, runAuthFallbackMode},
    {"VELTRANE_VOICEPACKTEST", nullptr, ModeGroup::Early, runVoicePackTest},
    {"VELTRANE_VOICEPACKLIVETEST", nullptr, ModeGroup::Early, runVoicePackLiveTest},
    {"VELTRANE_CHARTPOLLTEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runChartPollChecks(stderr); }},
    {"VELTRANE_CONFLUENCETEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runConfluenceChecks(stderr); }},
    {"VELTRANE_VITALSTEST", nullptr, ModeGroup::Early, [](const ModeRun&) { return runVitalsChecks(stderr); }},
    {"VELTRANE_VITALSWIRETEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runVitalsWireChecks(&run.app, stderr); }},
    {"VELTRANE_JOURNALVOICETEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runJournalVoiceChecks(&run.app, qEnvironmentVariable("VELTRANE_JOURNALVOICETEST_PNG"), stderr); }},
    {"VELTRANE_GEXEXPTEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runGexExpiryChecks(&run.app, run.selectorValue, stderr); }},
    {"VELTRANE_EDGARSHEETTEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runEdgarSheetChecks(&run.app, run.selectorValue, stderr); }},
    {"VELTRANE_CALLOUTLOGTEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runCalloutLogChecks(run.selectorValue, stderr); }},
    {"VELTRANE_IPSIMPORTTEST", nullptr, ModeGroup::Early, [](const ModeRun& run) { return runIpsImportChecks(run.selectorValue, stderr); }},
    {"VELTRANE_CONNECTIONSSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runConnectionsShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_CHATSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runChatShotMode(&run.app, run.selectorValue); }},
    {kPanelShotSelector, nullptr, ModeGroup::Main, runPanelShot},
    // Read by the panel shot itself: it writes the catalogue's ids instead of a picture.
    {"VELTRANE_PANELSHOT_LIST", nullptr, ModeGroup::Main, runPanelShot, kPanelShotSelector},
    {"VELTRANE_FREDSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runFredShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_MACROSHEETSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runMacroSheetShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_SECTORSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runSectorShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_SOUNDLABSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runSoundLabShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_COMMANDERSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runCommanderShotMode(&run.app, run.selectorValue); }},
    {kSessionLogTestSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runSessionLogChecks(stderr); }},
    {kFilmNoteTestSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runFilmNoteChecks(stderr); }},
    {"VELTRANE_CONTRACTSPECSSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runContractTermsShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_CODEXSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runCodexShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_CHARTV3SHOT", nullptr, ModeGroup::Main, runChartV3Shot},
    {"VELTRANE_CHARTV3SHOT_ZOOMCYCLE", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_CLICKSTORM", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_CLEARALL", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_GESTUREGATE", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_DRAWINGGATE", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
    {"VELTRANE_CHARTV3SHOT_EXPORT", nullptr, ModeGroup::Main, runChartV3Shot, "VELTRANE_CHARTV3SHOT"},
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
    {"VELTRANE_LEVELSSHOT", nullptr, ModeGroup::Main, runLevelsShot},
    {"VELTRANE_CHARTGRIDSHOT", nullptr, ModeGroup::Main, runChartGridShot},
    {"VELTRANE_FLEETTEST", nullptr, ModeGroup::Main, runFleetTest},
    {"VELTRANE_TOMBSTONETEST", nullptr, ModeGroup::Main, runTombstoneTest},
    {kChartOpenSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runChartOpenMode(&run.app, run.selectorValue); }},
    {kDockSanSelector, nullptr, ModeGroup::Main, runDockSan},
    {kDockRenameSelector, nullptr, ModeGroup::Main, runDockRename},
    {kLazyDockSelector, nullptr, ModeGroup::Main, runLazyDock},
    {kChatStreamSelector, nullptr, ModeGroup::Main, runChatStream},
    {kPresetWorkspaceSelector, nullptr, ModeGroup::Main, runPresetWorkspace},
    {kGexLiveSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runGexLiveMode(&run.app); }},
    {"VELTRANE_BLACKBOX", nullptr, ModeGroup::Main, runBlackBox},
    {"VELTRANE_GEXSHOT", nullptr, ModeGroup::Main, runGexShot},
    {"VELTRANE_GEXPROFILESHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runGexProfileShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_PRESETSHOT", nullptr, ModeGroup::Main, runPresetShot},
    {"VELTRANE_LEVELSCORECARDSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runLevelScorecardShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_GPU_SMOKE", "VELTRANE_GPUPARITY", ModeGroup::Main, runGpuParity},
    {kLinkShotSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runLinkedDocksShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_INGEST_BENCH", nullptr, ModeGroup::Main, runIngestBench},
    {"VELTRANE_WALLBOARDSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWallBoardShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_MARQUEESHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runMarqueeShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_SPOTLIGHTSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runSpotlightShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_DOMLOADTEST", nullptr, ModeGroup::Main, runDomLoadTest},
    {"VELTRANE_TRADEBUS_TEST", nullptr, ModeGroup::Main, runTradeBusTestMode},
    {"VELTRANE_RISKLOCKSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runRiskLockShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_DIALOGSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runDialogShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_PNLSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPnlStripShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_MODIFYTEST", nullptr, ModeGroup::Main, runModifyTestMode},
    {"VELTRANE_FLATTENTEST", nullptr, ModeGroup::Main, runFlattenTestMode},
    {"VELTRANE_JOURNALTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runJournalStoreChecks(&run.app, stderr); }},
    {"VELTRANE_JOURNALARCHIVETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runJournalArchiveChecks(&run.app, stderr); }},
    {"VELTRANE_WATCHFOLDER", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWatchFolderChecks(&run.app, stderr); }},
    {kSigCheckSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runSigCheckMode(&run.app); }},
    {"VELTRANE_WSAUTHTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return runWsAuthTest(stderr); }},
    {"VELTRANE_LEVELALERTTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return runLevelAlertTest(stderr); }},
    {"VELTRANE_CLASSICMIGRATETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runClassicMigrateTest(&run.app, stderr); }},
    {"VELTRANE_DRAWINGTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runDrawingTest(&run.app, stderr); }},
    {kBootSentinelSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runBootSentinelMode(); }},
    {kMinimalTestSelector, nullptr, ModeGroup::Main, runMinimalTest},
    {kPresenceTestSelector, nullptr, ModeGroup::Main, runPresenceTest},
    {"VELTRANE_DOMFOLLOWTEST", nullptr, ModeGroup::Main, runDomFollowTestMode},
    {"VELTRANE_DOMHONESTYTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return domHonestySelfTest(); }},
    {"VELTRANE_TABLECOPYTEST", nullptr, ModeGroup::Main, runTableCopyTestMode},
    {"VELTRANE_MIDIDECKTEST", nullptr, ModeGroup::Main, runMidiDeckTestMode},
    {"VELTRANE_AUTODESKTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return autoDeskSelfTest(&run.app, run.selectorValue); }},
    {"VELTRANE_RISKLOCKTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return riskLockSelfTest(&run.app, run.selectorValue); }},
    {"VELTRANE_BROKERGATETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return brokerGateSelfTest(&run.app, run.selectorValue); }},
    {"VELTRANE_TRADEMARKTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return tradeMarkSelfTest(run.selectorValue); }},
    {"VELTRANE_KBTRADETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return keyboardTradeSelfTest(run.selectorValue); }},
    {kPerfPanelSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runPerfPanelMode(); }},
    {kTickGlassSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runTickGlassMode(&run.app); }},
    {kKeyGlassSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runKeyGlassMode(&run.app); }},
    {kPrefsFilterSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPrefsFilterMode(&run.app); }},
    {kPanelGateSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runPanelGateMode(); }},
    {kAudioRetrySelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runAudioRetryMode(); }},
    {"VELTRANE_LEAKSOAK", nullptr, ModeGroup::Main, runLeakSoakMode},
    {"VELTRANE_DOMSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return domShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_TPOSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return tpoShotMode(run.selectorValue, tpoHistoryFixture()); }},
    {"VELTRANE_FPSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return footprintShotMode(run.selectorValue, tpoHistoryFixture()); }},
    {kReplayTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runReplayFeedTest(run.selectorValue); }},
    {kGameFilmShotSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runGameFilmShot(&run.app, run.selectorValue); }},
    {"VELTRANE_JOURNALSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runJournalShot(&run.app, run.selectorValue); }},
    {"VELTRANE_PLAYBOOKEDGESHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPlaybookEdgeShot(&run.app, run.selectorValue); }},
    {"VELTRANE_REPORTCARDSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runReportCardShot(&run.app, run.selectorValue); }},
    {"VELTRANE_PACKETSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPacketShot(&run.app, run.selectorValue); }},
    {"VELTRANE_PLAYBOOKSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPlaybookShot(&run.app, run.selectorValue); }},
    {"VELTRANE_IMPORTTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runImportTest(&run.app, run.selectorValue); }},
    {kWallTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWallTestMode(run.selectorValue); }},
    {"VELTRANE_LEVELSTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runLevelsStoreTest(&run.app, run.selectorValue); }},
    {"VELTRANE_LEVELSCORETEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runLevelScoreTest(&run.app, run.selectorValue); }},
    {"VELTRANE_LEVELTOUCHTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runLevelTouchTest(&run.app, run.selectorValue); }},
    {"VELTRANE_VOICETEST", nullptr, ModeGroup::Main, runVoiceTest},
    {"VELTRANE_VOICEROUTERTEST", nullptr, ModeGroup::Main, runVoiceRouterTest},
    {"VELTRANE_VOICEASSISTANTTEST", nullptr, ModeGroup::Main, runVoiceAssistantTest},
    {"VELTRANE_SHIPWATCH", nullptr, ModeGroup::Main, runShipWatch},
    {"VELTRANE_TAPECALLOUTSTEST", nullptr, ModeGroup::Main, runTapeCalloutsTest},
    {"VELTRANE_TAPEREPLAY", nullptr, ModeGroup::Main, runTapeReplay},
    {kMag7FootprintSelector, nullptr, ModeGroup::Main, runMag7Footprint},
    {kPanelResolveSelector, nullptr, ModeGroup::Main, runPanelResolve},
    {"VELTRANE_FILLCLIP", nullptr, ModeGroup::Main, [](const ModeRun&) { return runFillClipChecks(); }},
    {"VELTRANE_FILLSEAM", nullptr, ModeGroup::Main, [](const ModeRun&) { return runFillSeamChecks(); }},
    {"VELTRANE_MECHTAGS", nullptr, ModeGroup::Main, [](const ModeRun&) { return runMechTagChecks(); }},
    {"VELTRANE_FILLBOARDTEST", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runFillBoardTest(&run.app, run.selectorValue); }},
    {kRetradeTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runRetradeChecks(&run.app, run.selectorValue); }},
    {kPatternMemoryTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runPatternMemoryChecks(&run.app, run.selectorValue); }},
    {kGexProjectionTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runGexProjectionChecks(&run.app, run.selectorValue); }},
    {kHedgeTapeTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runHedgeTapeChecks(&run.app, run.selectorValue); }},
    {kEvalGymTestSelector, nullptr, ModeGroup::Main, [](const ModeRun&) { return runEvalRulesChecks(stderr); }},
    {kEvalWindowTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runEvalWindowChecks(&run.app, run.selectorValue); }},
    {kWindTunnelTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWindTunnelChecks(&run.app, run.selectorValue); }},
    {kClipExportTestSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runClipExportChecks(&run.app, run.selectorValue); }},
    {kArabicShapeSelector, nullptr, ModeGroup::Main, runArabicShape},
    {kPopupI18nSelector, nullptr, ModeGroup::Main, runPopupI18n},
    {kWindTunnelShotSelector, nullptr, ModeGroup::Main, [](const ModeRun& run) { return runWindTunnelShot(&run.app, run.selectorValue); }},
    {"VELTRANE_VOLTERMSHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runVolTermShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_SECTORTRACESHOT", nullptr, ModeGroup::Main, [](const ModeRun& run) { return runSectorTraceShotMode(&run.app, run.selectorValue); }},
    {"VELTRANE_PLANREPLAYTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return runPlanReplayChecks(); }},
    {"VELTRANE_FILLQUALITYTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return runFillQualityChecks(); }},
    {"VELTRANE_EXITEFFTEST", nullptr, ModeGroup::Main, [](const ModeRun&) { return runExitEfficiencyChecks(); }},
    {"VELTRANE_SYMSEARCHTEST", nullptr, ModeGroup::Main, runSymbolSearchTest},
    {"VELTRANE_LEVELSEXPECT", nullptr, ModeGroup::Main, [](const ModeRun&) { return runLevelExpectancyChecks(); }},
    {"VELTRANE_AUDIOWIRE", nullptr, ModeGroup::Main, runAudioWire},
    {"VELTRANE_CHATTEST", nullptr, ModeGroup::Main, runChatTest},
    {"VELTRANE_SQUAWKTEST", nullptr, ModeGroup::Main, runSquawkTest},
    {"VELTRANE_VOICECONCAT", nullptr, ModeGroup::Main, runVoiceConcat},
    {"VELTRANE_VOICEMODELSYNCTEST", nullptr, ModeGroup::Main, runVoiceModelSyncTest},
    {"VELTRANE_ASRMODELSYNCTEST", nullptr, ModeGroup::Main, runAsrModelSyncTest},
    {"VELTRANE_SPLASHSHOT", nullptr, ModeGroup::Late, runSplashShot},
};

// The null test has to come first, because most rows have no second name and pass null here. A
// variable set to nothing or to "0" still counts as set where the platform keeps it in the
// environment; to switch a mode off, the variable must be removed.
bool selectorSet(const char* name)
{
    return name && qEnvironmentVariableIsSet(name);
}

} // namespace

// Gives out a view of the table, not a copy: callers own nothing and cannot change a row. It also
// holds the rows that belong inside another mode, which selectedHarnessMode() passes over, so a
// listed name is not always one that starts a mode alone.
std::span<const HarnessMode> harnessModes()
{
    return kHarnessModes;
}

// Looks only and runs nothing, so it can be called ahead of dispatchHarnessMode() to learn what
// would run. Groups do not see each other: with an Early and a Main variable both set, each group
// returns its own mode, and the caller's order of asking decides which runs first.
std::optional<SelectedMode> selectedHarnessMode(ModeGroup group)
{
    for (const HarnessMode& mode : kHarnessModes) {
        // Two reasons to pass a row over. A row of another group is left for the call that asks
        // for that group. A row with insideOf is only an extra switch of another mode:
        // VELTRANE_CHARTV3SHOT_EXPORT set alone selects nothing, and next to VELTRANE_CHARTV3SHOT
        // it is the main row that is found.
        if (mode.group != group || mode.insideOf)
            continue;
        // Tries the row's own name before the second one, so the first wins when both are set.
        for (const char* name : {mode.selector, mode.alternateSelector}) {
            // The name that matched is returned along with the row, because the row may have two.
            // runHarnessMode() reads the value under exactly that name, and runGpuParity()
            // compares it to choose its task.
            if (selectorSet(name))
                return SelectedMode{&mode, QString::fromLatin1(name)};
        }
    }
    // No variable of this group is set, which is the ordinary case for a normal start and not an
    // error.
    return std::nullopt;
}

// Runs a chosen mode to its end and returns its exit code. The order is fixed: first the check
// that there is something to run, then the seal on the stored tokens, then the value, then the
// mode. The seal is not lifted again here, so it still holds in this process after the return.
int runHarnessMode(const SelectedMode& selected, TimedApplication& app)
{
    // The pointer is tested before what it points to. Results of selectedHarnessMode() always
    // carry a row, so the first half is for callers who fill a SelectedMode themselves, and the
    // second for a row without a function.
    if (!selected.mode || !selected.mode->run) {
        // Says plainly that nothing was checked, so that a missing mode is not taken for a pass.
        // The marker is a shared constant, which keeps the wording the same for whoever looks for
        // it in the output.
        std::fprintf(stderr, "%s%s — this terminal has no such mode, nothing was checked\n",
                     selected.selector.toLatin1().constData(), kModeNotBuiltMarker);
        std::fflush(stderr);
        // Leaves before the tokens are sealed, so a request for a missing mode changes nothing in
        // the process.
        return kModeNotBuiltExitCode;
    }
    // No mode may sign in with, refresh or overwrite the user's own stored tokens.
    setKeychainSealedForHarness(true);
    // The value is read here and not at selection, so it is the one in force when the mode starts.
    // The name was made from Latin-1 text, so turning it back gives the same bytes. The structure
    // is a local: a mode may use it during the call but must not keep a reference to it.
    const ModeRun run{app, selected.selector, qEnvironmentVariable(selected.selector.toLatin1().constData())};
    return selected.mode->run(run);
}

// Selection and run in one step. An empty result means no mode was asked for and the caller can
// carry on; a result with a number means a mode has run. Callers must test whether there is a
// value, not the value itself, because a passed check gives 0, which would otherwise look like no
// mode.
std::optional<int> dispatchHarnessMode(ModeGroup group, TimedApplication& app)
{
    // Selects within one group only, so a caller that wants all modes served has to call once for
    // each group.
    const std::optional<SelectedMode> selected = selectedHarnessMode(group);
    if (!selected)
        return std::nullopt;
    // The exit code is wrapped in the optional, including the one for a mode that cannot run. That
    // case therefore also tells the caller that a mode was asked for.
    return runHarnessMode(*selected, app);
}

} // namespace veltrane
