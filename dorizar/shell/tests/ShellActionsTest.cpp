// The shell's command actions: Preferences, the table export, the theme switch, study
// templates, the Renko switch and the ladder keyboard trading acts on.

#include "ShellTestSupport.h"
#include "services/FileWriteBehind.h"
#include "services/SettingsBehind.h"

#include "settings/AlertPrefs.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/framework/ModelToDelimitedText.h"
#include "panels/framework/TerminalPolish.h"
#include "settings/SettingsDialog.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/WorkspacePresets.h"
#include "localfeed/LocalDataServer.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ScopedSettingsStore.h"

#include "GuiThreadWorkRecorder.h"

#include "OwnLoopProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::SkippedStartupShellFixture;

// The two ids play opposite parts in the template tests. The first is registered by
// StudyTemplateTest and is what an import brings in. The second is put on the chart beforehand, so
// the study list shows whether an import replaced it or left it alone. Nothing here registers the
// second, so addStudy has to find it already known.
constexpr char kKnownStudy[] = "test.actions.ema";
constexpr char kKeptStudy[] = "vwap";

// A study the registry knows, so a template naming it has something to add.
class ActionsTemplateStudy final : public studies::Study {
public:
    std::string typeId() const override { return kKnownStudy; }
    std::string displayName() const override { return "EMA (test)"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    // The template tests compare type ids and file bytes, not drawn values, so an empty output is
    // enough.
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

// What a modal dialog showed before the test answered it.
struct SeenDialog {
    bool shown = false;
    QString title;
    QString text;
    // Stays -1 for a dialog without a tab widget, so that case can't be mistaken for the first
    // tab, which is 0.
    int tabIndex = -1;
};

// Answers the modal dialogs as they come, from inside their own event loops: records
// each, then accepts or rejects it as the next answer says; later dialogs stay open.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(QList<bool> answers) : answers_(std::move(answers))
    {
        // A modal dialog's nested loop still delivers timeouts, which is how the answerer gets to
        // run while the call under test is blocked. It must therefore be constructed before the
        // call that opens the dialog.
        connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer_.start(5);
    }

    QList<SeenDialog> seen;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The number of dialogs seen doubles as the index of the next answer, so once the answers
        // are used up every later poll returns here.
        if (!dialog || !dialog->isVisible() || seen.size() >= answers_.size())
            return;
        SeenDialog one;
        one.shown = true;
        one.title = dialog->windowTitle();
        // findChild gives one label even when the dialog has several, so the text checks suit
        // dialogs whose message is the label it finds.
        if (auto* label = dialog->findChild<QLabel*>())
            one.text = label->text();
        if (auto* tabs = dialog->findChild<QTabWidget*>())
            one.tabIndex = tabs->currentIndex();
        // Recorded before done(), because done() ends the dialog's loop and lets the blocked call
        // go on. The list has already grown by then, hence the minus one: for the first dialog the
        // size is 1 and answer 0 is used.
        seen.append(one);
        dialog->done(answers_.at(seen.size() - 1) ? QDialog::Accepted : QDialog::Rejected);
    }

    QList<bool> answers_;
    QTimer timer_;
};

class ShellActionsTest : public SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the file chooser below is hung on the shell, which
        // has to exist by then.
        SkippedStartupShellFixture::SetUp();
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            toastLevels.append(level);
            toasts.append(text);
        });
        // Stands in for the file chooser: it keeps what the command asked for and returns
        // chosenPath at once, so no file dialog has to be answered by a ModalAnswerer.
        shell->promptState->chooseActionFilePath = [this](bool save, const QString& caption, const QString& proposed,
                                             const QString& filter) {
            ++fileAsks;
            askedSave = save;
            askedCaption = caption;
            askedProposed = proposed;
            askedFilter = filter;
            return chosenPath;
        };
    }

    void TearDown() override
    {
        // The recorder captures this fixture while the toast manager is shared by all tests, so it
        // is taken out before the fixture goes. A later toast would otherwise write into destroyed
        // members.
        ToastManager::instance().setRecorder({});
        // The theme mode outlives the test, so it goes back to 0, the dark one, and the next test
        // doesn't inherit a light theme.
        setThemeMode(0);
        SkippedStartupShellFixture::TearDown();
    }

    // Calling it again in one test only points the shell at the new chart; the earlier one is not
    // deleted here.
    ChartCanvasV3* giveShellAChart(const QString& symbol, const QString& timeframe)
    {
        auto* chart = new ChartCanvasV3(nullptr, shell.get());
        chart->setTimeframe(timeframe);
        chart->setSymbol(symbol);
        shell->chartCanvas = chart;
        return chart;
    }

    QString pathInTemp(const QString& name) const { return temp_.filePath(name); }

    // A file that can't be opened reads as empty, the same as an empty file, so a comparison with
    // non-empty expected bytes fails in both cases.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList toasts;
    QList<int> toastLevels;
    // Left empty, it plays the user cancelling the file dialog.
    QString chosenPath;
    // Counts the questions, so a zero shows that a command stopped before it got as far as asking
    // for a file.
    int fileAsks = 0;
    bool askedSave = false;
    QString askedCaption;
    QString askedProposed;
    QString askedFilter;
};

