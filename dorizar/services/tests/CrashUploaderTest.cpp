#include "WidgetTestSupport.h"
#include "services/BackendAddress.h"
#include "services/CrashLogger.h"
#include "services/CrashUploader.h"
#include "services/FileWriteBehind.h"
#include "services/ReplyBodyCap.h"

#include "GuiThreadWorkRecorder.h"
#include "OwnLoopProbe.h"
#include "StandinBackend.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ModalDriver;
using testing_support::ScopedEnv;

// A crash log in the format the crash capture writes.
QByteArray crashLogText(const QString& reason, const QString& timestamp = QStringLiteral("2026-03-05T09:07:02"),
                        int frames = 3, bool harness = false)
{
    QByteArray text = "Veltrane Dorizar crash report\n";
    // Passing {} for the timestamp does not pick the default argument: it is an empty string, and
    // the log then has no timestamp line at all.
    if (!timestamp.isEmpty())
        text += "timestamp: " + timestamp.toUtf8() + "\n";
    text += "pid: 4242  tid: 4243\napp version: 1.2.3\n";
    // The test is for null, not empty: QString() leaves the reason line out, while an empty but
    // non-null string would still write "reason: " with nothing after it.
    if (!reason.isNull())
        text += "reason: " + reason.toUtf8() + "\n";
    if (harness)
        text += "harness: offscreen/qa (not uploaded)\n";
    text += "----\nstack trace (up to 32 frames):\n";
    // Both %1 marks take the same number, padded to two digits, so i = 3 gives "  #03 0x00007f00
    // frame_03 +0x10". The two leading spaces matter: the parser does not take a line without them
    // as a frame.
    for (int i = 0; i < frames; ++i)
        text += QStringLiteral("  #%1 0x00007f00 frame_%1 +0x10\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    text += "----\nlog ring:\nINFO something\n";
    return text;
}

// Gives each test an existing crash folder and an environment that does not count as a harness
// run, plus helpers to write logs of a chosen age and to read back the remembered names.
class CrashUploaderTest : public testing_support::IsolatedWidgetTest {
protected:
    void SetUp() override
    {
        IsolatedWidgetTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be looked
        // for here before any more set-up is done.
        if (IsSkipped())
            return;
        ASSERT_FALSE(crashLogDir().isEmpty());
        // QFile does not create missing folders, so without this every writeLog would fail to open
        // its file.
        ASSERT_TRUE(QDir().mkpath(crashLogDir()));
    }

    // Writes crash-<n>.log, its age `ageSecs` (older files have larger ages).
    QString writeLog(const QString& name, const QByteArray& text, int ageSecs = 0)
    {
        const QString path = crashLogDir() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // All files are dated at least an hour back, and ageSecs is added to that: 0 is 3600
        // seconds ago, 60 is 3660. The larger the age, the further down the file comes in a
        // newest-first listing.
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600 - ageSecs);
        // The file was closed first so that buffered data is on disk before the time is set; a
        // later flush would put the current time back. setFileTime needs an open file, and
        // ReadWrite opens it without cutting its content.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
        return path;
    }

    // Zero-padded day, so logName(1) is crash-2026-03-01T09-00-00.log. The number is also the day
    // in the timestamp that writeValidLogs puts inside the log.
    static QString logName(int i) { return QStringLiteral("crash-2026-03-%1T09-00-00.log").arg(i, 2, 10, QLatin1Char('0')); }

    // `count` valid logs; log 1 is the newest.
    void writeValidLogs(int count)
    {
        // Names and ages run against each other: log 1 has the earliest date in its name and text
        // but the youngest file (60 seconds), log 9 the latest date and the oldest file (540
        // seconds). Code that sorted by name instead of file time would therefore fail the tests
        // that use these.
        for (int i = 1; i <= count; ++i)
            writeLog(logName(i), crashLogText(QStringLiteral("SIGSEGV: bad access %1").arg(i),
                                              QStringLiteral("2026-03-%1T09:00:00").arg(i, 2, 10, QLatin1Char('0'))),
                     i * 60);
    }

    static bool exists(const QString& name) { return QFile::exists(crashLogDir() + QLatin1Char('/') + name); }
    // The file as a restart finds it, once what the pass handed to the settings writer landed.
    static QStringList storedList(const char* key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key)).toStringList();
    }

    // Not a harness run: the platform variable is read afresh at every call.
    ScopedEnv platform_{"QT_QPA_PLATFORM", std::string("xcb")};
    // Removed, not set to empty: HarnessRunLeavesTheCrashFolderAlone shows that an empty value
    // already marks a harness run.
    ScopedEnv noRefresh_{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
    // Both account variables are pinned so that redaction does not depend on who runs the tests.
    // RedactUserNameHidesTheAccountAndProfileFolders overrides them for each case.
    ScopedEnv windowsUser_{"USERNAME", std::nullopt};
    ScopedEnv user_{"USER", std::string("tester")};
};

