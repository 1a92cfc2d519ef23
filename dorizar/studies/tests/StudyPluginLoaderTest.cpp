/*
 * Drives the plug-in loader with real test libraries and checks both the reported results and what
 * reaches the study registry. Tests place libraries in a temporary folder, trust some of them, and
 * load them singly, by folder, or through the startup path that prepares files on a worker and
 * loads them afterwards. Trust is tied to a library's bytes, so a file has to be in place before
 * it is trusted, and overwriting it with other bytes blocks it again. Loads go into a registry
 * local to the test, except where the built-in studies of the shared instance are needed.
 */
#include "studies/StudyPluginLoader.h"

#include "services/FileWriteBehind.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyRegistry.h"
#include "voice/StudyMarketFeed.h"

#include "marketdata/TradeTick.h"

#include "ChildTestProcess.h"
#include "GuiThreadWorkRecorder.h"
#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"

#include <QFileDevice>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace veltrane {
namespace {

using studies::LoadedPlugin;
using studies::StudyRegistry;

// Compared in full, so the loader's wording and this text have to change together.
const QString kUntrustedError = QStringLiteral("untrusted (not built by you) — blocked");

class StudyPluginLoaderTest : public testing_support::StudyPluginFixture {
protected:
    // GoogleTest builds a new fixture object for each test, so entry counts start from zero here.
    StudyRegistry registry;
};

TEST_F(StudyPluginLoaderTest, TrustedLibrariesRegisterPluginEntriesInNameOrder)
{
    const QString user = folder(QStringLiteral("user"));
    // The a- and b- prefixes fix the expected order: results and registry entries both follow the
    // file names, whatever the type ids are.
    const QString flow = placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("a-flow.so"));
    const QString good = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("b-good.so"));
    trust(flow);
    trust(good);

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);

    // Stops the test here on a wrong size, as the lines below index into the list.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].path, flow);
    EXPECT_EQ(results[0].typeId, QStringLiteral("test.flow"));
    EXPECT_EQ(results[0].displayName, QStringLiteral("Flow Study"));
    EXPECT_EQ(results[1].path, good);
    for (const LoadedPlugin& result : results) {
        EXPECT_TRUE(result.registered);
        EXPECT_EQ(result.loaded, 1);
        EXPECT_FALSE(result.untrusted);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    }
    const auto entries = registry.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "test.flow");
    EXPECT_EQ(entries[0].category, "Flow");
    EXPECT_EQ(entries[1].id, "test.good");
    EXPECT_EQ(entries[1].title, "Good Study");
    // An empty category files the study under "Plugin".
    EXPECT_EQ(entries[1].category, "Plugin");
    EXPECT_TRUE(entries[1].plugin);
    // Going through the factory shows that the entry can build a study, not just describe one.
    const auto study = entries[1].factory();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->typeId(), "test.good");
    EXPECT_TRUE(study->ownPane());
}

// One library and its expected outcome. `registered` also decides the loaded count and the
// registry size, 1 or 0 for both. An `error` of QString() demands that no error is reported, while
// nullopt demands some text; an empty `warning` skips the log check.
struct LoadCase {
    const char* name;
    const char* library;  // null: a file that is no library at all
    bool registered;
    std::optional<QString> error;  // nullopt: the loader's own text, whatever it says
    std::string warning;
};

class StudyPluginLoadOutcomeTest : public testing_support::StudyPluginFixture,
                                   public ::testing::WithParamInterface<LoadCase> {};