// -- Preferences --

TEST_F(ShellActionsTest, PreferencesOpenOnTheNamedTabIgnoringCaseElseTheFirst)
{
    const struct {
        const char* name;
        const char* tab;
        int expectedIndex;
    } cases[] = {
        {"no name", "", 0},
        {"exact", "Risk", 1},
        {"other case", "rISK", 1},
        {"the last tab", "HARDWARE", 6},
        {"no such tab", "Broker", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswerer answerer({false});
        // The call returns with the dialog still open, so the wait below is what spins the event
        // loop in which the answerer polls.
        shell->showPreferences(QString::fromUtf8(c.tab));
        // Answered from the loop that was running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.seen.isEmpty(); }));
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first().tabIndex, c.expectedIndex);
    }
}

// The index checks of the tab lookup rest on this order: counted from 0, Risk is 1 and Hardware is
// 6. Moving or adding a tab means changing both tests.
TEST_F(ShellActionsTest, PreferencesDialogHasTheSevenTabsInOrder)
{
    SettingsDialog dialog(shell.get());
    QStringList names;
    for (int i = 0; i < dialog.tabs()->count(); ++i)
        names.append(dialog.tabs()->tabText(i));
    EXPECT_EQ(names, (QStringList{"General", "Risk", "Audio", "Voice", "Appearance", "Hotkeys", "Hardware"}));
}

TEST_F(ShellActionsTest, PreferencesOfferTheShellsLayoutsFeedStatusAndWebhookRules)
{
    SettingsDialog dialog(shell.get());
    QComboBox* layouts = dialog.openingLayoutBox();
    // One entry stands ahead of the catalog's presets, which is why the count is one more and the
    // first preset sits at index 1.
    ASSERT_EQ(layouts->count(), openingPresetCatalog().size() + 1);
    EXPECT_EQ(layouts->itemData(1).toString(), openingPresetCatalog().first().id);
    EXPECT_EQ(layouts->itemData(1, Qt::ToolTipRole).toString(), openingPresetCatalog().first().description);
    EXPECT_EQ(dialog.localFeedStatusLabel()->text(), LocalDataServer::instance().statusText());

    dialog.webhookBox()->setChecked(true);
    dialog.webhookUrlEdit()->setText(QStringLiteral("https://127.0.0.1:9000/veltrane"));
    dialog.onAccept();
    // The dialog is never shown; onAccept is called directly. An https address must keep it from
    // being accepted, with the reason in the webhook message.
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.webhookMessage()->text().startsWith(QStringLiteral("Plain http only.")));
    // Settings are stored behind the caller's back, so pending writes have to finish first.
    // Without the wait, the key could be absent merely because its write hadn't happened yet.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("localfeed/webhook_url")));
}

TEST_F(ShellActionsTest, ApplyingPreferencesSwitchesTheThemeOnlyWhenTheChoiceDiffers)
{
    const struct {
        const char* name;
        int startMode;
        const char* chosen;
        bool light;
        const char* stored;  // "" when nothing is written
    } cases[] = {
        {"light kept light", 1, "Light", true, ""},
        {"dark chosen over light", 1, "Dark", false, "dark"},
        {"light chosen over dark", 0, "Light", true, "light"},
        {"dark kept dark", 0, "Dark", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setThemeMode(c.startMode);
        // Removed after the start mode is set, so whatever the last check finds was stored later.
        // A missing key reads as an empty string, which is what the "" rows compare with.
        testing_support::themeChoiceStore()->remove(QStringLiteral("ui/theme"));
        SettingsDialog dialog(shell.get());
        dialog.setThemeName(QString::fromUtf8(c.chosen));
        // Applied twice on purpose. The first time the theme is only picked in the dialog, and the
        // start theme must survive; after onAccept the same call has to switch it.
        shell->applyPreferences(&dialog);
        EXPECT_EQ(isLightTheme(), c.startMode == 1) << "nothing chosen before OK";
        dialog.onAccept();
        shell->applyPreferences(&dialog);
        EXPECT_EQ(isLightTheme(), c.light);
        EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QString::fromUtf8(c.stored));
    }
}

