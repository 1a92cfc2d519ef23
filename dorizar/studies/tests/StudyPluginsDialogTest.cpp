// The plug-in manager over the libraries a scan blocked: what it shows, and trusting and
// loading one of them, answered through the confirmation hook.
#include "studies/StudyPluginsDialog.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"

#include "GuiThreadWorkRecorder.h"
#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

namespace veltrane {
namespace {

// Borrowed pointers: the widgets belong to the dialog, so a Row is good only while its dialog
// lives. A pointer is null if the frame holds no child of that type and object name.
struct Row {
    QLabel* name = nullptr;
    QLabel* status = nullptr;
    QPushButton* button = nullptr;
};

// Finds the rows by object name, so the names here have to match the ones the dialog gives its
// widgets. The order is the one findChildren yields, and the tests index rows by it.
std::vector<Row> rowsOf(const StudyPluginsDialog& dialog)
{
    std::vector<Row> rows;
    for (QFrame* frame : dialog.findChildren<QFrame*>(QStringLiteral("untrustedPluginRow"))) {
        rows.push_back({frame->findChild<QLabel*>(QStringLiteral("pluginName")),
                        frame->findChild<QLabel*>(QStringLiteral("pluginStatus")),
                        frame->findChild<QPushButton*>(QStringLiteral("trustAndLoadButton"))});
    }
    return rows;
}

// Each test drives a real dialog. The confirmation question is answered by the hook instead of a
// person, and what was asked is kept for the test to read.
class StudyPluginsDialogTest : public testing_support::StudyPluginFixture {
protected:
    void SetUp() override
    {
        // Widgets need the application object, so it comes before anything that builds a dialog.
        testing_support::studiesWidgetApp();
        StudyPluginFixture::SetUp();
        // The hook captures this fixture and reads the answer when the question is put, so a test
        // may change the answer after building its dialog.
        prompt::setConfirmHookForTests([this](const QString& title, const QString& text) {
            // Title and text are joined as "title|text", so one string check covers both.
            asked.append(title + QLatin1Char('|') + text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook points at this fixture, so it is cleared before the fixture goes away; a later
        // question would otherwise call into a destroyed object.
        prompt::setConfirmHookForTests({});
        StudyPluginFixture::TearDown();
    }

    // Clicks the row's button and waits for the load's outcome; the texts of the message it
    // showed, closed at once.
    QStringList clickAndCloseMessage(const Row& row)
    {
        QStringList shown;
        // Owned here: it never fires after this returns.
        QTimer closer;
        // A modal message runs its own event loop and would hold the test up. The timer still
        // fires inside that loop, looks every 5 ms for an open modal window and closes it.
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                // A label not set to plain text is recorded as "(markup)", so a message that could
                // read a file name as markup fails the text checks of the callers.
                for (const QLabel* label : box->findChildren<QLabel*>())
                    shown << (label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(markup)"));
                // The title goes in front of the label texts. One message with a single label
                // gives {title, text}; a load without a message gives an empty list.
                shown.prepend(box->windowTitle());
                box->close();
            }
        });
        // Started before the click, so that a message opened while the click is still being
        // handled is closed too.
        closer.start();
        row.button->click();
        // The load's outcome shows as a status other than "blocked". The word is compared in the
        // current language because one test switches it. The wait gives up after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&row] { return row.status->text() != translate(QStringLiteral("blocked")); }, 10'000))
            << "the load never came back";
        return shown;
    }

    // Trust is looked up by the SHA-256 of the file's content, not by its path, so the file must
    // still be there when this is asked.
    bool trusted(const QString& path) const
    {
        return studies::pluginTrustStore().contains(studies::fileSha256Hex(path));
    }

    // Starts empty for each test. Dialogs given its address load into it and leave the
    // process-wide registry alone.
    studies::StudyRegistry registry;
    QStringList asked;
    bool answer = true;
    // Initialised while the fixture is constructed, so before SetUp runs.
    const QString user = folder(QStringLiteral("user"));
};

TEST_F(StudyPluginsDialogTest, WithNothingBlockedItExplainsAndSaysSo)
{
    StudyPluginsDialog dialog({}, nullptr, &registry);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Study Plugins"));
    EXPECT_EQ(dialog.minimumWidth(), 560);
    EXPECT_TRUE(rowsOf(dialog).empty());
    const auto* nothing = dialog.findChild<QLabel*>(QStringLiteral("noUntrustedPlugins"));
    // Stops the test here if the label is missing, before the pointer is used.
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->text(), QStringLiteral("\nNo untrusted study plugins. \u2713"));
    const auto* explanation = dialog.findChild<QLabel*>(QStringLiteral("pluginsExplanation"));
    ASSERT_NE(explanation, nullptr);
    // The explanation is meant to hold markup, unlike the file names in the rows.
    EXPECT_TRUE(explanation->text().contains(QStringLiteral("is <b>native code with full access to your computer</b> —")))
        << explanation->text().toStdString();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Close);
}

// A file name is shown as it is, never read as markup.
TEST_F(StudyPluginsDialogTest, EachBlockedLibraryGetsARowInOrderWithItsNameAsPlainText)
{
    // The names are out of alphabetical order, so a dialog that sorted its rows would fail.
    // Neither file is created: the rows are built from the paths alone.
    const QStringList paths{user + QStringLiteral("/b-second.so"), user + QStringLiteral("/<b>a-first.so")};
    StudyPluginsDialog dialog(paths, nullptr, &registry);
    const std::vector<Row> rows = rowsOf(dialog);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name->text(), QStringLiteral("b-second.so"));
    EXPECT_EQ(rows[1].name->text(), QStringLiteral("<b>a-first.so"));
    EXPECT_EQ(rows[1].name->textFormat(), Qt::PlainText);
    // The tool tip holds the path escaped: "<b>" appears in it as "&lt;b&gt;".
    EXPECT_TRUE(rows[1].name->toolTip().contains(paths[1].toHtmlEscaped()));
    for (const Row& row : rows) {
        EXPECT_EQ(row.status->text(), QStringLiteral("blocked"));
        EXPECT_EQ(row.status->minimumWidth(), 120);
        // Qt reads a single ampersand in a button text as a shortcut mark; the doubled one is
        // shown as "Trust & Load".
        EXPECT_EQ(row.button->text(), QStringLiteral("Trust && Load"));
        EXPECT_TRUE(row.button->isEnabled());
    }
    // Grabbing renders the whole dialog, so the painting code runs as well.
    const QImage image = dialog.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST_F(StudyPluginsDialogTest, DecliningTheQuestionChangesNothing)
{
    const QString good = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("good.so"));
    StudyPluginsDialog dialog({good}, nullptr, &registry);
    QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
    answer = false;
    const Row row = rowsOf(dialog).front();
    // Clicked directly: after a refusal the status stays "blocked", and clickAndCloseMessage would
    // wait out its full 10 seconds and fail.
    row.button->click();

