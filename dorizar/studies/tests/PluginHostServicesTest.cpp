/*
 * Calls the host functions a plug-in gets through its sink and checks what they serve, cap and
 * refuse. A test publishes books, prints or gamma rows to the process-wide StudyMarketFeed, names
 * the thread's symbol through the study note, and asks through the fixture's helpers. The binding
 * keeps what the first ask of a compute took, so a test that changes the symbol, or wants newer
 * prints, has to rearm first. Series and level lines take another path: they land in the fixture's
 * StudyOutput, where caps and guard words can be inspected.
 */
#include "studies/PluginHostServices.h"

#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/TradeTick.h"
#include "studies/ThreadStudyNote.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace veltrane {
namespace {

using studies::StudyMarketFeed;

int64_t hostTestNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Bids arrive lowest first and asks highest first, so the host has to sort both.
std::shared_ptr<const DepthBook> hostTestBook(int levels, double bestBid = 5000.0, double bestAsk = 5000.25)
{
    auto book = std::make_shared<DepthBook>();
    // Counts down so that the best level is added last: two levels give bids 4999.75 and then
    // 5000.0. The quantity grows with the distance from the best price.
    for (int i = levels - 1; i >= 0; --i) {
        book->bids.push_back({bestBid - 0.25 * i, 10 + i});
        book->asks.push_back({bestAsk + 0.25 * i, 20 + i});
    }
    book->bestBid = bestBid;
    book->bestAsk = bestAsk;
    book->mid = (bestBid + bestAsk) / 2;
    book->tickSize = 0.25;
    book->crossed = bestAsk <= bestBid;
    return book;
}

// Prices rise by one from firstPrice, so a price tells which print it is. The buy flag alternates,
// starting with true.
QList<TradeTick> hostTestPrints(const QString& symbol, int count, int firstPrice)
{
    QList<TradeTick> prints;
    for (int i = 0; i < count; ++i)
        prints.append(TradeTick{symbol, double(firstPrice + i), 1.0, i % 2 == 0, 0});
    return prints;
}

// The feed belongs to the process and the note to the thread, so both are put back after each
// test; otherwise one test's market would leak into the next.
class PluginHostServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        feed().reset();
        // A closed feed keeps nothing that is published, so it has to be open before a test fills
        // it.
        feed().setEnabled(true);
        savedNote_ = swapThreadStudyNote(QStringLiteral("ES"));
        rearm();
    }
    void TearDown() override
    {
        restoreThreadStudyNote(savedNote_);
        feed().reset();
    }

    static StudyMarketFeed& feed() { return StudyMarketFeed::instance(); }
    // A new compute: the binding forgets what it took.
    void rearm()
    {
        studies::rearmStudyMarketBinding(binding_);
        output_.clear();
    }
    VtSink* sink() { return studies::asVtSink(sink_); }

    // The caller states the record's size before the call, since the host uses it to decide how
    // much it may write. The return code and the status in the record have to agree, on refusals
    // as well.
    VtDepth depth(uint32_t levels)
    {
        VtDepth record{};
        record.size = sizeof record;
        const int32_t code = api_.depth(sink(), &record, levels);
        EXPECT_EQ(code, int32_t(record.status));
        return record;
    }
    VtTape tape(uint32_t prints)
    {
        VtTape record{};
        record.size = sizeof record;
        const int32_t code = api_.tape(sink(), &record, prints);
        EXPECT_EQ(code, int32_t(record.status));
        return record;
    }
    VtGamma gamma(uint32_t strikes)
    {
        VtGamma record{};
        record.size = sizeof record;
        const int32_t code = api_.gamma(sink(), &record, strikes);
        EXPECT_EQ(code, int32_t(record.status));
        return record;
    }

    QString savedNote_;
    studies::StudyOutput output_;
    studies::StudyMarketBinding binding_;
    // The tag is what marks the sink as live; a call through a sink with another tag is refused.
    // Ten is the length of each series opened through it. The sink points at output_ and binding_,
    // which are therefore declared before it.
    studies::PluginSink sink_{studies::kPluginSinkTag, 1, &output_, 10, &binding_};
    const VtSinkApi api_ = studies::pluginSinkApi();
};

// -- depth --