TEST_F(ShellActionsTest, ApplyingPreferencesSizesTheFontFromTheTextScaleRoundingHalvesUp)
{
    // The scale multiplies a size of 10 points: 0.85 gives 8.5 and so 9, 1.25 gives 12.5 and so
    // 13, while 1.0 and 1.6 come out whole at 10 and 16.
    const struct {
        double scale;
        int points;
    } cases[] = {{0.85, 9}, {1.0, 10}, {1.25, 13}, {1.6, 16}};
    // The font belongs to the whole application, so it is kept here and put back at the end; later
    // tests would otherwise run with the last case's 16 points.
    const QFont before = QApplication::font();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        testing_support::TestSettings().setValue(QLatin1String(kTextScaleKey), c.scale);
        SettingsDialog dialog(shell.get());
        shell->applyPreferences(&dialog);
        EXPECT_EQ(QApplication::font().pointSize(), c.points);
    }
    QApplication::setFont(before);
}

TEST_F(ShellActionsTest, ApplyingPreferencesGivesTheTickerItsSymbolsAgain)
{
    ASSERT_NE(shell->stripState->indexMarquee, nullptr);
    // Splitting at the commas gives four pieces, and the second is only a blank. It goes, which
    // leaves three symbols in the order they were stored.
    testing_support::TestSettings().setValue(QLatin1String(kMarqueeSymbolsKey), QStringLiteral(" nq, ,cl ,Es"));
    SettingsDialog dialog(shell.get());
    shell->applyPreferences(&dialog);
    EXPECT_EQ(shell->stripState->indexMarquee->symbols, (QStringList{"NQ", "CL", "ES"})) << "trimmed, upper-cased, blanks dropped";
}

TEST_F(ShellActionsTest, ApplyFromTheDialogReachesTheShell)
{
    // A size the Appearance tab offers, which its OK stores as it is.
    testing_support::TestSettings().setValue(QLatin1String(kTextScaleKey), 1.3);
    const QFont before = QApplication::font();
    // Preferences must return without running a loop of its own and leave the dialog on screen.
    // That is why the next step can fetch it from activeModalWidget in plain sequence, with no
    // ModalAnswerer.
    EXPECT_FALSE(testing_support::ranItsOwnLoop([&] { shell->showPreferences(QString()); }));
    auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "Preferences is showing once asked";
    dialog->onAccept();
    // The shell applies what OK stored once the settings writer has it in the file.
    waitForSettingsBehind();
    // Waiting for the writer isn't enough: the shell's reaction is queued to this thread and has
    // to be delivered before the font changes. At scale 1.3 the size is 13 points.
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(QApplication::font().pointSize(), 13);
    QApplication::setFont(before);
}

// -- table export --

TEST(ModelToDelimitedText, QuotesAndNeutralisesCsvFieldsOnly)
{
    // A leading = or @ always gets an apostrophe in these cases, but a leading + or - gets one
    // only when the cell isn't a number: -5.25 and +3 pass, while a lone - and +cmd are guarded.
    // The guard goes on before the quoting, so =A1,B1 first becomes '=A1,B1 and is then wrapped in
    // quotes as a whole.
    const struct {
        const char* name;
        const char* cell;
        QChar separator;
        const char* expected;
    } cases[] = {
        {"plain", "ES", u',', "ES"},
        {"negative number", "-5.25", u',', "-5.25"},
        {"signed number", "+3", u',', "+3"},
        {"formula", "=1+2", u',', "'=1+2"},
        {"at sign", "@SUM(A1)", u',', "'@SUM(A1)"},
        {"lone minus", "-", u',', "'-"},
        {"plus text", "+cmd", u',', "'+cmd"},
        {"comma", "a,b", u',', "\"a,b\""},
        {"quote", "say \"hi\"", u',', "\"say \"\"hi\"\"\""},
        {"formula with comma", "=A1,B1", u',', "\"'=A1,B1\""},
        {"tab separated guarded too", "=1+2", u'\t', "'=1+2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-cell model exported without its header gives just the field, with no separator or
        // line ending around it, so the comparison is exact.
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QString::fromUtf8(c.cell)));
        EXPECT_EQ(modelToDelimitedText(&model, c.separator, false, {}), QString::fromUtf8(c.expected));
    }
}

TEST(ModelToDelimitedText, HeaderOnlyWithoutRowsAndEmptyWithoutAVisibleColumn)
{
    QStandardItemModel noRows(0, 2);
    noRows.setHorizontalHeaderLabels({"A", "B"});
    // The header line ends without a line break when no rows follow.
    EXPECT_EQ(modelToDelimitedText(&noRows, u',', true, {}), QStringLiteral("A,B"));
    EXPECT_TRUE(modelToDelimitedText(&noRows, u',', false, {}).isEmpty());

    QStandardItemModel oneCell(1, 1);
    oneCell.setItem(0, 0, new QStandardItem("x"));
    // The predicate answers whether a column is hidden. With the only column hidden the result is
    // empty although the header was asked for, and a null model gives the same empty result.
    EXPECT_TRUE(modelToDelimitedText(&oneCell, u',', true, [](int) { return true; }).isEmpty());
    EXPECT_TRUE(modelToDelimitedText(nullptr, u',', true, {}).isEmpty());
}

