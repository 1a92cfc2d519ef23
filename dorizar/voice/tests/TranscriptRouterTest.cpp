// The transcript router over the fixture phrase table: exact, market-only and fuzzy
// hits with their slots, the three signals, the trade-verb guard and the catalogue.
#include "voice/SpokenAliases.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceEngine.h"

#include "PhraseTableFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::feedPhraseFixture;
using testing_support::phraseFixtureCommands;
using testing_support::phraseFixtureSymbols;

// Runs a TranscriptRouter against a live VoiceEngine that holds the shared phrase fixture, and
// checks the TranscriptMatch from parse and the signals from routeTranscript. The tables pair a
// spoken line with the command, slots, key or signal expected. Later tests change the engine or
// the threshold, so the rows of one test share that state and their order can matter. A
// brute-force scorer stands beside the router to pin which phrase wins a fuzzy search. The last
// test needs neither router nor engine, as it calls the static catalogue function directly.
class TranscriptRouterTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers below, so the engine already exists and the
    // router already points at it when the phrases arrive. The router therefore has to pick up
    // phrases fed after it was built.
    TranscriptRouterTest() { feedPhraseFixture(*engine); }

    // Declared before the router because members are initialised in declaration order and the
    // router takes this raw pointer. It is held by unique_ptr so that a test can destroy the
    // engine while the router lives on.
    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>();
    TranscriptRouter router{engine.get()};
};

// A row may stop early and leave the rest to the defaults: {"open NQ dom", ..., "open", "NQ"}
// expects an empty timeframe and no "detached" slot.
struct RouteCase {
    const char* transcript;
    const char* commandId;  // null: not matched
    const char* action = "";
    const char* symbol = "";
    const char* timeframe = "";
    // Three states, not two: "open NQ dom" leaves -1 and the slot must be absent, "open watchlist"
    // has 0 and it must be present and false, "open dom detached" has 1 and it must be present and
    // true.
    int detached = -1;  // -1: no "detached" slot
};

