// The market picture the shell freezes around a trade: the entry context the journal keeps
// with a new trip (through the journal's own signal), and the close-time trade context.
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPrintState.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalRecords.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/Mag7Tracker.h"
#include "marketdata/SymbolBus.h"
#include "shell/FlowLegsJson.h"
#include "shell/ShellContextState.h"
#include "shell/ShellChartHelpers.h"

#include "ShellTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace veltrane {
namespace {

// 2026-03-02 15:00 UTC.
constexpr qint64 kTradeContextNowMs = 1'772'463'600'000;

// Both stores are process-wide singletons that outlive a test's shell, so every test starts by
// emptying them. The order in SetUp matters: the base provides the shell, the clock and the stores
// are put in a known state, and the journal is hooked up last.
class TradeContextTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // With the clock frozen, ages come out exact to the millisecond. A book stamped 30001 ms
        // back is that old however long the test runs, which the boundary cases below depend on.
        shell->contextState->contextClock = [] { return kTradeContextNowMs; };
        TradeStore::instance().clearTradesForTests();
        LevelsStore::instance().clearAll();
        // openTrip writes to the journal alone and never calls the shell, so this hookup is what
        // brings an entry context to the trip.
        wireJournalStore(shell.get());
    }
    void TearDown() override
    {
        TradeStore::instance().clearTradesForTests();
        SkippedStartupShellFixture::TearDown();
    }

    // Opens a trip through the journal, which asks the shell for its entry context.
    static void openTrip(const QString& account, const QString& symbol = QStringLiteral("ESZ5"))
    {
        // A buy of 2 at 5000.25. The expected entry price, the "long" direction and the gamma wall
        // distance in the tests below all derive from this fill.
        TradeStore::instance().recordFill(symbol, QStringLiteral("BUY"), 2, 5000.25, 0.0, QString(), 0.0, account, 0,
                                          QString());
        // The entry is captured once the journal tells of the trip, which is once it is on disk.
        TradeStore::instance().flushWrites();
    }

    // The entry context the journal holds for the open trip of the account; none when empty.
    static std::optional<QJsonObject> entryOf(const QString& account)
    {
        // The journal keeps accounts trimmed and in capitals, so the name is brought to the same
        // form first: "sim" is looked up as "SIM".
        for (const TradeStore::OpenTrip& trip : TradeStore::instance().openTrips()) {
            if (trip.trade.account != account.trimmed().toUpper())
                continue;
            if (trip.entryJson.isEmpty())
                return std::nullopt;
            return QJsonDocument::fromJson(trip.entryJson.toUtf8()).object();
        }
        // A missing trip fails the test outright. Returning nothing alone would look the same as a
        // drill whose context was rightly not kept.
        ADD_FAILURE() << "no open trip of " << account.toStdString();
        return std::nullopt;
    }

    static DepthTopSummary topOfBook(qint64 ageMs, double bids, double asks)
    {
        // The fields go in by position. The stamp is the frozen clock less the age, and the
        // closing 10 comes back as "levels" in the entry's book.
        return DepthTopSummary{kTradeContextNowMs - ageMs, bids, asks, 5000.0, 5000.25, 10};
    }
};

