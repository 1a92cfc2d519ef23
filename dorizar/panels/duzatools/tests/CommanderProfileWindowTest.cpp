/*
 * Checks the callsign, percentage and duration helpers of the commander profile, and the window
 * that paints the callsign plate and a scorecard. Trades reach the window through the shared
 * TradeStore: those stored before it is built are counted at once, later ones after tradeClosed is
 * emitted, which the tests do by hand. The callsign goes through the settings and painted changes
 * are seen by comparing grabbed images, so the plate test removes the stored callsign first and
 * empties it at the end.
 */
#include "panels/duzatools/CommanderProfileWindow.h"

#include "journal/TradeStore.h"

#include "DuzaToolsTestKit.h"

#include <QImage>
#include <QInputDialog>
#include <QSettings>
#include <QTest>

namespace veltrane {
namespace {

TEST(CommanderCallsignTest, NormalisesToSixteenUpperCaseLettersDigitsBlanksAndHyphens)
{
    // Other characters vanish without leaving a gap, so "a!!b##c" gives ABC, while a run of blanks
    // and tabs becomes one blank. The long name is cut after 16 characters, blanks included: WAY
    // TOO LONG CAL.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  a!!b##c  ", "ABC"},
        {"night owl", "NIGHT OWL"},
        {"way too long callsign here 12345", "WAY TOO LONG CAL"},
        {"ice-9   \t  delta", "ICE-9 DELTA"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisedCallsign(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}

TEST(CommanderTextsTest, PercentAndDurationTexts)
{
    // A whole of zero gives a dash instead of a division. 1 of 1000 is 0.1% but shows 1%, and 999
    // of 1000 shows 99%, so 0% and 100% are kept for exact cases; between them 12.5% rounds to
    // 13%.
    const struct {
        int part;
        int whole;
        const char* text;
    } shares[] = {{1, 0, "—"}, {0, 5, "0%"}, {5, 5, "100%"}, {4, 5, "80%"}, {1, 1000, "1%"}, {999, 1000, "99%"},
                  {1, 8, "13%"}};
    for (const auto& c : shares)
        EXPECT_EQ(commanderPercentText(c.part, c.whole), QString::fromUtf8(c.text)) << c.part << "/" << c.whole;
    // Zero means no duration and gives a dash, while half a second is a real one and gives 0s.
    // 3'900'000 ms is 65 minutes, shown as 1h 05m with padded minutes; a smaller unit that is zero
    // is left out, as in 2h and 1d.
    const struct {
        double ms;
        const char* text;
    } holds[] = {{0, "—"},           {500, "0s"},         {45'000, "45s"},     {1'380'000, "23m"},
                 {3'900'000, "1h 05m"}, {7'200'000, "2h"}, {90'000'000, "1d 1h"}, {86'400'000, "1d"}};
    for (const auto& c : holds)
        EXPECT_EQ(commanderDurationText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

class CommanderProfileWindowTest : public test::DuzaToolsTest {
protected:
    // The store outlives each test, so it is emptied before the first trade and again afterwards
    // for whichever test comes next.
    CommanderProfileWindowTest() { TradeStore::instance().clearTradesForTests(); }
    ~CommanderProfileWindowTest() override { TradeStore::instance().clearTradesForTests(); }

    // Stores a finished trip but emits nothing; a test with a window already open has to emit
    // tradeClosed itself.
    static void closeTrip(qint64 id, const char* account, const char* fillSource = "")
    {
        JournalTrade trade;
        trade.id = id;
        trade.symbol = QStringLiteral("ES");
        trade.account = QString::fromLatin1(account);
        // Trips start an hour apart by id and last ten minutes, so they never overlap.
        trade.openMs = 1'766'000'000'000 + id * 3'600'000;
        trade.closeMs = trade.openMs + 600'000;
        trade.netPnl = 1000.0 * double(id);
        JournalFill fill;
        fill.qty = 1;
        fill.price = 6000;
        fill.source = QString::fromLatin1(fillSource);
        trade.entryFills = {fill};
        TradeStore::instance().storeTrade(trade);
    }
};

TEST_F(CommanderProfileWindowTest, SimTripsAndSimulatedLegsAreNotCounted)
{
    closeTrip(1, "LIVE1");
    closeTrip(2, "sim");
    // A live account with a simulated entry fill: the leg's source alone is enough to leave the
    // trip out, so only trip 1 counts.
    closeTrip(3, "LIVE1", "SIM_THEO");
    CommanderProfileWindow window;
    EXPECT_TRUE(window.hasTrades());
    EXPECT_EQ(window.scorecard().roundTrips, 1);
    closeTrip(4, "LIVE2");
    // The scorecard is read right after this, with no event loop run between, so the window must
    // update within the signal.
    emit TradeStore::instance().tradeClosed(4);
    EXPECT_EQ(window.scorecard().roundTrips, 2);
}

TEST_F(CommanderProfileWindowTest, ClickingThePlateAsksWithoutBlockingAndStoresOnOk)
{
    testing_support::TestSettings().remove(QLatin1String(kCommanderCallsignKey));
    CommanderProfileWindow window;
    window.resize(360, 420);
    window.show();
    const QImage before = window.grab().toImage();
    const QRect plate = window.callsignPlate();
    ASSERT_FALSE(plate.isEmpty());

    QTest::mouseClick(&window, Qt::LeftButton, {}, plate.center());
    // Reaching this line at all shows that the click did not wait for the dialog to close.
    auto* dialog = window.findChild<QInputDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set Callsign"));
    dialog->setTextValue(QStringLiteral("  night owl!! "));
    dialog->accept();
    EXPECT_EQ(commanderCallsign(), QStringLiteral("NIGHT OWL"));
    // The plate now paints the accent-coloured callsign where "SET CALLSIGN" stood muted.
    const QImage after = window.grab().toImage();
    // Only the plate's area is compared, so a change elsewhere in the window cannot make this
    // pass.
    EXPECT_NE(before.copy(plate), after.copy(plate));

    QTest::mouseClick(&window, Qt::LeftButton, {}, plate.center());
    // The accepted dialog may still be a child of the window, so only the visible one is rejected.
    for (auto* open : window.findChildren<QInputDialog*>()) {
        if (open->isVisible())
            open->reject();
    }
    EXPECT_EQ(commanderCallsign(), QStringLiteral("NIGHT OWL")) << "Cancel changes nothing";
    setCommanderCallsign(QString());
    EXPECT_TRUE(commanderCallsign().isEmpty());
}

TEST_F(CommanderProfileWindowTest, AGivenScorecardShowsUntilTheJournalChanges)
{
    CommanderProfileWindow window;
    window.resize(360, 440);
    window.show();
    EXPECT_FALSE(window.hasTrades());
    const QImage empty = window.grab().toImage();
    TradeScorecard card;
    card.roundTrips = 5;
    card.daysOnTape = 3;
    card.topSetup = QStringLiteral("ORB Long");
    card.topSetupCount = 3;
    window.setScorecard(card);
    EXPECT_TRUE(window.hasTrades());
    EXPECT_EQ(window.scorecard().topSetup, QStringLiteral("ORB Long"));
    EXPECT_NE(window.grab().toImage(), empty);
    // A card without trips counts as having no trades, even though it was set explicitly.
    window.setScorecard(TradeScorecard{});
    EXPECT_FALSE(window.hasTrades());
    closeTrip(1, "LIVE1");
    // The given cards never entered the store, so the recount finds just the one stored trip.
    emit TradeStore::instance().tradeClosed(1);
    EXPECT_EQ(window.scorecard().roundTrips, 1) << "the journal's own trips replace it";
}

} // namespace
} // namespace veltrane
