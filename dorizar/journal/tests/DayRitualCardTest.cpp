/*
 * Drives a DayRitualCard with key presses, clicks and day switches, then compares what the journal
 * database holds with what the card shows. A typical test stores a page or some trades, calls
 * setDate, calls flushWrites so that the page is read and the fields are filled, acts on the card
 * and reads the page back through stored(). The two fixed days live in one database, so the
 * fixture blanks both pages before a test starts. The tests reach straight into the card's
 * widgets, save timer and scope filter. The summary tests check the counts, the wording per
 * language and the account scope.
 */
#include "journal/DayRitualCard.h"

#include "journal/JournalDb.h"
#include "journal/StarRater.h"
#include "journal/TagChipWall.h"
#include "journal/TradeStoreTestHooks.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Days of these tests, far from the days other tests write.
const QDate kCardDay(2031, 3, 4);
// The target of day switches, and the home of a trade that must stay out of kCardDay's summary.
const QDate kOtherDay(2031, 3, 5);

class DayRitualCardTest : public testing_support::JournalViewsTest {
protected:
    // Saving a note that has only a date empties the page. Tests that expect an empty field before
    // they type, or after a switch, would fail on text left by an earlier test.
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        for (const QDate& day : {kCardDay, kOtherDay}) {
            DayNote blank;
            blank.date = day;
            JournalDb::instance().saveDayNote(blank);
        }
    }
    // Reads the database and not the card, so typing that still waits for the save timer does not
    // show here.
    static DayNote stored(const QDate& day) { return JournalDb::instance().loadDayNote(day); }
    // A closed trade opened at noon local time of the day.
    static JournalTrade tradeOn(const QDate& day, int64_t id, double net)
    {
        // The fixture takes the closing time, so the 90 s hold is added to noon: opened 12:00:00,
        // closed 12:01:30. Noon keeps both times well inside the local day.
        const int64_t noon = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
        JournalTrade trade = closedTradeFixture(id, net, noon + 90'000);
        return trade;
    }
};

TEST_F(DayRitualCardTest, TypingThenSwitchingTheDaySavesUnderTheOldDay)
{
    // The other day gets its own lesson, so a save under the wrong day would overwrite it and show
    // up in the last check.
    DayNote other;
    other.date = kOtherDay;
    other.reviewLesson = QStringLiteral("size down after two losers");
    JournalDb::instance().saveDayNote(other);

    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    // Sends real key events, as a user would; they start the save timer, and nothing reaches the
    // database until it fires or the card saves for another reason.
    QTest::keyClicks(card.reviewLessonEdit, QStringLiteral("wait for the retest"));
    ASSERT_TRUE(card.saveTimer.isActive());
    EXPECT_TRUE(stored(kCardDay).reviewLesson.isEmpty()) << "not before the timer";
    // The pending text must be saved while the card still holds the old date. Saved after the date
    // changed, it would land on kOtherDay.
    card.setDate(kOtherDay);
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_EQ(stored(kCardDay).reviewLesson, QStringLiteral("wait for the retest"));
    EXPECT_EQ(card.reviewLessonEdit->text(), QStringLiteral("size down after two losers"));
    EXPECT_EQ(stored(kOtherDay).reviewLesson, QStringLiteral("size down after two losers"));
}

TEST_F(DayRitualCardTest, LoadingWritesNothingAndAStoredSevenShowsThreeStars)
{
    DayNote day;
    day.date = kCardDay;
    // More than the three stars the card can show, so a save caused by loading would be visible as
    // a stored 3.
    day.rating = 7;
    day.matchedPlan = true;
    day.planBias = QStringLiteral("higher while above VWAP");
    JournalDb::instance().saveDayNote(day);

    DayRitualCard card;
    // Attached before setDate, so that a signal sent while the page loads is counted too.
    QSignalSpy edited(&card, &DayRitualCard::edited);
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_EQ(edited.count(), 0);
    EXPECT_FALSE(card.saveTimer.isActive());
    EXPECT_EQ(stored(kCardDay).rating, 7) << "loading wrote nothing";
    EXPECT_EQ(card.dayRater->rating, 3);
    EXPECT_TRUE(card.tradedPlanCheck->isChecked());
    EXPECT_EQ(card.planBiasEdit->text(), QStringLiteral("higher while above VWAP"));

    // A checkbox change saves at once, without the timer, and writes the whole page. The rating
    // goes from 7 to 3 here because the card stores the stars it shows.
    card.tradedPlanCheck->setChecked(false);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(stored(kCardDay).rating, 3);
    EXPECT_FALSE(stored(kCardDay).matchedPlan);
    // The count goes from 1 to 2 although the page is unchanged: listeners may not take the signal
    // as proof of a change.
    card.saveDay();
    EXPECT_EQ(edited.count(), 2) << "edited also when nothing changed";
}