    ASSERT_EQ(asked.size(), 1);
    // The question names the file without its folder.
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Trust study plugin?|good.so\n\nA study plugin is native code")));
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\n\nTrust and load it?")));
    EXPECT_FALSE(trusted(good));
    EXPECT_TRUE(registry.entries().empty());
    EXPECT_EQ(row.status->text(), QStringLiteral("blocked"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(StudyPluginsDialogTest, TrustAndLoadTrustsLoadsAndClosesTheRow)
{
    const QString good = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("good.so"));
    StudyPluginsDialog dialog({good}, nullptr, &registry);
    QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
    const Row row = rowsOf(dialog).front();
    // Held in an optional so that recording can be ended before the checks below, which touch
    // files themselves.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    EXPECT_EQ(clickAndCloseMessage(row), QStringList());
    // Read while the recorder still exists. It counts the recorded calls that concern
    // "dorizar-studies-" names.
    const int guiThreadCalls = recorder->callsOn(QByteArrayLiteral("dorizar-studies-"));
    recorder.reset();

    EXPECT_EQ(guiThreadCalls, 0) << "the private copy was written on the GUI thread";
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(row.status->text(), QStringLiteral("trusted · loaded \u2713"));
    EXPECT_FALSE(row.button->isEnabled());
    EXPECT_TRUE(trusted(good));
    EXPECT_EQ(dialog.loadedPaths(), QStringList{good});
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.entries()[0].id, "test.good");
}

// The folder's libraries that are in already are not mapped again.
TEST_F(StudyPluginsDialogTest, TrustAndLoadLoadsOnlyTheChosenLibrary)
{
    const QString marker = work_.filePath(QStringLiteral("constructor-ran"));
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_MARKER", marker.toStdString());
    // Trusted up front, so the scan below loads this one and blocks only its neighbour.
    trust(placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("a-marker.so")));
    const QString flow = placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("b-flow.so"));
    const QList<studies::LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0].registered);
    ASSERT_TRUE(results[1].untrusted);
    // Does two jobs: remove fails if the marker is absent, which proves the first load wrote it,
    // and afterwards a new marker can only come from a second load.
    ASSERT_TRUE(QFile::remove(marker));

    StudyPluginsDialog dialog({flow}, nullptr, &registry);
    EXPECT_EQ(clickAndCloseMessage(rowsOf(dialog).front()), QStringList());
    EXPECT_FALSE(QFile::exists(marker)) << "the trusted neighbour was loaded again";
    // One entry from the scan and one from the dialog.
    EXPECT_EQ(registry.entries().size(), 2u);
}

