// Report cards from the journal window: periods and their titles, the setup key, the
// export dialog's choices, the PNG export and today's card on the clipboard.
#include "journal/ReportCardExport.h"

#include "journal/JournalSaveFileName.h"
#include "journal/JournalWindow.h"
#include "journal/TagPalette.h"
#include "services/FileWriteBehind.h"
#include "services/SettingsBehind.h"

#include "JournalViewsTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "LogTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;
using testing_support::ScopedEnv;

TEST(ReportCardPeriodTest, PeriodsStartWhereTheirTitlesSay)
{
    // The board's range starts at 9:30 on 17 July and ends at 16:00 on 16 August, so it matches
    // none of the named periods. If a named period took its bounds from the board, the checks on
    // from and to would both fail.
    TradeFilter board;
    board.from = QDateTime(QDate(2026, 7, 17), QTime(9, 30));
    board.to = QDateTime(QDate(2026, 8, 16), QTime(16, 0));
    // The date of today is passed in with each row, so the results don't depend on the day the
    // test runs. 16 August 2026 is a Sunday, and its week goes back six days to Monday the 10th;
    // one day later the week starts afresh on the 17th.
    const struct {
        const char* name;
        int code;
        QDate today;
        int periodIndex;
        QDate from;
        const char* title;
    } cases[] = {
        {"today", ReportCardToday, {2026, 8, 15}, 0, {2026, 8, 15}, "SAT AUG 15, 2026"},
        {"a week seen on Sunday starts the Monday before", ReportCardThisWeek, {2026, 8, 16}, 0, {2026, 8, 10},
         "WEEK OF Aug 10, 2026"},
        {"a week seen on Monday starts that day", ReportCardThisWeek, {2026, 8, 17}, 0, {2026, 8, 17},
         "WEEK OF Aug 17, 2026"},
        {"month", ReportCardThisMonth, {2026, 8, 15}, 0, {2026, 8, 1}, "AUGUST 2026"},
        {"15 August is in the third quarter", ReportCardThisQuarter, {2026, 8, 15}, 0, {2026, 7, 1}, "Q3 2026"},
        {"year to date", ReportCardYearToDate, {2026, 8, 15}, 0, {2026, 1, 1}, "2026 YTD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportCardPeriod period = reportCardPeriod(c.code, board, c.periodIndex, c.today);
        // A named period starts at the first moment of its day in local time and has no end: an
        // invalid to leaves it open.
        EXPECT_EQ(period.from, c.from.startOfDay());
        EXPECT_FALSE(period.to.isValid());
        EXPECT_EQ(period.title, QString::fromUtf8(c.title));
    }
    // Code 42 stands for no known period and must be treated like the current range, for example
    // when an unexpected value reaches the function. The title then comes from the board's period
    // index alone.
    const struct {
        int code;
        int periodIndex;
        const char* title;
    } ranges[] = {{ReportCardCurrentRange, 0, "TODAY"},
                  {ReportCardCurrentRange, 1, "LAST 7 DAYS"},
                  {ReportCardCurrentRange, 2, "LAST 30 DAYS"},
                  {ReportCardCurrentRange, 3, "ALL TIME"},
                  {42, 2, "LAST 30 DAYS"}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.title);
        // Here the board's bounds must come through unchanged, with their times of day, and the
        // date of today has no say in them.
        const ReportCardPeriod period = reportCardPeriod(range.code, board, range.periodIndex, QDate(2026, 8, 15));
        EXPECT_EQ(period.from, board.from);
        EXPECT_EQ(period.to, board.to);
        EXPECT_EQ(period.title, QString::fromLatin1(range.title));
    }
}