TEST_F(DayRitualCardTest, TheDayNoteColumnSurvivesTheCardsSaves)
{
    // The note text goes in through its own store call, and a save from the card must leave it as
    // it is.
    store->saveDayNoteText(kCardDay, QStringLiteral("slept badly"));
    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    // Starts from one star, so the stored 3 can only come from the click.
    card.dayRater->setRating(1);
    // The rater is 58 pixels wide, and x 40 falls on its third star.
    QTest::mouseClick(card.dayRater, Qt::LeftButton, Qt::NoModifier, QPoint(40, 9));
    const DayNote day = stored(kCardDay);
    EXPECT_EQ(day.rating, 3);
    EXPECT_EQ(day.note, QStringLiteral("slept badly"));
}

TEST_F(DayRitualCardTest, ATagPressTogglesTheDayTagAndSavesAtOnce)
{
    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    // The card is never shown, so the wall gets a size and a layout by hand; the chips need
    // rectangles before they can be clicked.
    card.dayTagWall->resize(600, 24);
    card.dayTagWall->relayout();
    ASSERT_FALSE(card.dayTagWall->chips.isEmpty());
    // Taken by value, so the second click uses the same point and tag even if the wall lays out
    // its chips anew after the first.
    const TagChipSlot slot = card.dayTagWall->chips.first();
    QTest::mouseClick(card.dayTagWall, Qt::LeftButton, Qt::NoModifier, slot.rect.center());
    EXPECT_EQ(stored(kCardDay).dayTagIds, QList<int32_t>{slot.tagId});
    EXPECT_EQ(card.dayTagWall->activeTagIds, QList<int>{slot.tagId});
    // The same chip pressed again takes the tag off, which leaves the stored list empty.
    QTest::mouseClick(card.dayTagWall, Qt::LeftButton, Qt::NoModifier, slot.rect.center());
    EXPECT_TRUE(stored(kCardDay).dayTagIds.isEmpty());
}

TEST_F(DayRitualCardTest, ClosingTheCardWithTypingPendingSavesIt)
{
    // Held by pointer so that the test chooses the moment of destruction.
    auto card = std::make_unique<DayRitualCard>();
    card->setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    QTest::keyClicks(card->planRiskEdit, QStringLiteral("max 2 losers"));
    ASSERT_TRUE(card->saveTimer.isActive());
    // The destructor has to write the pending text itself, since the timer dies with the card. The
    // check below reads the database with no flush in between.
    card.reset();
    EXPECT_EQ(stored(kCardDay).planRisk, QStringLiteral("max 2 losers"));
}

TEST_F(DayRitualCardTest, AnInvalidDayIsIgnored)
{
    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    // A null date must change neither the card's day nor its title.
    card.setDate(QDate());
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_EQ(card.date, kCardDay);
    EXPECT_TRUE(card.titleLabel->text().startsWith(QString::fromUtf8("DAY CARD — TUE 04 MAR 2031")))
        << card.titleLabel->text().toStdString();
    EXPECT_EQ(card.titleLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.titleLabel->palette().color(QPalette::WindowText), uiPalette().accent);
    EXPECT_EQ(card.summaryLabel->palette().color(QPalette::WindowText), uiPalette().textMuted);
    EXPECT_EQ(card.dayRater->size(), QSize(58, 18));
    EXPECT_FALSE(card.dayTagWall->grouped);
}

// One day of trades and the English summary line expected for it.
struct SummaryCase {
    const char* name;
    // One trade per entry: above zero a win, below zero a loss, exactly zero a scratch.
    QList<double> nets;
    // Clears the closing time of the trades, which turns them into open ones that the summary must
    // not count.
    bool openOnly;
    const char* line;
};

TEST_F(DayRitualCardTest, TheSummaryLineCountsTheDaysClosedTrades)
{
    // In the second case 50 + 0 - 20 gives +$30 from 3 trades. The scratch counts as a trade but
    // stays out of the 1-1 record, and the scratch part is left out when there are none.
    const SummaryCase cases[] = {
        {"one winner", {50.0}, false, "1 trade · +$50 net · 1-0 · from your fills"},
        {"one scratch", {50.0, 0.0, -20.0}, false, "3 trades · +$30 net · 1-1 · 1 scratch · from your fills"},
        {"two scratches", {0.0, 0.0}, false, "2 trades · $0 net · 0-0 · 2 scratches · from your fills"},
        {"a loser", {-120.0, -30.0}, false, "2 trades · -$150 net · 0-2 · from your fills"},
        {"open only", {40.0}, true, "no closed trades this session"},
    };
    for (const SummaryCase& c : cases) {
        // Cases share one store, so trades of the previous case would add to this one's counts.
        store->clearTradesForTests();
        int64_t id = 1;
        for (double net : c.nets) {
            JournalTrade trade = tradeOn(kCardDay, id++, net);
            if (c.openOnly)
                trade.closeMs = 0;
            store->storeTrade(trade);
        }
        // If the day filter let this one through, each expected line would be off by one trade and
        // $1000.
        store->storeTrade(tradeOn(kOtherDay, 99, 1000.0));
        DayRitualCard card;
        card.setDate(kCardDay);
        store->flushWrites(); // the day's page is read on the writer
        EXPECT_EQ(card.summaryLabel->text().toStdString(), c.line) << c.name;
    }
}

