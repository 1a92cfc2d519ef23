/*
 * Pins the table returned by harnessModes() to a second, hand-kept list, checks it against the
 * self-test manifest, and checks how selectedHarnessMode() picks an entry from environment
 * variables. The manifest tests share one path: the rows are read into VAR=value strings, which
 * are then reduced to a set of variable names or to the values of one variable, so order and
 * duplicates drop out. The selection test works on the real process environment, which is shared
 * by whatever else runs in the process, so it clears the VELTRANE_ variables before each selection
 * and again at the end.
 */
#include "app/HarnessModes.h"
#include "selftest/PanelDialogShots.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace veltrane {
namespace {

// The catalogue in its test order: 160 selectors tested at the top level and seven
// sub-modes read inside their parent.
const char* const kCatalogue[] = {
    "VELTRANE_SIGNER_SELFTEST",
    "VELTRANE_CRYPTOAGG_SELFTEST",
    "VELTRANE_CRYPTODEPTH_SELFTEST",
    "VELTRANE_CRYPTOORDERTEST",
    "VELTRANE_MTBRIDGE_SELFTEST",
    "VELTRANE_BRACKETR_SELFTEST",
    "VELTRANE_HEDGEMODE_SELFTEST",
    "VELTRANE_TRAILGATE_SELFTEST",
    "VELTRANE_OANDA_SELFTEST",
    "VELTRANE_ALPACA_SELFTEST",
    "VELTRANE_FIXSEQ_SELFTEST",
    "VELTRANE_GPUCAPS_SELFTEST",
    "VELTRANE_CRASHSTORE_SELFTEST",
    "VELTRANE_SFXBUNDLE",
    "VELTRANE_AUTHFALLBACK",
    "VELTRANE_VOICEPACKTEST",
    "VELTRANE_VOICEPACKLIVETEST",
    "VELTRANE_CHARTPOLLTEST",
    "VELTRANE_CONFLUENCETEST",
    "VELTRANE_VITALSTEST",
    "VELTRANE_VITALSWIRETEST",
    "VELTRANE_JOURNALVOICETEST",
    "VELTRANE_GEXEXPTEST",
    "VELTRANE_EDGARSHEETTEST",
    "VELTRANE_CALLOUTLOGTEST",
    "VELTRANE_IPSIMPORTTEST",
    "VELTRANE_CONNECTIONSSHOT",
    "VELTRANE_CHATSHOT",
    "VELTRANE_PANELSHOT",
    "VELTRANE_PANELSHOT_LIST",
    "VELTRANE_FREDSHOT",
    "VELTRANE_MACROSHEETSHOT",
    "VELTRANE_SECTORSHOT",
    "VELTRANE_SOUNDLABSHOT",
    "VELTRANE_COMMANDERSHOT",
    "VELTRANE_SESSIONLOGTEST",
    "VELTRANE_FILMNOTETEST",
    "VELTRANE_CONTRACTSPECSSHOT",
    "VELTRANE_CODEXSHOT",
    "VELTRANE_CHARTV3SHOT",
    "VELTRANE_CHARTV3SHOT_ZOOMCYCLE",
    "VELTRANE_CHARTV3SHOT_CLICKSTORM",
    "VELTRANE_CHARTV3SHOT_CLEARALL",
    "VELTRANE_CHARTV3SHOT_GESTUREGATE",
    "VELTRANE_CHARTV3SHOT_DRAWINGGATE",
    "VELTRANE_CHARTV3SHOT_EXPORT",
    "VELTRANE_MACDSHOT",
    "VELTRANE_ALIVELAYERSHOT",
    "VELTRANE_TRENDARCHITECTSHOT",
    "VELTRANE_STUDYTEST",
    "VELTRANE_STUDYMEMBERS",
    "VELTRANE_STUDYVERTEST",
    "VELTRANE_ALERTSTUDYTEST",
    "VELTRANE_LOCALFEEDTEST",
    "VELTRANE_BOOKALERTTEST",
    "VELTRANE_HEATPODTEST",
    "VELTRANE_WORKSPACETEST",
    "VELTRANE_PLUGINTEST",
    "VELTRANE_STUDYMKTTEST",
    "VELTRANE_LEVELSSHOT",
    "VELTRANE_CHARTGRIDSHOT",
    "VELTRANE_FLEETTEST",
    "VELTRANE_TOMBSTONETEST",
    "VELTRANE_CHARTOPENTEST",
    "VELTRANE_DOCKSAN",
    "VELTRANE_DOCKRENAMETEST",
    "VELTRANE_LAZYDOCK",
    "VELTRANE_CHATSTREAM",
    "VELTRANE_PRESETWS",
    "VELTRANE_GEXLIVE",
    "VELTRANE_BLACKBOX",
    "VELTRANE_GEXSHOT",
    "VELTRANE_GEXPROFILESHOT",
    "VELTRANE_PRESETSHOT",
    "VELTRANE_LEVELSCORECARDSHOT",
    "VELTRANE_GPU_SMOKE",
    "VELTRANE_LINKSHOT",
    "VELTRANE_INGEST_BENCH",
    "VELTRANE_WALLBOARDSHOT",
    "VELTRANE_MARQUEESHOT",
    "VELTRANE_SPOTLIGHTSHOT",
    "VELTRANE_DOMLOADTEST",
    "VELTRANE_TRADEBUS_TEST",
    "VELTRANE_RISKLOCKSHOT",
    "VELTRANE_DIALOGSHOT",
    "VELTRANE_PNLSHOT",
    "VELTRANE_MODIFYTEST",
    "VELTRANE_FLATTENTEST",
    "VELTRANE_JOURNALTEST",
    "VELTRANE_JOURNALARCHIVETEST",
    "VELTRANE_WATCHFOLDER",
    "VELTRANE_SIGCHECKTEST",
    "VELTRANE_WSAUTHTEST",
    "VELTRANE_LEVELALERTTEST",
    "VELTRANE_CLASSICMIGRATETEST",
    "VELTRANE_DRAWINGTEST",
    "VELTRANE_BOOTSENTINELTEST",
    "VELTRANE_MINIMALTEST",
    "VELTRANE_PRESENCETEST",
    "VELTRANE_DOMFOLLOWTEST",
    "VELTRANE_DOMHONESTYTEST",
    "VELTRANE_TABLECOPYTEST",
    "VELTRANE_MIDIDECKTEST",
    "VELTRANE_AUTODESKTEST",
    "VELTRANE_RISKLOCKTEST",
    "VELTRANE_BROKERGATETEST",
    "VELTRANE_TRADEMARKTEST",
    "VELTRANE_KBTRADETEST",
    "VELTRANE_PERFPANEL_TEST",
    "VELTRANE_TICKGLASSTEST",
    "VELTRANE_KEYGLASSTEST",
    "VELTRANE_PREFSFILTERTEST",
    "VELTRANE_PANELGATETEST",
    "VELTRANE_AUDIORETRYTEST",
    "VELTRANE_LEAKSOAK",
    "VELTRANE_DOMSHOT",
    "VELTRANE_TPOSHOT",
    "VELTRANE_FPSHOT",
    "VELTRANE_REPLAYTEST",
    "VELTRANE_GAMEFILMSHOT",
    "VELTRANE_JOURNALSHOT",
    "VELTRANE_PLAYBOOKEDGESHOT",
    "VELTRANE_REPORTCARDSHOT",
    "VELTRANE_PACKETSHOT",
    "VELTRANE_PLAYBOOKSHOT",
    "VELTRANE_IMPORTTEST",
    "VELTRANE_WALLTEST",
    "VELTRANE_LEVELSTEST",
    "VELTRANE_LEVELSCORETEST",
    "VELTRANE_LEVELTOUCHTEST",
    "VELTRANE_VOICETEST",
    "VELTRANE_VOICEROUTERTEST",
    "VELTRANE_VOICEASSISTANTTEST",
    "VELTRANE_SHIPWATCH",
    "VELTRANE_TAPECALLOUTSTEST",
    "VELTRANE_TAPEREPLAY",
    "VELTRANE_MAG7FP",
    "VELTRANE_PANELRESOLVE",
    "VELTRANE_FILLCLIP",
    "VELTRANE_FILLSEAM",
    "VELTRANE_MECHTAGS",
    "VELTRANE_FILLBOARDTEST",
    "VELTRANE_RETRADETEST",
    "VELTRANE_PATTERNMEMORYTEST",
    "VELTRANE_GEXPROJTEST",
    "VELTRANE_HEDGETAPETEST",
    "VELTRANE_EVALGYMTEST",
    "VELTRANE_EVALWINDOWTEST",
    "VELTRANE_WINDTUNNELTEST",
    "VELTRANE_CLIPEXPORTTEST",
    "VELTRANE_ARABICSHAPETEST",
    "VELTRANE_POPUPI18NTEST",
    "VELTRANE_WINDTUNNELSHOT",
    "VELTRANE_VOLTERMSHOT",
    "VELTRANE_SECTORTRACESHOT",
    "VELTRANE_PLANREPLAYTEST",
    "VELTRANE_FILLQUALITYTEST",
    "VELTRANE_EXITEFFTEST",
    "VELTRANE_SYMSEARCHTEST",
    "VELTRANE_LEVELSEXPECT",
    "VELTRANE_AUDIOWIRE",
    "VELTRANE_CHATTEST",
    "VELTRANE_SQUAWKTEST",
    "VELTRANE_VOICECONCAT",
    "VELTRANE_VOICEMODELSYNCTEST",
    "VELTRANE_ASRMODELSYNCTEST",
    "VELTRANE_SPLASHSHOT",
};

// Works by prefix and not from kCatalogue, so second names, parameter variables and anything
// inherited from the calling shell go as well. A leftover selector earlier in the table could
// otherwise win a case that never set it.
void clearSelectors()
{
    // The keys are a copied list, so unsetting variables inside the loop does not disturb the
    // iteration.
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (name.startsWith(QLatin1String("VELTRANE_")))
            qunsetenv(name.toLatin1().constData());
    }
}

