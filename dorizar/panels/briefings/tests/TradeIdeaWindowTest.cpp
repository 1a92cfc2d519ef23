/*
 * Checks how TradeIdeaWindow turns market data into scored trade ideas, ranks them, paints them
 * and reacts to clicks. Spread and VIX ideas come from bars put into the engine before a window is
 * built, while gapper and earnings ideas come from JSON bodies handed straight to the window's
 * fetch handlers. The tests read the candidate lists and the merged ranking, then follow that
 * ranking into painted text, pixels and the symbol bus. Engine bars and the display language
 * outlive a single test, so the fixture empties the legs and the language tests restore English.
 * The last test alone runs against a started backend.
 */
#include "BriefingsTestSupport.h"

#include "panels/briefings/TradeIdeaWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"

#include <QMouseEvent>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>

namespace veltrane {
namespace {

using briefings_test::bar;
using briefings_test::body;

// Seconds in a day. Bar times are a day index times this value, so kFirstDay below is an index and
// not a timestamp.
constexpr int64_t kIdeaDay = 86'400;
constexpr int64_t kFirstDay = 20'000;
// The legs that SetUp empties. A test that feeds bars to a symbol absent from this list would
// leave them behind for the tests after it.
const char* const kLegs[] = {"ES", "NQ", "GC", "SI", "CL", "BZ", "BTC", "ETH", "EUR", "GBP", "ZN", "ZB", "VIX"};

// Owns the engine handle and the bus that the windows point to. Tests hold their windows as
// locals, so each window is gone before these members are destroyed.
class TradeIdeaTest : public briefings_test::BriefingsFixture {
protected:
    void SetUp() override
    {
        BriefingsFixture::SetUp();
        // The registry is one per process: every leg starts empty.
        for (const char* leg : kLegs)
            engine.ingestBars(fnv1a64(QString::fromLatin1(leg)), {});
    }

    // The first leg closes at 100 + spread, the second at 100, one bar a day from `firstDay`.
    void setSpread(const std::vector<double>& spreads, int64_t firstDay = kFirstDay)
    {
        std::vector<EngineBar> es;
        std::vector<EngineBar> nq;
        for (size_t d = 0; d < spreads.size(); ++d) {
            // One hour into the day, the same instant for both legs, so that every bar of one leg
            // has a partner in the other. NQ closes at a flat 100, which leaves ES as the sole
            // source of movement in the spread.
            const int64_t t = (firstDay + int64_t(d)) * kIdeaDay + 3600;
            es.push_back(bar(t, 101, 99, 100 + spreads[d]));
            nq.push_back(bar(t, 101, 99, 100));
        }
        // The case loops call this repeatedly and rely on an ingest replacing the leg's earlier
        // bars: the 19-day case follows one of 40 days and must still count as too short.
        engine.ingestBars(fnv1a64(QStringLiteral("ES")), es);
        engine.ingestBars(fnv1a64(QStringLiteral("NQ")), nq);
    }

    void setVix(std::initializer_list<double> closes)
    {
        std::vector<EngineBar> bars;
        int64_t t = kFirstDay * kIdeaDay;
        // The step is added before use, so the first close falls on the day after kFirstDay and
        // each later one a day further. The last two closes are therefore consecutive days.
        for (double close : closes)
            bars.push_back(bar(t += kIdeaDay, close, close, close));
        engine.ingestBars(fnv1a64(QStringLiteral("VIX")), bars);
    }

    // Build the window after the bars are ingested, as the tests do when they read the ranking
    // without any further call. A null handle gives a window without an engine.
    std::unique_ptr<TradeIdeaWindow> ideas(EngineHandle* handle) { return std::make_unique<TradeIdeaWindow>(handle, &bus); }