// The summary is filled with the day's counts; the scratches read in the language shown too.
TEST_F(DayRitualCardTest, TheSummaryLineReadsInTheLanguageShown)
{
    // The language outlives the test, and other tests expect English text. The guard restores it
    // on every way out of the function.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* oneScratch;
        const char* twoScratches;
    } cases[] = {
        {"de", "3 Trades · +$30 netto · 1-1 · 1 plus minus null · aus deinen Fills",
         "2 Trades · $0 netto · 0-0 · 2 plus minus null · aus deinen Fills"},
        {"ja", "3 トレード · 純損益 +$30 · 1-1 · 建値 1 · 自分の約定から", "2 トレード · 純損益 $0 · 0-0 · 建値 2 · 自分の約定から"},
        // Arabic says one and two in the noun itself, two trades as two scratches.
        {"ar", "3 صفقات · صافي +$30 · 1-1 · تعادل واحد · من تنفيذاتك", "صفقتان · صافي $0 · 0-0 · تعادلان · من تنفيذاتك"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Both days run in each language: one scratch among three trades, then two scratches
        // alone, because a language may word one and two differently.
        for (const auto& [nets, line] : {std::pair{QList<double>{50.0, 0.0, -20.0}, c.oneScratch},
                                         std::pair{QList<double>{0.0, 0.0}, c.twoScratches}}) {
            store->clearTradesForTests();
            int64_t id = 1;
            for (double net : nets)
                store->storeTrade(tradeOn(kCardDay, id++, net));
            DayRitualCard card;
            card.setDate(kCardDay);
            store->flushWrites(); // the day's page is read on the writer
            EXPECT_EQ(card.summaryLabel->text(), QString::fromUtf8(line));
        }
    }
}

// The day's trade count takes its language's number form: Arabic's dual, the plural of 3 to 10,
// the singular's accusative of 11 to 99 and the singular past a hundred; German's one.
TEST_F(DayRitualCardTest, TheSummaryCountsTradesInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Chosen at the edges of the number forms. 102 matters because its last two digits are 02, yet
    // Arabic must not use the dual for it.
    const int counts[] = {1, 2, 3, 11, 29, 100, 102};
    // Each row's line for a day of that many one-dollar winners, "%1" the count.
    const struct {
        const char* language;
        // Matched to counts by position, so a new count needs a new text at the same place in each
        // row.
        const char* line[std::size(counts)];
    } cases[] = {
        {"ar", {"صفقة واحدة · صافي +$1 · 1-0 · من تنفيذاتك", "صفقتان · صافي +$2 · 2-0 · من تنفيذاتك",
                "3 صفقات · صافي +$3 · 3-0 · من تنفيذاتك", "11 صفقةً · صافي +$11 · 11-0 · من تنفيذاتك",
                "29 صفقةً · صافي +$29 · 29-0 · من تنفيذاتك", "100 صفقة · صافي +$100 · 100-0 · من تنفيذاتك",
                "102 صفقة · صافي +$102 · 102-0 · من تنفيذاتك"}},
        {"fr", {"1 trade · +$1 net · 1-0 · d'après vos exécutions", "2 trades · +$2 net · 2-0 · d'après vos exécutions",
                "3 trades · +$3 net · 3-0 · d'après vos exécutions", "11 trades · +$11 net · 11-0 · d'après vos exécutions",
                "29 trades · +$29 net · 29-0 · d'après vos exécutions",
                "100 trades · +$100 net · 100-0 · d'après vos exécutions",
                "102 trades · +$102 net · 102-0 · d'après vos exécutions"}},
        {"de", {"1 Trade · +$1 netto · 1-0 · aus deinen Fills", "2 Trades · +$2 netto · 2-0 · aus deinen Fills",
                "3 Trades · +$3 netto · 3-0 · aus deinen Fills", "11 Trades · +$11 netto · 11-0 · aus deinen Fills",
                "29 Trades · +$29 netto · 29-0 · aus deinen Fills", "100 Trades · +$100 netto · 100-0 · aus deinen Fills",
                "102 Trades · +$102 netto · 102-0 · aus deinen Fills"}},
        {"ja", {"1 トレード · 純損益 +$1 · 1-0 · 自分の約定から", "2 トレード · 純損益 +$2 · 2-0 · 自分の約定から",
                "3 トレード · 純損益 +$3 · 3-0 · 自分の約定から", "11 トレード · 純損益 +$11 · 11-0 · 自分の約定から",
                "29 トレード · 純損益 +$29 · 29-0 · 自分の約定から", "100 トレード · 純損益 +$100 · 100-0 · 自分の約定から",
                "102 トレード · 純損益 +$102 · 102-0 · 自分の約定から"}},
    };
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        store->clearTradesForTests();
        // Winners of $1 each make the net equal to the count: 29 trades read +$29 and 29-0.
        for (int id = 1; id <= counts[i]; ++id)
            store->storeTrade(tradeOn(kCardDay, id, 1.0));
        // The trades stay stored while the languages change. The card is built after setLanguage,
        // so its texts are made in that language from the start.
        for (const auto& c : cases) {
            setLanguage(QString::fromLatin1(c.language));
            DayRitualCard card;
            card.setDate(kCardDay);
            store->flushWrites(); // the day's page is read on the writer
            EXPECT_EQ(card.summaryLabel->text(), QString::fromUtf8(c.line[i])) << c.language << " " << counts[i];
        }
    }
}