// Every VAR=value of the manifest's rows that are not comments.
QStringList manifestAssignments()
{
    // The path is a string literal supplied to the build as a macro, but the manifest itself is
    // read when the test runs. A file that cannot be opened gives an empty list and no error here,
    // so the callers have to notice the empty result.
    QFile file(QStringLiteral(VELTRANE_SELFTEST_MANIFEST));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList assignments;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Columns are separated by tabs and the assignments sit in the second one, separated by
        // spaces. A row "a<tab>X=1 Y=2" yields "X=1" and "Y=2", so a value cannot itself contain a
        // space. value(1) returns an empty array for a row without a tab, which then adds nothing.
        const QList<QByteArray> fields = line.split('\t');
        assignments += QString::fromUtf8(fields.value(1)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return assignments;
}

// The variables the rows set.
QSet<QString> manifestModes()
{
    // A row that sets several variables contributes all of them, parameters included, so a name in
    // this set is not necessarily a mode.
    QSet<QString> modes;
    for (const QString& assignment : manifestAssignments())
        modes.insert(assignment.section(QLatin1Char('='), 0, 0));
    return modes;
}

// The values the rows give one variable.
QSet<QString> manifestValuesOf(const QString& variable)
{
    QSet<QString> values;
    for (const QString& assignment : manifestAssignments()) {
        // The name is the text before the first '=' and the value is everything after it, so
        // "X=a=b" gives the value "a=b" for X.
        if (assignment.section(QLatin1Char('='), 0, 0) == variable)
            values.insert(assignment.section(QLatin1Char('='), 1));
    }
    return values;
}

TEST(HarnessModesTest, TheTableIsTheWholeCatalogueInItsOrder)
{
    const std::span<const HarnessMode> modes = harnessModes();
    // Has to be fatal: the loop below indexes kCatalogue by the table's size, and the fixed
    // indexes up to 166 further down need all the entries to exist.
    ASSERT_EQ(modes.size(), std::size(kCatalogue));
    // The literal count catches an entry dropped from both the table and kCatalogue, which the
    // comparison above would let through.
    ASSERT_EQ(modes.size(), 167u);
    int inside = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        // Failures report a one-based position, while the indexes after the loop are zero-based.
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(modes[i].selector, kCatalogue[i]);
        // insideOf is null for a top-level mode and holds the parent's selector for a sub-mode.
        // Only the parent's length is compared, so VELTRANE_CHARTV3SHOT_EXPORT matches the parent
        // VELTRANE_CHARTV3SHOT.
        if (modes[i].insideOf) {
            ++inside;
            // A sub-mode follows its parent and shares its group.
            EXPECT_EQ(std::strncmp(modes[i].selector, modes[i].insideOf, std::strlen(modes[i].insideOf)), 0);
        }
    }
    // VELTRANE_PANELSHOT_LIST and the six VELTRANE_CHARTV3SHOT_ names.
    EXPECT_EQ(inside, 7);
    // Index 75 is VELTRANE_GPU_SMOKE. Inserting or removing an entry above it means moving this
    // index, and likewise the group boundaries below.
    EXPECT_STREQ(modes[75].alternateSelector, "VELTRANE_GPUPARITY");
    EXPECT_EQ(modes[25].group, ModeGroup::Early); // the last before the file log opens
    EXPECT_EQ(modes[26].group, ModeGroup::Main);
    EXPECT_EQ(modes[166].group, ModeGroup::Late);
}