// A newer build of a plug-in already in the registry takes its place.
TEST_F(StudyPluginsDialogTest, ANewerBuildOfALoadedPluginReplacesIt)
{
    const QString first = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("good.so"));
    ASSERT_TRUE(studies::loadOneStudyDll(registry, first, false).registered);
    // The same file name in another folder, built from the same test library, so the id it
    // registers is taken already.
    const QString second = placePlugin(testing_support::kGoodPlugin, folder(QStringLiteral("user/v2")),
                                       QStringLiteral("good.so"));
    StudyPluginsDialog dialog({second}, nullptr, &registry);
    QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
    const Row row = rowsOf(dialog).front();
    EXPECT_EQ(clickAndCloseMessage(row), QStringList()) << "no failure was reported";
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(row.status->text(), QStringLiteral("trusted · loaded \u2713"));
    // Still one entry: the second library replaced the first instead of standing beside it.
    EXPECT_EQ(registry.entries().size(), 1u);
}

TEST_F(StudyPluginsDialogTest, ALibraryThatFailsToLoadLosesItsTrustAndSaysWhy)
{
    // One way to fail, with the registry it needs and the end of the message it leads to.
    struct Case {
        const char* name;
        const char* library; // null: a file that is no library
        bool ownRegistry;    // false: the process-wide one, with the built-ins
        const char* reason;
    };
    const Case cases[] = {
        {"not a library", nullptr, true, ""},
        {"a built-in's type id", testing_support::kBuiltinIdPlugin, false, "typeId 'sma' already registered (built-in wins)"},
    };
    for (const Case& c : cases) {
        // The name could be read as markup.
        const QString path = user + QStringLiteral("/<b>failing.so");
        if (c.library)
            placePlugin(c.library, user, QStringLiteral("<b>failing.so"));
        else
            testing_support::writeBytes(path, "not a library");
        // A null registry makes the dialog use the process-wide one. The type id clash needs that,
        // as the fixture's own registry holds no built-ins.
        StudyPluginsDialog dialog({path}, nullptr, c.ownRegistry ? &registry : nullptr);
        QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
        const Row row = rowsOf(dialog).front();
        const QStringList shown = clickAndCloseMessage(row);

        EXPECT_FALSE(trusted(path)) << c.name;
        EXPECT_EQ(row.status->text(), QStringLiteral("load failed")) << c.name;
        // The button works again after a failure, so the user can try once more.
        EXPECT_TRUE(row.button->isEnabled()) << c.name;
        EXPECT_EQ(changed.count(), 0) << c.name;
        // Title and one text; checked before either is indexed.
        ASSERT_EQ(shown.size(), 2) << c.name;
        EXPECT_EQ(shown[0], QStringLiteral("Load failed")) << c.name;
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Couldn't load <b>failing.so: "))) << shown[1].toStdString();
        EXPECT_TRUE(shown[1].endsWith(QString::fromUtf8(c.reason))) << shown[1].toStdString();
        // Both cases use the same path, so the file is cleared for the next one.
        QFile::remove(path);
    }
}

TEST_F(StudyPluginsDialogTest, WhyALibraryFailedToLoadReadsInTheLanguageShown)
{
    // The language outlives this test. The guard sets it back even when an ASSERT leaves the
    // function early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* taken;   // a built-in holds the type id
        const char* faulted; // the library faults while it describes itself
    } cases[] = {
        {"de", "die Typ-ID „sma“ ist schon registriert (die eingebaute gilt)", "describe ist abgestürzt (SEH 0xc0000005)"},
        {"ja", "typeId「sma」は登録済みです (組み込みが優先)", "describe で例外が発生しました (SEH 0xc0000005)"},
        {"ar", "المعرّف typeId \"sma\" مسجّل من قبل (المدمج له الأولوية)", "تعطّل describe (SEH 0xc0000005)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        const std::pair<const char*, const char*> libraries[] = {{testing_support::kBuiltinIdPlugin, c.taken},
                                                                 {testing_support::kDescribeFaultPlugin, c.faulted}};
        for (const auto& [library, reason] : libraries) {
            placePlugin(library, user, QStringLiteral("failing.so"));
            const QString path = user + QStringLiteral("/failing.so");
            // Compares the pointers, not the text: both come from the same constant. Only the
            // built-in clash needs the process-wide registry.
            StudyPluginsDialog dialog({path}, nullptr, library == testing_support::kBuiltinIdPlugin ? nullptr : &registry);
            const QStringList shown = clickAndCloseMessage(rowsOf(dialog).front());
            ASSERT_EQ(shown.size(), 2);
            EXPECT_EQ(shown[0], translate(QStringLiteral("Load failed")));
            // The two-argument form of arg fills both places in one pass, so a "%2" inside the
            // first value would not be replaced.
            EXPECT_EQ(shown[1], translate(QStringLiteral("Couldn't load %1: %2"))
                                    .arg(QStringLiteral("failing.so"), QString::fromUtf8(reason)));
            QFile::remove(path);
        }
    }
}

} // namespace
} // namespace veltrane