class TableExportTest : public ShellActionsTest {
protected:
    void SetUp() override
    {
        ShellActionsTest::SetUp();
        // The export finds its table through the application-wide focus filter, so the filter has
        // to be in place before focusView sends its event.
        testing_support::ensureTerminalPolishInstalled();
        model = new QStandardItemModel(2, 3, shell.get());
        model->setHorizontalHeaderLabels({"Symbol", "Secret", "Note"});
        // Each column has its part: Symbol is plain text, Secret gets hidden and must not reach
        // the file, and Note holds one formula to be guarded and one negative number that must
        // stay as it is.
        const char* rows[2][3] = {{"ES", "x", "=HYPERLINK(\"http://evil\")"}, {"NQ", "y", "-12.5"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                model->setItem(r, c, new QStandardItem(QString::fromUtf8(rows[r][c])));
        view = new QTableView(shell.get());
        view->setModel(model);
        view->setColumnHidden(1, true);
    }

    // The export's file lands and its outcome is told.
    static void landExport()
    {
        // The order matters: the outcome is posted to this thread when the write is over, so
        // sending the posted events first could find nothing to deliver.
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
    }

    // The focus-in the application-wide filter watches for.
    void focusView()
    {
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        // Sent straight to the view instead of calling setFocus, which would need a shown, active
        // window. Application event filters see sent events too, so the view is remembered all the
        // same.
        QApplication::sendEvent(view, &focusIn);
    }

    QStandardItemModel* model = nullptr;
    QTableView* view = nullptr;
};

TEST_F(TableExportTest, WritesTheByteOrderMarkAndTheVisibleColumnsNeutralised)
{
    focusView();
    chosenPath = pathInTemp(QStringLiteral("out.csv"));
    shell->exportFocusedTableCsv();
    landExport();

    EXPECT_TRUE(askedSave);
    EXPECT_EQ(askedCaption, QStringLiteral("Export CSV"));
    EXPECT_EQ(askedProposed, QStringLiteral("veltrane-table.csv"));
    EXPECT_EQ(askedFilter, QStringLiteral("CSV files (*.csv)"));
    // Lines are joined by a line break with none after the last. The formula gets its apostrophe,
    // then quotes around it because it contains quotes, and each inner quote is doubled. The
    // hidden column is missing from the header and from both rows.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") + "Symbol,Note\nES,\"'=HYPERLINK(\"\"http://evil\"\")\"\nNQ,-12.5";
    EXPECT_EQ(readAll(chosenPath), expected);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), QStringLiteral("Table exported — out.csv"));
}

TEST_F(TableExportTest, AFailedWriteSaysSoWithoutAToast)
{
    focusView();
    ASSERT_TRUE(QDir(temp_.path()).mkdir(QStringLiteral("taken")));
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"a folder where the file should be", "taken"},
        {"a folder that does not exist", "missing/out.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosenPath = pathInTemp(QString::fromUtf8(c.file));
        // Ready before the export, because the failure dialog opens while landExport delivers the
        // outcome and holds that call until it is answered.
        ModalAnswerer answerer({true});
        shell->exportFocusedTableCsv();
        landExport();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first().title, QStringLiteral("Export failed"));
        EXPECT_EQ(answerer.seen.first().text, QStringLiteral("Couldn't write %1.").arg(chosenPath));
        EXPECT_TRUE(toasts.isEmpty());
        // Asks for a regular file, not mere existence, since in the first case a folder of that
        // name does exist.
        EXPECT_FALSE(QFileInfo(chosenPath).isFile());
    }
}