// CI runs each built mode from the manifest: a built mode without a row would go unrun,
// and a row for a mode that is not built would be counted as run.
TEST(HarnessModesTest, EveryBuiltModeHasAManifestRowAndNoOtherDoes)
{
    // An unreadable or empty manifest stops the test with the path in the message, instead of one
    // failure for every built mode.
    const QSet<QString> rows = manifestModes();
    ASSERT_FALSE(rows.isEmpty()) << VELTRANE_SELFTEST_MANIFEST;
    QSet<QString> known;
    for (const HarnessMode& mode : harnessModes()) {
        const QString selector = QString::fromLatin1(mode.selector);
        known.insert(selector);
        // A null run marks a mode that is not built. Comparing the two booleans covers both
        // directions, and sub-modes are held to it too: a sub-mode that any row sets must have a
        // run function.
        EXPECT_EQ(rows.contains(selector), mode.run != nullptr) << mode.selector;
    }
    for (const QString& row : rows) {
        if (!known.contains(row))
            continue; // a parameter variable
        // The iterators come from separate calls, so this relies on harnessModes() returning a
        // view of the same storage every time.
        const auto it = std::find_if(harnessModes().begin(), harnessModes().end(),
                                     [&](const HarnessMode& m) { return row == QLatin1String(m.selector); });
        // Fatal because the next check dereferences the iterator.
        ASSERT_NE(it, harnessModes().end());
        EXPECT_NE(it->run, nullptr) << row.toStdString() << " has a row but no mode";
    }
}

