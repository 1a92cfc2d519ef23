#include "WidgetTestSupport.h"
#include "services/AppVersion.h"
#include "services/BackendAddress.h"
#include "services/BugReportDialog.h"
#include "services/CrashLogger.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"

#include "StandinBackend.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include "services/SettingsBehind.h"
#include "services/tests/GuiThreadWorkRecorder.h"

#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// One message the dialog asked to show, kept in the order of the calls.
struct BugInfoMessage {
    QString title;
    QString text;
};

// The kit's message function is a plain pointer: what it shows lands here.
QList<BugInfoMessage>& bugInfoMessages()
{
    // Lives for the whole process, so SetUp empties it, and so does a test that goes through
    // several cases.
    static QList<BugInfoMessage> messages;
    return messages;
}

// Returns at once where a real message box would wait for a click, so the dialog carries on and
// the test can look at the result.
void recordBugInfo(QWidget*, const QString& title, const QString& text)
{
    bugInfoMessages().append({title, text});
}

// The object name lets a test count these labels with findChildren. The label has no parent yet;
// the widget or layout it is added to takes it over.
QLabel* bugCapsLabel(const QString& text)
{
    auto* label = new QLabel(text.toUpper());
    label->setObjectName(QStringLiteral("capsLabel"));
    return label;
}