// The file is written on the writer's thread, and the toast says so only once it is on disk.
TEST_F(TableExportTest, TheFileIsWrittenOffTheGuiThreadAndToldOnceOnDisk)
{
    focusView();
    // A folder of its own, made before the recorder starts, so calls recorded on it can only come
    // from the export.
    const QString folder = pathInTemp(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    chosenPath = folder + QStringLiteral("/out.csv");
    {
        const testing_support::FileCallRecorder recorder;
        shell->exportFocusedTableCsv();
        // Counted before landExport, so only what the export call itself did on this thread is in
        // the count.
        EXPECT_EQ(recorder.callsOn(QFile::encodeName(folder)), 0) << "the export was written on the GUI thread";
    }
    EXPECT_TRUE(toasts.isEmpty()) << "told before the file was written";
    landExport();
    EXPECT_TRUE(QFileInfo(chosenPath).isFile());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Table exported — out.csv")});
}

TEST_F(TableExportTest, NothingIsAskedWithoutAFocusedTableOrAVisibleColumn)
{
    // Has to come before focusView: once a view has been remembered, this case can't be reached
    // any more in the test.
    shell->exportFocusedTableCsv();
    EXPECT_EQ(fileAsks, 0) << "no view has had the focus yet in this test's shell";

    focusView();
    for (int column = 0; column < model->columnCount(); ++column)
        view->setColumnHidden(column, true);
    shell->exportFocusedTableCsv();
    EXPECT_EQ(fileAsks, 0);

    // The remembered view must be forgotten when it is destroyed, or a later export would work on
    // a dangling pointer. Deleting a child by hand also takes it off its parent, so the shell
    // won't delete it again.
    delete view;
    EXPECT_EQ(lastFocusedItemView(), nullptr);
}

TEST_F(TableExportTest, ACancelledDialogWritesNothing)
{
    focusView();
    chosenPath.clear();
    shell->exportFocusedTableCsv();
    EXPECT_EQ(fileAsks, 1);
    EXPECT_TRUE(toasts.isEmpty());
}

// -- theme --

TEST_F(ShellActionsTest, ToggleThemeTwiceReturnsAndSaysEachTheme)
{
    // Starts from dark explicitly, since the expected messages depend on the direction of each
    // switch. The stored choice is lower case while the status bar shows capitals, and it is read
    // back with no wait for the settings writer.
    setThemeMode(0);
    shell->toggleTheme();
    EXPECT_TRUE(isLightTheme());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Theme: LIGHT"));
    EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("light"));

    shell->toggleTheme();
    EXPECT_FALSE(isLightTheme());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Theme: DARK"));
    EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("dark"));
}

// -- study templates --

class StudyTemplateTest : public ShellActionsTest {
protected:
    void SetUp() override
    {
        ShellActionsTest::SetUp();
        // The registry outlives the fixtures, while SetUp runs for every test. The function-level
        // static registers the study on the first run only.
        static const bool registered = studies::StudyRegistry::instance().registerStudy(
            {kKnownStudy, "EMA (test)", "Trend", [] { return std::make_unique<ActionsTemplateStudy>(); }, false},
            false);
        (void)registered;
    }

    // Takes raw bytes so a test can also write something that isn't a template. The file is closed
    // when the function returns, so its content is complete before the caller imports it.
    QString writeTemplate(const QString& name, const QByteArray& bytes)
    {
        const QString path = pathInTemp(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The smallest template the import takes: a format name, a version and studies given by type
    // alone. Passing version 2 builds one that this build must refuse as newer.
    static QByteArray templateOf(const QStringList& types, int version = 1)
    {
        QJsonArray studies;
        for (const QString& type : types)
            studies.append(QJsonObject{{QStringLiteral("type"), type}});
        return QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("veltrane.studies")},
                                         {QStringLiteral("version"), version},
                                         {QStringLiteral("studies"), studies}})
            .toJson();
    }
};

// No chart is given to the shell here, and all three commands must return quietly. There is no
// ModalAnswerer either, so a modal message would block the test.
TEST_F(StudyTemplateTest, NoMainChartDoesNothing)
{
    shell->exportChartStudyTemplate();
    shell->importChartStudyTemplate();
    shell->toggleRenko();
    EXPECT_EQ(fileAsks, 0);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StudyTemplateTest, ExportProposesTheLowerCasedNameAndWritesTheChartsBytes)
{
    ChartCanvasV3* chart = giveShellAChart(QStringLiteral("NQ"), QStringLiteral("1h"));
    // addStudy returns 0 when it can't add the study, so the check makes sure the export has
    // something to write.
    ASSERT_NE(chart->addStudy(QString::fromUtf8(kKnownStudy)), 0u);
    chosenPath = pathInTemp(QStringLiteral("nq.json"));
    shell->exportChartStudyTemplate();
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();

    // Symbol and time frame are joined and lower-cased, so NQ on 1h proposes nq-1h-studies.json.
    // The toast, by contrast, names the file that was chosen.
    EXPECT_EQ(askedProposed, QStringLiteral("nq-1h-studies.json"));
    EXPECT_EQ(askedCaption, QStringLiteral("Export study template"));
    EXPECT_EQ(askedFilter, QStringLiteral("Study templates (*.json)"));
    EXPECT_EQ(readAll(chosenPath), chart->exportStudyTemplate());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), QStringLiteral("Study template exported — nq.json — import it on any chart."));
}