// A second name runs the mode its own way (the GPU pair's compares with the raster path),
// and the chart's scripted scenario is no catalogue entry: a row each, or they go unrun.
TEST(HarnessModesTest, EverySecondNameAndTheChartsScenarioHaveARow)
{
    const QSet<QString> rows = manifestModes();
    ASSERT_FALSE(rows.isEmpty()) << VELTRANE_SELFTEST_MANIFEST;
    int secondNames = 0;
    for (const HarnessMode& mode : harnessModes()) {
        if (!mode.alternateSelector || !mode.run)
            continue;
        // Counts only entries that are built, so the expected total of one also fails when the GPU
        // entry has no run function.
        ++secondNames;
        EXPECT_TRUE(rows.contains(QString::fromLatin1(mode.alternateSelector))) << mode.alternateSelector;
    }
    EXPECT_EQ(secondNames, 1);
    // This name is not in kCatalogue, so the previous test skips it as a parameter and would not
    // notice its row disappearing.
    EXPECT_TRUE(rows.contains(QStringLiteral("VELTRANE_PERF_SCENARIO")));
}

// The catalogue has a single VELTRANE_DIALOGSHOT entry, so one row is enough for the mode test
// above. Here the rows must name every dialog through the parameter variable. An unreadable
// manifest gives an empty set and fails for each dialog.
TEST(HarnessModesTest, EveryDialogOfTheDialogShotHasARow)
{
    const QSet<QString> named = manifestValuesOf(QStringLiteral("VELTRANE_DIALOGSHOT_NAME"));
    const QStringList dialogs = dialogShotNames();
    // Without a fixed count, an empty dialog list would pass the loop without checking anything.
    ASSERT_EQ(dialogs.size(), 8);
    for (const QString& dialog : dialogs)
        EXPECT_TRUE(named.contains(dialog)) << dialog.toStdString();
}

