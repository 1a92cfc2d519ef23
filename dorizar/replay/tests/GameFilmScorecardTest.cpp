/*
 * Checks the scorecard that a film keeps of its drill attempts: the grid of figures, the row for a
 * re-traded trade and the grading against a playbook setup. The tests load a regular
 * one-print-a-second tape and make trips by stepping the feed between simulated orders. Closed
 * trips reach the scorecard through the trade journal, so its writer is flushed before results are
 * read. Row 0 of the grid holds the headings, and the attempts follow, after the original trade if
 * there is one.
 */
#include "replay/GameFilmWindow.h"

#include "PlaybookDrillFixture.h"

#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace veltrane {
namespace {

using testing_support::ReplayTapePrint;
using testing_support::replayTapeDocument;

// 2026-09-23 10:00 local time; tests run with TZ=UTC.
qint64 cardFromMs()
{
    return QDateTime(QDate(2026, 9, 23), QTime(10, 0)).toMSecsSinceEpoch();
}

// Builds a tape with one print each second, the first one second after the start. Prices repeat
// 5000.00, 5000.25, 5000.50, 5000.75 and the sides alternate. Times are worked out in milliseconds
// and multiplied by 1000, as prints carry microseconds. The window is 120 seconds long, so more
// than 120 prints would run past its end.
QByteArray cardTape(int prints)
{
    const qint64 from = cardFromMs();
    QList<ReplayTapePrint> list;
    for (int i = 0; i < prints; ++i)
        list.append({(from + 1'000 * (i + 1)) * 1000, 5000.00 + 0.25 * (i % 4), 1, i % 2 == 0});
    return replayTapeDocument(from, from + 120'000, list);
}

class GameFilmScorecardTest : public testing_support::PlaybookDrillFixture {
protected:
    void SetUp() override
    {
        PlaybookDrillFixture::SetUp();
        // One day after the tape's start, so the whole tape lies in the past for the code that
        // reads this clock.
        setDepthClockMs(cardFromMs() + 86'400'000);
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        PlaybookDrillFixture::TearDown();
    }

    // A playbook whose one DECISION node leads to a chain of `conditions` CONDITION nodes.
    qint64 savePlaybookWithConditions(int conditions, int* setupNode)
    {
        PlaybookDoc doc;
        doc.name = QStringLiteral("Drive");
        PlaybookNode setup;
        setup.label = QStringLiteral("Opening drive");
        *setupNode = doc.addNode(setup);
        // Each new node is linked from the one before, so the conditions form a single line under
        // the setup and do not all hang on it directly.
        int previous = *setupNode;
        for (int i = 0; i < conditions; ++i) {
            PlaybookNode condition;
            condition.kind = int32_t(PlaybookNodeKind::Condition);
            condition.label = QStringLiteral("condition %1").arg(i + 1);
            const int id = doc.addNode(condition);
            // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile
            // in a function that returns one.
            EXPECT_TRUE(doc.connect(previous, id));
            previous = id;
        }
        return savePlaybookSnapshot(0, doc.name, playbookToJsonText(doc));
    }

    // One closed SIM trip of the current attempt: a buy and a sell of one on the tape.
    void closeOneTrip(GameFilmWindow& film, qint64 atMs)
    {
        // Market orders fill on the next print.
        film.placeSimMarketOrderQty(true, 1);
        // There must be a print between the current clock and atMs, and another within the second
        // after it, or an order stays unfilled and no trip closes. From 1.5 s with atMs at 2.5 s,
        // the buy takes the print at 2 s and the sell the one at 3 s.
        film.feed()->advanceTo(atMs);
        film.placeSimMarketOrderQty(false, 1);
        film.feed()->advanceTo(atMs + 1'000);
        // The journal tells of the close once its writer has it on disk.
        TradeStore::instance().flushWrites();
    }
};

TEST_F(GameFilmScorecardTest, MoneyHasTwoDecimalsAndASignOnlyBelowZero)
{
    // The table holds the edges: negative zero must not show a minus, 0.004 rounds down to zero,
    // and thousands get no separator.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0, "$0.00"}, {-0.0, "$0.00"}, {-12.5, "-$12.50"}, {1234.5, "$1234.50"}, {0.004, "$0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatScorecardMoney(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_F(GameFilmScorecardTest, APlainDrillGridShowsItsAttemptsAndDashesWithoutTrips)
{
    GameFilmWindow film(nullptr, true);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), cardTape(20), {}, {}));
    film.resize(900, 600);
    // A hidden widget gets its resize event just when it is shown, so the positions below need a
    // shown window.
    film.show();
    film.showScorecard(true);
    ASSERT_TRUE(film.scorecardVisible());
    EXPECT_TRUE(film.scorecardButton->isChecked());
    EXPECT_EQ(film.scorecardCellText(0, 3), QStringLiteral("NET P&L"));
    EXPECT_EQ(film.scorecardCellText(1, 0), QStringLiteral("#1"));
    for (int column = 1; column < 7; ++column)
        EXPECT_EQ(film.scorecardCellText(1, column), QStringLiteral("—")) << column;
    EXPECT_EQ(film.gradeAttempt(1).trips, 0);
    // There is no second attempt yet; asking for its grade gives an empty result.
    EXPECT_TRUE(film.gradeAttempt(2).rules.isEmpty());

    // Top right under the Sim banner, following the window's width.
    const QRect frame = film.scorecardFrame->geometry();
    // QRect::right() is the last pixel inside the frame, hence the extra 1: a window 900 wide with
    // a margin of 14 puts it at 885.
    EXPECT_EQ(frame.right(), film.width() - 14 - 1);
    EXPECT_EQ(frame.top(), film.simBanner->geometry().bottom() + 8);
    film.resize(film.width() + 200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(film.scorecardFrame->geometry().right(), film.width() - 14 - 1);

    // The offscreen render shows the orange frame and the title.
    const QImage picture = film.scorecardFrame->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, picture.height() / 2), QColor(QStringLiteral("#ff6b35")));
    bool text = false;
    for (int y = 0; y < 20 && !text; ++y)
        for (int x = 0; x < picture.width() && !text; ++x)
            text = picture.pixelColor(x, y).red() > 200 && picture.pixelColor(x, y).blue() < 120 && x > 2;
    EXPECT_TRUE(text);
}

TEST_F(GameFilmScorecardTest, AReTradeShowsItsTradeAsTheOrigRow)
{
    const qint64 from = cardFromMs();
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                 QStringLiteral("PAPER"), from + 1'000, QString(), QString(), 0, QString()));
    // The plan is set between the two fills, while the trade is still open. Its stop at 4996 is 4
    // points below the entry.
    store.setPlannedStopTarget(QStringLiteral("ES"), 4996.0, 5010.0, QStringLiteral("PAPER"), QString());
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5002.0, 0.0, QString(), 0.0,
                                 QStringLiteral("PAPER"), from + 2'000, QString(), QString(), 0, QString()));
    // In the journal's book once it is stored.
    store.flushWrites();
    const QList<JournalTrade> closed = store.closedTrades(TradeFilter{});
    ASSERT_EQ(closed.size(), 1);
    GameFilmWindow film(nullptr, true);
    // The original trade is chosen before the load, so the grid is built with its row in place.
    ASSERT_TRUE(film.setRetradeTrade(closed.first().id));
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), cardTape(20), {}, {}));
    film.showScorecard(true);
    EXPECT_EQ(film.scorecardCellText(0, 3), QStringLiteral("GROSS"));
    EXPECT_EQ(film.scorecardCellText(1, 0), QStringLiteral("ORIG"));
    EXPECT_EQ(film.scorecardCellText(2, 0), QStringLiteral("#1"));
    // The trade made 2 points, which is $100 at the $50 a point of ES. Over the planned risk of 4
    // points that is 0.50R.
    EXPECT_EQ(film.scorecardCellText(1, 3), QStringLiteral("$100.00"));
    EXPECT_EQ(film.scorecardCellText(1, 4), QStringLiteral("0.50R"));
    EXPECT_EQ(film.scorecardCellText(1, 5), QStringLiteral("$0.00"));
}

