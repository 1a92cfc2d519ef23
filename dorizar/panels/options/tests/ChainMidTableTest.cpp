// The strategy builder's chain mids: scaling an ETF chain into futures points, snapping
// legs to listed strikes, the pricing banner's states, staleness, and the live mids of
// submitted legs that the order wiring marks resting orders with.
#include "panels/options/ChainMidTable.h"

#include "charts/SessionTemplates.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// Reuses an application that already runs, because Qt allows one per process. QCoreApplication
// keeps a reference to argc and the argv pointers, so all of them are static and outlive the call.
QCoreApplication& chainMidTestApp()
{
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_options_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// 15:00 UTC three days before the chain's first expiry, which is where the 3 DTE of the banners
// comes from.
const int64_t kMidNowMs = QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();

double spyCallBid(int strike) { return std::max(0.05, 590.0 - strike) * 0.5 + 1.0; }
double spyPutBid(int strike) { return std::max(0.05, strike - 575.0) * 0.5 + 1.0; }

// SPY 570..595, a dollar apart, 582.5, priced 8 s before now.
QJsonObject spyChain(int selected = 0, int zeroCallBidAt = 0, double price = 582.5)
{
    QJsonArray entries;
    for (int strike = 570; strike <= 595; ++strike) {
        entries.append(QJsonObject{{"strike", strike},
                                   {"call_bid", strike == zeroCallBidAt ? 0.0 : spyCallBid(strike)},
                                   {"call_ask", spyCallBid(strike) + 0.1},
                                   {"put_bid", spyPutBid(strike)},
                                   {"put_ask", spyPutBid(strike) + 0.1},
                                   {"call_iv", 18.0},
                                   {"put_iv", 19.0}});
    }
    // selected_expiry is an index into the two dates, so 1 picks the January one and anything past
    // 1 names no expiry.
    return {{"underlying", "SPY"},
            {"underlying_price", price},
            {"expiries", QJsonArray{"2026-12-18", "2027-01-15"}},
            {"selected_expiry", selected},
            {"last_updated_ms", qint64(kMidNowMs - 8000)},
            {"entries", entries}};
}

// Tests file first and build after, since build is what turns the stored chain into rows. A failed
// ASSERT here ends this helper, not the test that called it.
void fileChain(const QJsonObject& chain)
{
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(chain.value("underlying").toString(),
                                                             QJsonDocument(chain).toJson(QJsonDocument::Compact)));
}

StrategyLeg leg(const char* type, const char* side, double strike, int qty = 1)
{
    return StrategyLeg{QString::fromLatin1(type), QString::fromLatin1(side), strike, 0.0, qty, 0.0};
}

// Two puts below the centre and two calls above, in rising strike order: centre 5825 and width 10
// give 5805, 5815, 5835 and 5845.
std::vector<StrategyLeg> ironCondor(double c, double w)
{
    return {leg("Put", "Long", c - 2 * w), leg("Put", "Short", c - w), leg("Call", "Short", c + w),
            leg("Call", "Long", c + 2 * w)};
}

// The snapshot store is one shared instance, so it is emptied before and after each test to keep a
// filed chain from leaking into the next. The constructor makes sure a Qt application exists
// before SetUp runs, and gtest builds a new fixture, hence a new table, per test.
class ChainMidTableTest : public ::testing::Test {
protected:
    ChainMidTableTest() { chainMidTestApp(); }
    void SetUp() override { SnapshotStore::instance().clear(); }
    void TearDown() override { SnapshotStore::instance().clear(); }

    ChainMidTable table;
};

// Case does not matter and micros such as mes are mapped too, but a contract code such as ESZ5 is
// not cut to its root: it comes back unchanged, as does an unknown symbol.
TEST(OptionsUnderlyingTest, FuturesAndIndexRootsMapToTheirEtfs)
{
    const struct {
        const char* symbol;
        const char* underlying;
    } cases[] = {{"mes", "SPY"}, {"ESZ5", "ESZ5"}, {"spy", "SPY"}, {"NQ", "QQQ"}, {"m2k", "IWM"},
                 {"YM", "DIA"},  {"CL", "USO"},    {"ZN", "IEF"},  {"XYZ", "XYZ"}};
    for (const auto& c : cases)
        EXPECT_EQ(optionsUnderlyingFor(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.underlying)) << c.symbol;
}

struct SnapCase {
    const char* name;
    double width;
    std::vector<double> snapped;
    std::vector<double> listed;
    bool conflict;
    QString banner;
    bool submit;
};