TEST_P(StudyPluginLoadOutcomeTest, TrustedLibraryGivesItsOutcome)
{
    const LoadCase& c = GetParam();
    const QString user = folder(QStringLiteral("user"));
    // Worked out separately from placePlugin because both branches below must write the same file.
    const QString path = QDir(user).filePath(QStringLiteral("study.so"));
    if (c.library)
        placePlugin(c.library, user, QStringLiteral("study.so"));
    else
        testing_support::writeBytes(path, "not a shared object");
    // Trusting comes after the write because it covers the bytes. Even the text file is trusted,
    // so that it gets past the trust check and fails at the loading step, which is what this test
    // is about.
    trust(path);
    StudyRegistry registry;

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);

    ASSERT_EQ(results.size(), 1);
    const LoadedPlugin& result = results[0];
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.registered, c.registered);
    EXPECT_EQ(result.loaded, c.registered ? 1 : 0);
    EXPECT_FALSE(result.untrusted);
    if (c.error) {
        EXPECT_EQ(result.error, *c.error);
    } else {
        EXPECT_FALSE(result.error.isEmpty());
    }
    // A refused library must leave no half-made entry behind, so the registry is checked as well
    // as the result.
    EXPECT_EQ(registry.entries().size(), c.registered ? 1u : 0u);
    if (!c.warning.empty()) {
        EXPECT_TRUE(logged(c.warning)) << logText();
    }
}