TEST_F(TranscriptRouterTest, TranscriptsReachTheirCommandWithTheMarketAndTimeframeHeard)
{
    // Adding a market can change the route as well as the slots. "open NQ dom" carries no
    // "detached" slot, while "open NQ watchlist" still carries one, because it is matched through
    // the phrase "open watchlist".
    const RouteCase cases[] = {
        {"open watchlist", "view.panel.watchlist", "open", "", "", 0},
        {"close watchlist", "view.panel.watchlist", "close", "", "", 0},
        {"focus journal board", "view.panel.journal", "focus", "", "", 0},
        {"pull up the dom please", "view.panel.domV2", "open", "", "", 0},
        {"bring up order entry", "view.panel.orderEntry", "open", "", "", 0},
        {"hide the watchlist", "view.panel.watchlist", "close", "", "", 0},
        {"open dom detached", "view.panel.domV2", "open", "", "", 1},
        {"open the dom floating", "view.panel.domV2", "open", "", "", 1},
        {"open NQ dom", "view.panel.domV2", "open", "NQ"},
        {"pull up dom for ES", "view.panel.domV2", "open", "ES"},
        {"pull up NQ on the five minute chart", "view.panel.chartCanvas", "open", "NQ", "5m"},
        {"chart ES one minute", "view.panel.chartCanvas", "open", "ES", "1m", 0},
        {"show me the hourly chart for GC", "view.panel.chartCanvas", "open", "GC", "1h"},
        {"open a nasdaq panel", "view.panel.chartCanvas", "open", "NQ"},
        {"nasdaq", "view.panel.chartCanvas", "open", "NQ"},
        {"open ES", "view.panel.chartCanvas", "open", "ES"},
        {"open an e s chart", "view.panel.chartCanvas", "open", "ES"},
        {"pull up a trading panel for NQ", "view.panel.domV2", "open", "NQ"},
        {"nasdaq on the five minute", "view.panel.chartCanvas", "open", "NQ", "5m"},
        {"open NQ watchlist", "view.panel.watchlist", "open", "NQ", "", 0},
        {"save the workspace", "workspace.save", "exec", "", "", 0},
        {"focus ES", "view.panel.chartCanvas", "focus", "ES"},
        {"ES chart dom", "view.panel.chartCanvas", "open", "ES"},
        {"open the s and p five hundred dom", "view.panel.domV2", "open", "ES"},
        {"the long bond daily chart", "view.panel.chartCanvas", "open", "ZB", "1d"},
        {"what is the weather today", nullptr},
        {"asdf qwerty zxcv", nullptr},
        {"five minute", nullptr},
        {"banana", nullptr},
    };
    for (const RouteCase& c : cases) {
        // Names the spoken line in a failure message, since the expectations below are shared by
        // the whole table.
        SCOPED_TRACE(c.transcript);
        const TranscriptMatch match = router.parse(QString::fromUtf8(c.transcript));
        // Checked ahead of the hit or miss branch, so a missed transcript must report its
        // normalised text too.
        EXPECT_EQ(match.normalized, normalizeTranscript(QString::fromUtf8(c.transcript)));
        if (!c.commandId) {
            EXPECT_FALSE(match.matched) << match.commandId.toStdString() << " by " << match.key.toStdString();
            // The test leaves the threshold as the router was built with it. Misses must score
            // below 82 and hits at least 82, so the table pins both sides of that line.
            EXPECT_LT(match.score, 82.0);
            continue;
        }
        // A failed ASSERT leaves the whole test, not just this row, so the rows after it are not
        // run.
        ASSERT_TRUE(match.matched);
        EXPECT_EQ(match.commandId, QLatin1String(c.commandId));
        // A slot that is absent from the map reads as an empty string, so "" in a row accepts both
        // a missing slot and an empty one.
        EXPECT_EQ(match.slotMap.value("action").toString(), QLatin1String(c.action));
        EXPECT_EQ(match.slotMap.value("symbol").toString(), QLatin1String(c.symbol));
        EXPECT_EQ(match.slotMap.value("timeframe").toString(), QLatin1String(c.timeframe));
        // Presence is tested by itself because toBool() on a missing slot also gives false and
        // could not tell "absent" from "not detached".
        EXPECT_EQ(match.slotMap.contains("detached"), c.detached >= 0);
        if (c.detached >= 0) {
            EXPECT_EQ(match.slotMap.value("detached").toBool(), c.detached == 1);
        }
        EXPECT_GE(match.score, 82.0);
    }
}