TEST_F(ChainMidTableTest, IronCondorLegsSnapToScaledListedStrikes)
{
    fileChain(spyChain());
    // The scale is 5825 / 582.5 = 10, so row 12, the 582 strike, lands on 5820 and its call mid is
    // 10 * (5.0 + 5.1) / 2 = 50.5.
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    ASSERT_TRUE(table.chainLoaded());
    ASSERT_EQ(table.rows().size(), 26);
    EXPECT_DOUBLE_EQ(table.rows().at(12).scaledStrike, 5820.0);
    EXPECT_DOUBLE_EQ(table.rows().at(12).callMid, 10.0 * (2 * spyCallBid(582) + 0.1) / 2.0);
    EXPECT_EQ(table.expiryStamp(), QDateTime(QDate(2026, 12, 18), QTime(20, 0), Qt::UTC).toSecsSinceEpoch());

    // Width 1 asks for 5823, 5824, 5826 and 5827, so both puts fall on 5820 and both calls on
    // 5830. Width 10 asks for strikes halfway between two rows, and 5805 goes down to 5800.
    const std::vector<SnapCase> cases = {
        {"width below the spacing", 1, {5820, 5820, 5830, 5830}, {582, 582, 583, 583}, true,
         QStringLiteral("PRICING: LIVE CHAIN MID · SPY · 3 DTE · 8s — width below listed strike spacing · Submit "
                        "disabled"),
         false},
        {"ties go to the lower row", 10, {5800, 5810, 5830, 5840}, {580, 581, 583, 584}, false,
         QStringLiteral("PRICING: LIVE CHAIN MID · SPY · 3 DTE · 8s"), true},
    };
    for (const SnapCase& c : cases) {
        // Built anew per case because priceLegs overwrites the strikes with the snapped ones.
        std::vector<StrategyLeg> legs = ironCondor(5825, c.width);
        table.priceLegs(legs, 5825.0, 30, 20.0);
        ASSERT_TRUE(table.livePricing()) << c.name;
        for (std::size_t i = 0; i < legs.size(); ++i) {
            EXPECT_DOUBLE_EQ(legs[i].strike, c.snapped[i]) << c.name << " leg " << i;
            EXPECT_DOUBLE_EQ(legs[i].listedStrike, c.listed[i]) << c.name << " leg " << i;
            EXPECT_GT(legs[i].premium, 0.0) << c.name;
        }
        EXPECT_EQ(table.sameStrikeConflict(), c.conflict) << c.name;
        const PricingBanner banner = table.banner(QStringLiteral("ES"), legs, kMidNowMs);
        EXPECT_EQ(banner.text, c.banner) << c.name;
        EXPECT_EQ(banner.submitEnabled, c.submit) << c.name;
        EXPECT_FALSE(banner.ivEnabled) << c.name;
    }

    // A straddle's call and put at one strike are no conflict.
    std::vector<StrategyLeg> straddle{leg("Call", "Long", 5825), leg("Put", "Long", 5825)};
    // Both legs snap to 5820, yet a call and a put sharing a strike stay two different contracts.
    table.priceLegs(straddle, 5825.0, 30, 20.0);
    EXPECT_FALSE(table.sameStrikeConflict());
}

TEST_F(ChainMidTableTest, ALegWithoutABidPricesEverythingTheoretically)
{
    // Only the 582 call loses its bid; the short leg at 583 still has one, but a single unpriced
    // leg moves the whole strategy to theoretical prices.
    fileChain(spyChain(0, 582));
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    std::vector<StrategyLeg> legs{leg("Call", "Long", 5820), leg("Call", "Short", 5830)};
    table.priceLegs(legs, 5825.0, 30, 20.0);
    EXPECT_FALSE(table.livePricing());
    EXPECT_DOUBLE_EQ(legs[0].strike, 5820.0) << "not snapped";
    EXPECT_EQ(legs[0].listedStrike, 0.0);
    const PricingBanner banner = table.banner(QStringLiteral("ES"), legs, kMidNowMs);
    EXPECT_EQ(banner.text, QStringLiteral("PRICING: THEO — no live options chain · Black-Scholes at the IV input · "
                                          "Submit disabled"));
    EXPECT_FALSE(banner.submitEnabled);
    EXPECT_TRUE(banner.ivEnabled);
}