// The two fault cases expect the test process to survive a plug-in that faults during a call and
// to see it as an ordinary error text. The library without a destroy export still registers,
// whereas a missing version or compute export refuses the library. NotALibrary leaves the wording
// open and only requires that there is some.
INSTANTIATE_TEST_SUITE_P(
    Libraries, StudyPluginLoadOutcomeTest,
    ::testing::Values(
        LoadCase{"Good", testing_support::kGoodPlugin, true, QString(), {}},
        LoadCase{"NoAbiExport", testing_support::kNoAbiPlugin, false, QStringLiteral("missing abi_version export"), {}},
        LoadCase{"OtherAbiVersion", testing_support::kAbiTwoPlugin, false,
                 QStringLiteral("This plugin was built for a different app version and can't be loaded."),
                 "study plugin version mismatch: plugin=2 host=1"},
        LoadCase{"NoComputeExport", testing_support::kNoComputePlugin, false,
                 QStringLiteral("missing required export(s)"), {}},
        LoadCase{"EmptyTypeId", testing_support::kEmptyIdPlugin, false, QStringLiteral("empty type_id"), {}},
        LoadCase{"FaultInAbiVersion", testing_support::kAbiFaultPlugin, false,
                 QStringLiteral("abi_version faulted (SEH 0xc0000005)"), {}},
        LoadCase{"FaultInDescribe", testing_support::kDescribeFaultPlugin, false,
                 QStringLiteral("describe faulted (SEH 0xc0000005)"), {}},
        LoadCase{"NoDestroyOrShutdown", testing_support::kNoDestroyPlugin, true, QString(), {}},
        LoadCase{"NotALibrary", nullptr, false, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(StudyPluginLoaderTest, VersionMismatchWarnsOnce)
{
    const auto result = studies::loadOneStudyDll(registry, testing_support::besideTestProgram(testing_support::kAbiTwoPlugin), true);

    EXPECT_FALSE(result.registered);
    const std::string text = logText();
    // The level is part of the text searched for, so the same message logged at another level
    // would not match.
    const std::string line = "WARN  study plugin version mismatch: plugin=2 host=1";
    const auto at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // The search resumes one character past the first hit, so npos here means the line was written
    // exactly once.
    EXPECT_EQ(text.find(line, at + 1), std::string::npos);
}

TEST_F(StudyPluginLoaderTest, BuiltInStudyIsNeverReplaced)
{
    // The built-in "sma" lives in the shared registry; an empty local one would have no id to
    // defend.
    StudyRegistry& global = StudyRegistry::instance();
    // The replace flag lets a plug-in take over from an earlier plug-in, but must make no
    // difference against a built-in study, so both values expect the same refusal.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        const LoadedPlugin result =
            studies::loadOneStudyDll(global, testing_support::besideTestProgram(testing_support::kBuiltinIdPlugin), replace);

        EXPECT_FALSE(result.registered);
        EXPECT_EQ(result.typeId, QStringLiteral("sma"));
        EXPECT_EQ(result.error, QStringLiteral("typeId 'sma' already registered (built-in wins)"));
    }
    // The refusal alone does not show that the entry was left as it was, so the study is created
    // and its name compared with the plug-in's.
    const auto sma = global.create("sma");
    ASSERT_NE(sma, nullptr);
    EXPECT_NE(sma->displayName(), "Good Study");
}

TEST_F(StudyPluginLoaderTest, SameTypeIdLoadsAgainOnlyWithReplace)
{
    const QString path = testing_support::besideTestProgram(testing_support::kGoodPlugin);
    // This direct load is expected to register a library that was never trusted; the untrusted
    // outcomes in these tests come from the folder loads.
    ASSERT_TRUE(studies::loadOneStudyDll(registry, path, false).registered);
    // Created before the replacement, so that an instance from the first load is still alive when
    // the registry entry changes.
    auto first = registry.create("test.good");

    const LoadedPlugin refused = studies::loadOneStudyDll(registry, path, false);
    const LoadedPlugin replaced = studies::loadOneStudyDll(registry, path, true);

    EXPECT_FALSE(refused.registered);
    // The text is the same whether a built-in study or, as here, an earlier plug-in holds the id.
    EXPECT_EQ(refused.error, QStringLiteral("typeId 'test.good' already registered (built-in wins)"));
    EXPECT_TRUE(replaced.registered) << replaced.error.toStdString();
    EXPECT_EQ(replaced.typeId, QStringLiteral("test.good"));
    // Replacing swaps the entry in place: a second entry with the same id would make this 2.
    EXPECT_EQ(registry.entries().size(), 1u);
    // The instance of the first build keeps computing.
    std::vector<studies::Bar> bars(2);
    studies::StudyContext context;
    // The context holds a bare pointer and a count, so `bars` has to stay alive and keep its size
    // until compute returns.
    context.bars = bars.data();
    context.count = bars.size();
    studies::StudyOutput out;
    first->compute(context, 0, out);
    ASSERT_EQ(out.subgraphs.size(), 1u);
    // Two bars go in, so one subgraph with two values comes out; this test library gives 1 for
    // each bar.
    EXPECT_EQ(out.subgraphs[0].values, (std::vector<double>{1, 1}));
}

TEST_F(StudyPluginLoaderTest, DeclaredInputsAreCappedAndConverted)
{
    const LoadedPlugin result =
        studies::loadOneStudyDll(registry, testing_support::besideTestProgram(testing_support::kInputsPlugin), false);
    ASSERT_TRUE(result.registered) << result.error.toStdString();

    const auto inputs = registry.create("test.inputs")->inputs();

    // The list is held to 64 inputs, and the options of a single Choice input further down to 64
    // as well.
    ASSERT_EQ(inputs.size(), 64u);
    // A type above 5 reads as an integer with its def_i.
    EXPECT_EQ(inputs[0].key, "odd");
    EXPECT_EQ(inputs[0].label, "Odd");
    EXPECT_EQ(inputs[0].defaultValue.kind, studies::InputKind::Int);
    EXPECT_EQ(inputs[0].defaultValue.i, 7);
    EXPECT_EQ(inputs[1].defaultValue.kind, studies::InputKind::Choice);
    // A Choice keeps its default in the integer field `i`, just as an Int does, so `kind` has to
    // be read first to know what the 2 means.
    EXPECT_EQ(inputs[1].defaultValue.i, 2);
    ASSERT_EQ(inputs[1].choices.size(), 64u);
    EXPECT_EQ(inputs[1].choices[0], "option");
    // An option without text stays in the list as an empty string instead of being dropped, so the
    // options after it keep their positions.
    EXPECT_EQ(inputs[1].choices[1], "");
    // Keys end at 256 characters, the same limit that LongTypeIdIsCutAtTwoHundredFiftySixBytes
    // expects for the type id.
    EXPECT_EQ(inputs[2].key, std::string(256, 'k'));
    // A price source has a field of its own in the value, `source`, and is not read from `i`.
    EXPECT_EQ(inputs[2].defaultValue.kind, studies::InputKind::Source);
    EXPECT_EQ(inputs[2].defaultValue.source, studies::PriceSource::HL2);
    EXPECT_EQ(inputs[2].step, 0.0);
    EXPECT_EQ(inputs[3].defaultValue.kind, studies::InputKind::Real);
    EXPECT_EQ(inputs[3].defaultValue.d, 0.5);
    // Options belong to Choice inputs, so this Real input has to end up with none.
    EXPECT_TRUE(inputs[3].choices.empty());
}

TEST_F(StudyPluginLoaderTest, LongTypeIdIsCutAtTwoHundredFiftySixBytes)
{
    const LoadedPlugin result =
        studies::loadOneStudyDll(registry, testing_support::besideTestProgram(testing_support::kLongIdPlugin), false);

    ASSERT_TRUE(result.registered) << result.error.toStdString();
    // "long." takes 5 bytes, which leaves 251 for the filler: 5 + 251 = 256.
    const std::string expected = "long." + std::string(251, 'x');
    EXPECT_EQ(result.typeId.toStdString(), expected);
    ASSERT_EQ(registry.entries().size(), 1u);
    // Result and registry must carry the same cut id, or a lookup by the reported type id would
    // miss the entry.
    EXPECT_EQ(registry.entries()[0].id, expected);
}

TEST_F(StudyPluginLoaderTest, SecondLibraryWithATakenTypeIdIsRefused)
{
    const QString user = folder(QStringLiteral("user"));
    trust(placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("a.so")));
    // Not trusted by its own path, yet b.so passes the check because its bytes equal those of
    // a.so. It is therefore refused for its type id, not as untrusted.
    placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("b.so"));

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);

    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].registered);
    EXPECT_FALSE(results[1].registered);
    // The id is reported although registration failed: the library was loaded and described before
    // the clash was found. A blocked library has no id.
    EXPECT_EQ(results[1].typeId, QStringLiteral("test.good"));
    EXPECT_EQ(results[1].error, QStringLiteral("typeId 'test.good' already registered (built-in wins)"));
    EXPECT_EQ(registry.entries().size(), 1u);
}