// Precedence comes from the position in the table, not from the order in which variables were set:
// the vitals test at index 19 is set first, yet the chart poll test at index 17 is selected.
TEST(HarnessModesTest, TheEarliestSetSelectorWins)
{
    struct Case {
        const char* name;
        QStringList set;
        // The group asked for. Selectors belonging to another group may be set at the same time
        // and must not be returned.
        ModeGroup group;
        const char* selected; // nullptr: none in that group
    };
    // The cases that select nothing matter as much as the winners. VELTRANE_PANELSHOT_SIZE begins
    // with a real selector's name, so a lookup by prefix instead of the whole name would wrongly
    // start VELTRANE_PANELSHOT.
    const Case cases[] = {
        {"first beats last", {"VELTRANE_SPLASHSHOT", "VELTRANE_SIGNER_SELFTEST"}, ModeGroup::Early,
         "VELTRANE_SIGNER_SELFTEST"},
        {"the chart poll before the vitals", {"VELTRANE_VITALSTEST", "VELTRANE_CHARTPOLLTEST"}, ModeGroup::Early,
         "VELTRANE_CHARTPOLLTEST"},
        {"an early mode before a main one", {"VELTRANE_CHATSHOT", "VELTRANE_IPSIMPORTTEST"}, ModeGroup::Early,
         "VELTRANE_IPSIMPORTTEST"},
        {"the second name", {"VELTRANE_GPUPARITY"}, ModeGroup::Main, "VELTRANE_GPUPARITY"},
        {"a sub-mode alone selects nothing", {"VELTRANE_CHARTV3SHOT_CLICKSTORM"}, ModeGroup::Main, nullptr},
        {"the list alone selects nothing", {"VELTRANE_PANELSHOT_LIST"}, ModeGroup::Main, nullptr},
        {"a parameter alone selects nothing", {"VELTRANE_PANELSHOT_SIZE"}, ModeGroup::Main, nullptr},
        {"the late group", {"VELTRANE_SPLASHSHOT"}, ModeGroup::Late, "VELTRANE_SPLASHSHOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSelectors();
        // On Unix an empty value leaves the variable present, so these cases require that presence
        // selects a mode, whatever the value.
        for (const QString& name : c.set)
            qputenv(name.toLatin1().constData(), "");
        const std::optional<SelectedMode> selected = selectedHarnessMode(c.group);
        if (!c.selected) {
            EXPECT_FALSE(selected.has_value());
            continue;
        }
        // Fatal, since reading through an empty optional is undefined behaviour.
        ASSERT_TRUE(selected.has_value());
        // The result carries the name that was set, so the second-name case expects
        // VELTRANE_GPUPARITY and not the entry's main selector.
        EXPECT_EQ(selected->selector, QLatin1String(c.selected));
    }
    // Both names reach one entry.
    clearSelectors();
    qputenv("VELTRANE_GPU_SMOKE", "1");
    // The pointer is kept across the clearing below and compared by address, which shows that both
    // names lead to the same table entry and not to two equal ones.
    const HarnessMode* smoke = selectedHarnessMode(ModeGroup::Main)->mode;
    clearSelectors();
    qputenv("VELTRANE_GPUPARITY", "1");
    EXPECT_EQ(selectedHarnessMode(ModeGroup::Main)->mode, smoke);
    // Leaves no selector behind for tests that run later in the same process.
    clearSelectors();
}

} // namespace
} // namespace veltrane