// -- reading crash logs --

TEST_F(CrashUploaderTest, ParseCrashLogReadsReasonTimeAndFirstFourteenFrames)
{
    // The message is compared by its start and by its number of frames, so a case spells out only
    // the part it is about. For a case with ok false, the crash type and message start are not
    // looked at.
    struct Case {
        const char* name;
        QByteArray text;
        bool ok;
        QString crashType;
        QString messageStart;
        int frames;
        bool harness;
    };
    // Each reason and timestamp line replaces the one before, so "second: two" and t2 win. The
    // crash type is the reason up to its first colon, here "second"; a reason without a colon is
    // the type as a whole, and a log with frames but no reason gets the type "crash".
    const QByteArray twoReasons = "reason: first: one\ntimestamp: t1\nreason: second: two\ntimestamp: t2\n  #00 a\n";
    const Case cases[] = {
        {"reason with colon", crashLogText(QStringLiteral("SIGSEGV: address 0x0")), true, QStringLiteral("SIGSEGV"),
         QStringLiteral("reason: SIGSEGV: address 0x0\ncrash-time: 2026-03-05T09:07:02\nstack:\n#00 0x00007f00"), 3,
         false},
        {"reason without colon is the type", crashLogText(QStringLiteral("terminate called")), true,
         QStringLiteral("terminate called"), QStringLiteral("reason: terminate called\n"), 3, false},
        {"empty reason with stack", crashLogText(QString(), QString()), true, QStringLiteral("crash"),
         QStringLiteral("reason: \nstack:\n#00"), 3, false},
        {"twenty frames keep fourteen", crashLogText(QStringLiteral("boom"), QString(), 20), true,
         QStringLiteral("boom"), QStringLiteral("reason: boom\nstack:\n#00"), 14, false},
        {"last reason and timestamp count", twoReasons, true, QStringLiteral("second"),
         QStringLiteral("reason: second: two\ncrash-time: t2\nstack:\n#00 a"), 1, false},
        {"windows line ends", crashLogText(QStringLiteral("x: y")).replace("\n", "\r\n"), true, QStringLiteral("x"),
         QStringLiteral("reason: x: y\ncrash-time: 2026-03-05T09:07:02\nstack:"), 3, false},
        {"harness log parses and is marked", crashLogText(QStringLiteral("boom"), {}, 1, true), true,
         QStringLiteral("boom"), QStringLiteral("reason: boom"), 1, true},
        {"neither reason nor frame", QByteArray("Veltrane Dorizar crash report\ntimestamp: t\n"), false, {}, {}, 0,
         false},
        {"frame without its indent is no frame", QByteArray("#00 a\n #01 b\n"), false, {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves all cases; writeLog truncates it, so nothing of the previous case's
        // text is left to parse.
        const QString path = writeLog(QStringLiteral("crash-case.log"), c.text);
        ParsedCrashLog parsed;
        parsed.harness = true; // cleared by every call
        const bool ok = parseCrashLog(path, parsed);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(parsed.harness, c.harness);
        // A log is refused when it has neither a reason nor a frame. The message then has to stay
        // empty, and the harness mark is checked above for refused logs too.
        if (!c.ok) {
            EXPECT_TRUE(parsed.message.isEmpty());
            continue;
        }
        EXPECT_EQ(parsed.crashType, c.crashType);
        EXPECT_TRUE(parsed.message.startsWith(c.messageStart)) << parsed.message.toStdString();
        // Frames lose their indent in the message, so each one shows up as a line break followed
        // by #. Twenty frames in the log have to count as fourteen here.
        EXPECT_EQ(parsed.message.count(QStringLiteral("\n#")), c.frames);
    }
}

TEST_F(CrashUploaderTest, ParseCrashLogCutsLongTextsAndFailsOnAMissingFile)
{
    // The reason is 200 + 2 + 6000 = 6202 characters, so both limits are hit: the 200 characters
    // before the colon are cut to a type of 80, and the whole message to 4500. The timestamp is a
    // field of its own and comes through uncut.
    const QString longReason = QStringLiteral("T").repeated(200) + QStringLiteral(": ") + QStringLiteral("m").repeated(6000);
    ParsedCrashLog parsed;
    ASSERT_TRUE(parseCrashLog(writeLog(QStringLiteral("crash-long.log"), crashLogText(longReason)), parsed));
    EXPECT_EQ(parsed.crashType, QStringLiteral("T").repeated(80));
    EXPECT_EQ(parsed.message.size(), 4500);
    EXPECT_EQ(parsed.timestamp, QStringLiteral("2026-03-05T09:07:02"));

    // A missing file is an ordinary false return. The struct still holds the previous log's values
    // before this call, so only the return value is checked.
    EXPECT_FALSE(parseCrashLog(crashLogDir() + QStringLiteral("/crash-missing.log"), parsed));
}

TEST_F(CrashUploaderTest, RedactUserNameHidesTheAccountAndProfileFolders)
{
    // Two rules are covered: the account name taken from USERNAME or USER, and the folder below
    // Users or home whatever its name is. A nullopt removes the variable, which leaves the folder
    // rule on its own.
    struct Case {
        const char* name;
        std::optional<std::string> windowsUser;
        std::optional<std::string> user;
        QString text;
        QString redacted;
    };
    // The first case guards against over-eager hiding: with the account name "j", the j in "app
    // j.dll" must survive while the folder jdoe is still hidden. Longer names are replaced in any
    // letter case and also inside a word, so /opt/tester.log becomes /opt/<user>.log. Doubled
    // slashes around a folder stay as they were.
    const Case cases[] = {
        {"one-letter name: only the profile pattern", "j", "j", QStringLiteral(R"(C:\Users\jdoe\app j.dll)"),
         QStringLiteral(R"(C:\Users\<user>\app j.dll)")},
        {"any case, also outside a path", "JDoe", std::nullopt, QStringLiteral("jdoe crashed; JDOE again"),
         QStringLiteral("<user> crashed; <user> again")},
        {"forward slashes and lower-case users folder", std::nullopt, std::nullopt,
         QStringLiteral("d://users//Someone/x.cpp"), QStringLiteral("d://users//<user>/x.cpp")},
        {"linux account name", std::nullopt, "tester", QStringLiteral("/opt/tester.log"),
         QStringLiteral("/opt/<user>.log")},
        {"linux profile folder", std::nullopt, std::nullopt, QStringLiteral("/home/ann/src/a.cpp:12"),
         QStringLiteral("/home/<user>/src/a.cpp:12")},
        {"nothing to hide", "bob", std::nullopt, QStringLiteral("SIGSEGV at 0x0"), QStringLiteral("SIGSEGV at 0x0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These stand over the fixture's own values for one iteration, and go out of scope before
        // the next case sets its pair.
        const ScopedEnv windowsUser("USERNAME", c.windowsUser);
        const ScopedEnv user("USER", c.user);
        EXPECT_EQ(redactUserName(c.text), c.redacted);
    }
}

TEST_F(CrashUploaderTest, RenderedReportsPadLabelsAndNumberSeveralReports)
{
    // Path and timestamp stay empty because the rendered text carries neither; the type and the
    // message are all it takes from a report.
    const PendingCrashReport first{{}, QStringLiteral("a.log"), {}, QStringLiteral("SIGSEGV"), QStringLiteral("m1")};
    const PendingCrashReport second{{}, QStringLiteral("b.log"), {}, QStringLiteral("abort"), QStringLiteral("m2")};
    const QString os = QSysInfo::prettyProductName();

    // The labels are padded so that the values start in one column: "crashType:" with two spaces,
    // "appVersion:" with one and "os:" with nine all take 12 characters. A single report gets no
    // numbering line.
    EXPECT_EQ(renderCrashReports({first}, QStringLiteral("1.2.3")),
              QStringLiteral("crashType:  SIGSEGV\nappVersion: 1.2.3\nos:         %1\nmessage:\nm1\n").arg(os));
    // From two reports on, each is headed by its number and the total, with a blank line between
    // one message and the next heading.
    EXPECT_EQ(renderCrashReports({first, second}, QStringLiteral("9")),
              QStringLiteral("--- report 1 of 2 ---\ncrashType:  SIGSEGV\nappVersion: 9\nos:         %1\nmessage:\nm1\n"
                             "\n--- report 2 of 2 ---\ncrashType:  abort\nappVersion: 9\nos:         %1\nmessage:\nm2\n")
                  .arg(os));
    EXPECT_TRUE(renderCrashReports({}, QStringLiteral("9")).isEmpty());
}

TEST_F(CrashUploaderTest, RememberedNamesSkipDuplicatesAndKeepTheNewestSixtyFour)
{
    // An empty list must not even create the key. The wait makes the check meaningful, since a
    // write still on its way would otherwise be missed.
    rememberCrashReportNames(kCrashPromptDismissedKey, {});
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kCrashPromptDismissedKey)));

    // The empty name and the second "a" are both dropped, so three names in leave one stored.
    rememberCrashReportNames(kCrashPromptDismissedKey, {QStringLiteral("a"), QString(), QStringLiteral("a")});
    EXPECT_EQ(storedList(kCrashPromptDismissedKey), QStringList{QStringLiteral("a")});

    QStringList many;
    // With "a" already stored these 64 make 65 names, one over the limit. The oldest goes, so "a"
    // disappears and n0 to n63 stay in the order they were added.
    for (int i = 0; i < 64; ++i)
        many.append(QStringLiteral("n%1").arg(i));
    rememberCrashReportNames(kCrashPromptDismissedKey, many);
    const QStringList stored = storedList(kCrashPromptDismissedKey);
    ASSERT_EQ(stored.size(), 64);
    EXPECT_EQ(stored.first(), QStringLiteral("n0"));
    EXPECT_EQ(stored.last(), QStringLiteral("n63"));
    // Declined and consented names are separate lists: nothing written under the first key may
    // show up under the second.
    EXPECT_TRUE(storedList(kCrashPromptConsentedKey).isEmpty());
}

TEST_F(CrashUploaderTest, PendingReportsAreNewestFirstAndLeaveOutWhatIsNeverOffered)
{
    // Ages rise from 0 to 50 seconds, which fixes the expected order. Between the newest and the
    // oldest log sit four reasons for leaving one out: a qCritical reason, a harness mark, a
    // declined name and a text with nothing to report. notes.log is a readable report, but its
    // name lacks the crash- start.
    writeLog(QStringLiteral("crash-newest.log"), crashLogText(QStringLiteral("SIGABRT: abort"), QString()), 0);
    writeLog(QStringLiteral("crash-critical.log"), crashLogText(QStringLiteral("qCritical: a warning")), 10);
    writeLog(QStringLiteral("crash-harness.log"), crashLogText(QStringLiteral("boom"), {}, 1, true), 20);
    writeLog(QStringLiteral("crash-declined.log"), crashLogText(QStringLiteral("SIGFPE: div")), 30);
    writeLog(QStringLiteral("crash-empty.log"), QByteArray("nothing here\n"), 40);
    writeLog(QStringLiteral("crash-oldest.log"), crashLogText(QStringLiteral("SIGILL: ill")), 50);
    writeLog(QStringLiteral("notes.log"), crashLogText(QStringLiteral("SIGBUS: bus")), 0);
    rememberCrashReportNames(kCrashPromptDismissedKey, {QStringLiteral("crash-declined.log")});

    const auto names = [](const QList<PendingCrashReport>& reports) {
        QStringList list;
        for (const PendingCrashReport& report : reports)
            list.append(report.fileName);
        return list;
    };
    // With false the declined log is left out, with true it is listed again in its place by age.
    // The qCritical, harness and empty logs stay out either way.
    const QList<PendingCrashReport> offered = pendingCrashReports(false);
    EXPECT_EQ(names(offered), (QStringList{QStringLiteral("crash-newest.log"), QStringLiteral("crash-oldest.log")}));
    ASSERT_FALSE(offered.isEmpty());
    // Without a timestamp line the file name takes its place, so the consent headline still has
    // something to show for the newest crash.
    EXPECT_EQ(offered.first().timestamp, QStringLiteral("crash-newest.log")); // no timestamp line
    EXPECT_EQ(offered.first().path, crashLogDir() + QStringLiteral("/crash-newest.log"));
    EXPECT_EQ(names(pendingCrashReports(true)),
              (QStringList{QStringLiteral("crash-newest.log"), QStringLiteral("crash-declined.log"),
                           QStringLiteral("crash-oldest.log")}));

    // The platform name is matched in any letter case, and a harness run gets an empty list even
    // when declined logs are asked for.
    const ScopedEnv offscreen("QT_QPA_PLATFORM", std::string("OffScreen"));
    EXPECT_TRUE(pendingCrashReports(true).isEmpty());
}

TEST_F(CrashUploaderTest, PruningKeepsTheEightNewestUsableLogs)
{
    // Newest first, the folder holds crash-empty (0), crash-harness (1), then logs 1 to 9 at 60 to
    // 540 seconds. The newest eight are thus the two unusable ones and logs 1 to 6; log 7 is ninth
    // and goes for its age, the unusable two for their content.
    writeValidLogs(9);
    writeLog(QStringLiteral("crash-empty.log"), QByteArray("no reason\n"), 0);
    writeLog(QStringLiteral("crash-harness.log"), crashLogText(QStringLiteral("boom"), {}, 1, true), 1);

    pruneCrashLogs();

    EXPECT_FALSE(exists(QStringLiteral("crash-empty.log")));
    EXPECT_FALSE(exists(QStringLiteral("crash-harness.log")));
    // The two removed above were among the newest eight, so seven valid ones stay.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(exists(logName(i))) << i;
    EXPECT_FALSE(exists(logName(7)));
    EXPECT_FALSE(exists(logName(9)));
}

// -- the start-up pass against the backend stand-in --

class CrashUploadPassTest : public CrashUploaderTest {
protected:
    void SetUp() override
    {
        CrashUploaderTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(backend_.start());
    }

    QList<standin::Submission> crashes() const { return backend_.received(QStringLiteral("crash")); }

    // Runs the pass, answering the consent dialog (if it comes) with `answer`.
    ModalDriver runPass(CrashUploader& uploader, const std::function<void(QDialog&)>& answer)
    {
        ModalDriver driver;
        // The spy is set up before the pass starts, so a pass that ends inside maybeUpload() is
        // recorded as well.
        QSignalSpy done(&uploader, &CrashUploader::passDone);
        driver.drive(
            [&] {
                uploader.maybeUpload();
                // wait() looks for a further signal, not for one already recorded. Without the
                // isEmpty() check, a pass that ended at once would sit out the full five seconds
                // and then fail.
                if (done.isEmpty())
                    EXPECT_TRUE(done.wait(5000)) << "the pass never ended";
            },
            answer);
        return driver;
    }

    static std::function<void(QDialog&)> clickButton(const char* text)
    {
        // The label is kept as a bare pointer, so it must outlive the returned function; the
        // callers pass string literals.
        return [text](QDialog& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == QLatin1String(text)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    // Stops at the first match, because the click may already have closed the
                    // dialog and there is no point in going on through its buttons.
                    return;
                }
            }
            ADD_FAILURE() << "no button " << text;
        };
    }

    // Replies live as children of the uploader's network access manager until deleted.
    static qsizetype requestsInFlight(const CrashUploader& uploader)
    {
        // findChildren searches the whole tree below the uploader, so replies are found although
        // they hang one level down, under the manager.
        return uploader.findChildren<QNetworkReply*>().size();
    }

    // Holds as soon as at least this many reports have arrived, and gives false when the time runs
    // out. It does not show that no more will follow.
    bool waitForCrashes(int count) { return auth_test::waitUntil([&] { return crashes().size() >= count; }); }

    // A fixture member, so it outlives the uploaders, which are locals of the test bodies, and no
    // request is left talking to a server that has gone.
    testing_support::StandinBackend backend_;
};