TEST_F(StudyPluginLoaderTest, OnlyARegisteredPluginStudyOpensTheStudiesMarketFeed)
{
    // The feed is shared by the whole process, so it is reset at the start and again at the end to
    // keep state from leaking between tests.
    studies::StudyMarketFeed& feed = studies::StudyMarketFeed::instance();
    feed.reset();
    const QString user = folder(QStringLiteral("user"));
    placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("untrusted.so"));
    placePlugin(testing_support::kEmptyIdPlugin, user, QStringLiteral("empty-id.so"));
    // Trusted so that this library reaches the loader and is turned down for its empty id; the
    // other one is stopped earlier, by the trust check.
    trust(QDir(user).filePath(QStringLiteral("empty-id.so")));
    studies::loadStudyPlugins(registry, user, true);
    EXPECT_FALSE(feed.isEnabled()) << "blocked and refused libraries register nothing";
    // Published while the feed is closed, so the trade must be dropped and not stored for later.
    feed.publishTrades({TradeTick{QStringLiteral("ES"), 5000, 1, true, 0}}, 1000);
    EXPECT_EQ(feed.entryCount(), 0);

    trust(placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("flow.so")));
    // The same folder is loaded again with both refused libraries still in it, so flow.so alone
    // accounts for the feed opening.
    studies::loadStudyPlugins(registry, user, true);
    EXPECT_TRUE(feed.isEnabled());
    feed.publishTrades({TradeTick{QStringLiteral("ES"), 5000, 1, true, 0}}, 1000);
    // The same trade as before is now kept. The count is 1 and not 2, which shows that the earlier
    // one was not held back.
    EXPECT_EQ(feed.entryCount(), 1);
    feed.reset();
}

TEST_F(StudyPluginLoaderTest, MissingFolderYieldsNothing)
{
    // A missing folder is no error: the list is simply empty, with and without the trust flag.
    EXPECT_TRUE(studies::loadStudyPlugins(registry, work_.filePath(QStringLiteral("absent")), true).isEmpty());
    EXPECT_TRUE(studies::loadStudyPlugins(registry, work_.filePath(QStringLiteral("absent")), false).isEmpty());
}