// Marks text that went through the kit's translate function, so an expected string shows whether
// it did: the placeholder comes back in these quotes, the text of the send button does not.
QString bugBracketed(const QString& text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// The smallest crash log these tests need. A reason such as "SIGSEGV: a" later appears in the
// system info as the crash type SIGSEGV, the part before the colon.
QByteArray bugCrashLog(const QString& reason, const QString& timestamp)
{
    return "timestamp: " + timestamp.toUtf8() + "\nreason: " + reason.toUtf8() + "\n  #00 0x1 frame\n";
}

class BugReportDialogTest : public testing_support::IsolatedWidgetTest {
protected:
    // A skip in the base SetUp ends only that function, so it is checked here before the clipboard
    // and backend are used. The known clipboard text lets a test prove that nothing was copied.
    void SetUp() override
    {
        IsolatedWidgetTest::SetUp();
        if (IsSkipped())
            return;
        bugInfoMessages().clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        ASSERT_TRUE(backend_.start());
    }

    // Without an argument the engine function is empty, which stands for an app without an engine.
    static BugReportKit kit(std::function<QString()> engineVersion = {})
    {
        BugReportKit kit;
        kit.translate = &bugBracketed;
        kit.capsLabel = &bugCapsLabel;
        kit.info = &recordBugInfo;
        kit.engineVersion = std::move(engineVersion);
        return kit;
    }

    // Both dates matter: the timestamp goes into the text, while ageSecs sets the file time. An
    // age of 60 dates the file 3660 seconds back, so a larger age means an older report. A failed
    // assertion here ends only this helper, not the test that called it.
    static void writeCrash(const QString& name, const QString& reason, const QString& timestamp, int ageSecs)
    {
        ASSERT_TRUE(QDir().mkpath(crashLogDir()));
        QFile file(crashLogDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bugCrashLog(reason, timestamp));
        // Written out first: a flush at close would stamp the file with the present again.
        ASSERT_TRUE(file.flush());
        // Dated at least an hour back, so even the newest report does not look freshly written.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - ageSecs),
                                     QFileDevice::FileModificationTime));
    }

    // Replaces dorizar.log with `text` (the logger is closed so it writes nothing more).
    static void writeLogFile(const QByteArray& text)
    {
        shutdownLogging();
        QFile file(logFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // The dialog's buttons come on once the log tail is read.
    static bool waitForLogTail(const BugReportDialog& dialog)
    {
        // Turns the event loop while it waits, which lets the result of the background read reach
        // the dialog.
        return QTest::qWaitFor([&dialog] { return dialog.copyButton()->isEnabled(); }, 10000);
    }

    QList<standin::Submission> bugReports() const { return backend_.received(QStringLiteral("bug-report")); }

    // Counts from the last time the list was cleared, so a second send in the same test waits for
    // two.
    bool waitForMessages(int count)
    {
        return auth_test::waitUntil([count] { return bugInfoMessages().size() >= count; });
    }

    // These variables are set while the fixture is constructed, so they are in place before SetUp
    // runs and last until the fixture is destroyed.
    ScopedEnv platform_{"QT_QPA_PLATFORM", std::string("xcb")};
    ScopedEnv noRefresh_{"VELTRANE_NO_LIVE_REFRESH", std::nullopt};
    testing_support::StandinBackend backend_;
};

TEST_F(BugReportDialogTest, WithoutPendingCrashesThereIsNothingToAttachAndTheDialogRenders)
{
    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));
    dialog.resize(700, 560);

    // Checked only after the wait: with no crash reports the button does not exist at all, so
    // other code has to test the pointer before using it.
    EXPECT_EQ(dialog.attachButton(), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("crashAttachLabel")), nullptr);
    EXPECT_EQ(dialog.findChildren<QLabel*>(QStringLiteral("capsLabel")).size(), 3);
    EXPECT_EQ(dialog.sendButton()->text(), QStringLiteral("Send Report"));
    EXPECT_TRUE(dialog.sendButton()->isDefault());
    EXPECT_EQ(dialog.descriptionBox()->placeholderText(),
              bugBracketed(QStringLiteral("1. I clicked '...'\n2. Expected: ...\n3. Instead: ...")));
    EXPECT_TRUE(dialog.systemInfoBox()->isReadOnly());
    // The first line has 21 characters, and the line feed makes 22.
    EXPECT_EQ(dialog.systemInfoBox()->toPlainText().left(22), QStringLiteral("App: Veltrane Dorizar\n"));

    dialog.descriptionBox()->setPlainText(QStringLiteral("Chart froze"));
    // Lets the dialog be laid out and painted without a window appearing on the screen.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(700, 560));
    // The system-info box shows its text: the area holds more than its background colour.
    const QRect box(dialog.systemInfoBox()->viewport()->mapTo(&dialog, QPoint(0, 0)),
                    dialog.systemInfoBox()->viewport()->size());
    ASSERT_FALSE(box.isEmpty());
    const QImage boxArea = shot.copy(box);
    // Sampled two pixels in from the bottom right corner, away from where the text begins.
    const QRgb background = boxArea.pixel(boxArea.width() - 2, boxArea.height() - 2);
    int inked = 0;
    // Looks at no more than the top left 200 by 40 pixels. More than 50 of these must differ from
    // the background, which a few stray pixels would not reach.
    for (int y = 0; y < std::min(boxArea.height(), 40); ++y)
        for (int x = 0; x < std::min(boxArea.width(), 200); ++x)
            inked += boxArea.pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(inked, 50);
}