TEST(ReportCardPeriodTest, SetupKeysReadBackOrNameNoSetup)
{
    EXPECT_EQ(playbookScopeKey(12, 7), QStringLiteral("pb:12:7"));
    // The snapshot comes before the node in a key. 9007199254740993 is 2^53 + 1, which a double
    // can't hold, so a parser going through floating point would return a neighbouring number. A
    // key with a single number gives the node, and the snapshot becomes -1.
    const struct {
        const char* key;
        bool reads;
        int64_t snapshot;
        int node;
    } cases[] = {
        {"pb:12:7", true, 12, 7},
        {"pb:9007199254740993:7", true, 9007199254740993LL, 7},
        {"pb:7", true, -1, 7},
        {"pb:x:7", false, 55, 55},
        {"pb:12:", false, 55, 55},
        {"pb:", false, 55, 55},
        {"PB:12:7", false, 55, 55},
        {"tag:3", false, 55, 55},
        {"all", false, 55, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Both outputs start at 55, a value none of the readable keys contain. A refused key must
        // leave them at 55, even "pb:12:" whose first number could be read, so a caller never gets
        // half a key.
        int64_t snapshot = 55;
        int node = 55;
        EXPECT_EQ(parsePlaybookScopeKey(QString::fromLatin1(c.key), snapshot, node), c.reads);
        EXPECT_EQ(snapshot, c.snapshot);
        EXPECT_EQ(node, c.node);
    }
}

class ReportCardExportTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the hook goes in, and TearDown undoes the two in the
        // reverse order.
        JournalViewsTest::SetUp();
        setJournalSaveFileNameHook();
    }
    void TearDown() override
    {
        // The hook's lambda holds this fixture's pointer, so it has to be taken out before the
        // fixture is gone; otherwise a later save would call into a destroyed object.
        setJournalSaveFileNameHookForTests({});
        JournalViewsTest::TearDown();
    }
    void setJournalSaveFileNameHook()
    {
        // Stands in for the file name dialog, which would otherwise block the run. It notes
        // caption and proposed name as one string and reads the answer at the moment of the call,
        // so a test can set its path after SetUp.
        setJournalSaveFileNameHookForTests([this](const QString& caption, const QString& proposed, const QString&) {
            asked << caption + u'|' + proposed;
            return answer;
        });
    }
    void addTrade(int64_t id, double net, int64_t closeMs = 0, QList<int32_t> tags = {}, int64_t snapshot = -1,
                  int node = 0)
    {
        // A node of 0 means a trade without a setup: its label stays empty and its colour index is
        // -1. A test that wants a setup has to pass both the snapshot and the node.
        JournalTrade trade = closedTradeFixture(id, net, closeMs);
        trade.tagIds = std::move(tags);
        trade.playbookSnapshotId = snapshot;
        trade.playbookNodeId = node;
        trade.playbookLabel = node ? QStringLiteral("ORB Long") : QString();
        trade.playbookColorIndex = node ? 4 : -1;
        store->storeTrade(trade);
    }
    // Runs `act`, answering the modal dialog it opens with `answer` once it shows.
    template <typename Dialog = QDialog, typename Answer>
    void whenModal(const std::function<void()>& act, Answer answerDialog)
    {
        bool answered = false;
        // The timer must be started before act runs, because act doesn't return while its modal
        // dialog is open. The zero timeout fires inside the dialog's own event loop, and the
        // answer has to close the dialog there or the test hangs.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            // A failed assertion leaves just this lambda, not the test. The flag then stays false
            // and the check after act reports it too. A dialog of another class than Dialog also
            // counts as none.
            ASSERT_NE(dialog, nullptr);
            answered = true;
            answerDialog(*dialog);
        });
        act();
        EXPECT_TRUE(answered);
    }
    // An export handed over is encoded, written and told before the test goes on.
    static void settleExports()
    {
        // The order follows the export's path: the worker's encoding first, then the events it
        // posted to this thread, then the file write, then the events that tell the outcome.
        // Checking for the file any earlier would race with the write.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        waitForFilesBehind();
        QCoreApplication::processEvents();
    }
    // Answers the next modal dialog once it shows; false when none came.
    template <typename Answer>
    bool answerNextModal(Answer answerDialog)
    {
        bool answered = false;
        // Serves dialogs that come up after the call that caused them has returned, where
        // whenModal has nothing to wait in. The timer is declared after the flag, so it is
        // destroyed first and can't fire into a dead variable.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (answered || !dialog)
                return;
            // Set before the answer runs, so that a further tick during the answer doesn't answer
            // the same dialog twice.
            answered = true;
            answerDialog(*dialog);
        });
        poll.start();
        return QTest::qWaitFor([&answered] { return answered; }, 10'000);
    }

    // The directory and the cards in it are removed with the fixture, so each test starts with an
    // empty folder.
    QTemporaryDir folder;
    QString answer;
    QStringList asked;
};