// The harness drives the same re-trade through its own names for these members.
TEST_F(GameFilmScorecardTest, TheHarnessNamesReachTheSameReTradeAndScorecard)
{
    const qint64 from = cardFromMs();
    TradeStore& store = TradeStore::instance();
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                 QStringLiteral("PAPER"), from + 1'000, QString(), QString(), 0, QString()));
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5002.0, 0.0, QString(), 0.0,
                                 QStringLiteral("PAPER"), from + 2'000, QString(), QString(), 0, QString()));
    // In the journal's book once it is stored.
    store.flushWrites();
    const qint64 id = store.closedTrades(TradeFilter{}).first().id;
    GameFilmWindow review(nullptr, false);
    // A film built with false refuses a reference trade; the one built with true below accepts the
    // same id.
    EXPECT_FALSE(review.setReferenceTrade(id));
    GameFilmWindow film(nullptr, true);
    ASSERT_TRUE(film.setReferenceTrade(id));
    EXPECT_EQ(film.referenceTradeId(), id);
    ASSERT_TRUE(film.loadTapeJson(QStringLiteral("ES"), cardTape(20)));
    // The trade's entry and exit give one ghost each.
    EXPECT_EQ(film.ghostCount(), 2);
    film.setScorecardVisible(true);
    EXPECT_TRUE(film.scorecardButton->isChecked());
    EXPECT_EQ(film.scorecardCell(0, 3), QStringLiteral("GROSS"));
    EXPECT_EQ(film.scorecardCell(1, 0), QStringLiteral("ORIG"));
    film.setScorecardVisible(false);
    EXPECT_FALSE(film.scorecardButton->isChecked());
}