TEST_F(TradeContextTest, ANewTripKeepsItsEntryContextUnlessItIsADrillOrAReplay)
{
    struct Case {
        const char* account;
        bool kept;
    };
    // The refused accounts cover both spellings of "sim" and the word "replay" at the end and at
    // the start of a name, in either case.
    const Case cases[] = {{"PAPER", true}, {"sim", false}, {"Sim", false}, {"X-REPLAY", false}, {"replay-7", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        TradeStore::instance().clearTradesForTests();
        openTrip(QString::fromLatin1(c.account));
        const std::optional<QJsonObject> entry = entryOf(QString::fromLatin1(c.account));
        ASSERT_EQ(entry.has_value(), c.kept);
        if (!entry)
            continue;
        EXPECT_EQ(entry->value("capturedMs").toDouble(), double(kTradeContextNowMs));
        EXPECT_EQ(entry->value("entryPx").toDouble(), 5000.25);
        EXPECT_EQ(entry->value("direction").toString(), QStringLiteral("long"));
        EXPECT_FALSE(entry->contains("book")) << "no book was seen";
        EXPECT_FALSE(entry->contains("chart"));
    }
}

TEST_F(TradeContextTest, TheBookAtEntryMayBeThirtySecondsOldThenTheChartsSymbolIsTried)
{
    // The chart stands on NQ while the trip is on ESZ5, so the bid total tells whose book was
    // taken: 300 for the trade's, 50 for the chart's.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddChartCanvasV3Panel();
    ASSERT_TRUE(shell->chartCanvas);
    ASSERT_EQ(shell->chartCanvas->symbol(), QStringLiteral("NQ"));

    struct Case {
        const char* name;
        qint64 tradeBookAgeMs;
        double expectedBid;
        double expectedAgeMs;
    };
    const Case cases[] = {
        {"thirty seconds old is used", 30000, 300.0, 30000.0},
        {"a millisecond more is skipped for the chart's", 30001, 50.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeStore::instance().clearTradesForTests();
        // Inserting under the same key replaces the book of the previous case, so its age does not
        // linger.
        shell->printState->depthTopSummaries.insert(QStringLiteral("ESZ5"), topOfBook(c.tradeBookAgeMs, 300.0, 100.0));
        shell->printState->depthTopSummaries.insert(QStringLiteral("NQ"), topOfBook(100, 50.0, 150.0));
        openTrip(QStringLiteral("PAPER"));
        const std::optional<QJsonObject> entry = entryOf(QStringLiteral("PAPER"));
        ASSERT_TRUE(entry);
        const QJsonObject book = entry->value("book").toObject();
        EXPECT_EQ(book.value("bidTopN").toDouble(), c.expectedBid);
        EXPECT_EQ(book.value("ageMs").toDouble(), c.expectedAgeMs);
        EXPECT_EQ(book.value("levels").toInt(), 10);
        EXPECT_EQ(entry->value("chart").toObject().value("symbol").toString(), QStringLiteral("NQ"));
    }
    // The trip of the last case is still open and holds the NQ book: (50 - 150) / (50 + 150) =
    // -0.5, negative when asks outweigh bids.
    EXPECT_EQ(entryOf(QStringLiteral("PAPER"))->value("book").toObject().value("imbalance").toDouble(), -0.5);
}

TEST_F(TradeContextTest, AfterTheLiveBookIsDroppedTheEntryCarriesNoBookFigures)
{
    shell->printState->depthTopSummaries.insert(QStringLiteral("ESZ5"), topOfBook(100, 300.0, 100.0));
    shell->clearLiveBook();
    openTrip(QStringLiteral("PAPER"));
    const std::optional<QJsonObject> entry = entryOf(QStringLiteral("PAPER"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->contains("entryPx"));
    EXPECT_FALSE(entry->contains("book")) << "no zeros in place of a book";
}

TEST_F(TradeContextTest, TheGammaAtEntryNeedsASummaryAtMostFifteenMinutesOld)
{
    // The walls are cached under the root ES, whereas the trips below are on MESZ5, so the lookup
    // has to go from the micro contract to its full-size root.
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{5010.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
                                 DorizarGexLevel{4990.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
                                 DorizarGexLevel{5000.0, QStringLiteral("GEX FLIP"), DorizarGexLevel::GammaFlip}});
    struct Case {
        const char* name;
        qint64 stampAgeMs;
        const char* regime;
        bool gamma;
    };
    // The limit is inclusive: 900000 ms passes and 930000 ms does not. The half minute also
    // catches an age cut to whole minutes, which would read 15 and pass. A future stamp gives a
    // negative age and is refused too, not taken as fresh.
    const Case cases[] = {
        {"fifteen minutes old", 15 * 60000, "Positive", true},
        {"fifteen and a half minutes old", 15 * 60000 + 30000, "positive", false},
        {"stamped in the future", -60000, "negative", false},
        {"another regime word leaves the share", 60000, "neutral", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeStore::instance().clearTradesForTests();
        GexSummary& summary = shell->gammaState->gexFeedByRoot[QStringLiteral("ES")].summary;
        summary.regime = QString::fromLatin1(c.regime);
        summary.zeroDtePct = 40.0;
        summary.updatedAt = QDateTime::fromMSecsSinceEpoch(kTradeContextNowMs - c.stampAgeMs, Qt::UTC)
                                .toString(Qt::ISODateWithMs);
        openTrip(QStringLiteral("PAPER"), QStringLiteral("MESZ5"));
        const std::optional<QJsonObject> entry = entryOf(QStringLiteral("PAPER"));
        ASSERT_TRUE(entry);
        // Checked before the gamma branch on purpose: the walls are kept even when the summary is
        // too old to be used.
        EXPECT_EQ(entry->value("gexWalls").toArray().size(), 3) << "the micro reads its root's walls";
        ASSERT_EQ(entry->contains("gamma"), c.gamma);
        if (!c.gamma)
            continue;
        const QJsonObject gamma = entry->value("gamma").toObject();
        // An unknown regime word drops the regime alone; the share, the wall distance and the age
        // stay in the entry.
        const bool knownRegime = QString::fromLatin1(c.regime).compare(QLatin1String("neutral")) != 0;
        EXPECT_EQ(gamma.contains("regime"), knownRegime);
        if (knownRegime) {
            EXPECT_EQ(gamma.value("regime").toString(), QString::fromLatin1(c.regime).toLower());
        }
        EXPECT_EQ(gamma.value("zeroDtePct").toDouble(), 40.0);
        // From the entry at 5000.25 the call wall is 9.75 away and the put wall 10.25. The flip at
        // 5000 is only 0.25 away and would win if it counted as a wall.
        EXPECT_EQ(gamma.value("wallDistPts").toDouble(), 9.75) << "the nearest wall, never the flip";
        EXPECT_EQ(gamma.value("ageMin").toDouble(), double(c.stampAgeMs) / 60000.0);
    }
}

TEST_F(TradeContextTest, AClosedTradeWithNothingAroundItKeepsOnlyItsOwnFigures)
{
    JournalTrade trade;
    trade.symbol = QStringLiteral("CLZ5");
    trade.account = QStringLiteral("PAPER");
    trade.direction = -1;
    trade.qtyMax = 3;
    trade.netPnl = -42.5;
    trade.openMs = kTradeContextNowMs - 60000;
    trade.closeMs = kTradeContextNowMs;
    const QJsonObject ctx = shell->captureTradeContext(trade);
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also catches an empty block written for a picture that was not there.
    EXPECT_EQ(ctx.keys(), (QStringList{"account", "capturedMs", "closeMs", "direction", "netPnl", "openMs", "qty",
                                       "symbol", "v"}));
    EXPECT_EQ(ctx.value("v").toInt(), 2);
    EXPECT_EQ(ctx.value("direction").toString(), QStringLiteral("short"));
    EXPECT_EQ(ctx.value("qty").toDouble(), 3.0);
}

TEST_F(TradeContextTest, TheSameUserLevelOfTheTradeAndTheChartIsWrittenOnce)
{
    LevelObject level;
    level.symbol = QStringLiteral("ES");
    level.price1 = 5005.0;
    level.note = QStringLiteral("weekly low");
    LevelsStore::instance().upsert(level);
    // The bus gets the symbol in lower case, so the level is reached twice under differing
    // spellings, by the trade and by the chart, and must still be written once.
    shell->symbolBus->setSymbol(QStringLiteral("es"));
    shell->onAddChartCanvasV3Panel();
    ASSERT_TRUE(shell->chartCanvas);
    JournalTrade trade;
    trade.symbol = QStringLiteral("ES");
    trade.account = QStringLiteral("PAPER");
    trade.direction = 1;
    const QJsonArray levels = shell->captureTradeContext(trade).value("levels").toArray();
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels.first().toObject(), (QJsonObject{{"kind", 0}, {"price1", 5005.0}, {"note", "weekly low"}}));
    // The fixture's teardown clears the trades but not the levels, so this one is removed here
    // before other fixtures run in the same process.
    LevelsStore::instance().clearAll();
}

TEST_F(TradeContextTest, FlowLegsNameTheEarlierOfTwoEqualLeadersAndRoundToThreeDecimals)
{
    Mag7Tracker tracker;
    const QStringList symbols = tracker.symbols();
    ASSERT_GE(symbols.size(), 3);
    // The same size and flag on the first two symbols make the tie; the opposite flag makes the
    // third the laggard. Their differing prices must not break the tie.
    tracker.ingestTrade(symbols[0], 400.0, 10, true);
    tracker.ingestTrade(symbols[1], 200.0, 10, true);
    tracker.ingestTrade(symbols[2], 100.0, 10, false);
    const QJsonObject legs = flowLegsJson(tracker);
    ASSERT_EQ(legs.value("legs").toArray().size(), symbols.size());
    EXPECT_EQ(legs.value("leader").toString(), symbols[0]);
    EXPECT_EQ(legs.value("laggard").toString(), symbols[2]);
    for (const QJsonValue& leg : legs.value("legs").toArray()) {
        const double d = leg.toObject().value("d").toDouble();
        EXPECT_EQ(d, std::round(d * 1000.0) / 1000.0);
        EXPECT_LE(std::abs(d), 1.0);
    }
}

} // namespace
} // namespace veltrane