TEST_F(CrashUploadPassTest, AlwaysSendPostsEveryReportAndDeletesWhatTheBackendAccepted)
{
    // With the setting on there is nothing to ask. The answer function that rejects is there so
    // that a dialog shown by mistake gets closed and the test fails on dialogShown instead of
    // hanging.
    setCrashUploadEnabled(true);
    writeValidLogs(2);
    writeLog(QStringLiteral("crash-harness.log"), crashLogText(QStringLiteral("boom"), {}, 1, true), 3);
    CrashUploader uploader(QStringLiteral("7.8.9"), nullptr);

    // The pruned log and the accepted ones are removed on the file writer, not the GUI thread.
    std::optional<testing_support::FileCallRecorder> calls(std::in_place);
    const ModalDriver driver = runPass(uploader, [](QDialog& dialog) { dialog.reject(); });

    EXPECT_FALSE(driver.dialogShown);
    ASSERT_TRUE(waitForCrashes(2));
    ASSERT_TRUE(auth_test::waitUntil([&] { return !exists(logName(1)) && !exists(logName(2)); }));
    // The harness log is removed by the file writer during pruning and no reply tells of it, so
    // the writer has to be waited for before looking.
    waitForFilesBehind();
    EXPECT_FALSE(exists(QStringLiteral("crash-harness.log")));
    EXPECT_EQ(calls->callsOn(crashLogDir().toUtf8()), 0);
    calls.reset();
    const standin::Submission& sent = crashes().first();
    EXPECT_EQ(sent.request.path(), QLatin1String(kCrashUploadPath));
    // Comparing the whole key list, which comes sorted by name, also proves that no further field
    // leaves the machine. A new field has to be added here in its alphabetical place.
    EXPECT_EQ(sent.body.keys(), (QStringList{QStringLiteral("appVersion"), QStringLiteral("crashType"),
                                             QStringLiteral("kind"), QStringLiteral("message"), QStringLiteral("os")}));
    EXPECT_EQ(sent.body.value(QStringLiteral("kind")).toString(), QStringLiteral("dorizar-crash"));
    EXPECT_EQ(sent.body.value(QStringLiteral("crashType")).toString(), QStringLiteral("SIGSEGV"));
    EXPECT_TRUE(sent.body.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("reason: SIGSEGV")));
    EXPECT_EQ(sent.body.value(QStringLiteral("appVersion")).toString(), QStringLiteral("7.8.9"));
    EXPECT_EQ(sent.body.value(QStringLiteral("os")).toString(), QSysInfo::prettyProductName());
    EXPECT_EQ(sent.request.header("User-Agent"), QByteArray("VeltraneDorizar/7.8.9"));
    EXPECT_EQ(sent.request.header("Origin"), QByteArray(kBuiltInSiteAddress));
    EXPECT_EQ(sent.request.header("Content-Type"), QByteArray("application/json"));
    // Crash reports go out without credentials, so sending one does not need a signed-in user.
    EXPECT_TRUE(sent.request.header("Authorization").isEmpty());
    // The JSON is sent in compact form: the message has many lines, but inside a JSON string a
    // line break is written as an escape, so no raw one may appear in the body.
    EXPECT_FALSE(sent.request.body.contains('\n'));
}

