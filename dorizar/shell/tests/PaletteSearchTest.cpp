/*
 * Tests the command palette from the bottom up: the text taken from titles and ids, the score of a
 * query against one command, the rank built from it, and then whole searches and lists through the
 * registry. A command's past use, its frecency, adds a bonus to the rank that can reorder rows
 * within a score tier but not across tiers. The registry and the frecency store are shared by the
 * whole process, so the fixtures clear the store and compare mostly the commands they added
 * themselves. The last tests cover the JSON file that keeps the store between runs, including
 * damaged input.
 */
#include "shell/CommandFrecency.h"
#include "shell/CommandRegistry.h"
#include "shell/PaletteSearch.h"

#include "ShellTestApp.h"
#include "TemporaryCommands.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <rapidfuzz/fuzz.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// A double, so that fractions of a day can be written; the results are cast back to whole
// milliseconds.
constexpr double kDayMs = 86'400'000.0;

TEST(PaletteSearchText, PaletteTitleDropsTheCategoryAndALeadingToggle)
{
    // The category ends at the first colon, so "A: B: Toggle C" keeps "B: Toggle C", where
    // "Toggle" no longer leads and stays. The word is matched by case: "toggle lower case" is left
    // whole.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"View: Toggle Watchlist", "Watchlist"},
        {"Workspace: Save", "Save"},
        {"No category here", "No category here"},
        {"Toggle Watchlist", "Watchlist"},
        {"View: toggle lower case", "toggle lower case"},
        {"A: B: Toggle C", "B: Toggle C"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(paletteTitleOf(QString::fromUtf8(title)), QString::fromUtf8(expected)) << title;
    // The tail is what follows the last dot; an id without a dot is its own tail.
    EXPECT_EQ(commandIdTail(QStringLiteral("view.panel.kitchenSink")), QStringLiteral("kitchenSink"));
    EXPECT_EQ(commandIdTail(QStringLiteral("undotted")), QStringLiteral("undotted"));
}

TEST(PaletteSearchText, SubsequencePositionsAreGreedyFromTheLeftAndAllOrNothing)
{
    struct Case {
        const char* query;
        const char* text;
        QList<int> expected;
    };
    // "WTL" takes w at 0, the first t after it at 2 and the first l after that at 5, ignoring
    // case. "watchlsit" gets as far as the s at 7, finds no i behind it, and so returns nothing
    // rather than a partial list.
    const std::vector<Case> cases{
        {"watch", "Watchlist", {0, 1, 2, 3, 4}},
        {"WTL", "watchlist", {0, 2, 5}},
        {"aa", "banana", {1, 3}}, // earliest characters, no search for a shorter span
        {"watchlsit", "Watchlist", {}}, // only partly in order
        {"", "Watchlist", {}},
        {"x", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subsequenceMatchPositions(QString::fromUtf8(c.query), QString::fromUtf8(c.text)), c.expected)
            << c.query << " in " << c.text;
}

// The cut-off of 58 and the tiers are tuned to this scorer: a change of version shows here first.
TEST(PaletteSearchScore, WRatioGoldenValues)
{
    struct Case {
        const char* query;
        const char* title;
        double expected;
    };
    // The scorer is called directly with lower-case text because it compares characters as they
    // are. One value by hand: "wtchlst" shares 7 letters in order with the 9 of "watchlist",
    // giving 100 * 2 * 7 / (7 + 9) = 87.5. The cut-off argument of 0 keeps low scores from being
    // reported as 0.
    const std::vector<Case> cases{
        {"watchlist", "watchlist", 100.0},     {"watch", "watchlist", 90.0},
        {"wtchlst", "watchlist", 87.5},        {"hist", "watchlist", 77.1428571429},
        {"mrkt", "market clock", 67.5},        {"kitchen", "engine diagnostics", 48.8571428571},
        {"tape", "time & sales", 45.0},        {"qzxv", "watchlist", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(rapidfuzz::fuzz::WRatio(std::string(c.query), std::string(c.title), 0.0), c.expected, 1e-6)
            << c.query << " / " << c.title;
}

TEST(PaletteSearchScore, RulesTakeTheBestOfPrefixSubstringIdTailSubsequenceAndFuzzy)
{
    struct Case {
        const char* query;
        const char* paletteTitle;
        const char* idTail;
        double expected;
    };
    // The highest rule wins. The fixed scores are 96 for a title prefix, 82 for a title substring,
    // 90 for an id-tail prefix and 78 for an id-tail substring. A subsequence scores 68 + 24 *
    // letters / span: "hist" matches at 4, 6, 7 and 8, so 4 letters over a span of 5 give 87.2,
    // and an unbroken run reaches 92.
    const std::vector<Case> cases{
        {"watchlist", "Watchlist", "watchlist", 100.0},        // identical: the fuzzy scorer's 100
        {"WATCH", "Watchlist", "watchlist", 96.0},             // title prefix, any case
        {"list", "Watchlist", "watchlist", 92.0},              // contiguous run beats the substring's 82
        {"kitchen", "Engine Diagnostics", "kitchenSink", 90.0}, // id-tail prefix alone
        {"sink", "Engine Diagnostics", "kitchenSink", 78.0},    // id-tail substring alone
        {"wtchlst", "Watchlist", "watchlist", 87.5},           // fuzzy above the spread-out 86.67
        {"hist", "Watchlist", "watchlist", 87.2},              // 68 + 24 * 4 / 5
        {"clk", "Market Clock", "marketClock", 82.4},          // 68 + 24 * 3 / 5
        {"tape", "Time & Sales", "timeAndSales", 45.0},        // fuzzy only: below the cut-off
        {"qzxv", "Watchlist", "watchlist", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(paletteMatchScore(QString::fromUtf8(c.query), QString::fromUtf8(c.paletteTitle),
                                      QString::fromUtf8(c.idTail)),
                    c.expected, 1e-6)
            << c.query << " / " << c.paletteTitle;
}

TEST(PaletteSearchScore, TiersAndFrecencyBonusNeverCrossATier)
{
    // Each lower bound belongs to its tier: 90 opens tier 3, 78 tier 2 and 68 tier 1. The values
    // just below pin the edges.
    const std::vector<std::pair<double, int>> tiers{{100, 3}, {90, 3}, {89.99, 2}, {78, 2}, {77.9, 1},
                                                    {68, 1},  {67.9, 0}, {58, 0}};
    for (const auto& [score, tier] : tiers)
        EXPECT_EQ(paletteScoreTier(score), tier) << score;
    // Score 90 without any use ranks 3090. A score a hair lower must stay under that even with an
    // almost full bonus.
    EXPECT_LT(paletteRank(89.99, 0.9999999), paletteRank(90, 0));
    // At the top, 3000 + 100 plus a bonus of nearly 40 stays near 3140, far from where a further
    // tier would begin.
    EXPECT_LT(paletteRank(100, 0.9999999), 4000.0);
}

TEST(PaletteSearchScore, FrecencyDecaysByAtenthPerDayAndSaturatesBelowOne)
{
    const int64_t now = 1'800'000'000'000;
    struct Case {
        const char* name;
        FrecencyEntry entry;
        double expected;
    };
    const double weekOld = std::pow(0.9, 7); // ~0.478 of a fresh use
    // The count is first decayed to d = count * 0.9^days, then squeezed to d / (d + 4). One fresh
    // use gives 1 / 5 = 0.2, four give 4 / 8 = 0.5. Days are fractional, so half a day already
    // decays, and a time ahead of now is treated as age 0.
    const std::vector<Case> cases{
        {"unused", {0, now}, 0.0},
        {"one fresh use", {1, now}, 0.2},
        {"four fresh uses", {4, now}, 0.5},
        {"ten fresh uses", {10, now}, 10.0 / 14.0},
        {"one use a week old", {1, now - int64_t(7 * kDayMs)}, weekOld / (weekOld + 4)},
        {"half a day old", {1, now - int64_t(kDayMs / 2)}, std::pow(0.9, 0.5) / (std::pow(0.9, 0.5) + 4)},
        {"a use from the future counts as fresh", {1, now + int64_t(kDayMs)}, 0.2},
        {"a use at 1970 is practically nothing", {3, 0}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(frecencyValue(c.entry, now), c.expected, 1e-9) << c.name;
    EXPECT_NEAR(std::pow(0.9, 7), 0.478, 5e-4);
    const double huge = frecencyValue({std::numeric_limits<uint64_t>::max(), now}, now);
    EXPECT_GT(huge, 0.99);
    // At this count adding 4 is lost in double rounding, so the value may be exactly 1.0; hence
    // "at most" instead of "less than".
    EXPECT_LE(huge, 1.0);
    // The age from the lowest int64 to now does not fit an int64, so it must not be computed by
    // plain integer subtraction. The tiny result shows that age winning over the highest count.
    EXPECT_LT(frecencyValue({std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min()}, now), 1e-9);
}

// The process-wide frecency store starts and ends each test empty.
class RegistrySearchTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frecencyStore().clear();
    }

    void TearDown() override
    {
        frecencyStore().clear();
        ShellFixture::TearDown();
    }

    void add(const char* id, const char* title, const char* category)
    {
        commands.add(QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(category));
    }

    // Writes the count and time straight into the store, so a test can choose its moment;
    // recordCommandUse() would stamp the present one. A second call for the same id replaces the
    // first.
    void use(const char* id, uint64_t count, int64_t lastUsedMs)
    {
        frecencyStore().insert(QString::fromUtf8(id), {count, lastUsedMs});
    }

    // The matches among this test's commands, in result order.
    QList<PaletteMatch> search(const QString& query, bool panelsOnly = false) const
    {
        QList<PaletteMatch> mine;
        // The registry may hold commands from elsewhere, so other ids are dropped here while the
        // order of the rest is kept.
        for (const PaletteMatch& match : CommandRegistry::instance()->search(query, panelsOnly)) {
            if (added.contains(match.id))
                mine.append(match);
        }
        return mine;
    }

    static QStringList idsOf(const QList<PaletteMatch>& matches)
    {
        QStringList ids;
        for (const PaletteMatch& match : matches)
            ids << match.id;
        return ids;
    }

    testing_support::TemporaryCommands commands;
    // Bound to the list inside commands, so it must be declared after it. Being a reference, it
    // also sees ids added later in the test.
    const QStringList& added = commands.ids();
};

TEST_F(RegistrySearchTest, ExactTitleRanksInTheTopTierWithPositionsIntoTheFullTitle)
{
    add("view.panel.watchlist", "View: Toggle Watchlist", "View");
    add("view.panel.kitchenSink", "View: Toggle Engine Diagnostics", "View");

    const QList<PaletteMatch> watch = search(QStringLiteral("watchlist"));
    ASSERT_EQ(idsOf(watch), QStringList{QStringLiteral("view.panel.watchlist")});
    EXPECT_GT(watch.first().rank, 3000.0);
    // Tier 3 contributes 3000 and the identical title 100. The store is empty, so there is no
    // bonus.
    EXPECT_DOUBLE_EQ(watch.first().rank, 3100.0);
    EXPECT_EQ(watch.first().title, QStringLiteral("View: Toggle Watchlist"));
    EXPECT_EQ(watch.first().category, QStringLiteral("View"));

    // Shifted by the length of "View: Toggle ".
    const QList<PaletteMatch> partial = search(QStringLiteral("  watch "));
    // The blanks around the query are trimmed. "View: " is 6 characters and "Toggle " 7, so the
    // first letter of "Watchlist" sits at 13 of the full title.
    ASSERT_EQ(idsOf(partial), QStringList{QStringLiteral("view.panel.watchlist")});
    EXPECT_EQ(partial.first().positions, (QList<int>{13, 14, 15, 16, 17}));

    const QList<PaletteMatch> kitchen = search(QStringLiteral("kitchen"));
    ASSERT_EQ(idsOf(kitchen), QStringList{QStringLiteral("view.panel.kitchenSink")});
    // The match comes from the id tail, whose prefix scores 90. Positions refer to the title
    // alone, so this row has nothing to highlight.
    EXPECT_DOUBLE_EQ(kitchen.first().rank, 3090.0);
    EXPECT_TRUE(kitchen.first().positions.isEmpty()) << "the title holds no letters of the query in order";

    // A typo keeps the row through the fuzzy score but loses the highlight.
    const QList<PaletteMatch> typo = search(QStringLiteral("watchlsit"));
    ASSERT_EQ(idsOf(typo), QStringList{QStringLiteral("view.panel.watchlist")});
    EXPECT_TRUE(typo.first().positions.isEmpty());
}

TEST_F(RegistrySearchTest, BlankQueriesAndLowScoresYieldNothing)
{
    add("view.panel.timeAndSales", "View: Toggle Time & Sales", "View");
    // These queries go to the registry itself, without the filter, so no command of any origin may
    // come back.
    for (const char* query : {"", "   ", "\t"})
        EXPECT_TRUE(CommandRegistry::instance()->search(QString::fromUtf8(query), false).isEmpty()) << query;
    EXPECT_TRUE(search(QStringLiteral("tape")).isEmpty()) << "45 is below the cut-off";
    EXPECT_EQ(search(QStringLiteral("sales")).size(), 1);
}

TEST_F(RegistrySearchTest, FrecencyReordersWithinATierOnlyAndPanelsOnlyKeepsPanelCommands)
{
    add("view.panel.flowMeter", "View: Toggle Flow Meter", "View");          // 96
    add("view.panel.flowTape", "View: Toggle Order Tape", "View");           // 90 through the id tail
    add("panel.dom.showOrderflow", "DOM: Show Imbalance Bands", "DOM");      // 78, tier 2
    const QString meter = QStringLiteral("view.panel.flowMeter");
    const QString tape = QStringLiteral("view.panel.flowTape");
    const QString bands = QStringLiteral("panel.dom.showOrderflow");

    // Without use the ranks are 3096, 3090 and 2078, the last one in tier 2.
    EXPECT_EQ(idsOf(search(QStringLiteral("flow"))), (QStringList{meter, tape, bands}));

    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Ten fresh uses add 40 * 10 / 14, about 28.6, which lifts 3090 to about 3118.6 and past the
    // 3096 of the unused command.
    use("view.panel.flowTape", 10, now);
    // The largest possible count earns almost the full 40 points, yet the row stays at about 2118,
    // in its own tier.
    use("panel.dom.showOrderflow", std::numeric_limits<uint64_t>::max(), now);
    const QList<PaletteMatch> used = search(QStringLiteral("flow"));
    EXPECT_EQ(idsOf(used), (QStringList{tape, meter, bands}));
    ASSERT_EQ(used.size(), 3);
    // The tolerance allows for the moment that passes between reading the clock and the search,
    // during which the use already decays a little.
    EXPECT_NEAR(used.at(0).rank - 3090.0, 40.0 * 10.0 / 14.0, 0.01) << "about 28.6";
    EXPECT_LT(used.at(2).rank, 3000.0);

    // "panel.dom.showOrderflow" drops out although its id starts with "panel.": a panel command is
    // one under "view.panel.".
    EXPECT_EQ(idsOf(search(QStringLiteral("flow"), true)), (QStringList{tape, meter}));
}

TEST_F(RegistrySearchTest, EqualRanksGoByFullTitle)
{
    // Both titles shorten to the same palette title and both ids end alike, so the scores are
    // equal. The later name is added first, so the order of adding cannot produce the expected
    // result.
    add("chart.zebraProbe", "Chart: Toggle Zebra Probe", "Chart");
    add("app.zebraProbe", "App: Toggle Zebra Probe", "App");
    const QList<PaletteMatch> matches = search(QStringLiteral("zebra probe"));
    ASSERT_EQ(matches.size(), 2);
    EXPECT_DOUBLE_EQ(matches.at(0).rank, matches.at(1).rank);
    EXPECT_EQ(idsOf(matches), (QStringList{QStringLiteral("app.zebraProbe"), QStringLiteral("chart.zebraProbe")}));
}

TEST_F(RegistrySearchTest, RecentListsAtMostEightOfTheSixteenNewestUsedIds)
{
    // 20 used commands, every third a panel; r19 is the newest.
    QStringList ids;
    for (int i = 0; i < 20; ++i) {
        // The number is padded to two digits so that the ids also sort in numeric order as text.
        const QByteArray id = (i % 3 == 0 ? QStringLiteral("view.panel.recent%1") : QStringLiteral("app.recent%1"))
                                  .arg(i, 2, 10, QLatin1Char('0'))
                                  .toUtf8();
        // All titles are the same, so a title order could not pass for the order by time.
        add(id.constData(), "App: Recent probe", "App");
        use(id.constData(), 1, 1'000'000 + i);
        // Prepending leaves the newest id at the front, the order the lists below are compared
        // with.
        ids.prepend(QString::fromUtf8(id));
    }
    // The newest time of all with a count of 0: it must be left out for its count, not its age.
    use("app.neverRan", 0, 9'000'000); // a non-object member of the file
    use("app.gone", 2, 9'000'000);     // no longer registered
    use("app.tieB", 1, 500);
    use("app.tieA", 1, 500);

    const QStringList recentIds = recentCommandIds(frecencyStore());
    ASSERT_EQ(recentIds.size(), 16);
    EXPECT_EQ(recentIds.first(), QStringLiteral("app.gone"));
    // The unregistered id takes one of the 16 places, which leaves 15 for numbers 19 down to 05.
    EXPECT_EQ(recentIds.mid(1), ids.mid(0, 15));
    EXPECT_FALSE(recentIds.contains(QStringLiteral("app.neverRan")));

    QStringList recent;
    for (const Command& command : CommandRegistry::instance()->recentCommands(false))
        recent << command.id;
    // Skipping that id costs none of the eight rows: the list goes on to the next id and runs from
    // 19 to 12.
    EXPECT_EQ(recent, ids.mid(0, 8)) << "the unregistered id is skipped";

    // Panels among the 16 newest ids only: recent18, 15, 12, 09, 06 (recent03 and 00 are older).
    recent.clear();
    for (const Command& command : CommandRegistry::instance()->recentCommands(true))
        recent << command.id;
    // Five rows, not eight: the panel filter works on the 16 ids already chosen and does not reach
    // back for older panels.
    EXPECT_EQ(recent, (QStringList{QStringLiteral("view.panel.recent18"), QStringLiteral("view.panel.recent15"),
                                   QStringLiteral("view.panel.recent12"), QStringLiteral("view.panel.recent09"),
                                   QStringLiteral("view.panel.recent06")}));

    // Equal times: the lower id first.
    frecencyStore().clear();
    // Inserted in reverse, so the expected order has to come from comparing the ids.
    use("app.tieB", 1, 500);
    use("app.tieA", 1, 500);
    EXPECT_EQ(recentCommandIds(frecencyStore()), (QStringList{QStringLiteral("app.tieA"), QStringLiteral("app.tieB")}));
}

TEST_F(RegistrySearchTest, BrowseOrderIsCategoryThenTitleAndIgnoresFrecency)
{
    add("view.panel.browseB", "View: Toggle Browse B", "View");
    add("view.panel.browseA", "View: Toggle Browse A", "View");
    add("app.browseZ", "App: Browse Z", "App");
    // Fifty fresh uses would pull Browse B to the front if browsing looked at frecency.
    use("view.panel.browseB", 50, QDateTime::currentMSecsSinceEpoch());

    const auto mine = [this](const QList<Command>& list) {
        QStringList ids;
        for (const Command& command : list) {
            if (added.contains(command.id))
                ids << command.id;
        }
        return ids;
    };
    CommandRegistry* registry = CommandRegistry::instance();
    // "App" comes before "View" although its command was added last, and within "View" the title
    // decides.
    EXPECT_EQ(mine(registry->browseCommands(false)),
              (QStringList{QStringLiteral("app.browseZ"), QStringLiteral("view.panel.browseA"),
                           QStringLiteral("view.panel.browseB")}));
    const QList<Command> panels = registry->browseCommands(true);
    // Checked over the whole list, not just this test's commands. An empty list would pass here,
    // which the comparison below rules out.
    EXPECT_TRUE(std::all_of(panels.cbegin(), panels.cend(), [](const Command& command) {
        return command.id.startsWith(QStringLiteral("view.panel."));
    }));
    EXPECT_EQ(mine(panels), (QStringList{QStringLiteral("view.panel.browseA"), QStringLiteral("view.panel.browseB")}));
}

// Starts each test with an empty store and no frecency file. A file left by one test is removed by
// the next set-up, not by the teardown.
class FrecencyFileTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frecencyStore().clear();
        QFile::remove(frecencyFilePath());
    }
    void TearDown() override
    {
        frecencyStore().clear();
        ShellFixture::TearDown();
    }
    // Returns the raw bytes so that a test can compare the layout exactly; a missing file gives an
    // empty array.
    static QByteArray fileBytes()
    {
        QFile file(frecencyFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file object closes when the helper returns, so the bytes are in place before a load
    // reads them. A failed ASSERT leaves this helper only, not the test that called it.
    static void writeFile(const QByteArray& bytes)
    {
        QFile file(frecencyFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(FrecencyFileTest, FileHoldsSortedCommandsAndAnIntegerVersion)
{
    // Listed against the alphabet, so the sorting seen in the file must come from the save. The
    // long time stamp exceeds 32 bits and has to come out as a plain integer, without an exponent.
    const FrecencyStore store{{QStringLiteral("view.panel.watchlist"), {3, 1700000000123}},
                              {QStringLiteral("app.about"), {1, 5}}};
    saveCommandFrecency(store);
    const QByteArray expected = "{\n"
                                "    \"commands\": {\n"
                                "        \"app.about\": {\n"
                                "            \"count\": 1,\n"
                                "            \"lastUsedMs\": 5\n"
                                "        },\n"
                                "        \"view.panel.watchlist\": {\n"
                                "            \"count\": 3,\n"
                                "            \"lastUsedMs\": 1700000000123\n"
                                "        }\n"
                                "    },\n"
                                "    \"version\": 1\n"
                                "}\n";
    EXPECT_EQ(fileBytes(), expected);

    FrecencyStore loaded;
    loadCommandFrecency(loaded);
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.value(QStringLiteral("view.panel.watchlist")).lastUsedMs, 1700000000123);
}

TEST_F(FrecencyFileTest, BadInputLoadsWhatItCanAndKeepsNonObjectMembersAtZero)
{
    struct Case {
        const char* name;
        const char* file;
        std::optional<FrecencyEntry> expected; // of "a.x"; nullopt: the store stays empty
    };
    // Input broken at the top level empties the store; a broken member keeps its key with zeros.
    // Numbers are clamped: -3 becomes 0 and 1e300 the type's maximum, since converting an
    // out-of-range double to an integer is undefined in C++. A number written as text is not
    // parsed and counts as 0.
    const std::vector<Case> cases{
        {"not JSON", "not json at all", std::nullopt},
        {"an array", "[{\"commands\": {}}]", std::nullopt},
        {"commands missing", "{\"version\": 1}", std::nullopt},
        {"commands not an object", "{\"commands\": [1, 2], \"version\": 1}", std::nullopt},
        {"member not an object", "{\"commands\": {\"a.x\": 7}}", FrecencyEntry{0, 0}},
        {"negative", "{\"commands\": {\"a.x\": {\"count\": -3, \"lastUsedMs\": -1e300}}}",
         FrecencyEntry{0, 0}},
        {"huge", "{\"commands\": {\"a.x\": {\"count\": 1e300, \"lastUsedMs\": 1e300}}}",
         FrecencyEntry{std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::max()}},
        {"text numbers", "{\"commands\": {\"a.x\": {\"count\": \"5\", \"lastUsedMs\": null}}}", FrecencyEntry{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        // The stale entry shows that loading replaces the store's content, even when the file
        // yields nothing.
        FrecencyStore store{{QStringLiteral("stale"), {1, 1}}};
        loadCommandFrecency(store);
        if (!c.expected) {
            EXPECT_TRUE(store.isEmpty());
            continue;
        }
        ASSERT_EQ(store.size(), 1);
        EXPECT_EQ(store.value(QStringLiteral("a.x")).count, c.expected->count);
        EXPECT_EQ(store.value(QStringLiteral("a.x")).lastUsedMs, c.expected->lastUsedMs);
    }

    // A non-object member stays in the file at the next save, and outside Recent.
    writeFile("{\"commands\": {\"a.x\": 7, \"b.y\": {\"count\": 2, \"lastUsedMs\": 40}}}");
    // This time the shared store is loaded, because recordCommandUse() and the flush work on that
    // one.
    loadCommandFrecency(frecencyStore());
    recordCommandUse(QStringLiteral("c.z"));
    // The use has to be on disk before the file is read back.
    flushCommandFrecency();
    const QJsonObject commands =
        QJsonDocument::fromJson(fileBytes()).object().value(QStringLiteral("commands")).toObject();
    EXPECT_EQ(commands.keys(), (QStringList{QStringLiteral("a.x"), QStringLiteral("b.y"), QStringLiteral("c.z")}));
    // The default of -1 tells a missing count from a stored 0. The member that was the bare number
    // 7 is now an object with count 0.
    EXPECT_EQ(commands.value(QStringLiteral("a.x")).toObject().value(QStringLiteral("count")).toDouble(-1), 0.0);
    EXPECT_EQ(commands.value(QStringLiteral("c.z")).toObject().value(QStringLiteral("count")).toDouble(), 1.0);
    // "c.z" was used just now and "b.y" at time 40, so it comes first; "a.x" has no uses and is
    // left out.
    EXPECT_EQ(recentCommandIds(frecencyStore()), (QStringList{QStringLiteral("c.z"), QStringLiteral("b.y")}));
}

} // namespace
} // namespace veltrane