// Without the trust flag too: a folder the user can write is checked all the same.
TEST_F(StudyPluginLoaderTest, UntrustedLibraryIsBlockedBeforeItsCodeRuns)
{
    // The marker library writes this file when its code runs, so the file's absence at the end
    // shows that the block came before loading.
    // TrustedLibraryRunsFromAPrivateCopyOfTheCheckedBytes relies on the same file being written.
    const QString marker = work_.filePath(QStringLiteral("constructor-ran"));
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_MARKER", marker.toStdString());
    const QString user = folder(QStringLiteral("user"));
    const QString path = placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("marker.so"));
    // Trusted bytes of another library do not vouch for this one.
    trust(placePlugin(testing_support::kGoodPlugin, folder(QStringLiteral("elsewhere")), QStringLiteral("g.so")));

    for (const bool requireTrust : {true, false}) {
        SCOPED_TRACE(requireTrust);
        const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, requireTrust);

        ASSERT_EQ(results.size(), 1);
        EXPECT_TRUE(results[0].untrusted);
        EXPECT_FALSE(results[0].registered);
        EXPECT_EQ(results[0].loaded, 0);
        // The type id comes from the library's own code, so a library that was blocked before
        // running cannot have one.
        EXPECT_TRUE(results[0].typeId.isEmpty());
        EXPECT_EQ(results[0].error, kUntrustedError);
        EXPECT_EQ(results[0].path, path);
    }
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(registry.entries().empty());
}

TEST_F(StudyPluginLoaderTest, ChangedBytesOfATrustedLibraryAreBlocked)
{
    const QString user = folder(QStringLiteral("user"));
    const QString path = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("study.so"));
    trust(path);
    // Overwrites the trusted file under the same name. The path still matches what was trusted,
    // but the bytes do not, and the bytes decide.
    placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("study.so"));

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);

    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].untrusted);
    EXPECT_TRUE(registry.entries().empty());
}

TEST_F(StudyPluginLoaderTest, TrustedLibraryRunsFromAPrivateCopyOfTheCheckedBytes)
{
    const QString marker = work_.filePath(QStringLiteral("constructor-ran"));
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_MARKER", marker.toStdString());
    const QString user = folder(QStringLiteral("user"));
    const QString path = placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("marker.so"));
    trust(path);

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);

    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].registered) << results[0].error.toStdString();
    // The marker holds the path the library was loaded from, which is how the test finds the
    // private copy.
    const QString loadedFrom = QString::fromUtf8(testing_support::fileBytes(marker));
    // An empty path would make the comparisons below meaningless, so the test stops here if the
    // library never ran.
    ASSERT_FALSE(loadedFrom.isEmpty());
    // Canonical paths resolve links, so a mere link to the original would not pass as a copy.
    EXPECT_NE(QFileInfo(loadedFrom).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(testing_support::fileBytes(loadedFrom), testing_support::fileBytes(path));
    const QFileInfo copyFolder(QFileInfo(loadedFrom).absolutePath());
    // Keeps only the bits for group and others and expects none of them to be set. A folder with
    // mode 0700 passes, while 0750 would leave group read and execute and fail.
    EXPECT_EQ(copyFolder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

// Set by the parent test for its child process; without it the child's test skips itself in a
// normal run.
constexpr char kReadOnlyFolderChildVar[] = "VELTRANE_TEST_READ_ONLY_PLUGINS_CHILD";

// Every folder is writable for root: the case runs in an unprivileged child.
TEST(StudyPluginReadOnlyFolder, ReadOnlyProgramFolderLoadsWithoutTheCheck)
{
    testing_support::studiesWidgetApp();
    // The first argument has to match the suite and test name of the child case below exactly, so
    // renaming one means renaming the other.
    testing_support::expectPassesInChild("StudyPluginReadOnlyFolderChild.LoadsWithoutTheCheck",
                                         {{QString::fromLatin1(kReadOnlyFolderChildVar), QStringLiteral("1")}},
                                         testing_support::ChildUser::Unprivileged);
}

// A suite of its own, so that the guard in SetUp affects just this case and not the other loader
// tests.
class StudyPluginReadOnlyFolderChild : public StudyPluginLoaderTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so neither the base setup nor the test body runs.
        if (!qEnvironmentVariableIsSet(kReadOnlyFolderChildVar))
            GTEST_SKIP() << "runs only as the child of StudyPluginReadOnlyFolder";
        StudyPluginLoaderTest::SetUp();
    }
};