TEST_F(PluginHostServicesTest, DepthServesTheCappedSortedBookOfTheContractMonth)
{
    feed().publishDepth(QStringLiteral("ESM6"), hostTestBook(400), hostTestNowMs());

    // The order of the three asks matters: the first one takes the copy, and its ten levels a side
    // bound what the later ones can see.
    const VtDepth first = depth(10);
    const VtDepth smaller = depth(3);
    const VtDepth larger = depth(256);

    EXPECT_EQ(first.status, uint32_t(VT_OK));
    EXPECT_EQ(first.bid_count, 10u);
    EXPECT_EQ(first.ask_count, 10u);
    // 400 levels on each side with 10 served leaves 390 a side, 780 in all.
    EXPECT_EQ(first.dropped, 780u);
    EXPECT_EQ(first.flags, VT_DEPTH_TRUNCATED);
    EXPECT_STREQ(first.symbol, "ESM6");
    EXPECT_EQ(first.bids[0].price, 5000.0);
    EXPECT_EQ(first.asks[0].price, 5000.25);
    for (int i = 1; i < 10; ++i) {
        EXPECT_GT(first.bids[i - 1].price, first.bids[i].price);
        EXPECT_LT(first.asks[i - 1].price, first.asks[i].price);
    }
    EXPECT_EQ(first.best_bid, 5000.0);
    EXPECT_EQ(first.tick_size, 0.25);
    EXPECT_GE(first.age_ms, 0);
    // Later asks of the same compute read the same copy.
    EXPECT_EQ(smaller.bids, first.bids);
    EXPECT_EQ(smaller.asks, first.asks);
    EXPECT_EQ(smaller.bid_count, 3u);
    EXPECT_EQ(smaller.ask_count, 3u);
    EXPECT_EQ(larger.bids, first.bids);
    // Asking for 256 doesn't widen a copy that was taken with ten.
    EXPECT_EQ(larger.bid_count, 10u);
    EXPECT_EQ(larger.dropped, 780u);
}

struct DepthRefusalCase {
    const char* name;
    const char* published;  // symbol the book is published under
    int64_t ageMs;          // how long before now; -1 publishes with time 0
    bool crossed;
    const char* asked;
    int32_t status;
    uint32_t flags;
};

// Joins the fixture with a parameter, so that each refusal starts from a clean feed and binding.
class PluginDepthRefusalTest : public PluginHostServicesTest,
                               public ::testing::WithParamInterface<DepthRefusalCase> {};

TEST_P(PluginDepthRefusalTest, RefusalCarriesNoLevels)
{
    const DepthRefusalCase& c = GetParam();
    // The crossed book bids 5001 against an ask of 5000.
    const auto book = c.crossed ? hostTestBook(5, 5001.0, 5000.0) : hostTestBook(5);
    feed().publishDepth(QString::fromLatin1(c.published), book, c.ageMs < 0 ? 0 : hostTestNowMs() - c.ageMs);
    // The note returned here can be dropped, because SetUp already saved the one that TearDown
    // restores.
    swapThreadStudyNote(QString::fromLatin1(c.asked));
    // Makes the binding look up the symbol set just above instead of staying with an earlier one.
    rearm();

    const VtDepth record = depth(10);

    EXPECT_EQ(int32_t(record.status), c.status);
    EXPECT_EQ(record.bids, nullptr);
    EXPECT_EQ(record.asks, nullptr);
    EXPECT_EQ(record.bid_count, 0u);
    EXPECT_EQ(record.ask_count, 0u);
    EXPECT_EQ(record.flags, c.flags);
    if (c.status == VT_ERR_STALE) {
        // The clock moves on between publishing and asking, so the age can only be given a lower
        // bound.
        EXPECT_GE(record.age_ms, c.ageMs);
    }
    // With no book found there is nothing to describe, so the price is NaN and the age -1, neither
    // of which can pass for a real value.
    if (c.status == VT_ERR_NO_DATA || c.status == VT_ERR_UNBOUND) {
        EXPECT_TRUE(std::isnan(record.best_bid));
        EXPECT_EQ(record.age_ms, -1);
        EXPECT_STREQ(record.symbol, "");
    }
}