TEST_F(BugReportDialogTest, SystemInfoCarriesTheEngineVersionOnlyWithAnEngine)
{
    writeLogFile("first\n");
    struct Case {
        const char* name;
        std::function<QString()> engineVersion;
        std::optional<QString> versionLine;
    };
    // An engine that returns an empty version still gets its line, with nothing after the colon.
    // Having no engine and having one that throws both drop the line, and the exception must not
    // get out of buildSystemInfo.
    const Case cases[] = {
        {"engine with a version", [] { return QStringLiteral("4.5.6"); }, QStringLiteral("App version: 4.5.6\n")},
        {"engine without a version", [] { return QString(); }, QStringLiteral("App version: \n")},
        {"no engine", {}, std::nullopt},
        {"engine call throws", []() -> QString { throw std::runtime_error("gone"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BugReportDialog dialog(kit(c.engineVersion), nullptr);
        // Built directly, without waiting for the dialog's own background read, and still expected
        // to end with the log tail.
        const QString info = dialog.buildSystemInfo();
        EXPECT_TRUE(info.startsWith(QStringLiteral("App: Veltrane Dorizar\nTimestamp: ")));
        EXPECT_EQ(info.contains(QStringLiteral("App version: ")), c.versionLine.has_value());
        if (c.versionLine) {
            EXPECT_TRUE(info.contains(*c.versionLine));
        }
        EXPECT_TRUE(info.contains(QStringLiteral("\nOS: ")));
        EXPECT_TRUE(info.endsWith(QStringLiteral("\n--- Recent log tail (last 30 lines) ---\nfirst\n")));
        // "Timestamp: yyyy-MM-ddTHH:mm:ss.zzz" without a zone.
        const QString stamp = info.section(QLatin1Char('\n'), 1, 1).mid(11);
        EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).isValid())
            << stamp.toStdString();
    }
}

TEST_F(BugReportDialogTest, LogTailKeepsTheLastThirtyNonEmptyLines)
{
    QByteArray forty;
    // The blank line after each entry makes the last thirty raw lines hold only fifteen entries,
    // so the test fails if blank lines are counted.
    for (int i = 1; i <= 40; ++i)
        forty += "line " + QByteArray::number(i) + "\n\n";
    QByteArray ten;
    for (int i = 1; i <= 10; ++i)
        ten += "l" + QByteArray::number(i) + "\n\n\n";

    writeLogFile(forty);
    const QStringList tail = readLogTail().split(QLatin1Char('\n'));
    ASSERT_EQ(tail.size(), 31); // 30 lines and the empty rest after the last line feed
    EXPECT_EQ(tail.first(), QStringLiteral("line 11"));
    EXPECT_EQ(tail[29], QStringLiteral("line 40"));

    writeLogFile(ten);
    // With fewer than thirty entries all of them are kept, and the blank lines between them are
    // gone.
    EXPECT_EQ(readLogTail(), QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n"));

    // The logger was closed by writeLogFile, so it does not create the file again before the tail
    // is read.
    ASSERT_TRUE(QFile::remove(logFilePath()));
    EXPECT_EQ(readLogTail(), QStringLiteral("(log file not found)\n"));
}

TEST_F(BugReportDialogTest, TheTailOfALongLogIsTheSameAsOfTheWholeFile)
{
    // Thirty such lines come to about 90 KB.
    const QByteArray longLine(3000, 'x');
    struct Case {
        const char* name;
        QByteArray log;
    };
    QByteArray manyLong;  // thirty lines need more than the first read from the end
    for (int i = 1; i <= 60; ++i)
        manyLong += "long " + QByteArray::number(i) + " " + longLine + "\n";
    QByteArray oneHuge = "before\n" + QByteArray(200'000, 'y') + "\nafter\n";  // a line longer than a read
    QByteArray blankEnd = "first\n" + QByteArray(300'000, '\n');  // the shown line far from the end
    QByteArray unended;
    for (int i = 1; i <= 5000; ++i)
        unended += "entry " + QByteArray::number(i) + "\n";
    unended += "no line feed";
    const Case cases[] = {{"many long lines", manyLong},
                          {"one line longer than a read", oneHuge},
                          {"blank lines after the last", blankEnd},
                          {"a last line without its line feed", unended}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLogFile(c.log);
        // The expected tail is worked out the simple way, from the whole text. In the last case
        // there are 5001 lines, so 4971 are dropped and the tail runs from "entry 4972" to "no
        // line feed". The result ends with a line feed even though that log does not.
        const QStringList all = QString::fromUtf8(c.log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString expected = all.mid(std::max<qsizetype>(0, all.size() - 30)).join(QLatin1Char('\n')) + "\n";
        EXPECT_EQ(readLogTail(), expected);
    }
}

TEST_F(BugReportDialogTest, TheLogTailIsReadOffTheGuiThreadWithTheButtonsOffUntilItArrives)
{
    writeLogFile("the last words\n");
    // A crash report is there so that the attach button can be checked together with the other
    // two.
    writeCrash(QStringLiteral("crash-a.log"), QStringLiteral("SIGSEGV: a"), QStringLiteral("2026-03-03T10:00:00"), 0);
    BugReportDialog dialog(kit(), nullptr);
    // Nothing has turned the event loop since the dialog was built, so the result of a background
    // read cannot have been delivered yet.
    EXPECT_FALSE(dialog.systemInfoBox()->toPlainText().contains(QStringLiteral("the last words")));
    for (QPushButton* button : {dialog.sendButton(), dialog.copyButton(), dialog.attachButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    ASSERT_TRUE(waitForLogTail(dialog));
    EXPECT_TRUE(dialog.systemInfoBox()->toPlainText().endsWith(
        QStringLiteral("\n--- Recent log tail (last 30 lines) ---\nthe last words\n")));
    EXPECT_TRUE(dialog.sendButton()->isEnabled());
    EXPECT_TRUE(dialog.attachButton()->isEnabled());
}

// Opening the dialog names the log without making its folder on the GUI thread.
TEST_F(BugReportDialogTest, OpeningTheDialogMakesNoFileCallOnTheLogFolder)
{
    writeLogFile("the last words\n");
    // Worked out before the recorder starts, so the test's own look at the path is not counted.
    const QByteArray folder = QFileInfo(logFilePath()).absolutePath().toUtf8();
    int guiCalls = 0;
    {
        // Covers building the dialog and waiting for the tail. The count is taken inside this
        // block, while the recorder is still there.
        const testing_support::FileCallRecorder calls;
        BugReportDialog dialog(kit(), nullptr);
        ASSERT_TRUE(waitForLogTail(dialog));
        EXPECT_TRUE(dialog.systemInfoBox()->toPlainText().endsWith(QStringLiteral("the last words\n")));
        guiCalls = calls.callsOn(folder);
    }
    EXPECT_EQ(guiCalls, 0);
}

// The crash folder and the system's names are read off the GUI thread when the dialog
// opens; attaching the reports then reads nothing more.
TEST_F(BugReportDialogTest, OpeningAndAttachingReadNoCrashLogAndNoSystemNameOnTheGuiThread)
{
    writeLogFile("the last words\n");
    writeCrash(QStringLiteral("crash-a.log"), QStringLiteral("SIGSEGV: a"), QStringLiteral("2026-03-03T10:00:00"), 0);
    // Held in an optional so that it can be ended in the middle of the test. ReadsToo makes this
    // recorder stricter than the plain one in the test above.
    std::optional<testing_support::FileCallRecorder> calls(std::in_place, testing_support::ReadsToo{});
    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));
    ASSERT_NE(dialog.attachButton(), nullptr);
    // The dialog is never shown here, so isVisible would be false; isVisibleTo asks whether the
    // button would show along with its dialog.
    EXPECT_TRUE(dialog.attachButton()->isVisibleTo(&dialog));
    QTest::mouseClick(dialog.attachButton(), Qt::LeftButton);
    const int crashFolderCalls = calls->callsOn(crashLogDir().toUtf8());
    const int systemNameCalls = calls->callsOn("os-release");
    // Ends the recording before the checks below, which ask QSysInfo for the system's names on
    // this very thread.
    calls.reset();

    EXPECT_EQ(crashFolderCalls, 0);
    EXPECT_EQ(systemNameCalls, 0);
    EXPECT_EQ(dialog.attachedReportNames(), QStringList{QStringLiteral("crash-a.log")});
    const QString info = dialog.systemInfoBox()->toPlainText();
    EXPECT_TRUE(info.contains(QStringLiteral("\nOS: %1 %2 (").arg(QSysInfo::productType(), QSysInfo::productVersion())));
    EXPECT_TRUE(info.contains(QStringLiteral("\nos:         ") + QSysInfo::prettyProductName() + "\n"));
}

TEST_F(BugReportDialogTest, MarkdownHoldsTheDescriptionAsTypedAndSystemInfoOnce)
{
    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));
    // The %1 and %2 would be replaced if the description were put into the report before a later
    // QString::arg call, and the outer spaces would be lost if it were trimmed.
    dialog.descriptionBox()->setPlainText(QStringLiteral("  uses %1 and %2\nline two  "));

    const QString markdown = dialog.buildMarkdownReport();

    EXPECT_EQ(markdown, QStringLiteral("## Bug Report\n\n**What happened:**\n\n  uses %1 and %2\nline two  \n\n"
                                       "**System info:**\n```\n")
                            + dialog.systemInfoBox()->toPlainText() + QStringLiteral("\n```\n"));
    EXPECT_EQ(markdown.count(QStringLiteral("App: Veltrane Dorizar")), 1);

    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    // The button copies exactly what buildMarkdownReport returned, so the two may not drift apart.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), markdown);
    ASSERT_EQ(bugInfoMessages().size(), 1);
    EXPECT_EQ(bugInfoMessages().first().title, QStringLiteral("Bug Report"));
    EXPECT_EQ(bugInfoMessages().first().text, QStringLiteral("Report copied to clipboard."));
}

TEST_F(BugReportDialogTest, BlankDescriptionIsRefusedBeforeAnythingIsCopiedOrSent)
{
    // Covers both a null description and one of nothing but spaces, tabs and line feeds; both
    // count as blank.
    for (const QString& description : {QString(), QStringLiteral("  \n\t\n ")}) {
        bugInfoMessages().clear();
        BugReportDialog dialog(kit(), nullptr);
        ASSERT_TRUE(waitForLogTail(dialog));
        dialog.descriptionBox()->setPlainText(description);

        QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);

        ASSERT_EQ(bugInfoMessages().size(), 1);
        EXPECT_EQ(bugInfoMessages().first().title, QStringLiteral("Report a Bug"));
        EXPECT_EQ(bugInfoMessages().first().text, QStringLiteral("Please describe what happened first."));
        EXPECT_TRUE(dialog.sendButton()->isEnabled());
        // Still the text from SetUp, so the refusal comes before the copy that sending makes.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        // The dialog has no network manager before it first sends, so finding none shows that no
        // request was begun.
        EXPECT_EQ(dialog.findChild<QNetworkAccessManager*>(), nullptr) << "nothing was sent";
    }
}

TEST_F(BugReportDialogTest, AttachedCrashReportsAreSentAndThenNoLongerOffered)
{
    writeCrash(QStringLiteral("crash-a.log"), QStringLiteral("SIGSEGV: a"), QStringLiteral("2026-03-03T10:00:00"), 0);
    writeCrash(QStringLiteral("crash-b.log"), QStringLiteral("SIGABRT: b"), QStringLiteral("2026-03-02T10:00:00"), 60);
    writeCrash(QStringLiteral("crash-c.log"), QStringLiteral("SIGFPE: c"), QStringLiteral("2026-03-01T10:00:00"), 120);
    // Dismissing a report at the crash prompt does not hide it here: the label below still counts
    // three.
    rememberCrashReportNames(kCrashPromptDismissedKey, {QStringLiteral("crash-b.log")});

    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));

    ASSERT_NE(dialog.attachButton(), nullptr);
    EXPECT_EQ(dialog.attachButton()->text(), QStringLiteral("Attach Crash Reports"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("crashAttachLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("«3 crash reports are on this machine, the newest from "
                                                        "2026-03-03T10:00:00.")));

    QTest::mouseClick(dialog.attachButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.attachButton()->isEnabled());
    EXPECT_EQ(dialog.attachButton()->text(), bugBracketed(QStringLiteral("Crash Report Attached")));
    // Newest first by file time, with ages of 0, 60 and 120 seconds, and the dismissed crash-b.log
    // is included.
    EXPECT_EQ(dialog.attachedReportNames(),
              (QStringList{QStringLiteral("crash-a.log"), QStringLiteral("crash-b.log"), QStringLiteral("crash-c.log")}));
    // Taken before sending, so it can be compared with what the server received.
    const QString systemInfo = dialog.systemInfoBox()->toPlainText();
    EXPECT_TRUE(systemInfo.contains(QStringLiteral("\n--- Crash report attached by the customer ---\n--- report 1 of 3 "
                                                   "---\ncrashType:  SIGSEGV\n")));

    dialog.descriptionBox()->setPlainText(QStringLiteral("  It crashed twice  \n"));
    dialog.emailField()->setText(QStringLiteral("  me@example.com "));
    dialog.show();
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    // Off while the request is under way, so a second click cannot send the report twice.
    EXPECT_FALSE(dialog.sendButton()->isEnabled());
    // The clipboard copy is made before the answer comes and keeps the description as typed, while
    // the body checked further down carries it trimmed.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n\n  It crashed twice  \n\n")));
    ASSERT_TRUE(waitForMessages(1));

    EXPECT_EQ(bugInfoMessages().first().title, QStringLiteral("Report Sent"));
    EXPECT_EQ(bugInfoMessages().first().text,
              QStringLiteral("Thanks — your report reached me. I'll follow up if I need more detail."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    waitForSettingsBehind();
    const QStringList dismissed = testing_support::TestSettings().value(QLatin1String(kCrashPromptDismissedKey)).toStringList();
    // The name that was already remembered stays in front, and the two new ones follow without
    // crash-b.log being added again.
    EXPECT_EQ(dismissed,
              (QStringList{QStringLiteral("crash-b.log"), QStringLiteral("crash-a.log"), QStringLiteral("crash-c.log")}));
    // A sent report is only remembered by name; its file stays on disk.
    EXPECT_TRUE(QFile::exists(crashLogDir() + QStringLiteral("/crash-a.log")));

    ASSERT_EQ(bugReports().size(), 1);
    const standin::Submission& sent = bugReports().first();
    EXPECT_EQ(sent.body.value(QStringLiteral("description")).toString(), QStringLiteral("It crashed twice"));
    EXPECT_EQ(sent.body.value(QStringLiteral("systemInfo")).toString(), systemInfo);
    EXPECT_EQ(sent.body.value(QStringLiteral("appVersion")).toString(), QLatin1String(kAppVersion));
    EXPECT_EQ(sent.body.value(QStringLiteral("userEmail")).toString(), QStringLiteral("me@example.com"));
    // The field has to be there as a string even with no name to give, and toString alone would
    // not tell a missing field from an empty one.
    EXPECT_TRUE(sent.body.value(QStringLiteral("userName")).isString());
    EXPECT_TRUE(sent.body.value(QStringLiteral("userName")).toString().isEmpty());
    EXPECT_EQ(sent.request.header("X-Veltrane-Dorizar"), QByteArray("1"));
    EXPECT_EQ(sent.request.header("Content-Type"), QByteArray("application/json"));
    // The report goes out without a sign-in and without an Origin header, unlike the activation
    // event.
    EXPECT_TRUE(sent.request.header("Authorization").isEmpty());
    EXPECT_TRUE(sent.request.header("Origin").isEmpty());
}

TEST_F(BugReportDialogTest, ServerErrorKeepsTheDialogOpenAndTheAttachmentsPending)
{
    writeCrash(QStringLiteral("crash-a.log"), QStringLiteral("SIGSEGV: a"), QStringLiteral("2026-03-03T10:00:00"), 0);
    backend_.standin().queueReply(QLatin1String(kBugReportPath), standin::HttpReply::error(500, QStringLiteral("down")));
    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));
    ASSERT_NE(dialog.attachButton(), nullptr);
    // Singular with one report, plural in the test with three.
    EXPECT_EQ(dialog.attachButton()->text(), QStringLiteral("Attach Crash Report"));
    QTest::mouseClick(dialog.attachButton(), Qt::LeftButton);
    dialog.descriptionBox()->setPlainText(QStringLiteral("Order ticket vanished"));
    dialog.show();

    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMessages(1));

    EXPECT_EQ(bugInfoMessages().first().title, QStringLiteral("Couldn't Send"));
    EXPECT_TRUE(bugInfoMessages().first().text.startsWith(
        QStringLiteral("I couldn't reach the server right now. Your full report has been copied to your clipboard — "
                       "please paste it to me in Discord, or email ")));
    EXPECT_TRUE(bugInfoMessages().first().text.endsWith(QLatin1Char('.')));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.sendButton()->isEnabled());
    // The attachment stays in the dialog and its name is not remembered as dismissed, so a second
    // try sends the same report and nothing is lost if the user gives up.
    EXPECT_EQ(dialog.attachedReportNames(), QStringList{QStringLiteral("crash-a.log")});
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kCrashPromptDismissedKey)).toStringList().isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Order ticket vanished")));
    EXPECT_TRUE(bugReports().isEmpty()); // a 500 records nothing as received

    // The user can send again: the stand-in now accepts.
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    // The list was not cleared, so the failure is message one and the success message two.
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(bugInfoMessages()[1].title, QStringLiteral("Report Sent"));
    EXPECT_EQ(bugReports().size(), 1);
    EXPECT_EQ(bugReports().first().body.value(QStringLiteral("userEmail")).toString(), QString());
}