TEST_F(StudyPluginReadOnlyFolderChild, LoadsWithoutTheCheck)
{
    const QString program = folder(QStringLiteral("program"));
    // Never trusted, so a successful load below shows that the trust check was left out.
    const QString path = placePlugin(testing_support::kGoodPlugin, program, QStringLiteral("good.so"));
    // On a folder the execute bit is the right to enter it; without it the library inside could
    // not be opened at all.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // The folder has to lose its write permission too: as
    // UntrustedLibraryIsBlockedBeforeItsCodeRuns shows, passing false does not skip the check in a
    // folder the user can write.
    ASSERT_TRUE(QFile::setPermissions(program, readOnly));

    const QList<LoadedPlugin> results = studies::loadStudyPlugins(registry, program, false);
    // Write permission returns before the checks, since a failed ASSERT leaves the test and the
    // temporary folder could then not be emptied.
    QFile::setPermissions(program, readOnly | QFileDevice::WriteOwner);

    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].registered) << results[0].error.toStdString();
}

class StudyPluginStartupOrderTest : public testing_support::StudyPluginFixture {
protected:
    StudyRegistry registry_;

    // Each report, as the type id or "untrusted" per result.
    static std::vector<std::vector<std::string>> runStartup(StudyRegistry& registry, const QString& program,
                                                            const QString& user)
    {
        std::vector<std::vector<std::string>> reports;
        // The callback fills a local list by reference and the list is returned right after, so
        // the reports have to arrive before loadStudyPluginFolders returns.
        studies::loadStudyPluginFolders(registry, program, user, [&](const QList<LoadedPlugin>& results) {
            std::vector<std::string> outcome;
            for (const LoadedPlugin& result : results)
                outcome.push_back(result.untrusted ? "untrusted" : result.typeId.toStdString());
            reports.push_back(outcome);
        });
        return reports;
    }
};