TEST_F(TranscriptRouterTest, KeyAndScoreSayHowTheMatchWasMade)
{
    // The key tells the routes apart: "<default-panel>" for "open NQ dom", but a table phrase for
    // "close ES dom", which lands on "close dom" once the market is out. "save the workspace"
    // reaches "workspace save" at a full 100 even though the words stand in another order.
    const struct {
        const char* transcript;
        const char* key;
        double score;  // -1: a fuzzy score under 100
    } cases[] = {
        {"Open  Watchlist!", "open watchlist", 100.0},
        {"open NQ dom", "<default-panel>", 100.0},
        {"open NQ watchlist", "open watchlist", 100.0},
        {"save the workspace", "workspace save", 100.0},
        {"close ES dom", "close dom", 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        const TranscriptMatch match = router.parse(QString::fromUtf8(c.transcript));
        ASSERT_TRUE(match.matched);
        EXPECT_EQ(match.key, QLatin1String(c.key));
        EXPECT_DOUBLE_EQ(match.score, c.score);
    }
    // A timeframe alone names no command. The score is exactly 0 rather than a low fuzzy score,
    // yet the normalised text is still filled in.
    const TranscriptMatch timeframeOnly = router.parse(QStringLiteral("five minute"));
    EXPECT_FALSE(timeframeOnly.matched);
    EXPECT_EQ(timeframeOnly.score, 0.0);
    EXPECT_EQ(timeframeOnly.normalized, QStringLiteral("five minute"));
}

TEST_F(TranscriptRouterTest, EachTranscriptEmitsExactlyOneSignal)
{
    // The spies collect over the whole table and are not cleared between rows, so the loop
    // compares counts before and after each row.
    QSignalSpy commands(&router, &TranscriptRouter::commandRecognized);
    QSignalSpy low(&router, &TranscriptRouter::lowConfidence);
    QSignalSpy escalated(&router, &TranscriptRouter::escalateToLlm);
    const struct {
        const char* transcript;
        // Rows marked 'c' leave the heard text empty because it is not compared for them; their
        // command is checked after the loop.
        char signal;  // c command, l low confidence, e escalate
        const char* heard;
    } cases[] = {
        {"pull up NQ on the five minute chart", 'c', ""},
        {"banana", 'l', "banana"},
        {"  what is   the weather today ", 'e', "what is the weather today"},
        {"five minute", 'e', "five minute"},
        {"uh, um... please", 'l', "uh, um... please"},
        {"", 'l', ""},
        {"the banana", 'l', "the banana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        // The sum over the three spies must grow by one, which rules out both silence and a second
        // signal. The counts per spy then show which signal it was.
        const qsizetype before = commands.size() + low.size() + escalated.size();
        const qsizetype lowBefore = low.size();
        const qsizetype escalatedBefore = escalated.size();
        router.routeTranscript(QString::fromUtf8(c.transcript));
        ASSERT_EQ(commands.size() + low.size() + escalated.size(), before + 1);
        if (c.signal == 'l') {
            ASSERT_EQ(low.size(), lowBefore + 1);
            // The signal carries the transcript with its spaces tidied but its words and
            // punctuation kept: "uh, um... please" comes back whole. last() is this row's
            // emission, as earlier ones are still in the spy.
            EXPECT_EQ(low.last().first().toString(), QString::fromUtf8(c.heard));
        } else if (c.signal == 'e') {
            // "five minute" escalates while "the banana", also two words, is low confidence, so
            // the raw word count does not decide between the two signals.
            ASSERT_EQ(escalated.size(), escalatedBefore + 1);
            EXPECT_EQ(escalated.last().first().toString(), QString::fromUtf8(c.heard));
        }
    }
    // The table has one 'c' row, so exactly one command may have been emitted in the whole loop. A
    // second 'c' row means changing this count.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.first().at(0).toString(), QStringLiteral("view.panel.chartCanvas"));
    const QVariantMap slotMap = commands.first().at(1).toMap();
    EXPECT_EQ(slotMap.value("action").toString(), QStringLiteral("open"));
    EXPECT_EQ(slotMap.value("symbol").toString(), QStringLiteral("NQ"));
    EXPECT_EQ(slotMap.value("timeframe").toString(), QStringLiteral("5m"));
}

TEST_F(TranscriptRouterTest, OnlyAnExactPhraseReachesATradeCommand)
{
    // Extra words differ in effect: "please flatten all positions now" still counts as the exact
    // phrase, while "my" or "quickly" makes it a near miss that is refused.
    const struct {
        const char* transcript;
        bool tradeVerbs;
        bool matched;
    } cases[] = {
        {"flatten all positions", true, true},
        {"trade flatten all positions", true, true},
        {"Trade ARM", true, true},
        {"flatten all my positions", true, false},
        {"please flatten all positions now", true, true},
        {"flatten all the positions quickly", true, false},
        {"flatten all positions", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        // Set for each row because the engine is shared by the table. The last row leaves the
        // verbs off, which is why they are switched on again after the loop.
        engine->setTradeVerbsEnabled(c.tradeVerbs);
        const TranscriptMatch match = router.parse(QString::fromUtf8(c.transcript));
        EXPECT_EQ(match.matched, c.matched) << match.commandId.toStdString();
        // Works in both directions: a refused row must not carry a trade command id in its result
        // either, even with matched false.
        EXPECT_EQ(match.commandId.startsWith(QLatin1String("trade.")), c.matched);
    }
    // The near miss still scores high: it is the guard, not the threshold, that stops it.
    engine->setTradeVerbsEnabled(true);
    EXPECT_GE(router.parse(QStringLiteral("flatten all my positions")).score, 82.0);
}

TEST_F(TranscriptRouterTest, TheLongestSpokenMarketIsTakenWhole)
{
    // "s and p" is inside "s and p five hundred"; the longer name must win, or "five
    // hundred" is left over as words and the ladder is missed.
    for (int run = 0; run < 3; ++run) {
        // The same parse is repeated on one router, so the answer must not depend on what an
        // earlier parse left behind.
        const TranscriptMatch match = router.parse(QStringLiteral("s and p five hundred dom"));
        ASSERT_TRUE(match.matched);
        EXPECT_EQ(match.commandId, QStringLiteral("view.panel.domV2"));
        EXPECT_EQ(match.key, QStringLiteral("<default-panel>"));
        EXPECT_EQ(match.slotMap.value("symbol").toString(), QStringLiteral("ES"));
    }
}

TEST_F(TranscriptRouterTest, ThresholdIsHeldToItsRangeAndDecidesFuzzyHits)
{
    // Values are clamped to 0 to 100, infinities included: 150 is stored as 100 and -3 as 0, while
    // 93 is kept as it is.
    const struct {
        double set;
        double stored;
    } cases[] = {{150.0, 100.0}, {-3.0, 0.0}, {0.0, 0.0}, {93.0, 93.0}, {100.0, 100.0},
                 {std::numeric_limits<double>::infinity(), 100.0}, {-std::numeric_limits<double>::infinity(), 0.0}};
    for (const auto& c : cases) {
        router.setConfidenceThreshold(c.set);
        EXPECT_EQ(router.threshold(), c.stored) << c.set;
    }
    router.setConfidenceThreshold(std::numeric_limits<double>::quiet_NaN());
    // The 0.0 expected here is what the last row of the table stored. Adding a row after it moves
    // this value too.
    EXPECT_EQ(router.threshold(), 0.0) << "a non-number changes nothing";

    // "open watch" is a near miss of "open watchlist".
    router.setConfidenceThreshold(82.0);
    // The score is taken from the router rather than written down, so the test survives a change
    // in scoring as long as this stays a fuzzy hit a little below 100.
    const TranscriptMatch near = router.parse(QStringLiteral("open watchlst"));
    router.setConfidenceThreshold(near.score);
    // The comparison is inclusive: a score equal to the threshold is a hit.
    EXPECT_TRUE(router.parse(QStringLiteral("open watchlst")).matched);
    // Relies on the score being under 100. At 100 the sum would be clamped back to 100 and the
    // phrase would still match.
    router.setConfidenceThreshold(near.score + 0.01);
    EXPECT_FALSE(router.parse(QStringLiteral("open watchlst")).matched);
}

TEST_F(TranscriptRouterTest, WithoutItsEngineEveryParseIsAnEmptyMiss)
{
    // Destroys the engine under a live router. The router must notice by itself, as its engine()
    // has to read null on the next line.
    engine.reset();
    EXPECT_EQ(router.engine(), nullptr);
    const TranscriptMatch match = router.parse(QStringLiteral("open watchlist"));
    EXPECT_FALSE(match.matched);
    // Unlike an ordinary miss, not even the normalised text is filled in.
    EXPECT_TRUE(match.normalized.isEmpty());
    QSignalSpy low(&router, &TranscriptRouter::lowConfidence);
    QSignalSpy escalated(&router, &TranscriptRouter::escalateToLlm);
    // Routing still answers without an engine: the single word becomes low confidence and the two
    // words escalate, one signal each.
    router.routeTranscript(QStringLiteral("watchlist"));
    router.routeTranscript(QStringLiteral("open watchlist"));
    EXPECT_EQ(low.size(), 1);
    EXPECT_EQ(escalated.size(), 1);
}

TEST_F(TranscriptRouterTest, AnOversizedTranscriptIsAPlainEscalation)
{
    QString huge;
    // Cycles through word0 to word96, giving 20000 words but only 97 different ones, well over
    // 100,000 characters in all.
    for (int i = 0; i < 20000; ++i)
        huge += QStringLiteral("word%1 ").arg(i % 97);
    QSignalSpy escalated(&router, &TranscriptRouter::escalateToLlm);
    router.routeTranscript(huge);
    ASSERT_EQ(escalated.size(), 1);
    // The text must arrive uncut. simplified() drops the trailing space the loop leaves behind.
    EXPECT_EQ(escalated.first().first().toString(), huge.simplified());
}

// The best phrase by the plain rule: every candidate scored with both scores.
struct ReferenceBest {
    // Empty until a first candidate is taken, which is how the search below knows it has nothing
    // to compare with yet.
    QString phrase;
    double s1 = -1.0;
    double s2 = -1.0;
};

// Walks the entire table without shortcuts. QHash iteration order is not fixed, so the tie rules
// must name a single winner whatever order the phrases come in.
ReferenceBest referenceBest(const QHash<QString, PhraseEntry>& table, const QString& query, const QStringList& skipSymbols)
{
    ReferenceBest best;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        bool namesSymbol = false;
        // Compares whole words in upper case, so a phrase is left out when one of its words equals
        // a symbol, not when a symbol is merely part of a word.
        for (const QString& word : it.key().split(QLatin1Char(' ')))
            namesSymbol = namesSymbol || skipSymbols.contains(word.toUpper());
        if (namesSymbol)
            continue;
        const double s1 = tokenSetScore(query, it.key());
        const double s2 = ratioScore(query, it.key());
        // The token-set score decides first, then the ratio, then the shorter phrase, then
        // alphabetical order. With scores (90, 70) against (90, 75) the second wins; if both were
        // (90, 75), a phrase of 10 characters would beat one of 12.
        const bool better = s1 > best.s1 || (s1 == best.s1 && s2 > best.s2)
                            || (s1 == best.s1 && s2 == best.s2
                                && (it.key().size() < best.phrase.size()
                                    || (it.key().size() == best.phrase.size() && it.key() < best.phrase)));
        if (best.phrase.isEmpty() || better)
            best = {it.key(), s1, s2};
    }
    return best;
}

TEST_F(TranscriptRouterTest, ScoringShortcutsNeverChangeTheWinner)
{
    // Fifteen titles add two commands each, giving 30 more with overlapping words such as "Open
    // Orders" and "Positions", so that close contests and ties become likely.
    QList<PhraseCommand> commands = phraseFixtureCommands();
    const char* const titles[] = {"Time & Sales", "Footprint", "Gamma Exposure", "Options Chain", "Market Clock",
                                  "Volume Profile", "Economic Calendar", "News Feed", "Positions", "Open Orders",
                                  "Heat Map", "Sector Rotation", "Dark Pool Prints", "Yield Curve", "Scanner"};
    for (const char* title : titles) {
        const QString name = QString::fromLatin1(title);
        // "Heat Map" becomes the id "view.panel.HeatMap" with the title "View: Toggle Heat Map".
        commands.append({"view.panel." + name.simplified().remove(' '), "View: Toggle " + name, "View", {}});
        commands.append({"tools." + name.simplified().remove(' '), "Tools: Reset " + name, "Tools", {}});
    }
    feedPhraseFixture(*engine, commands);
    engine->setSymbols(phraseFixtureSymbols() << "BTC-PERP" << "6E");
    // At threshold 0 the best phrase is reported however poor it is, so even "zzzz" has a winner
    // to compare with the reference.
    router.setConfidenceThreshold(0.0);
    // Taken after the commands and symbols are set, so the reference searches the same phrases as
    // the router.
    const QHash<QString, PhraseEntry> table = engine->phrases();
    // The query the fuzzy step scores: the normalised text, or what is left once the
    // market or timeframe heard is taken out (and then phrases naming a market are skipped).
    const struct {
        // The query column is written by hand to show what is left for scoring: "show me dark
        // pool" becomes "open dark pool", and "open the scanner for NQ" becomes "open scanner"
        // with market phrases skipped.
        const char* heard;
        const char* query;
        bool skipsMarkets;
    } cases[] = {
        {"what is the weather today", "what is weather today", false},
        {"reset the gamma", "reset gamma", false},
        {"open time and sails", "open time and sails", false},
        {"show me dark pool", "open dark pool", false},
        {"how is the market doing", "how is market doing", false},
        {"clock", "clock", false},
        {"rest options", "rest options", false},
        {"zzzz", "zzzz", false},
        {"heat", "heat", false},
        {"close the open orders", "close open orders", false},
        {"positions and orders", "positions and orders", false},
        {"i want to see the economic calendar please", "i want see economic calendar", false},
        {"q", "q", false},
        {"nine nine nine", "nine nine nine", false},
        {"open the scanner for NQ", "open scanner", true},
        {"sector rotation on the hourly", "sector rotation", true},
        {"gold yield curve", "yield curve", true},
        {"what is btc-perp doing", "what is btc perp doing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        const TranscriptMatch match = router.parse(QString::fromUtf8(c.heard));
        const ReferenceBest best =
            referenceBest(table, QString::fromUtf8(c.query), c.skipsMarkets ? engine->symbols() : QStringList());
        // A transcript that is itself a phrase must return that phrase, so the scored reference
        // does not apply to the row.
        if (table.contains(match.normalized)) {
            EXPECT_EQ(match.key, match.normalized);
            continue;
        }
        ASSERT_TRUE(match.matched);
        EXPECT_EQ(match.key, best.phrase);
        // Only the token-set score is reported; the ratio serves to break ties.
        EXPECT_DOUBLE_EQ(match.score, best.s1);
        EXPECT_EQ(match.commandId, table.value(best.phrase).commandId);
    }
}

TEST(TranscriptCatalogTest, CatalogueListsCommandsSymbolsAndTimeframes)
{
    const QList<PhraseCommand> commands = phraseFixtureCommands();
    // The final argument leaves trade commands out. The same fixture gives 8 tools here and 10
    // with trade included below, the difference being its two trade commands.
    const QJsonObject withoutTrade =
        QJsonDocument::fromJson(TranscriptRouter::commandCatalogJson(commands, phraseFixtureSymbols(), timeframePhrases(), false))
            .object();
    EXPECT_EQ(withoutTrade.value("version").toInt(), 1);
    EXPECT_EQ(withoutTrade.value("symbols").toArray().size(), 11);
    const QJsonArray timeframes = withoutTrade.value("timeframes").toArray();
    ASSERT_EQ(timeframes.size(), 8);
    // Position 1 is fixed as well as the content, so reordering the timeframe phrases breaks this
    // line.
    EXPECT_EQ(timeframes.at(1).toObject(), (QJsonObject{{"spoken", "five minute"}, {"canonical", "5m"}}));

    const QJsonArray tools = withoutTrade.value("tools").toArray();
    EXPECT_EQ(tools.size(), 8);
    // Looks tools up by id, so the checks below do not depend on their position in the array.
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue& tool : tools) {
        EXPECT_FALSE(tool.toObject().value("isTrade").toBool());
        byId.insert(tool.toObject().value("id").toString(), tool.toObject());
    }
    EXPECT_EQ(byId.value("view.panel.domV2").value("display").toString(), QStringLiteral("Toggle DOM V2"));
    const QJsonObject chart = byId.value("view.panel.chartCanvas");
    EXPECT_TRUE(chart.value("takesSymbol").toBool());
    EXPECT_TRUE(chart.value("takesTimeframe").toBool());
    EXPECT_EQ(chart.value("shortcut").toString(), QStringLiteral("Ctrl+Shift+C"));
    EXPECT_TRUE(byId.value("view.panel.watchlist").value("takesSymbol").toBool());
    EXPECT_FALSE(byId.value("view.panel.watchlist").value("takesTimeframe").toBool());
    EXPECT_FALSE(byId.value("workspace.save").value("isPanel").toBool());
    // Also shows that the entry exists: value() on an unknown id gives an empty object, in which
    // "isPanel" would read false as well.
    EXPECT_EQ(byId.value("workspace.save").value("category").toString(), QStringLiteral("Workspace"));
    // The registry's order is kept.
    EXPECT_EQ(tools.first().toObject().value("id").toString(), commands.first().id);

    // Empty symbol and timeframe lists must not shorten the tool list.
    const QJsonArray all =
        QJsonDocument::fromJson(TranscriptRouter::commandCatalogJson(commands, {}, {}, true)).object().value("tools").toArray();
    EXPECT_EQ(all.size(), 10);
    int trades = 0;
    for (const QJsonValue& tool : all)
        trades += tool.toObject().value("isTrade").toBool() ? 1 : 0;
    EXPECT_EQ(trades, 2);
}

} // namespace
} // namespace veltrane