TEST_F(BugReportDialogTest, AnAnswerPastItsCapIsCutAndCountsByItsStatus)
{
    struct Case {
        const char* name;
        int status;
        const char* title;
    };
    // Both statuses get the same overlong body, so a different title can come only from the
    // status.
    const Case cases[] = {{"accepted", 200, "Report Sent"}, {"refused", 500, "Couldn't Send"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bugInfoMessages().clear();
        // A body past the cap that then breaks off: the cap ends it first.
        standin::HttpReply answer = standin::HttpReply::json(c.status, QJsonObject{});
        // Twice the cap in spaces, which JSON permits after a value.
        answer.body.append(QByteArray(2 * kAnswerReplyCap, ' '));
        // The connection would break 256 KiB past the cap. A dialog that read on would meet that
        // break and could take an accepted report for a failed one.
        answer.cutAfterBytes = int(kAnswerReplyCap + 256 * 1024);
        backend_.standin().queueReply(QLatin1String(kBugReportPath), answer);
        BugReportDialog dialog(kit(), nullptr);
        ASSERT_TRUE(waitForLogTail(dialog));
        dialog.descriptionBox()->setPlainText(QStringLiteral("Order ticket vanished"));
        dialog.show();

        QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
        ASSERT_TRUE(waitForMessages(1));

        EXPECT_EQ(bugInfoMessages().first().title, QString::fromUtf8(c.title));
    }
}

TEST_F(BugReportDialogTest, ClosingWhileSendingAbandonsTheRequestSilently)
{
    BugReportDialog dialog(kit(), nullptr);
    ASSERT_TRUE(waitForLogTail(dialog));
    dialog.descriptionBox()->setPlainText(QStringLiteral("x"));
    dialog.show();
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    // Makes sure that a request is really under way; without one the checks after reject would
    // prove nothing.
    ASSERT_EQ(dialog.findChildren<QNetworkReply*>().size(), 1);

    dialog.reject();

    // Closing puts the button back at once, without waiting for the reply to be deleted.
    EXPECT_TRUE(dialog.sendButton()->isEnabled());
    // Once the reply is gone nothing can answer any more. Outside any event loop a
    // deferred deletion needs asking for.
    ASSERT_TRUE(auth_test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.findChildren<QNetworkReply*>().isEmpty();
    }));
    // The user chose to close, so neither a success nor a failure message may follow.
    EXPECT_TRUE(bugInfoMessages().isEmpty());
}

} // namespace
} // namespace veltrane