TEST_F(DayRitualCardTest, TheSummaryFollowsTheWindowsScope)
{
    JournalTrade paper = tradeOn(kCardDay, 1, 50.0);
    JournalTrade sim = tradeOn(kCardDay, 2, 80.0);
    // Only this trade carries the account that is excluded below.
    sim.account = QStringLiteral("SIM");
    store->storeTrade(paper);
    store->storeTrade(sim);
    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_EQ(card.summaryLabel->text().toStdString(), "2 trades · +$130 net · 2-0 · from your fills");
    // The filter alone redraws nothing here; refreshSummary applies it. Without the $80 trade,
    // +$130 and 2-0 become +$50 and 1-0.
    card.scopeFilter.excludeAccount = QStringLiteral("SIM");
    card.refreshSummary();
    EXPECT_EQ(card.summaryLabel->text().toStdString(), "1 trade · +$50 net · 1-0 · from your fills");
}

TEST_F(DayRitualCardTest, ReloadingTheSameDayKeepsTheFocusedEditAndANewDayLoadsIt)
{
    DayNote day;
    day.date = kCardDay;
    day.reviewMistake = QStringLiteral("chased");
    JournalDb::instance().saveDayNote(day);
    DayRitualCard card;
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    card.show();
    // A widget only has keyboard focus while its window is active, and the rule under test depends
    // on that focus.
    QApplication::setActiveWindow(&card);
    card.reviewMistakeEdit->setFocus();
    if (!card.reviewMistakeEdit->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    // QLineEdit sends no textEdited for setText, unlike for key presses, so this stands for
    // unsaved text without any typing.
    card.reviewMistakeEdit->setText(QStringLiteral("chased the hi"));
    // Same day, so the reload must not put the stored "chased" over the field that has focus. A
    // switch to another day does replace it, focused or not.
    card.setDate(kCardDay);
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_EQ(card.reviewMistakeEdit->text(), QStringLiteral("chased the hi"));
    card.setDate(kOtherDay);
    store->flushWrites(); // the day's page is read on the writer
    EXPECT_TRUE(card.reviewMistakeEdit->text().isEmpty());
    EXPECT_EQ(stored(kCardDay).reviewMistake, QStringLiteral("chased"));
}

// The card reads and writes its day on the journal's writer: the GUI thread runs no
// statement, and the fields wait, disabled, for a new day's page.
TEST_F(DayRitualCardTest, TheCardReadsAndWritesItsDayOnTheWriter)
{
    // With the writer running, database work can happen away from this thread, which is what the
    // test measures.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    DayNote other;
    other.date = kOtherDay;
    other.planLevels = QStringLiteral("ONH, VAL");
    JournalDb::instance().saveDayNote(other);
    DayRitualCard card;
    // Finishes the work queued by the setup before the recording of statements starts.
    store->flushWrites();

    testing_support::GuiThreadStatements gui;
    card.setDate(kOtherDay);
    EXPECT_FALSE(card.planLevelsEdit->isEnabled()) << "waits for the day's page";
    store->flushWrites();
    EXPECT_TRUE(card.planLevelsEdit->isEnabled());
    EXPECT_EQ(card.planLevelsEdit->text(), QStringLiteral("ONH, VAL"));
    // Saves the whole page, so the levels loaded before must come through unchanged.
    card.tradedPlanCheck->setChecked(true);
    store->flushWrites();
    // Checked before stored() is called, because stored() reads the database from this very
    // thread.
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_TRUE(stored(kOtherDay).matchedPlan);
    EXPECT_EQ(stored(kOtherDay).planLevels, QStringLiteral("ONH, VAL"));
}

} // namespace
} // namespace veltrane