// A book under ESM6 answers for ES elsewhere, as M6 is a contract month. AA must not find AAPL in
// the same way, since the rest of that name is no contract month.
INSTANTIATE_TEST_SUITE_P(
    Books, PluginDepthRefusalTest,
    ::testing::Values(DepthRefusalCase{"ThirtySecondsOld", "ES", 30'000, false, "ES", VT_ERR_STALE, 0},
                      DepthRefusalCase{"UndatedIsNotKept", "ES", -1, false, "ES", VT_ERR_NO_DATA, 0},
                      DepthRefusalCase{"Crossed", "ES", 0, true, "ES", VT_ERR_CROSSED, VT_DEPTH_CROSSED},
                      DepthRefusalCase{"PrefixOfAnotherSymbol", "AAPL", 0, false, "AA", VT_ERR_NO_DATA, 0},
                      DepthRefusalCase{"NeverSeen", "ES", 0, false, "NQ", VT_ERR_NO_DATA, 0},
                      DepthRefusalCase{"NoCurrentSymbol", "ES", 0, false, "", VT_ERR_UNBOUND, 0}),
    [](const ::testing::TestParamInfo<DepthRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(PluginHostServicesTest, LookupPrefersTheSameSymbolOverItsContractMonths)
{
    feed().publishDepth(QStringLiteral("ESM6"), hostTestBook(2), hostTestNowMs());
    feed().publishDepth(QStringLiteral("es"), hostTestBook(3), hostTestNowMs());
    // An entry of the exact key without a book does not hide the others.
    feed().publishTrades(hostTestPrints(QStringLiteral("ES"), 1, 1), hostTestNowMs());

    // The number of levels tells which book answered, two for ESM6 and three for es. Zero sets no
    // limit of the caller's own, so the count is that of the whole book.
    const VtDepth record = depth(0);

    EXPECT_STREQ(record.symbol, "es");
    EXPECT_EQ(record.bid_count, 3u);
}

// A time ahead of the clock gives a negative age, which a test for too old alone would let
// through.
TEST_F(PluginHostServicesTest, BookFromTheFutureIsStale)
{
    feed().publishDepth(QStringLiteral("ES"), hostTestBook(5), hostTestNowMs() + 60'000);

    const VtDepth record = depth(10);

    EXPECT_EQ(record.status, uint32_t(VT_ERR_STALE));
    EXPECT_EQ(record.bid_count, 0u);
}

TEST_F(PluginHostServicesTest, ClosedGateKeepsNothingForPlugins)
{
    feed().setEnabled(false);
    feed().publishDepth(QStringLiteral("ES"), hostTestBook(5), hostTestNowMs());
    // Opening the feed again must not bring back what was published while it was closed.
    feed().setEnabled(true);

    EXPECT_EQ(depth(10).status, uint32_t(VT_ERR_NO_DATA));
}

TEST_F(PluginHostServicesTest, ShortRecordGetsOnlyItsOwnBytes)
{
    feed().publishDepth(QStringLiteral("ES"), hostTestBook(5), hostTestNowMs());
    VtDepth record;
    // Fills the whole record with a pattern first, so a write past the stated size shows; the size
    // is set afterwards because the fill covers it too.
    std::memset(&record, 0xab, sizeof record);
    // A caller with a shorter record than the host's gets the leading 72 bytes, and bid_count lies
    // within them.
    record.size = 72;

    EXPECT_EQ(api_.depth(sink(), &record, 10), VT_OK);

    EXPECT_EQ(record.size, 72u);
    EXPECT_EQ(record.bid_count, 5u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_TRUE(std::all_of(bytes + 72, bytes + sizeof record, [](unsigned char b) { return b == 0xab; }));
}

TEST_F(PluginHostServicesTest, BadCallsAreRefusedWithoutAWrite)
{
    feed().publishDepth(QStringLiteral("ES"), hostTestBook(5), hostTestNowMs());
    VtDepth tiny;
    std::memset(&tiny, 0xcd, sizeof tiny);
    // Four bytes have room for the size field alone, not for a status, so the refusal can be given
    // only as the return value.
    tiny.size = 4;
    VtHostInfo shortInfo{};
    shortInfo.size = 12;
    VtDepth record{};
    record.size = sizeof record;
    // A copy of a good sink that differs in its tag alone, so the tag must be what gets the calls
    // refused. The tape call below may pass a record of another type just because it is turned
    // away before the record is used.
    studies::PluginSink stale = sink_;
    stale.tag = 0;

    EXPECT_EQ(api_.depth(sink(), &tiny, 10), VT_ERR_BAD_ARG);
    EXPECT_EQ(tiny.status, 0xcdcdcdcdu);
    EXPECT_EQ(api_.depth(sink(), nullptr, 10), VT_ERR_BAD_ARG);
    EXPECT_EQ(api_.depth(nullptr, &record, 10), VT_ERR_BAD_ARG);
    EXPECT_EQ(api_.host_info(sink(), &shortInfo), VT_ERR_BAD_ARG);
    EXPECT_EQ(shortInfo.abi_major, 0u);
    // A sink whose compute has returned.
    EXPECT_EQ(api_.tape(studies::asVtSink(stale), reinterpret_cast<VtTape*>(&record), 10), VT_ERR_BAD_ARG);
    // A refused subgraph shows as a null buffer, while a refused level line can be seen only by
    // output_ staying empty.
    EXPECT_EQ(api_.subgraph(studies::asVtSink(stale), "late", 0, 0, 1).ptr, nullptr);
    api_.level_line(studies::asVtSink(stale), 1.0, 0, 0, "late");
    EXPECT_TRUE(output_.levels.empty());
    EXPECT_TRUE(output_.subgraphs.empty());
}

TEST_F(PluginHostServicesTest, MarketCallsNeedABindingAndASymbol)
{
    // No binding at all gives VT_ERR_NO_MARKET, whereas a binding without a symbol, as below,
    // gives VT_ERR_UNBOUND.
    studies::PluginSink unbound{studies::kPluginSinkTag, 1, &output_, 10, nullptr};
    VtDepth record{};
    record.size = sizeof record;
    EXPECT_EQ(api_.depth(studies::asVtSink(unbound), &record, 10), VT_ERR_NO_MARKET);
    EXPECT_EQ(record.status, uint32_t(VT_ERR_NO_MARKET));

    // There are prints to be had, so the zero counts below come from the missing symbol and not
    // from an empty feed.
    feed().publishTrades(hostTestPrints(QStringLiteral("ES"), 5, 1), hostTestNowMs());
    swapThreadStudyNote(QString());
    rearm();
    const VtTape prints = tape(0);
    const VtGamma profile = gamma(0);
    EXPECT_EQ(prints.status, uint32_t(VT_ERR_UNBOUND));
    EXPECT_EQ(prints.prints, nullptr);
    EXPECT_EQ(prints.count, 0u);
    EXPECT_EQ(prints.withheld, 0u);
    EXPECT_EQ(profile.status, uint32_t(VT_ERR_UNBOUND));
    EXPECT_EQ(profile.levels, nullptr);
    EXPECT_EQ(profile.level_count, 0u);
    EXPECT_EQ(profile.line_count, 0u);
}

TEST_F(PluginHostServicesTest, SelfTestBindingTakesTheSymbolItIsGiven)
{
    feed().publishDepth(QStringLiteral("NQM6"), hostTestBook(3), hostTestNowMs());

    // This also changes the thread's note, not just the binding; TearDown puts the old note back.
    studies::bindStudyMarketForTest(binding_, "NQ");

    EXPECT_EQ(threadStudySymbol(), QStringLiteral("NQ"));
    EXPECT_TRUE(binding_.bound);
    EXPECT_EQ(depth(0).bid_count, 3u);
}

// -- tape --

TEST_F(PluginHostServicesTest, TapeServesTheNewestPrintsAndCountsTheRest)
{
    feed().publishTrades(hostTestPrints(QStringLiteral("ES"), 100, 1), hostTestNowMs());

    const VtTape first = tape(20);
    // Asks for far more than the first time and still gets 20, the number the compute's copy was
    // taken with.
    const VtTape again = tape(4096);

    EXPECT_EQ(first.status, uint32_t(VT_OK));
    // Of the prices 1 to 100 the newest twenty are 81 to 100, served oldest first. Price 81 was
    // the print at index 80, an even one, hence side 1 and then side 2.
    ASSERT_EQ(first.count, 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(first.prints[i].price, 81.0 + i);
    EXPECT_EQ(first.prints[0].side, 1u);
    EXPECT_EQ(first.prints[1].side, 2u);
    // 100 prints kept less 20 served.
    EXPECT_EQ(first.withheld, 80u);
    EXPECT_EQ(first.flags, VT_TAPE_TRUNCATED);
    EXPECT_EQ(first.aged_out, 0u);
    EXPECT_GE(first.newest_age_ms, 0);
    EXPECT_STREQ(first.symbol, "ES");
    EXPECT_EQ(again.prints, first.prints);
    EXPECT_EQ(again.count, 20u);

    // Adds prices 101 to 5100 to the 100 prints already there. The feed keeps 4096 of the 5100, so
    // 1004 have aged out and the oldest one left has price 1005.
    feed().publishTrades(hostTestPrints(QStringLiteral("ES"), 5000, 101), hostTestNowMs());
    // Without this the binding would go on serving the twenty prints it took before.
    rearm();
    const VtTape full = tape(0);

    ASSERT_EQ(full.count, 4096u);
    EXPECT_EQ(full.aged_out, 1004u);
    EXPECT_EQ(full.withheld, 0u);
    // Prints that aged out of the feed are not a cut made for the caller. Masking the bit leaves
    // the other flags free to be set.
    EXPECT_EQ(full.flags & VT_TAPE_TRUNCATED, 0u);
    EXPECT_EQ(full.prints[4095].price, 5100.0);
    EXPECT_EQ(full.prints[0].price, 5100.0 - 4095);
}

TEST_F(PluginHostServicesTest, TapeAfterAnEvictionFlagsAPossibleGap)
{
    // More symbols than the feed keeps, each with a later time than the one before, so the last is
    // not the one to be evicted.
    for (int i = 0; i < 40; ++i)
        feed().publishTrades(hostTestPrints(QStringLiteral("S%1").arg(i), 1, 1), hostTestNowMs() + i);
    swapThreadStudyNote(QStringLiteral("S39"));
    rearm();

    const VtTape record = tape(0);

    EXPECT_EQ(record.status, uint32_t(VT_OK));
    // S39 itself has lost nothing, yet an entry made after an eviction is still flagged as
    // possibly incomplete.
    EXPECT_EQ(record.aged_out, 0u);
    EXPECT_NE(record.flags & VT_TAPE_HISTORY_GAP, 0u);
}

// -- gamma --

void publishHostTestGamma(int strikes, int lines, double spot)
{
    QList<GexStrike> rows;
    // Strikes rise from 5800 in steps of 25, so a spot of 6300 falls on row 20. The fields left
    // unset are expected back as NaN rather than zero.
    for (int i = 0; i < strikes; ++i) {
        GexStrike row;
        row.strike = 5800 + 25.0 * i;
        row.netGex = i;
        row.callGex = i == 0 ? 0.0 : 1.0 + i;
        row.putGex = -1.0;
        rows.append(row);
    }
    // The first line is a call wall and the rest are of one other kind, so a test can tell the two
    // apart by kind and label.
    QList<DorizarGexLevel> levels;
    for (int i = 0; i < lines; ++i)
        levels.append(DorizarGexLevel{6000.0 + i, i == 0 ? QStringLiteral("Call Wall") : QStringLiteral("Other"),
                                      i == 0 ? DorizarGexLevel::CallWall : DorizarGexLevel::Vanna});
    // No server time is given, which comes back as server_asof_ms 0 with a negative age; the age
    // of the feed's copy is reported separately.
    GexSummary summary;
    summary.regime = QStringLiteral("negative");
    summary.spot = spot;
    summary.totalGex = -12345;
    summary.hasTotalGex = true;
    StudyMarketFeed::instance().publishGamma(QStringLiteral("ES"), rows, levels, summary, hostTestNowMs());
}

TEST_F(PluginHostServicesTest, GammaServesTheStrikesAroundSpot)
{
    publishHostTestGamma(40, 2, 6300);

    const VtGamma first = gamma(10);
    const VtGamma narrower = gamma(4);

    EXPECT_EQ(first.status, uint32_t(VT_OK));
    ASSERT_EQ(first.level_count, 10u);
    // The ten strikes have to lie on both sides of spot. Taking the first ten rows would end at
    // 6025, well short of 6300.
    EXPECT_LT(first.levels[0].strike, 6300);
    EXPECT_GT(first.levels[9].strike, 6300);
    // 40 strikes less the 10 served.
    EXPECT_EQ(first.levels_withheld, 30u);
    EXPECT_EQ(first.flags, VT_GAMMA_TRUNCATED | VT_GAMMA_CALL_PUT);
    EXPECT_TRUE(std::isnan(first.levels[0].net_vol));
    EXPECT_TRUE(std::isnan(first.levels[0].zero_dte));
    EXPECT_FALSE(std::isnan(first.levels[0].call));
    EXPECT_TRUE(std::isnan(first.zero_dte_share));
    EXPECT_EQ(first.total_gamma, -12345);
    EXPECT_EQ(first.regime, 2);
    EXPECT_EQ(first.spot, 6300);
    EXPECT_EQ(first.server_asof_ms, 0);
    EXPECT_LT(first.server_age_ms, 0);
    EXPECT_GE(first.copy_age_ms, 0);
    ASSERT_EQ(first.line_count, 2u);
    EXPECT_EQ(first.lines[0].kind, 0);
    EXPECT_STREQ(first.lines[0].label, "Call Wall");
    EXPECT_EQ(first.lines[1].kind, 9);
    EXPECT_EQ(first.lines_dropped, 0u);
    EXPECT_STREQ(first.symbol, "ES");
    ASSERT_EQ(narrower.level_count, 4u);
    // The narrower ask is a window inside the ten strikes already copied, so its pointer may start
    // later but must stay within that array.
    EXPECT_GE(narrower.levels, first.levels);
    EXPECT_LE(narrower.levels + 4, first.levels + 10);
    EXPECT_LT(narrower.levels[0].strike, 6300);
    EXPECT_GT(narrower.levels[3].strike, 6300);
    // Counted against all 40 strikes of the profile, not against the ten in the copy.
    EXPECT_EQ(narrower.levels_withheld, 36u);
}

TEST_F(PluginHostServicesTest, GammaCapsStrikesAndLinesAndCountsWhatWasCut)
{
    // A spot of 0 means that none is known. It is served as NaN, and with nothing to centre on the
    // cap keeps the strikes from the lowest up.
    publishHostTestGamma(700, 80, 0);

    const VtGamma record = gamma(0);

    EXPECT_EQ(record.level_count, 512u);
    // 700 strikes less 512, and 80 lines less 64, give the two counts of what was cut.
    EXPECT_EQ(record.levels_withheld, 188u);
    EXPECT_EQ(record.line_count, 64u);
    EXPECT_EQ(record.lines_dropped, 16u);
    EXPECT_TRUE(std::isnan(record.spot));
    EXPECT_EQ(record.levels[0].strike, 5800);
}

TEST_F(PluginHostServicesTest, EmptyGammaPayloadLeavesNoProfile)
{
    publishHostTestGamma(10, 0, 0);
    // An empty payload replaces the profile before it; if it were ignored, the ten old strikes
    // would still be served.
    publishHostTestGamma(0, 0, 0);

    const VtGamma record = gamma(0);

    EXPECT_EQ(record.status, uint32_t(VT_ERR_NO_DATA));
    EXPECT_EQ(record.level_count, 0u);
    EXPECT_EQ(record.levels, nullptr);
}

// -- series, lines, host information --

TEST_F(PluginHostServicesTest, SubgraphsAreCappedAndReopenedByName)
{
    const VtBuf first = api_.subgraph(sink(), "s0", 7, 0xff112233u, 2.0f);
    // The same name gives the same buffer again, while the style and colour of the later call take
    // the place of the first ones.
    const VtBuf reopened = api_.subgraph(sink(), "s0", 2, 0xff445566u, 3.0f);
    // Fifteen new names bring the total to the cap of sixteen; reopening s0 above took no place.
    for (int i = 1; i < 16; ++i)
        ASSERT_NE(api_.subgraph(sink(), ("s" + std::to_string(i)).c_str(), 0, 0, 1).ptr, nullptr);

    const VtBuf seventeenth = api_.subgraph(sink(), "s16", 0, 0, 1);
    // Once sixteen are held, nothing more is handed out.
    const VtBuf full = api_.subgraph(sink(), "s0", 0, 0, 1);

    EXPECT_EQ(first.len, 10u);
    EXPECT_EQ(seventeenth.ptr, nullptr);
    EXPECT_EQ(seventeenth.len, 0u);
    EXPECT_EQ(full.ptr, nullptr);
    EXPECT_EQ(reopened.ptr, first.ptr);
    EXPECT_EQ(reopened.len, 10u);
    ASSERT_EQ(output_.subgraphs.size(), 16u);
    EXPECT_EQ(output_.subgraphs[0].style, studies::SubgraphStyle::Area);
    EXPECT_EQ(output_.subgraphs[0].color, 0xff445566u);
    // Slots start as NaN, so a bar the plug-in never writes has no value. Reading through the
    // first pointer also relies on its buffer not having moved while the other series were added.
    EXPECT_TRUE(std::isnan(first.ptr[9]));
    // Sixteen guard words follow the last slot.
    uint64_t word = 0;
    // The guard word sits in a slot meant for a double. Copying its bytes compares the exact bits,
    // which a comparison of doubles would not do for a pattern that reads as NaN.
    std::memcpy(&word, first.ptr + 10, sizeof word);
    EXPECT_EQ(word, studies::kPluginGuardWord);
    EXPECT_EQ(output_.subgraphs[1].values.size(), 10u + studies::kPluginGuardWords);
}

TEST_F(PluginHostServicesTest, UnknownStyleDrawsALineAndNullNameIsEmpty)
{
    // Style 7 is not a known one, and the call still opens a series instead of failing.
    api_.subgraph(sink(), nullptr, 7, 0, 1);

    ASSERT_EQ(output_.subgraphs.size(), 1u);
    EXPECT_EQ(output_.subgraphs[0].name, "");
    EXPECT_EQ(output_.subgraphs[0].style, studies::SubgraphStyle::Line);
}

TEST_F(PluginHostServicesTest, SixtyFifthLevelLineIsDropped)
{
    // Longer than the 256 characters kept, so the label has to be cut.
    const std::string longLabel(300, 'x');
    for (int i = 0; i < 65; ++i)
        api_.level_line(sink(), 100.0 + i, 0xff00ff00u, i % 2, i == 0 ? longLabel.c_str() : nullptr);

    ASSERT_EQ(output_.levels.size(), 64u);
    // Prices run from 100 to 164; the line at 164 is the one dropped, so the last one kept is 163.
    EXPECT_EQ(output_.levels[63].price, 163.0);
    EXPECT_EQ(output_.levels[0].label.size(), 256u);
    EXPECT_EQ(output_.levels[1].dashed, 1u);
    EXPECT_EQ(output_.levels[1].label, "");
}

TEST_F(PluginHostServicesTest, HostInfoReportsCapsAndWhatHasBeenSeen)
{
    // Asked while the feed is still empty, because the feature bits tell what has been seen so far
    // and not what the host could serve.
    VtHostInfo before{};
    before.size = sizeof before;
    ASSERT_EQ(api_.host_info(sink(), &before), VT_OK);

    feed().publishDepth(QStringLiteral("ES"), hostTestBook(2), hostTestNowMs());
    feed().publishTrades(hostTestPrints(QStringLiteral("ES"), 1, 1), hostTestNowMs());
    publishHostTestGamma(3, 0, 0);
    VtHostInfo after{};
    after.size = sizeof after;
    ASSERT_EQ(api_.host_info(sink(), &after), VT_OK);

    EXPECT_EQ(before.features, 0u);
    EXPECT_EQ(after.features, VT_FEATURE_DEPTH | VT_FEATURE_TAPE | VT_FEATURE_GAMMA);
    EXPECT_EQ(after.size, 96u);
    EXPECT_EQ(after.abi_major, 1u);
    EXPECT_EQ(after.abi_minor, 2u);
    EXPECT_EQ(after.max_depth_levels, 256u);
    EXPECT_EQ(after.max_tape_prints, 4096u);
    EXPECT_EQ(after.max_gamma_levels, 512u);
    EXPECT_GT(std::strlen(after.app_version), 0u);
    // The version has to leave room for its terminator within 32 bytes.
    EXPECT_LT(std::strlen(after.app_version), 32u);
}

} // namespace
} // namespace veltrane