    EngineHandle engine;
    SymbolBus bus;
};

// Builds pairs of +1 and -1, which have mean 0 and deviation 1, then appends the tail whose last
// value is the day under test. The length is 2 * pairs plus the tail, so 10 pairs and one value
// make 21 days.
std::vector<double> alternating(int pairs, std::initializer_list<double> tail)
{
    std::vector<double> spreads;
    for (int i = 0; i < pairs; ++i) {
        spreads.push_back(1);
        spreads.push_back(-1);
    }
    spreads.insert(spreads.end(), tail);
    return spreads;
}

TEST_F(TradeIdeaTest, StatArbIdeasComeFromTheLastDaysSpreadZScore)
{
    struct Case {
        const char* name;
        std::vector<double> spreads;
        // The null also tells the loop to expect an empty ranking and to skip the remaining
        // fields.
        const char* trigger;  // null: no idea
        const char* action;
        double score;
    };
    // The z-score includes the last day and uses the population deviation. For ten pairs and a 3,
    // the mean is 3/21, the variance 29/21 - 1/49 = 200/147, and z = 2.857 / 1.166 = sqrt(6). The
    // score is 20 * |z| + 40, capped at 100: z = -3.30 would give about 106. A positive z shorts
    // the spread and a negative one buys it. A constant spread has zero deviation and yields no
    // idea.
    std::vector<Case> cases = {
        {"z +2.45", alternating(10, {3}), "z = +2.45σ", "SHORT spread", 20 * std::sqrt(6.0) + 40},
        {"z -3.30 caps at 100", alternating(10, {-5}), "z = -3.30σ", "LONG spread", 100},
        {"z 1.94 is too small", alternating(10, {2.2}), nullptr, nullptr, 0},
        {"a constant spread", std::vector<double>(40, 2.5), nullptr, nullptr, 0},
        {"19 days are too few", alternating(9, {40}), nullptr, nullptr, 0},
        {"20 days are enough", alternating(9, {1, 5}), "z = +3.24σ", "SHORT spread", 100},
    };
    // Days before the last 100 change nothing.
    std::vector<double> long100 = alternating(30, {});
    // These thirty days of ±60 sit directly before the last 100. If they were counted, the
    // deviation would grow to tens of points and the closing 3 would no longer stand out, so the
    // case would find no idea.
    for (int i = 0; i < 30; ++i)
        long100.push_back(i % 2 ? -60 : 60);
    // Exactly 100 days: 98 alternating, then 1 and 3. The mean is 0.04 and the variance 1.08 -
    // 0.0016 = 1.0784, so z = 2.96 / 1.03846 = 2.85037.
    const std::vector<double> tail = alternating(49, {1, 3});
    long100.insert(long100.end(), tail.begin(), tail.end());
    cases.push_back({"only the last 100 days", long100, "z = +2.85σ", "SHORT spread", 20 * 2.850373498353979 + 40});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSpread(c.spreads);
        const auto window = ideas(&engine);
        if (!c.trigger) {
            EXPECT_TRUE(window->rankedIdeas().empty());
            continue;
        }
        // An ASSERT, because front() on an empty ranking is undefined behaviour.
        ASSERT_EQ(window->rankedIdeas().size(), 1u);
        const TradeIdea& idea = window->rankedIdeas().front();
        EXPECT_EQ(idea.ticker, QStringLiteral("ES/NQ"));
        EXPECT_EQ(idea.kind, TradeIdeaKind::StatArb);
        // The trigger holds a sigma, which needs UTF-8 decoding; the action is plain ASCII.
        EXPECT_EQ(idea.trigger, QString::fromUtf8(c.trigger));
        EXPECT_EQ(idea.action, QString::fromLatin1(c.action));
        EXPECT_EQ(idea.expiry, QStringLiteral("mean-reversion"));
        EXPECT_NEAR(idea.score, c.score, 1e-9);
    }
}

TEST_F(TradeIdeaTest, PairsMustShareNinetyPercentOfTheShorterLegsDays)
{
    // 27 shared days and some days of each leg alone: 27 of 30 is exactly 90 %, 27 of 31 is less.
    for (const auto& [alone, expected] : {std::pair{3, size_t(1)}, std::pair{4, size_t(0)}}) {
        SCOPED_TRACE(alone);
        std::vector<EngineBar> es;
        std::vector<EngineBar> nq;
        // The lone days interleave: with i = 1, ES gets the day 22 before kFirstDay and NQ the day
        // 23 before. The two legs never meet there, so each grows by `alone` days without gaining
        // a shared one.
        for (int i = alone; i > 0; --i) {
            es.push_back(bar((kFirstDay - 20 - 2 * i) * kIdeaDay, 0, 0, 100));
            nq.push_back(bar((kFirstDay - 21 - 2 * i) * kIdeaDay, 0, 0, 100));
        }
        // 27 days ending in a 3 give a z of about 2.55, enough for an idea. The share of common
        // days is thus all that decides between the two cases.
        const std::vector<double> spreads = alternating(13, {3});
        for (size_t d = 0; d < spreads.size(); ++d) {
            const int64_t t = (kFirstDay + int64_t(d)) * kIdeaDay;
            es.push_back(bar(t, 0, 0, 100 + spreads[d]));
            nq.push_back(bar(t, 0, 0, 100));
        }
        engine.ingestBars(fnv1a64(QStringLiteral("ES")), es);
        engine.ingestBars(fnv1a64(QStringLiteral("NQ")), nq);
        EXPECT_EQ(ideas(&engine)->rankedIdeas().size(), expected);
    }
}

// An undefined symbol leaves the key out, whereas a default-constructed QJsonValue is null and is
// written as an explicit null.
QJsonObject gapRow(const QJsonValue& symbol, double gap)
{
    QJsonObject row{{"gap_pct", gap}};
    if (!symbol.isUndefined())
        row.insert("symbol", symbol);
    return row;
}

TEST_F(TradeIdeaTest, GappersOfThreePercentOrMoreBecomeIdeas)
{
    const auto window = ideas(&engine);
    // Two rows pass: the limit is inclusive at 3 % and applies to the size of the gap, so -2.99 %
    // just misses. The last three rows have gaps large enough but a null, empty or numeric symbol,
    // and are dropped.
    window->onGappersFetched(body({{"rows", QJsonArray{gapRow("UP", 0.03), gapRow("NEAR", -0.0299), gapRow("DN", -0.05),
                                                       gapRow(QJsonValue(), 0.2), gapRow("", 0.2), gapRow(7, 0.2)}}}));
    ASSERT_EQ(window->gapperCandidates().size(), 2u);
    // Candidates keep the order of the feed: UP comes first although DN scores higher. The score
    // is 8 points per percent plus 30, so 3 % gives 54 and 5 % gives 70.
    const TradeIdea& up = window->gapperCandidates()[0];
    EXPECT_EQ(up.trigger, QStringLiteral("gap +3.00%"));
    EXPECT_EQ(up.action, QStringLiteral("LONG break"));
    EXPECT_DOUBLE_EQ(up.score, 54);
    const TradeIdea& down = window->gapperCandidates()[1];
    EXPECT_EQ(down.trigger, QStringLiteral("gap -5.00%"));
    EXPECT_EQ(down.action, QStringLiteral("SHORT failure"));
    EXPECT_DOUBLE_EQ(down.score, 70);
    EXPECT_EQ(window->rankedIdeas().size(), 2u);

    // Valid JSON, but an array where an object is expected. The error is recorded and the earlier
    // candidates stay; the next readable body clears the error.
    window->onGappersFetched("[]");
    EXPECT_EQ(window->gapperFeedError(), QStringLiteral("bad json"));
    EXPECT_EQ(window->gapperCandidates().size(), 2u);
    window->onGappersFetched(body({{"rows", QJsonArray{}}}));
    EXPECT_TRUE(window->gapperFeedError().isEmpty());
    EXPECT_EQ(window->gapperCandidates().size(), 2u) << "an empty array keeps the candidates";
}

TEST_F(TradeIdeaTest, OnlyAPresentIntegralZeroReportsToday)
{
    const auto window = ideas(&engine);
    // QJsonValue::toInt() falls back to 0 for a missing, text, null or fractional value, so the
    // first four entries would all pass as reporting today if the field were read that way. The
    // time of day is matched by case: "beforeopen" becomes TBD. A report scores 60 without an
    // implied move and 70 with 0.05, while 0.2 reaches 95.
    QJsonArray entries{
        QJsonObject{{"symbol", "NOKEY"}},
        QJsonObject{{"symbol", "TEXT"}, {"days_to_report", "0"}},
        QJsonObject{{"symbol", "HALF"}, {"days_to_report", 0.5}},
        QJsonObject{{"symbol", "NULL"}, {"days_to_report", QJsonValue()}},
        QJsonObject{{"symbol", "TOMORROW"}, {"days_to_report", 1}},
        QJsonObject{{"symbol", "AMC"}, {"days_to_report", 0}, {"time_of_day", "AFTERCLOSE"}, {"implied_move", 0.05}},
        QJsonObject{{"symbol", "LOWER"}, {"days_to_report", 0}, {"time_of_day", "beforeopen"}, {"implied_move", 0.2}},
        QJsonObject{{"symbol", "NOMOVE"}, {"days_to_report", 0}, {"time_of_day", "BEFOREOPEN"},
                    {"implied_move", QJsonValue()}},
        QJsonObject{{"symbol", ""}, {"days_to_report", 0}},
    };
    window->onEarningsFetched(body({{"entries", entries}}));
    QStringList got;
    for (const TradeIdea& idea : window->earningsCandidates())
        got << QStringLiteral("%1 %2 %3").arg(idea.ticker, idea.trigger).arg(idea.score);
    EXPECT_EQ(got, (QStringList{"AMC reports today AMC 70", "LOWER reports today TBD 95", "NOMOVE reports today BMO 60"}));
    EXPECT_EQ(window->earningsCandidates().front().action, QStringLiteral("STRADDLE / WATCH"));

    QJsonArray eight;
    // All eight tie on score, and the first five of the feed are kept. They also replace the three
    // candidates of the previous body.
    for (int i = 0; i < 8; ++i)
        eight.append(QJsonObject{{"symbol", QStringLiteral("E%1").arg(i)}, {"days_to_report", 0}});
    window->onEarningsFetched(body({{"entries", eight}}));
    ASSERT_EQ(window->earningsCandidates().size(), 5u);
    EXPECT_EQ(window->earningsCandidates().back().ticker, QStringLiteral("E4"));
}

TEST_F(TradeIdeaTest, TheVixMoveMakesAMacroIdeaFromFivePercent)
{
    struct Case {
        std::initializer_list<double> closes;
        const char* trigger;
        const char* action;
        double score;
    };
    // The move compares the last close with the one before it: 21 / 20 is +5 % and passes, 19.02 /
    // 20 is -4.9 % and does not. A single close has nothing to compare with. A rise suggests
    // hedging, a fall buying equities.
    for (const Case& c : {Case{{20, 21}, "vol regime +5.0%", "HEDGE / SHORT-EQ", 65},
                          Case{{20, 17}, "vol regime -15.0%", "LONG-EQ", 100}, Case{{20, 19.02}, nullptr, nullptr, 0},
                          Case{{20}, nullptr, nullptr, 0}}) {
        SCOPED_TRACE(c.closes.size());
        setVix(c.closes);
        const auto window = ideas(&engine);
        if (!c.trigger) {
            EXPECT_TRUE(window->rankedIdeas().empty());
            continue;
        }
        ASSERT_EQ(window->rankedIdeas().size(), 1u);
        EXPECT_EQ(window->rankedIdeas()[0].ticker, QStringLiteral("VIX"));
        EXPECT_EQ(window->rankedIdeas()[0].trigger, QString::fromLatin1(c.trigger));
        EXPECT_EQ(window->rankedIdeas()[0].action, QString::fromLatin1(c.action));
        EXPECT_NEAR(window->rankedIdeas()[0].score, c.score, 1e-9);
    }
}

TEST_F(TradeIdeaTest, TheTenBestOfAllCandidatesAreRankedAndNoneWithoutAnEngine)
{
    QJsonArray rows;
    // Gaps run from 3 % to 9 % in half points, so uncapped scores climb from 54 in steps of 4. The
    // VIX idea makes fourteen candidates and ranks among the ten, which drops 54, 58, 62 and 66
    // and leaves the 5 % gap, at 70, as the last.
    for (int i = 0; i < 13; ++i)
        rows.append(gapRow(QStringLiteral("G%1").arg(i), 0.03 + 0.005 * i));
    setVix({20, 22});
    const auto window = ideas(&engine);
    window->onGappersFetched(body({{"rows", rows}}));
    ASSERT_EQ(window->rankedIdeas().size(), 10u);
    for (size_t i = 1; i < window->rankedIdeas().size(); ++i)
        EXPECT_GE(window->rankedIdeas()[i - 1].score, window->rankedIdeas()[i].score);
    EXPECT_NEAR(window->rankedIdeas().back().score, 8 * 5.0 + 30, 1e-9) << "the four lowest of fourteen are dropped";

    // Without an engine the feed is still parsed and its candidates kept, but nothing is ranked.
    const auto noEngine = ideas(nullptr);
    noEngine->onGappersFetched(body({{"rows", rows}}));
    EXPECT_EQ(noEngine->gapperCandidates().size(), 13u);
    EXPECT_TRUE(noEngine->rankedIdeas().empty());
}

// Sends only a press, at a fixed x, since the rows are told apart by y. sendEvent delivers before
// it returns, so the event can live on the stack and callers can check the bus at once.
void clickAt(QWidget& widget, int y, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, y), widget.mapToGlobal(QPointF(100, y)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

TEST_F(TradeIdeaTest, AClickedRowPutsItsFirstLegOnTheSymbolBus)
{
    // The spread idea scores 100 and the VIX move 65, which fixes the row order the clicks below
    // depend on.
    setSpread(alternating(10, {-5}));
    setVix({20, 21});
    const auto window = ideas(&engine);
    ASSERT_EQ(window->rankedIdeas().size(), 2u);
    QSignalSpy changed(&bus, &SymbolBus::symbolChanged);
    clickAt(*window, 70);
    EXPECT_TRUE(changed.isEmpty()) << "no click counts before a paint laid out the rows";

    window->resize(820, 380);
    (void)testing_support::paintOf(*window, window->size());
    clickAt(*window, 70);
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES"));
    // Rows start at y = 66 and are 28 high: 70 lies in the first, 97 is three pixels into the
    // second, and 125 is below both.
    clickAt(*window, 66 + 28 + 3);
    EXPECT_EQ(bus.symbol(), QStringLiteral("VIX"));
    const qsizetype before = changed.size();
    clickAt(*window, 50);
    // The bus holds VIX by now, so a right click that counted would switch it back to ES and show
    // up in the spy.
    clickAt(*window, 70, Qt::RightButton);
    clickAt(*window, 66 + 28 * 2 + 3);
    EXPECT_EQ(changed.size(), before) << "labels, a right click and the space below the last idea do nothing";
}

TEST_F(TradeIdeaTest, TheHeaderCountsTheIdeasAndMarksStaleFeeds)
{
    const auto window = ideas(&engine);
    testing_support::PaintRecord page = testing_support::paintOf(*window, {820, 380});
    ASSERT_NE(page.find(QStringLiteral("0 ideas ranked")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("0 ideas ranked"))->pen, QColor(0x808892));
    EXPECT_TRUE(page.has(QStringLiteral("No actionable signals right now. Scanners actively monitoring…")));
    EXPECT_FALSE(page.has(QStringLiteral("Ticker")));

    QJsonArray rows;
    for (int i = 0; i < 5; ++i)
        rows.append(gapRow(QStringLiteral("G%1").arg(i), 0.04));
    window->onGappersFetched(body({{"rows", rows}}));
    // One failing feed is enough to mark the header stale, while the five gappers that did arrive
    // stay ranked.
    window->onEarningsFetched("not json");
    page = testing_support::paintOf(*window, {820, 380});
    ASSERT_NE(page.find(QStringLiteral("FEEDS STALE · 5 ideas ranked")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("FEEDS STALE · 5 ideas ranked"))->pen, QColor(0xff6b35));
    EXPECT_TRUE(page.has(QStringLiteral("Ticker")));
    ASSERT_NE(page.find(QStringLiteral("LONG break")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("LONG break"))->pen, QColor(0x3b82f6));
    window->onEarningsFetched(body({{"entries", QJsonArray{}}}));
    page = testing_support::paintOf(*window, {820, 380});
    EXPECT_TRUE(page.has(QStringLiteral("5 ideas ranked")));
}

// A gapper's and a report's rows read in the language shown: kind, trigger, action and horizon,
// the action keeping the colour of its side.
TEST_F(TradeIdeaTest, TheRowsReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard restores English even when a failed
    // ASSERT returns early, so later tests still find the English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::vector<const char*> gapper;  // kind, trigger, action, horizon
        std::vector<const char*> report;
    };
    const Case cases[] = {
        {"de", {"Gap-Wert", "Gap +4.00%", "LONG Ausbruch", "Intraday"},
         {"Earnings", "Zahlen heute AMC", "STRADDLE / BEOBACHTEN", "nach Zahlen"}},
        {"ja", {"ギャップ銘柄", "ギャップ +4.00%", "ロング ブレイク", "日中"},
         {"決算", "本日決算 AMC", "ストラドル / 監視", "決算後"}},
        {"ar", {"سهم فجوة", "فجوة", "شراء اختراق", "خلال اليوم"},  // the signed figure runs apart
         {"الأرباح", "يعلن نتائجه اليوم AMC", "سترادل / مراقبة", "بعد النتائج"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Built after the language is set, so that the window's texts are made in that language.
        const auto window = ideas(&engine);
        window->onGappersFetched(body({{"rows", QJsonArray{gapRow("UP", 0.04)}}}));
        window->onEarningsFetched(body({{"entries", QJsonArray{QJsonObject{
                                             {"symbol", "REP"}, {"days_to_report", 0}, {"time_of_day", "AFTERCLOSE"}}}}}));
        const testing_support::PaintRecord page = testing_support::paintOf(*window, {820, 380});
        // Texts are painted in runs of one script or one word each: each word of a text is painted.
        QString painted;
        for (const auto& item : page.texts)
            painted += item.text;
        for (const auto* row : {&c.gapper, &c.report})
            for (const char* text : *row)
                for (const QString& word : QString::fromUtf8(text).split(u' '))
                    EXPECT_TRUE(painted.contains(word)) << text;
        // Index 2 is the action. Its pen must match the blue of the English "LONG break", which
        // shows that the colour does not hang on the translated wording.
        ASSERT_NE(page.find(QString::fromUtf8(c.gapper[2])), nullptr);
        EXPECT_EQ(page.find(QString::fromUtf8(c.gapper[2]))->pen, QColor(0x3b82f6));
        for (const char* english : {"LONG break", "intraday", "Gapper", "post-earnings"})
            EXPECT_FALSE(page.has(QString::fromLatin1(english))) << english;
    }
}

// The last column holds how long an idea stands, so its head reads as a horizon, not as an
// option's expiry.
TEST_F(TradeIdeaTest, TheHorizonHeadReadsAsTheIdeasHorizon)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* head;
        const char* expiry;
    } cases[] = {
        {"ja", "想定期間", "満期"},
        {"de", "Horizont", "Verfall"},
        {"ar", "الأفق الزمني", "الاستحقاق"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const auto window = ideas(&engine);
        window->onGappersFetched(body({{"rows", QJsonArray{gapRow("UP", 0.04)}}}));
        const testing_support::PaintRecord page = testing_support::paintOf(*window, {820, 380});
        QString painted;
        for (const auto& item : page.texts)
            painted += item.text;
        // Texts are painted in runs of one script or one word each: each word of the head is painted.
        for (const QString& word : QString::fromUtf8(c.head).split(u' '))
            EXPECT_TRUE(painted.contains(word)) << c.head;
        // The option-expiry word must be absent from the whole page, not just from the head of the
        // column.
        EXPECT_FALSE(painted.contains(QString::fromUtf8(c.expiry))) << c.expiry;
    }
}

TEST_F(TradeIdeaTest, OnlyATopRowOfSeventyOrMoreIsHighlighted)
{
    // A 5 % gap scores exactly 70. At 4.987 % the score is 69.896, which would round to 70, so
    // this case holds the comparison to the unrounded score.
    for (const auto& [gap, highlighted] : {std::pair{0.05, true}, std::pair{0.04987, false}}) {
        SCOPED_TRACE(gap);
        const auto window = ideas(&engine);
        window->onGappersFetched(body({{"rows", QJsonArray{gapRow("TOP", gap)}}}));
        window->resize(820, 380);
        const QImage image = window->grab().toImage();
        // The sampled pixel lies ten below the top of the first row, inside its 28-pixel band.
        EXPECT_EQ(image.pixelColor(15, 66 + 10) == QColor(0x2a2a10), highlighted);
    }
}

TEST_F(TradeIdeaTest, TheStandinFeedsAreFetchedAndRead)
{
    startBackend();
    const auto window = ideas(&engine);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !requestsOf("/api/panels/market-movers").isEmpty() && !requestsOf("/api/panels/earnings-calendar").isEmpty(); },
        5000));
    // A recorded request does not mean its reply has been read yet, so the event loop runs a
    // little longer before the errors are checked.
    QTest::qWait(300);
    EXPECT_TRUE(window->gapperFeedError().isEmpty());
    EXPECT_TRUE(window->earningsFeedError().isEmpty());
    for (const TradeIdea& idea : window->earningsCandidates())
        EXPECT_TRUE(idea.trigger.startsWith(QStringLiteral("reports today ")));
}

} // namespace
} // namespace veltrane