TEST(ChainMidTheoTest, BlackScholesAtTheIvInput)
{
    ChainMidTable empty;
    struct TheoCase {
        const char* name;
        StrategyLeg leg;
        double spot;
        int dte;
        std::optional<double> iv;
        double premium;
    };
    // The call exceeds the put by 0.4101, which matches put-call parity as 100 * (1 - exp(-0.05 *
    // 30 / 365)): the figures carry a 5 percent rate over a 365-day year. A zero spot or strike
    // must give 0, as the formula's log(spot / strike) has no value there.
    const std::vector<TheoCase> cases = {
        {"at the money call", leg("Call", "Long", 100), 100, 30, 20.0, 2.4933768194037285},
        {"at the money put", leg("Put", "Long", 100), 100, 30, 20.0, 2.0832611958241642},
        {"no IV input reads 20", leg("Call", "Long", 100), 100, 30, std::nullopt, 2.4933768194037285},
        {"no spot", leg("Call", "Long", 100), 0, 30, 20.0, 0.0},
        {"no strike", leg("Put", "Long", 0), 100, 30, 20.0, 0.0},
    };
    for (const TheoCase& c : cases) {
        std::vector<StrategyLeg> legs{c.leg};
        empty.priceLegs(legs, c.spot, c.dte, c.iv);
        EXPECT_NEAR(legs[0].premium, c.premium, 1e-9) << c.name;
    }
    EXPECT_DOUBLE_EQ(normalCdf(0.0), 0.5);
    EXPECT_NEAR(normalCdf(1.96), 0.9750021048517795, 1e-12);
}