TEST_F(ReportCardExportTest, DialogListsPeriodsAndScopesOfAllTime)
{
    const int tag = store->createTag(QStringLiteral("Breakout"), 0, 6, 1);
    ASSERT_GT(tag, 0);
    // A trade 200 days old lies far outside the filter below, which starts yesterday. It can
    // appear in the counts only if the scope list looks at all of the journal.
    const int64_t old = QDateTime::currentDateTime().addDays(-200).toMSecsSinceEpoch();
    addTrade(1, 10, old, {tag}, 12, 7);
    addTrade(2, -5, 0, {}, 12, 7);
    TradeFilter current;
    current.from = QDateTime::currentDateTime().addDays(-1); // the scope list ignores it
    ReportCardExportDialog dialog(current, store);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Report Card"));
    ASSERT_EQ(dialog.periodCombo->count(), 6);
    EXPECT_EQ(dialog.periodCombo->currentText(), QStringLiteral("This month"));
    EXPECT_EQ(dialog.periodCombo->itemData(5).toInt(), int(ReportCardCurrentRange));
    QStringList scopes;
    // Text and key are joined, so one comparison covers labels, counts, keys and their order. Both
    // trades have setup 12:7, which gives (2); just the old one has the tag, which gives (1).
    for (int i = 0; i < dialog.scopeCombo->count(); ++i)
        scopes << dialog.scopeCombo->itemText(i) + u'=' + dialog.scopeCombo->itemData(i).toString();
    EXPECT_EQ(scopes, (QStringList{QStringLiteral("ALL TRADES=all"), QStringLiteral("Setup · ORB Long  (2)=pb:12:7"),
                                   QStringLiteral("Tag · Breakout  (1)=tag:%1").arg(tag)}));
    EXPECT_FALSE(dialog.dollarsCheck->isChecked()) << "off on a fresh installation";
    EXPECT_EQ(dialog.exportButton->text(), QStringLiteral("Export…"));

    // Row 2 is the tag and period 5 the current range. The request therefore keeps the filter's
    // start, and index 3 gives the title ALL TIME. The scope label is the bare name, without the
    // prefix and count shown in the list.
    dialog.scopeCombo->setCurrentIndex(2);
    dialog.periodCombo->setCurrentIndex(5);
    const ReportCardRequest tagCard = dialog.request(current, 3, QDate::currentDate());
    EXPECT_EQ(tagCard.scopeKind, int(ReportCardTag));
    EXPECT_EQ(tagCard.scopeId, tag);
    EXPECT_EQ(tagCard.scopeLabel, QStringLiteral("Breakout"));
    EXPECT_EQ(tagCard.scopeColor, TagPalette::color(6));
    EXPECT_EQ(tagCard.title, QStringLiteral("ALL TIME"));
    EXPECT_EQ(tagCard.scope.from, current.from);

    dialog.scopeCombo->setCurrentIndex(1);
    const ReportCardRequest setupCard = dialog.request(current, 3, QDate::currentDate());
    EXPECT_EQ(setupCard.scopeKind, int(ReportCardSetup));
    // For a setup the node goes into scopeId and the snapshot into its own field, the reverse of
    // their order in the key pb:12:7.
    EXPECT_EQ(setupCard.scopeId, 7);
    EXPECT_EQ(setupCard.snapshotId, 12);
    EXPECT_EQ(setupCard.scopeLabel, QStringLiteral("ORB Long"));

    dialog.scopeCombo->setCurrentIndex(0);
    const ReportCardRequest bookCard = dialog.request(current, 3, QDate::currentDate());
    EXPECT_EQ(bookCard.scopeKind, int(ReportCardWholeBook));
    EXPECT_EQ(bookCard.scopeLabel, QStringLiteral("ALL TRADES"));
}