TEST_F(StudyTemplateTest, ExportOfAChartWithoutStudiesOnlyExplains)
{
    giveShellAChart(QStringLiteral("ES"), QStringLiteral("5m"));
    ModalAnswerer answerer({true});
    // The explanation comes in place of the file question, not after it, hence the zero count
    // below.
    shell->exportChartStudyTemplate();
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen.first().title, QStringLiteral("Export Study Template"));
    EXPECT_EQ(answerer.seen.first().text, QStringLiteral("This chart has no studies on it yet."));
    EXPECT_EQ(fileAsks, 0);
}

TEST_F(StudyTemplateTest, ImportRefusesWhatItCannotReadOrResolve)
{
    // The table shows the order of the import's checks. Reading the file and the size limit, here
    // passed by one byte over 4 MiB, come before the confirmation, so those failures show one
    // dialog. The content is judged only after the user agrees, so those show two.
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;  // null: no file is written
        bool confirms;     // whether the confirmation is asked
        const char* text;  // the failure text; %1 the full path
    } cases[] = {
        {"missing file", QStringLiteral("missing.json"), QByteArray(), false, "Couldn't read %1."},
        {"over the size cap", QStringLiteral("huge.json"), QByteArray(4 * 1024 * 1024 + 1, ' '), false,
         "Couldn't read %1."},
        {"not a template", QStringLiteral("junk.json"), QByteArray("[1,2]"), true,
         "That file isn't a study template (not a JSON object)."},
        {"a newer build's template", QStringLiteral("next.json"), templateOf({QString::fromUtf8(kKnownStudy)}, 2), true,
         "This template was written by a newer build (format v2; this build reads v1). Update and try again."},
        {"only studies this build lacks", QStringLiteral("evil.json"), templateOf({QStringLiteral("plugin.evil")}), true,
         "This template uses the study \"plugin.evil\", which is neither built in nor a trusted plug-in."},
    };
    // One chart serves all the cases, and its study list is checked after each, so a refusal that
    // touched the chart shows up under its own case name.
    ChartCanvasV3* chart = giveShellAChart(QStringLiteral("ES"), QStringLiteral("5m"));
    ASSERT_NE(chart->addStudy(QString::fromUtf8(kKeptStudy)), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Null and empty differ here: a default-made QByteArray is null and leaves the file
        // unwritten, while an empty one that isn't null would still create a file.
        chosenPath = c.bytes.isNull() ? pathInTemp(c.file) : writeTemplate(c.file, c.bytes);
        ModalAnswerer answerer({true, true});
        shell->importChartStudyTemplate();
        ASSERT_EQ(answerer.seen.size(), c.confirms ? 2 : 1);
        if (c.confirms) {
            EXPECT_EQ(answerer.seen.first().title, QStringLiteral("Import Study Template"));
        }
        EXPECT_EQ(answerer.seen.last().title, QStringLiteral("Import failed"));
        // Uses replace because several of the texts have no %1; those pass through unchanged.
        EXPECT_EQ(answerer.seen.last().text, QString::fromUtf8(c.text).replace(QStringLiteral("%1"), chosenPath));
        EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), QStringList{QString::fromUtf8(kKeptStudy)}) << "the chart keeps its studies";
    }
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StudyTemplateTest, ImportReplacesTheStudiesOnlyWhenConfirmed)
{
    ChartCanvasV3* chart = giveShellAChart(QStringLiteral("ES"), QStringLiteral("5m"));
    ASSERT_NE(chart->addStudy(QString::fromUtf8(kKeptStudy)), 0u);
    // A study this build lacks is skipped; the known one comes in.
    chosenPath = writeTemplate(QStringLiteral("ema.json"),
                               templateOf({QStringLiteral("plugin.gone"), QString::fromUtf8(kKnownStudy)}));

    // Declining must leave the chart as it was and show no toast, which the single toast counted
    // at the end confirms.
    ModalAnswerer declined({false});
    shell->importChartStudyTemplate();
    ASSERT_EQ(declined.seen.size(), 1);
    EXPECT_EQ(declined.seen.first().title, QStringLiteral("Import Study Template"));
    EXPECT_EQ(declined.seen.first().text, QStringLiteral("Replace this chart's studies with the ones in ema.json?"));
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), QStringList{QString::fromUtf8(kKeptStudy)});
    EXPECT_EQ(askedCaption, QStringLiteral("Import study template"));
    EXPECT_FALSE(askedSave);

    // The first answerer is still alive and polling, but its one answer is used up, so it leaves
    // this dialog to the new one.
    ModalAnswerer accepted({true});
    shell->importChartStudyTemplate();
    // One known study is enough for the import to go ahead: the unknown one is left out and the
    // chart's former study is gone. Only a template with no usable study at all is refused.
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), QStringList{QString::fromUtf8(kKnownStudy)});
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), QStringLiteral("Study template imported — ema.json"));
}

