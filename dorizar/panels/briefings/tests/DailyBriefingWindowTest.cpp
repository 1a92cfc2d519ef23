#include "BriefingsTestSupport.h"

#include "panels/briefings/DailyBriefingWindow.h"

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QScopeGuard>
#include <QSet>

#include <vector>

namespace veltrane {
namespace {

using briefings_test::bar;
using briefings_test::body;

// The panel's clock, pinned for the length of a test.
class PinnedClock {
public:
    explicit PinnedClock(int64_t ms)
    {
        now = ms;
        dense::setClockSource([] { return now; });
    }
    ~PinnedClock() { dense::setClockSource(nullptr); }
    static inline int64_t now = 0;
};

class DailyBriefingTest : public briefings_test::BriefingsFixture {
protected:
    std::unique_ptr<DailyBriefingWindow> briefing(EngineHandle* handle = nullptr)
    {
        return std::make_unique<DailyBriefingWindow>(handle);
    }

    void setSeries(const char* label, std::initializer_list<double> closes)
    {
        std::vector<EngineBar> bars;
        int64_t t = 1'800'000'000;
        for (double close : closes)
            bars.push_back(bar(t += 60, close, close, close));
        engine.ingestBars(fnv1a64(QString::fromLatin1(label)), bars);
    }

    const BriefingMacroTile* tile(const DailyBriefingWindow& window, const QString& label)
    {
        for (const BriefingMacroTile& t : window.macroTiles()) {
            if (t.label == label)
                return &t;
        }
        return nullptr;
    }