// The logs are read, bounded and made into reports on a worker: the GUI thread reads and
// writes nothing in the crash folder, and a log with a long ring still sends its whole report.
TEST_F(CrashUploadPassTest, APassReadsNoLogOnTheGuiThreadAndPostsTheWholeReport)
{
    setCrashUploadEnabled(true);
    QByteArray text = crashLogText(QStringLiteral("SIGABRT: assertion failed in the ladder"),
                                   QStringLiteral("2026-03-05T09:07:02"), 20);
    // Each line has 56 bytes, so this puts about 2.2 MB of ring behind the stack. The report has
    // to come out the same as for a short log.
    for (int i = 0; i < 40000; ++i)
        text += "INFO a long log ring line that the report never carries\n";
    const QString path = writeLog(logName(1), text);
    ParsedCrashLog expected;
    // Parsed before the pass for two reasons: the pass deletes the log once it is accepted, and
    // this read must not be among the calls recorded further down.
    ASSERT_TRUE(parseCrashLog(path, expected));
    CrashUploader uploader(QStringLiteral("2.0"), nullptr);

    std::optional<testing_support::FileCallRecorder> calls(std::in_place, testing_support::ReadsToo{});
    runPass(uploader, [](QDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(waitForCrashes(1));
    ASSERT_TRUE(auth_test::waitUntil([&] { return !exists(logName(1)); }));
    waitForFilesBehind();
    // The wait above looks the log up itself: what is counted is what the pass reads and writes.
    const QByteArray folder = crashLogDir().toUtf8();
    const auto fileCalls = std::count_if(calls->calls.begin(), calls->calls.end(), [&folder](const auto& call) {
        return call.kind != BlockingWork::Stat && call.caller.contains(folder);
    });
    // On Linux, QSysInfo takes the product name from an os-release file, so a recorded call on
    // that name means the system was asked on the GUI thread.
    const int systemNameCalls = calls->callsOn("os-release");
    calls.reset();

    EXPECT_EQ(fileCalls, 0) << "the logs are listed, read and removed on a worker";
    EXPECT_EQ(systemNameCalls, 0) << "the system's name sent is read with the logs";
    const standin::Submission& sent = crashes().first();
    EXPECT_EQ(sent.body.value(QStringLiteral("crashType")).toString(), QStringLiteral("SIGABRT"));
    EXPECT_EQ(sent.body.value(QStringLiteral("message")).toString(), expected.message);
    // Keeps the comparison above from passing on a poor sample: the parser must really have kept
    // 14 of the 20 frames written.
    EXPECT_EQ(expected.message.count(QStringLiteral("\n#")), 14)
        << expected.message.toStdString();
}

TEST_F(CrashUploadPassTest, NineCrashesAskAboutEightAndDontSendRemembersThem)
{
    // Nine logs are one more than pruning keeps, so log 9 is deleted before the question is put
    // and the headline speaks of eight.
    writeValidLogs(9);
    CrashUploader uploader(QStringLiteral("1.0"), nullptr);
    QString headline;

    const ModalDriver driver = runPass(uploader, [&](QDialog& dialog) {
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // A failed ASSERT leaves this lambda but not the test; the checks after runPass still run.
        ASSERT_FALSE(labels.isEmpty());
        headline = labels.first()->text();
        auto* box = dialog.findChild<QPlainTextEdit*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isReadOnly());
        // The user sees exactly the text built from the pending list. Asking for the list again
        // here gives the same reports, because no answer has been remembered yet.
        EXPECT_EQ(box->toPlainText(), renderCrashReports(pendingCrashReports(false), QStringLiteral("1.0")));
        // Declining is what happens by default: the button has the focus and is the default one,
        // so pressing Enter without reading sends nothing.
        auto* dontSend = qobject_cast<QPushButton*>(dialog.focusWidget());
        ASSERT_NE(dontSend, nullptr);
        EXPECT_EQ(dontSend->text(), QStringLiteral("Don't Send"));
        EXPECT_TRUE(dontSend->isDefault());
        QStringList buttonTexts;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            buttonTexts.append(button->text());
        EXPECT_TRUE(buttonTexts.contains(QStringLiteral("Send These Reports")));
        QTest::mouseClick(dontSend, Qt::LeftButton);
    });

    EXPECT_TRUE(driver.dialogShown);
    EXPECT_FALSE(driver.leftOpen);
    EXPECT_FALSE(exists(logName(9)));
    EXPECT_EQ(headline, QStringLiteral("Veltrane Dorizar has closed unexpectedly 8 times that I haven't asked you "
                                       "about. The newest was on 2026-03-01T09:00:00. I'd like to see why."));
    // One answer covers every report shown, so all eight names are remembered. The log files
    // themselves stay in the folder.
    EXPECT_EQ(storedList(kCrashPromptDismissedKey).size(), 8);
    EXPECT_EQ(requestsInFlight(uploader), 0);
    EXPECT_TRUE(exists(logName(1)));

    // Declined reports are never asked about or sent again, also with always-send on.
    setCrashUploadEnabled(true);
    // The same uploader runs a second pass. The eight logs are still there and sending is now on,
    // so the remembered names are what holds them back.
    const ModalDriver again = runPass(uploader, [](QDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(again.dialogShown);
    EXPECT_EQ(requestsInFlight(uploader), 0);
}

TEST_F(CrashUploadPassTest, ClosingTheConsentDialogAnyOtherWayDeclines)
{
    // Neither way out presses a button, and both must count as a refusal: the name is remembered
    // as declined and not as consented.
    const std::pair<const char*, std::function<void(QDialog&)>> cases[] = {
        {"escape", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"window closed", [](QDialog& dialog) { dialog.close(); }},
    };
    for (const auto& [name, leave] : cases) {
        SCOPED_TRACE(name);
        // Each case writes the same logName(1). Without clearing the settings, the refusal
        // remembered by the first case would keep the dialog from appearing in the second.
        testing_support::TestSettings().clear();
        writeValidLogs(1);
        CrashUploader uploader(QStringLiteral("1.0"), nullptr);

        const ModalDriver driver = runPass(uploader, leave);

        EXPECT_TRUE(driver.dialogShown);
        EXPECT_FALSE(driver.leftOpen);
        EXPECT_EQ(storedList(kCrashPromptDismissedKey), QStringList{logName(1)});
        EXPECT_TRUE(storedList(kCrashPromptConsentedKey).isEmpty());
        EXPECT_EQ(requestsInFlight(uploader), 0);
    }
}

TEST_F(CrashUploadPassTest, AlwaysSendTurnsTheSettingOnAndSendsAll)
{
    writeValidLogs(3);
    CrashUploader uploader(QStringLiteral("1.0"), nullptr);

    const ModalDriver driver = runPass(uploader, clickButton("Always Send Crash Reports"));

    EXPECT_TRUE(driver.dialogShown);
    EXPECT_TRUE(crashUploadEnabled());
    // The names are stored as well as the setting, in the order offered, newest first.
    EXPECT_EQ(storedList(kCrashPromptConsentedKey), (QStringList{logName(1), logName(2), logName(3)}));
    ASSERT_TRUE(waitForCrashes(3));
    EXPECT_TRUE(auth_test::waitUntil([&] { return !exists(logName(1)) && !exists(logName(3)); }));
}

TEST_F(CrashUploadPassTest, ConsentedReportNotAcceptedIsSentAgainWithoutAsking)
{
    // Three passes over one log. The first asks, remembers the consent and gets 204; the second
    // sends unasked and gets 500; the third sends unasked and gets 200, which deletes the log. So
    // a 204, although a success status, does not count as accepted.
    writeValidLogs(1);
    backend_.standin().queueReply(QLatin1String(kCrashUploadPath), standin::HttpReply::noContent()); // 204
    backend_.standin().queueReply(QLatin1String(kCrashUploadPath), standin::HttpReply::error(500, QStringLiteral("down")));
    CrashUploader uploader(QStringLiteral("1.0"), nullptr);

    const ModalDriver first = runPass(uploader, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Veltrane Dorizar crashed"));
        clickButton("Send This Report")(dialog);
    });
    EXPECT_TRUE(first.dialogShown);
    // The order of the two waits matters: before the request has gone out nothing is in flight
    // either, so the second wait alone could end too early. Together they mean sent and answered.
    ASSERT_TRUE(auth_test::waitUntil([&] { return backend_.requestCount(kCrashUploadPath) == 1; }));
    ASSERT_TRUE(auth_test::waitUntil([&] { return requestsInFlight(uploader) == 0; }));
    EXPECT_TRUE(exists(logName(1)));

    // The numbers are totals since the test began, one more request for each pass. The dialog must
    // stay away, since the consent was given in the first pass.
    for (const int expectedRequests : {2, 3}) {
        SCOPED_TRACE(expectedRequests);
        const ModalDriver next = runPass(uploader, [](QDialog& dialog) { dialog.reject(); });
        EXPECT_FALSE(next.dialogShown);
        ASSERT_TRUE(auth_test::waitUntil(
            [&] { return backend_.requestCount(kCrashUploadPath) == expectedRequests; }));
    }
    // 204, then 500, then the stand-in's own 200.
    EXPECT_TRUE(auth_test::waitUntil([&] { return !exists(logName(1)); }));
}

TEST_F(CrashUploadPassTest, AnAcceptanceWhoseAnswerRunsPastItsCapStillDeletesTheReport)
{
    setCrashUploadEnabled(true);
    writeValidLogs(1);
    // A 200 whose body outgrows the cap, then breaks off: the cap ends it first.
    standin::HttpReply accepted = standin::HttpReply::json(200, QJsonObject{});
    // The body is about twice the cap and the connection breaks 256 KiB past the cap. For the cut
    // to fall inside the body, the cap has to be larger than 256 KiB.
    accepted.body.append(QByteArray(2 * kAnswerReplyCap, ' '));
    accepted.cutAfterBytes = int(kAnswerReplyCap + 256 * 1024);
    backend_.standin().queueReply(QLatin1String(kCrashUploadPath), accepted);
    CrashUploader uploader(QStringLiteral("1.0"), nullptr);

    runPass(uploader, [](QDialog& dialog) { dialog.reject(); });

    ASSERT_TRUE(auth_test::waitUntil([&] { return backend_.requestCount(kCrashUploadPath) == 1; }));
    ASSERT_TRUE(auth_test::waitUntil([&] { return requestsInFlight(uploader) == 0; }));
    waitForFilesBehind();
    // The status alone decides. If the reply ended by the cap were taken for a failed upload, the
    // log would stay and the same crash would be sent again by the next pass.
    EXPECT_FALSE(exists(logName(1))) << "the backend took it";
}

TEST_F(CrashUploadPassTest, HarnessRunLeavesTheCrashFolderAlone)
{
    setCrashUploadEnabled(true);
    // An ordinary pass would change this folder: it would delete the empty log and the oldest
    // valid ones. That makes untouched files a real sign that the pass held back.
    writeValidLogs(9);
    writeLog(QStringLiteral("crash-empty.log"), QByteArray("no reason\n"));
    // Each mark has to be enough by itself: while one is set, the other variable keeps the
    // fixture's ordinary value. The empty second value shows that being set is what counts.
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"QT_QPA_PLATFORM", "offscreen"}, {"VELTRANE_NO_LIVE_REFRESH", ""}}) {
        SCOPED_TRACE(name);
        const ScopedEnv harness(name, value);
        CrashUploader uploader(QStringLiteral("1.0"), nullptr);

        // Doing nothing still has to end in passDone, because runPass waits for it and fails the
        // test without it.
        const ModalDriver driver = runPass(uploader, [](QDialog& dialog) { dialog.reject(); });

        EXPECT_FALSE(driver.dialogShown);
        EXPECT_TRUE(exists(logName(9)));
        EXPECT_TRUE(exists(QStringLiteral("crash-empty.log")));
        EXPECT_EQ(requestsInFlight(uploader), 0);
    }
}