TEST_F(GameFilmScorecardTest, AttemptsWithADeclaredSetupAreGradedOnItsRulesAndConditions)
{
    int setupNode = 0;
    const qint64 playbook = savePlaybookWithConditions(11, &setupNode);
    GameFilmWindow film(nullptr, true);
    const qint64 from = cardFromMs();
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), cardTape(60), {}, {}));
    // Declared before the first order, so the trips of both attempts carry the setup. It is not
    // declared again after the restart.
    ASSERT_TRUE(film.setDeclaredSetup(playbook, setupNode));
    film.feed()->advanceTo(from + 1'500);
    closeOneTrip(film, from + 2'500);
    film.runItAgain();
    // Paused so that just the advanceTo calls move the clock; a feed playing on its own could fill
    // the orders at other prints.
    film.feed()->pause();
    closeOneTrip(film, from + 5'500);

    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const DrillCompliance grade = film.gradeAttempt(n);
        EXPECT_EQ(grade.trips, 1);
        ASSERT_GE(grade.rules.size(), 4);
        EXPECT_EQ(grade.rules.at(0).rule, QStringLiteral("SETUP NAMED"));
        EXPECT_EQ(grade.rules.at(0).verdict, 1);
        EXPECT_EQ(grade.rules.at(1).rule, QStringLiteral("STOP PLANNED"));
        // A verdict is 1 for passed, -1 for missed and 0 for a rule that cannot be judged. The
        // stop rule must be judged either way.
        EXPECT_NE(grade.rules.at(1).verdict, 0);
        EXPECT_EQ(grade.rules.at(2).verdict, 0);
        EXPECT_EQ(grade.rules.at(3).verdict, 0);
        EXPECT_GE(grade.notEvaluable, 2);
        EXPECT_EQ(grade.gradedCount(), grade.passed + grade.missed);
    }
    const DrillCompliance first = film.gradeAttempt(1);
    // Four fixed rules come first, then the first 8 of the 11 conditions, then one line for the
    // other 3, which makes 13.
    ASSERT_EQ(first.rules.size(), 4 + 8 + 1);
    EXPECT_TRUE(first.rules.at(4).ownCondition);
    EXPECT_EQ(first.rules.at(4).rule, QStringLiteral("condition 1"));
    EXPECT_EQ(first.rules.last().rule, QStringLiteral("+3 more conditions on this setup"));

    film.showScorecard(true);
    EXPECT_EQ(film.scorecardCellText(1, 1), QStringLiteral("1"));
    EXPECT_EQ(film.scorecardCellText(1, 2), QStringLiteral("2"));
    // One passed out of two graded, with 11 not evaluable: of the 13 rules just the named setup
    // and the planned stop can be judged, and no stop was armed.
    EXPECT_EQ(film.scorecardCellText(1, 6), QStringLiteral("1/2 ·11?"));
    // The compliance lines: 8-pixel labels inside the frame's compliance box.
    QStringList panel;
    // Labels that sit directly in the frame belong to the grid and are passed over; the 8px style
    // picks the compliance lines out of the rest.
    for (QLabel* line : film.scorecardFrame->findChildren<QLabel*>())
        if (line->parentWidget() != film.scorecardFrame && line->styleSheet().contains(QStringLiteral("8px"))) {
            panel.append(line->text());
            EXPECT_EQ(line->textFormat(), Qt::PlainText);
        }
    ASSERT_FALSE(panel.isEmpty());
    // The panel is about the latest attempt, while the grid keeps a row for each.
    EXPECT_EQ(panel.first(), QStringLiteral("COMPLIANCE · ATTEMPT 2"));
    EXPECT_TRUE(panel.contains(QStringLiteral("+6 more — hover COMPLY")));
    EXPECT_TRUE(panel.contains(QStringLiteral("PASS  SETUP NAMED — 1 of 1 trip carries a playbook setup")));
}

// Nothing is saved as a playbook here, so the setup rule gets 0 and not a miss. The stop rule
// needs no playbook and is missed, as the trip was made without a stop.
TEST_F(GameFilmScorecardTest, WithoutASavedPlaybookSetupNamedCannotBeGraded)
{
    GameFilmWindow film(nullptr, true);
    const qint64 from = cardFromMs();
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), cardTape(20), {}, {}));
    film.feed()->advanceTo(from + 1'500);
    closeOneTrip(film, from + 2'500);
    const DrillCompliance grade = film.gradeAttempt(1);
    ASSERT_EQ(grade.rules.size(), 4);
    EXPECT_EQ(grade.rules.at(0).verdict, 0);
    EXPECT_TRUE(grade.rules.at(0).detail.startsWith(QStringLiteral("not evaluable — no playbook saved yet")));
    EXPECT_EQ(grade.rules.at(1).detail, QStringLiteral("0 of 1 trip armed a protective stop"));
    EXPECT_EQ(grade.rules.at(1).verdict, -1);
    film.showScorecard(true);
    // None passed out of the one rule graded, and the other three of the four could not be judged.
    EXPECT_EQ(film.scorecardCellText(1, 6), QStringLiteral("0/1 ·3?"));
}

} // namespace
} // namespace veltrane