TEST_F(ReportCardExportTest, ExportSavesThePngAndRemembersTheMoneyChoiceOnlyWhenAccepted)
{
    addTrade(1, 10);
    auto window = std::make_unique<JournalWindow>();
    // The path is set before the cancelled run too, so the later checks would notice a card
    // written in spite of the cancel.
    answer = folder.filePath(QStringLiteral("card.png"));

    whenModal<ReportCardExportDialog>([&] { window->exportReportCardButton->click(); },
                                      [](ReportCardExportDialog& dialog) {
                                          dialog.dollarsCheck->setChecked(true);
                                          dialog.reject();
                                      });
    // Settings are stored in the background. Without this wait the check for a missing key could
    // pass merely because the write hadn't happened yet.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kReportCardShowDollarsKey))) << "cancelled: nothing stored";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(answer));

    QApplication::clipboard()->clear();
    // An optional, so that recording can be ended in the middle of the test. The count is taken
    // and the recorder dropped before the test itself opens card.png on this thread.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    whenModal<ReportCardExportDialog>([&] { window->exportReportCardButton->click(); },
                                      [](ReportCardExportDialog& dialog) {
                                          // The tick from the cancelled dialog must not survive in
                                          // the window either.
                                          EXPECT_FALSE(dialog.dollarsCheck->isChecked());
                                          dialog.dollarsCheck->setChecked(true);
                                          dialog.accept();
                                      });
    settleExports();
    const int guiThreadCalls = recorder->callsOn(QByteArrayLiteral("card.png"));
    recorder.reset();
    EXPECT_EQ(guiThreadCalls, 0) << "the card was written on the GUI thread";
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kReportCardShowDollarsKey)).toBool());
    // Exactly one entry: the cancelled dialog never got as far as asking for a name.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Export report card|veltrane_report_card.png")});
    // Reading the file back also proves that it is a whole picture, as an image that fails to load
    // has an empty size.
    const QImage saved(answer);
    EXPECT_EQ(saved.size(), QSize(880, 660));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull()) << "an offscreen run leaves the clipboard alone";

    whenModal<ReportCardExportDialog>([&] { window->exportReportCardButton->click(); },
                                      [](ReportCardExportDialog& dialog) {
                                          EXPECT_TRUE(dialog.dollarsCheck->isChecked()) << "the last accepted choice";
                                          dialog.accept();
                                      });
    settleExports();
}

TEST_F(ReportCardExportTest, UnwritablePngSaysSo)
{
    addTrade(1, 10);
    // The subfolder is never created, so opening the file fails.
    answer = folder.filePath(QStringLiteral("missing/card.png"));
    QString message;
    // The call returns before the failure is known, and the message box comes later from the event
    // loop. That is why the dialog is answered after the call and not through whenModal.
    exportReportCardImage(nullptr, ReportCardRequest{}, store);
    EXPECT_TRUE(answerNextModal([&](QDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            message += label->text();
        message += u'|' + dialog.windowTitle();
        dialog.accept();
    }));
    EXPECT_EQ(message, QStringLiteral("Could not write the PNG.|Report Card"));
}

TEST_F(ReportCardExportTest, DayCardCopiesTodaysCardOrSaysThereIsNone)
{
    // A desktop run: the card goes to the clipboard.
    ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    ScopedEnv silent("VELTRANE_SILENT", std::nullopt);
    // Together the two trades are near misses for today's card: this fill is from today but leaves
    // its position open, and the next trade is closed but two days old.
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                  QStringLiteral("MANUAL"), QDateTime::currentMSecsSinceEpoch(), QString(), QString(),
                                  1, QString()));
    addTrade(1, 10, QDateTime::currentDateTime().addDays(-2).toMSecsSinceEpoch());
    QApplication::clipboard()->clear();
    JournalWindow window;
    QString message;
    whenModal([&] { window.onDayCardToClipboard(); },
              [&](QDialog& dialog) {
                  for (const QLabel* label : dialog.findChildren<QLabel*>())
                      message += label->text();
                  dialog.accept();
              });
    EXPECT_EQ(message, QStringLiteral("No closed trades today — nothing to card yet.")) << "an open trip is no card";
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());

    // Closed a second ago, but never before midnight: a run just after it would find no card
    // and wait on a dialog nobody answers.
    const QDateTime now = QDateTime::currentDateTime();
    // At 00:00:00.400 one second earlier would be yesterday at 23:59:59.400, so the maximum picks
    // 00:00 today instead.
    addTrade(2, 25, std::max(now.addMSecs(-1000), now.date().startOfDay()).toMSecsSinceEpoch());
    // Called directly, since with a trade closed today no dialog opens.
    window.onDayCardToClipboard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(880, 660));

    // The card copied just before has to go first, or the check for an empty clipboard would find
    // it.
    QApplication::clipboard()->clear();
    ScopedEnv shot("VELTRANE_PANELSHOT", "1");
    window.onDayCardToClipboard();
    EXPECT_TRUE(QApplication::clipboard()->image().isNull()) << "a screenshot run copies nothing";
}

} // namespace
} // namespace veltrane