// -- Renko --

TEST_F(ShellActionsTest, RenkoToggleGoesToBricksAndBack)
{
    // From 5m the first toggle remembers the time frame and the second returns to it. From K3
    // there is nothing to return to, so the first toggle falls back to VOL, and the second goes to
    // K1, not to the K3 it began with.
    const struct {
        const char* name;
        const char* start;
        const char* first;
        const char* second;
    } cases[] = {
        {"from a time frame", "5m", "K1", "5m"},
        {"already in bricks at start", "K3", "VOL", "K1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same shell, so a time frame remembered in the first would give the K3
        // case something to return to and hide the fallback to VOL.
        shell->renkoPreviousTimeframe.clear();
        ChartCanvasV3* chart = giveShellAChart(QStringLiteral("ES"), QString::fromUtf8(c.start));
        shell->toggleRenko();
        EXPECT_EQ(chart->parts().identity.timeframe, QString::fromUtf8(c.first));
        shell->toggleRenko();
        EXPECT_EQ(chart->parts().identity.timeframe, QString::fromUtf8(c.second));
    }
}

// -- the ladder keyboard trading acts on --

class FocusedLadderTest : public ShellActionsTest {
protected:
    void SetUp() override
    {
        ShellActionsTest::SetUp();
        // A window of its own: the lookup follows the application's focus, not the shell.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        ladder = new DomV2Window(nullptr, window.get());
        ladderChild = new QLineEdit(ladder);
        elsewhere = new QLineEdit(window.get());
        layout->addWidget(ladder);
        layout->addWidget(elsewhere);
        window->show();
        // Only a widget in the active window can become the application's focus widget, so the
        // window is shown and activated here before a test calls focus().
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window goes first and takes the ladder and both edits with it while the shell still
        // exists. Left to the unique_ptr, it would be destroyed only after the base TearDown.
        window.reset();
        ShellActionsTest::TearDown();
    }

    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        // Focus can arrive later than the setFocus call, so the helper waits until the application
        // reports it; the lookup reads that same state.
        ASSERT_TRUE(testing_support::waitFor([widget] { return QApplication::focusWidget() == widget; }));
    }

    std::unique_ptr<QWidget> window;
    // These three are owned by the window, so they must not be deleted by hand or used after it is
    // reset.
    DomV2Window* ladder = nullptr;
    QLineEdit* ladderChild = nullptr;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(FocusedLadderTest, FocusInsideALadderFindsItWithoutAToast)
{
    // The focus sits on a plain edit inside the ladder, so the lookup has to find the ladder from
    // a widget within it, not just from the ladder itself.
    focus(ladderChild);
    EXPECT_EQ(shell->focusedDomForZorevav(), ladder);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(FocusedLadderTest, LadderCommandsReachTheFocusedLadder)
{
    registerBuiltinCommands(shell.get());
    // The book gives the limit commands their prices: as the checks below show, the best bid is
    // 5000.00 and the best ask one 0.25 step higher.
    ladder->ingestDepthBook(ladder->symbol(), testing_support::ladderBook(5000.0, 0.25), false);
    ASSERT_TRUE(ladder->parts().quote.hasBook);
    PaperOrder entry;
    entry.id = 5;
    entry.symbol = ladder->symbol();
    entry.price = 4990;
    PaperOrder later = entry;
    // The two orders differ only in their id, so the id in the cancel request tells which one was
    // meant: the last in the list, 7.
    later.id = 7;
    ladder->setWorkingOrders({entry, later});
    testing_support::setLadderArmed(*ladder, true);

    // In the order signals argument 1 is the side, true for a buy, and in the limit signal
    // argument 3 is the price.
    QSignalSpy limit(ladder, &DomV2Window::orderClickRequested);
    QSignalSpy market(ladder, &DomV2Window::marketOrderRequested);
    QSignalSpy cancel(ladder, &DomV2Window::cancelOrderRequested);
    QSignalSpy flatten(ladder, &DomV2Window::flattenRequested);
    // The spies are never cleared, so the counts add up and the order of the rows matters.
    // Cancelling the last order makes one request; cancelling all adds one for each of the two
    // orders, which are both still listed because a request alone doesn't remove them. That makes
    // 3.
    const struct {
        const char* id;
        std::function<void()> check;
    } cases[] = {
        {"trade.dom.buyBid", [&] {
             ASSERT_EQ(limit.count(), 1);
             EXPECT_TRUE(limit.last().at(1).toBool());
             EXPECT_DOUBLE_EQ(limit.last().at(3).toDouble(), 5000.0);
         }},
        {"trade.dom.sellAsk", [&] {
             ASSERT_EQ(limit.count(), 2);
             EXPECT_FALSE(limit.last().at(1).toBool());
             EXPECT_DOUBLE_EQ(limit.last().at(3).toDouble(), 5000.25);
         }},
        {"trade.dom.buyMarket", [&] {
             ASSERT_EQ(market.count(), 1);
             EXPECT_TRUE(market.last().at(1).toBool());
         }},
        {"trade.dom.sellMarket", [&] {
             ASSERT_EQ(market.count(), 2);
             EXPECT_FALSE(market.last().at(1).toBool());
         }},
        {"trade.dom.cancelLast", [&] {
             ASSERT_EQ(cancel.count(), 1);
             EXPECT_EQ(cancel.last().at(0).toLongLong(), 7);
         }},
        {"trade.dom.cancelAll", [&] { EXPECT_EQ(cancel.count(), 3); }},
        {"trade.dom.cycleBracket", [&] { EXPECT_EQ(ladder->parts().trading.bracketPresetIndex(), 1); }},
        {"trade.dom.flatten", [&] { EXPECT_EQ(flatten.count(), 1); }},
        {"trade.dom.qtyPreset4", [&] { EXPECT_EQ(ladder->parts().trading.qty(), 5) << "preset 4 is 5 lots"; }},
    };
    focus(ladderChild);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(CommandRegistry::instance()->execute(QLatin1String(c.id)));
        c.check();
    }
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(FocusedLadderTest, FocusOutsideEveryLadderWarnsWithTheTradeToast)
{
    // This edit shares its window with the ladder, so a ladder in the active window isn't enough:
    // the focus has to be inside it.
    focus(elsewhere);
    EXPECT_EQ(shell->focusedDomForZorevav(), nullptr);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toastLevels.first(), int(ToastManager::Warning));
    EXPECT_EQ(toasts.first(),
              QStringLiteral("Trade — Keyboard trading acts on the FOCUSED DOM ladder — click a ladder first."));
}

// The warning reads in the language shown, its title and its text alike.
TEST_F(FocusedLadderTest, TheTradeToastReadsInTheLanguageShown)
{
    // The language is shared by the whole program. The guard sets it back to English even when an
    // ASSERT leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* toast;
    } cases[] = {
        {"de", "Handeln — Tastaturhandel wirkt auf die FOKUSSIERTE DOM-Leiter — zuerst eine Leiter anklicken."},
        {"ja", "トレード — キーボード取引はフォーカス中の DOM ラダーに作用します — 先にラダーをクリックしてください。"},
        {"ar", "التداول — يعمل التداول بلوحة المفاتيح على سلّم DOM المحدد — انقر على سلّم أولاً."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Each case expects exactly one toast, so the one from the previous language has to go
        // first.
        toasts.clear();
        focus(elsewhere);
        EXPECT_EQ(shell->focusedDomForZorevav(), nullptr);
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().toStdString(), c.toast);
    }
}