    EngineHandle engine;
    PinnedClock clock{1'800'000'000'000};
};

TEST_F(DailyBriefingTest, MacroTilesFlashOnlyWhenAValueChanges)
{
    setSeries("DXY", {100, 104});
    setSeries("VIX", {0, 15});
    const auto window = briefing(&engine);
    const BriefingMacroTile* dxy = tile(*window, "DXY");
    ASSERT_NE(dxy, nullptr);
    EXPECT_DOUBLE_EQ(dxy->value, 104);
    EXPECT_NEAR(dxy->changePct, 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(tile(*window, "VIX")->changePct, 0.0) << "a first close of 0 gives no change";
    EXPECT_EQ(window->flashUntil("DXY"), 0) << "a first reading never flashes";

    setSeries("DXY", {100, 104 + 1e-10});
    window->onTick();
    EXPECT_EQ(window->flashUntil("DXY"), 0) << "a change of 1e-9 or less does not flash";
    EXPECT_FALSE(window->flashRunning());

    setSeries("DXY", {100, 105});
    setSeries("VIX", {14, 13});
    window->onTick();
    EXPECT_EQ(window->flashUntil("DXY"), PinnedClock::now + 120);
    EXPECT_EQ(window->flashDirection("DXY"), 1);
    EXPECT_EQ(window->flashDirection("VIX"), -1);
    EXPECT_TRUE(window->flashRunning());

    PinnedClock::now += 121;
    window->onFlashTick();
    EXPECT_FALSE(window->flashRunning()) << "the flash timer stops once every flash is over";
}

TEST_F(DailyBriefingTest, WithoutAnEngineThereAreNoTiles)
{
    setSeries("GLD", {2000, 2010});
    EXPECT_TRUE(briefing()->macroTiles().empty());
}

QJsonObject mover(const QString& symbol, double gap, double rvol = 1.0)
{
    return {{"symbol", symbol}, {"gap_pct", gap}, {"rvol", rvol}};
}

TEST_F(DailyBriefingTest, GappersAreTaggedAndTheFiveLargestKept)
{
    const auto window = briefing();
    window->onGappersFetched(body({{"rows", QJsonArray{mover("UP", 0.02), mover("DN", -0.02), mover("VOL", 0.019, 3.0),
                                                       mover("MOV", 0.01, 2.99), mover("BIG", -0.09), mover("", 0.5),
                                                       mover("SMALL", 0.001)}}}));
    ASSERT_EQ(window->gappers().size(), 5u);
    QHash<QString, QString> tags;
    for (const BriefingGapper& g : window->gappers())
        tags.insert(g.symbol, g.tag);
    EXPECT_EQ(window->gappers().front().symbol, QStringLiteral("BIG"));
    EXPECT_NEAR(window->gappers().front().gapPct, -9.0, 1e-9);
    EXPECT_EQ(tags.value("UP"), QStringLiteral("Gap Up"));
    EXPECT_EQ(tags.value("DN"), QStringLiteral("Gap Dn"));
    EXPECT_EQ(tags.value("VOL"), QStringLiteral("Unusual Vol"));
    EXPECT_EQ(tags.value("MOV"), QStringLiteral("Mover"));
    EXPECT_FALSE(tags.contains("SMALL"));
    EXPECT_GT(window->lastOkMs(), 0);

    window->onGappersFetched(body({{"rows", QJsonArray{}}}));
    EXPECT_EQ(window->gappers().size(), 5u) << "an empty array keeps the rows";
    for (const QByteArray& bad : briefings_test::badBodies()) {
        window->onGappersFetched(bad);
        EXPECT_EQ(window->gappersError(), QStringLiteral("bad json"));
    }
    EXPECT_EQ(window->gappers().size(), 5u);
    window->onGappersFetched(body({{"rows", QJsonArray{mover("", 0.5)}}}));
    EXPECT_TRUE(window->gappersError().isEmpty());
    EXPECT_TRUE(window->gappers().empty()) << "rows that are all skipped empty the list";
}

TEST_F(DailyBriefingTest, EarningsSortSoonestFirstAndLeaveOutReportsAlreadyOut)
{
    const auto window = briefing();
    const QJsonArray entries{
        QJsonObject{{"symbol", "LATER"}, {"days_to_report", 3}, {"time_of_day", "AFTERCLOSE"}, {"eps_estimate", 0.25}},
        QJsonObject{{"symbol", "PAST"}, {"days_to_report", -2}, {"time_of_day", "BEFOREOPEN"}, {"eps_estimate", 9}},
        QJsonObject{{"symbol", "TODAY"}, {"days_to_report", 0}, {"time_of_day", "beforeopen"},
                    {"eps_estimate", QJsonValue()}},
        QJsonObject{{"symbol", ""}, {"days_to_report", 0}},
        QJsonObject{{"symbol", "BMO"}, {"days_to_report", 1}, {"time_of_day", "BEFOREOPEN"}, {"eps_estimate", 2}},
    };
    window->onEarningsFetched(body({{"entries", entries}}));
    QStringList rows;
    for (const BriefingEarning& e : window->earnings())
        rows << QStringLiteral("%1 %2 %3").arg(e.symbol, e.when, e.estimate);
    EXPECT_EQ(rows, (QStringList{"TODAY — est —", "BMO BMO est 2.00", "LATER AMC est 0.25"}));
}

// The earnings column's estimates read in the language shown, a missing one as its dash.
TEST_F(DailyBriefingTest, EarningsEstimatesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* missing;
        const char* given;
    } cases[] = {{"de", "Sch. —", "Sch. 2.00"}, {"ja", "予想 —", "予想 2.00"}, {"ar", "تقدير —", "تقدير 2.00"}};
    const auto window = briefing();
    const QJsonArray entries{
        QJsonObject{{"symbol", "TODAY"}, {"days_to_report", 0}, {"time_of_day", "BEFOREOPEN"}, {"eps_estimate", QJsonValue()}},
        QJsonObject{{"symbol", "BMO"}, {"days_to_report", 1}, {"time_of_day", "BEFOREOPEN"}, {"eps_estimate", 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        window->onEarningsFetched(body({{"entries", entries}}));
        ASSERT_EQ(window->earnings().size(), 2u);
        EXPECT_EQ(window->earnings()[0].estimate, QString::fromUtf8(c.missing));
        EXPECT_EQ(window->earnings()[1].estimate, QString::fromUtf8(c.given));
    }
}

// A count that is not a number is no date: the entry sorts after every dated one, never as
// a report due today.
TEST_F(DailyBriefingTest, EarningsWithoutANumericDayCountSortAfterTheDatedOnes)
{
    struct Case {
        const char* name;
        QJsonObject entry;
    };
    const std::vector<Case> cases = {
        {"null", QJsonObject{{"symbol", "ODD"}, {"days_to_report", QJsonValue()}, {"eps_estimate", 1.5}}},
        {"missing", QJsonObject{{"symbol", "ODD"}, {"eps_estimate", 1.5}}},
        {"text", QJsonObject{{"symbol", "ODD"}, {"days_to_report", "0"}, {"eps_estimate", 1.5}}},
        {"bool", QJsonObject{{"symbol", "ODD"}, {"days_to_report", false}, {"eps_estimate", 1.5}}},
        {"object", QJsonObject{{"symbol", "ODD"}, {"days_to_report", QJsonObject{}}, {"eps_estimate", 1.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = briefing();
        const QJsonArray entries{
            c.entry,
            QJsonObject{{"symbol", "LATER"}, {"days_to_report", 4}, {"eps_estimate", 0.25}},
            QJsonObject{{"symbol", "TODAY"}, {"days_to_report", 0}, {"eps_estimate", 2}},
        };
        window->onEarningsFetched(body({{"entries", entries}}));
        QStringList symbols;
        for (const BriefingEarning& e : window->earnings())
            symbols << e.symbol;
        EXPECT_EQ(symbols, (QStringList{"TODAY", "LATER", "ODD"}));
    }
}

TEST_F(DailyBriefingTest, EconEventsAreHighFirstThenMediumUpToSix)
{
    const auto window = briefing();
    const auto event = [](const QString& name, const QString& impact) {
        return QJsonObject{{"time", "08:30"}, {"event", name}, {"impact", impact}};
    };
    QJsonArray eight;
    eight.append(event("Med first", "medium"));
    for (int i = 0; i < 8; ++i)
        eight.append(event(QStringLiteral("High %1").arg(i), "high"));
    window->onEconFetched(body({{"events", eight}}));
    ASSERT_EQ(window->econEvents().size(), 6u);
    EXPECT_EQ(window->econEvents().front().event, QStringLiteral("High 0"));
    EXPECT_EQ(window->econEvents().back().event, QStringLiteral("High 5"));

    window->onEconFetched(body({{"events", QJsonArray{event("Capital", "High"), event("Claims", "medium"),
                                                      event("", "high"), event("Low one", "low")}}}));
    ASSERT_EQ(window->econEvents().size(), 2u);
    EXPECT_EQ(window->econEvents()[0].impact, QStringLiteral("High"));
    EXPECT_EQ(window->econEvents()[1].event, QStringLiteral("Claims"));
    EXPECT_EQ(window->econEvents()[1].impact, QStringLiteral("Med"));
}

testing_support::PaintRecord paintOf(QWidget& widget)
{
    return testing_support::recordPaint(widget.size(), [&](QPainter& p, const QRect&) { widget.render(&p); });
}

TEST_F(DailyBriefingTest, WithoutDataTheHeaderWaitsEvenAfterAFailure)
{
    const auto window = briefing();
    window->onGappersFetched("not json");
    window->resize(820, 540);
    const testing_support::PaintRecord page = paintOf(*window);
    ASSERT_NE(page.find(QStringLiteral("Awaiting feeds...")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("Awaiting feeds..."))->pen, uiPalette().textMuted);
    EXPECT_TRUE(page.has(QStringLiteral("Awaiting morning feeds...")));
    EXPECT_FALSE(page.has(QStringLiteral("TOP GAPPERS")));
}

TEST_F(DailyBriefingTest, TilesAndColumnsShowWithTheFeedStatus)
{
    setSeries("10Y", {4.2, 4.221});
    const auto window = briefing(&engine);
    window->resize(820, 540);
    const QString today = localizedDate(QDate::currentDate(), QStringLiteral("ddd MMM d"));
    testing_support::PaintRecord page = paintOf(*window);
    EXPECT_TRUE(page.has(QStringLiteral("LIVE  ") + today)) << "tiles and no feed answer yet: live without an age";
    EXPECT_TRUE(page.has(QStringLiteral("4.221%")));
    EXPECT_TRUE(page.has(QStringLiteral("+0.50%")));
    EXPECT_TRUE(page.has(QStringLiteral("No movers")));
    EXPECT_TRUE(page.has(QStringLiteral("None today")));
    EXPECT_TRUE(page.has(QStringLiteral("None scheduled")));

    window->onGappersFetched(body({{"rows", QJsonArray{mover("NVDA", 0.031)}}}));
    window->onEarningsFetched("[]");
    page = paintOf(*window);
    ASSERT_NE(page.find(QStringLiteral("STALE  ") + today), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("STALE  ") + today)->pen, uiPalette().statusWarn);
    ASSERT_NE(page.find(QStringLiteral("+3.10%")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("+3.10%"))->pen, uiPalette().positive);
    ASSERT_NE(page.find(QStringLiteral("Gap Up")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("Gap Up"))->pen, uiPalette().magenta);
}

TEST_F(DailyBriefingTest, TheStandinFeedsFillAllThreeColumns)
{
    startBackend();
    setSeries("WTI", {70, 71.5});
    const auto window = briefing(&engine);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window->gappers().empty() && !window->earnings().empty() && !window->econEvents().empty(); },
        8000));
    EXPECT_TRUE(window->gappersError().isEmpty());
    EXPECT_TRUE(window->earningsError().isEmpty());
    EXPECT_TRUE(window->econError().isEmpty());
    EXPECT_EQ(requestsOf("/api/panels/market-movers").size(), 1);
    EXPECT_EQ(requestsOf("/api/panels/earnings-calendar").size(), 1);
    EXPECT_EQ(requestsOf("/api/calendar").size(), 1);

    window->resize(900, 600);
    const QImage image = window->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 90; y < 180; y += 2)
        for (int x = 10; x < 890; x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4) << "the columns carry rows";
}

} // namespace
} // namespace veltrane