// At start the trust file is read, the pending build promoted and every library read, hashed,
// checked and copied on a worker; the GUI thread then loads the checked copies, nothing of
// that file work on it.
TEST_F(StudyPluginStartupOrderTest, TheStartsFileWorkRunsOnAWorkerAndTheCheckedCopiesLoad)
{
    testing_support::studiesWidgetApp();
    const QString user = folder(QStringLiteral("user"));
    // prepareStudyPluginsBehind is given only the program folder; the user folder is found through
    // this variable.
    const testing_support::ScopedEnv studiesEnv("VELTRANE_STUDIES_DIR", user.toStdString());
    const QString good = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("a-good.so"));
    trust(good);
    placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("b-marker.so"));
    const QString pending = placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("c-flow.so.pending"));
    // Trusted under its pending name. Promotion changes the name but not the bytes, so the trust
    // still holds when the file is loaded as c-flow.so.
    trust(pending);
    // The trust file must be complete on disk before the store is detached from it, because the
    // start reads it from there.
    waitForFilesBehind();
    // Empties the store in memory, so the trusted set checked below can only come from the file
    // read during the start.
    studies::pluginTrustStore().setPath({});
    studies::pluginTrustStore().load();

    std::optional<studies::PreparedStudyPlugins> prepared;
    // Starts after the setup above, so that the setup's own file calls are not counted. The
    // optional allows it to be ended before the end of the test.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    QObject receiver;
    studies::prepareStudyPluginsBehind(&receiver, folder(QStringLiteral("program")),
                                       [&prepared](studies::PreparedStudyPlugins ready) { prepared = std::move(ready); });
    // Waiting this way keeps the event loop running, so a result from the worker can be delivered
    // to this thread; after 10 seconds the test gives up.
    ASSERT_TRUE(QTest::qWaitFor([&prepared] { return prepared.has_value(); }, 10'000));
    // The counts are taken before the recorder ends and before the checks below, which read a file
    // in the user folder themselves.
    const int copyCalls = recorder->callsOn(QByteArrayLiteral("dorizar-studies-"));
    const int folderCalls = recorder->callsOn(user.toUtf8());
    recorder.reset();
    EXPECT_EQ(copyCalls, 0) << "the private copies were written on the GUI thread";
    EXPECT_EQ(folderCalls, 0) << "the pending build was promoted on the GUI thread";
    EXPECT_EQ(prepared->trustFile, user + QStringLiteral("/trusted.json"));
    // The set holds SHA-256 hex strings, so a library is looked up by its content and not by its
    // path.
    EXPECT_TRUE(prepared->trusted.contains(studies::fileSha256Hex(good)));

    std::vector<std::vector<std::string>> reports;
    studies::loadPreparedStudyPlugins(registry_, prepared->folders, [&](const QList<LoadedPlugin>& results) {
        std::vector<std::string> outcome;
        for (const LoadedPlugin& result : results)
            outcome.push_back(result.untrusted ? "untrusted" : result.typeId.toStdString());
        reports.push_back(outcome);
    });
    // The first report is the empty program folder, the second the user folder in name order. The
    // last entry, "test.flow", is there only because the pending build was promoted before the
    // folder was read.
    const std::vector<std::vector<std::string>> expected{{}, {"test.good", "untrusted", "test.flow"}};
    EXPECT_EQ(reports, expected);
}

TEST_F(StudyPluginStartupOrderTest, SharedFolderIsLoadedOnceWithTheCheck)
{
    const QString marker = work_.filePath(QStringLiteral("constructor-ran"));
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_MARKER", marker.toStdString());
    const QString user = folder(QStringLiteral("user"));
    trust(placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("a-good.so")));
    placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("b-marker.so"));
    ASSERT_TRUE(QFile::link(user, work_.filePath(QStringLiteral("alias"))));

    // Three spellings of one folder: the same path, one with a trailing "/.", and a link.
    // Comparing plain strings would catch just the first and load the folder twice.
    for (const QString& program : {user, user + QStringLiteral("/."), work_.filePath(QStringLiteral("alias"))}) {
        SCOPED_TRACE(program.toStdString());
        // A new registry for each round, so that "test.good" is free to register every time.
        StudyRegistry registry;
        const auto reports = runStartup(registry, program, user);
        // One report means one pass over the folder, and "untrusted" in it means that this pass
        // kept the check although the folder was also given as the program folder.
        const std::vector<std::vector<std::string>> expected{{"test.good", "untrusted"}};
        EXPECT_EQ(reports, expected);
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(StudyPluginStartupOrderTest, UserFolderIsLoadedAfterClearingTheSessionAndPromotingBuilds)
{
    const QString program = folder(QStringLiteral("program"));
    const QString user = folder(QStringLiteral("user"));
    // The program folder is writable in this test, so its library has to be trusted as well.
    trust(placePlugin(testing_support::kFlowPlugin, program, QStringLiteral("flow.so")));
    trust(placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("good.so.pending")));
    // Stands for a build left by an earlier session; the startup has to clear it away.
    testing_support::writeBytes(user + QStringLiteral("/_session/good__h1.so"), "old build");

    StudyRegistry registry;
    const auto reports = runStartup(registry, program, user);

    // The program folder is reported before the user folder. "test.good" can appear only if
    // promotion ran before the user folder was loaded, as that library starts out with a .pending
    // name.
    const std::vector<std::vector<std::string>> expected{{"test.flow"}, {"test.good"}};
    EXPECT_EQ(reports, expected);
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/_session")));
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/good.so.pending")));
}

} // namespace
} // namespace veltrane