// A ladder command from the palette: the palette hides, then runs it; whatever holds the
// focus then decides. Qt hands the focus back to the ladder the trader left, so the
// command acts on that ladder and no toast is shown.
TEST_F(FocusedLadderTest, APaletteRunActsOnTheLadderTheTraderCameFrom)
{
    DomV2Window* found = nullptr;
    int runs = 0;
    CommandRegistry::instance()->registerCommand(
        {QStringLiteral("test.actions.ladderProbe"), QStringLiteral("Trade: Probe the focused ladder"),
         QStringLiteral("Trade"), QString(), [&] {
             ++runs;
             found = shell->focusedDomForZorevav();
         }});
    // Gives the ladder the focus before the palette opens, so there is a place for the focus to
    // return to.
    focus(ladderChild);
    CommandPalette palette(nullptr, window.get());
    palette.popup();
    auto* query = palette.findChild<QLineEdit*>();
    ASSERT_NE(query, nullptr);
    // Typing starts only once the query field really has the focus. This also proves that the
    // focus had left the ladder, so finding it later means it came back.
    ASSERT_TRUE(testing_support::waitFor([query] { return QApplication::focusWidget() == query; }));
    QTest::keyClicks(query, QStringLiteral("Probe the focused ladder"));
    QTest::keyClick(query, Qt::Key_Return);
    // The command holds references to this test's locals, so it must leave the shared registry
    // before they go out of scope. It is removed ahead of the checks below, so a failing one can't
    // leave it behind.
    CommandRegistry::instance()->unregisterCommand(QStringLiteral("test.actions.ladderProbe"));
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(found, ladder);
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
} // namespace veltrane