TEST_F(ChainMidTableTest, StalenessCapAndClockAheadStamps)
{
    fileChain(spyChain());
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    std::vector<StrategyLeg> legs = ironCondor(5825, 10);
    table.priceLegs(legs, 5825.0, 30, 20.0);
    // Age counts from the stamp, 8 s before now. Exactly 300,000 ms is still fresh and one more is
    // stale; the banner drops the fraction and says 300s.
    const int64_t asOf = kMidNowMs - 8000;
    EXPECT_FALSE(table.isChainStale(asOf + 300000));
    EXPECT_TRUE(table.isChainStale(asOf + 300001));
    const PricingBanner stale = table.banner(QStringLiteral("ES"), legs, asOf + 300001);
    EXPECT_EQ(stale.text, QStringLiteral("PRICING: STALE CHAIN · SPY · 3 DTE · 300s — Submit disabled"));
    EXPECT_EQ(stale.style, QStringLiteral("color:#EF4444; font-size:9pt; font-weight:600;"));
    EXPECT_FALSE(stale.submitEnabled);

    // A stamp from the future counts from the build, so the chain still goes stale.
    QJsonObject ahead = spyChain();
    ahead.insert("last_updated_ms", QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    fileChain(ahead);
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    // Measured against the year 2100 the age would stay negative and not pass the cap for decades.
    EXPECT_EQ(table.asOfMs(), kMidNowMs);
    EXPECT_TRUE(table.isChainStale(kMidNowMs + 300001));

    // Without a stamp there is no age suffix and the clock starts at the build.
    QJsonObject unstamped = spyChain();
    unstamped.remove("last_updated_ms");
    fileChain(unstamped);
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    table.priceLegs(legs, 5825.0, 30, 20.0);
    EXPECT_FALSE(table.asOfKnown());
    // Five seconds have passed since the build, yet no age is shown, because it would not be the
    // age of the quotes.
    EXPECT_EQ(table.banner(QStringLiteral("ES"), legs, kMidNowMs + 5000).text,
              QStringLiteral("PRICING: LIVE CHAIN MID · SPY · 3 DTE"));
    // After the close on the expiry day the DTE goes.
    const int64_t afterClose = QDateTime(QDate(2026, 12, 18), QTime(20, 0, 1), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(table.banner(QStringLiteral("ES"), legs, afterClose).text,
              QStringLiteral("PRICING: STALE CHAIN · SPY — Submit disabled"));
}

TEST_F(ChainMidTableTest, NoScaleRetriesAtMostSixBuildsInARow)
{
    fileChain(spyChain());
    // A spot of 0 gives no scale, so the table stays empty and asks to be rebuilt; the good build
    // below clears the request and its count.
    table.build(QStringLiteral("ES"), 0.0, kMidNowMs);
    EXPECT_TRUE(table.rows().isEmpty());
    EXPECT_TRUE(table.rescalePending()) << "no spot yet";
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    EXPECT_EQ(table.rows().size(), 26);
    EXPECT_FALSE(table.rescalePending());
    EXPECT_EQ(table.rescaleAttempts(), 0);

    // Now the chain's own price is missing. The first five failed builds ask for another try, the
    // sixth ends the asking, and the seventh shows that it stays off.
    fileChain(spyChain(0, 0, 0.0));
    std::vector<bool> pending;
    for (int build = 0; build < 7; ++build) {
        table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
        pending.push_back(table.rescalePending());
    }
    EXPECT_EQ(pending, (std::vector<bool>{true, true, true, true, true, false, false}));
    EXPECT_FALSE(table.chainLoaded());

    // Traded directly, the chain needs no scale.
    table.build(QStringLiteral("spy"), 0.0, kMidNowMs);
    EXPECT_EQ(table.rows().size(), 26);
    EXPECT_DOUBLE_EQ(table.rows().first().scaledStrike, 570.0);
}

TEST_F(ChainMidTableTest, LiveMidsOfSubmittedLegsAndWhatRefusesThem)
{
    fileChain(spyChain());
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    std::vector<StrategyLeg> legs{leg("Call", "Long", 5825, 2), leg("Call", "Short", 5835, 2)};
    table.priceLegs(legs, 5825.0, 30, 20.0);
    ASSERT_TRUE(table.livePricing());
    EXPECT_FALSE(table.submitWouldMixExpiries(QStringLiteral("ES"), legs));
    // Each leg is stored with its SPY strike and expiry stamp, which tie it to a row of a later
    // chain and let a chain of another expiry be refused.
    for (const StrategyLeg& l : legs)
        table.rememberLeg(strategyLegSymbol(QStringLiteral("ES"), l),
                          SubmittedLeg{QStringLiteral("ES"), l.type == "Call", l.listedStrike, table.expiryStamp()});
    EXPECT_EQ(strategyLegSymbol(QStringLiteral("ES"), legs[0]), QStringLiteral("ES_CALL_5820.0"));
    const double m582 = 10.0 * (2 * spyCallBid(582) + 0.1) / 2.0;
    // Looked up in lower case, although the leg was stored as ES_CALL_5820.0.
    const QString key = QStringLiteral("es_call_5820.0");
    EXPECT_DOUBLE_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), m582);
    EXPECT_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs - 8000 + 300001), 0.0) << "stale";
    EXPECT_EQ(table.liveChainMid(QStringLiteral("ES_PUT_5820.0"), QStringLiteral("ES"), kMidNowMs), 0.0);

    // Another symbol, then back on the same expiry.
    table.resetForSymbol();
    // Remembered legs outlive the reset: the ES leg has no mid while NQ is followed and gets it
    // back once ES is built again.
    table.build(QStringLiteral("NQ"), 21000.0, kMidNowMs);
    EXPECT_EQ(table.liveChainMid(key, QStringLiteral("NQ"), kMidNowMs), 0.0);
    table.resetForSymbol();
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    EXPECT_DOUBLE_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), m582);

    // A chain of another expiry: the legs' mids go, and submitting the same keys would mix.
    fileChain(spyChain(1));
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    EXPECT_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), 0.0);
    table.priceLegs(legs, 5825.0, 30, 20.0);
    EXPECT_TRUE(table.submitWouldMixExpiries(QStringLiteral("ES"), legs));
    const PricingBanner mixed = table.banner(QStringLiteral("ES"), legs, kMidNowMs);
    EXPECT_FALSE(mixed.submitEnabled);
    EXPECT_EQ(mixed.tooltip, QStringLiteral("The chain has no expiry, or a leg of this strike is still working under "
                                            "another expiry — submitting would mix them."));

    // No expiry at all: nothing to stamp the legs with.
    QJsonObject noExpiry = spyChain(7);
    // Index 7 lies beyond the two dates, so the stamp is 0, and with it both the submit and the
    // mid are refused.
    fileChain(noExpiry);
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    EXPECT_EQ(table.expiryStamp(), 0);
    EXPECT_TRUE(table.submitWouldMixExpiries(QStringLiteral("ES"), legs));
    EXPECT_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), 0.0);

    fileChain(spyChain());
    table.build(QStringLiteral("ES"), 5825.0, kMidNowMs);
    EXPECT_DOUBLE_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), m582);
    // Forgetting ignores case as well and drops one of the two legs; the short 5830 call stays.
    table.forgetLeg(key);
    EXPECT_EQ(table.liveChainMid(key, QStringLiteral("ES"), kMidNowMs), 0.0);
    EXPECT_EQ(table.legTable().size(), 1);
}

} // namespace
} // namespace veltrane