TEST_F(CrashUploaderTest, ConsentDialogTranslatesItsTitleAndHeadline)
{
    const QList<PendingCrashReport> one{
        {{}, QStringLiteral("a.log"), QStringLiteral("2026-01-02T03:04:05"), QStringLiteral("X"), QStringLiteral("m")}};
    ModalDriver driver;
    // Minus one means not answered yet, so no consent value may ever be -1.
    int answer = -1;
    // Starts as true so that the check at the end fails if the driven function never gets to run.
    bool ownLoop = true;
    driver.drive(
        [&] {
            // The call must return while the dialog is still open and hand over the answer through
            // the callback later. The wait below is needed for that, and also because the callback
            // writes to a local of this test.
            ownLoop = testing_support::ranItsOwnLoop([&] {
                askCrashUploadConsent(
                    one, QStringLiteral("1.0"), nullptr,
                    [](const QString& text) { return QStringLiteral("«") + text + QStringLiteral("»"); },
                    [&answer](int given) { answer = given; });
            });
            // Answered from the loop that was running.
            EXPECT_TRUE(auth_test::waitUntil([&] { return answer != -1; }));
        },
        [](QDialog& dialog) {
            // The guillemets come from the translator passed above, so they show which texts went
            // through it. The button labels are compared without them.
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("«Veltrane Dorizar crashed»"));
            EXPECT_EQ(dialog.findChildren<QLabel*>().first()->text(),
                      QStringLiteral("«Veltrane Dorizar closed unexpectedly on %1. I'd like to see why.»")
                          .replace(QStringLiteral("%1"), QStringLiteral("2026-01-02T03:04:05")));
            EXPECT_GE(dialog.minimumWidth(), 640);
            bool sendOne = false;
            // The send button must not be auto-default: otherwise Enter would press it as soon as
            // it had the focus, and a report could go out by accident.
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                sendOne = sendOne || (button->text() == QStringLiteral("Send This Report") && !button->autoDefault());
            EXPECT_TRUE(sendOne);
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Send This Report"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    EXPECT_FALSE(ownLoop) << "the consent dialog ran a loop of its own";
    EXPECT_EQ(answer, kCrashConsentSend);
    // Nothing is waited for here, so with an empty list the callback has to run before the call
    // returns. The translator may be null in that case.
    int none = -1;
    askCrashUploadConsent({}, QStringLiteral("1.0"), nullptr, nullptr, [&none](int given) { none = given; });
    EXPECT_EQ(none, kCrashConsentDontSend) << "nothing to ask: declined at once";
}

} // namespace
} // namespace veltrane
