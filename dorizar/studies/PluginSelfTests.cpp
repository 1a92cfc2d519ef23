/*
 * Runs two self-tests that print each failure to a caller's stream and return the failure count,
 * zero meaning a pass. The first loads a study library, swaps a second build in over it and back
 * again, and computes the same bars at each stage to see which code answers. The second publishes
 * hand-made books, prints and gamma into the process-wide market feed and reads them back through
 * the plug-in callback table, as a plug-in would. In both, state carries from step to step, so the
 * order of the steps is part of the test.
 */
#include "studies/PluginSelfTests.h"

#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/TradeTick.h"
#include "studies/ChartStudyList.h"
#include "studies/PluginHostServices.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyEngine.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "voice/StudyMarketFeed.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace veltrane::studies {

namespace {

// -- PLUGINTEST --

constexpr int kSwapBarCount = 300;
// Must stay below kSwapBarCount: probeValue checks only that the line has that many values before
// it indexes here.
constexpr std::size_t kSwapProbeBar = 250;

// The bars are fully determined by their index, so values from two library builds can be compared
// directly. Bar 0 has open 5000, high 5002, low 4998, close 5001 and volume 100 split 60/40. Opens
// stay between about 4975 and 5040, so a price-based study gives the positive value that
// probeValue demands.
std::vector<Bar> hotSwapBars()
{
    std::vector<Bar> bars(kSwapBarCount);
    for (int i = 0; i < kSwapBarCount; ++i) {
        const double e = 25 * std::sin(0.1 * i) + 5000 + 0.05 * i;
        const double volume = 100 + 10 * (i % 7);
        bars[std::size_t(i)] = {.time = 1700000000 + 60 * int64_t(i), .open = e, .high = e + 2, .low = e - 2,
                                .close = e + 1, .altClose = e + 1, .volume = volume, .buyVolume = 0.6 * volume,
                                .sellVolume = 0.4 * volume, .flag = 0};
    }
    return bars;
}

// The first line of one entry, empty when the study gave none.
const std::vector<double>* firstLine(const ChartStudyList& list, quint64 id)
{
    // The result points at the entry's values rather than copying them, so it is read at once,
    // before the list is computed or changed again.
    for (const ChartStudyList::Entry& entry : list.entries())
        if (entry.id == id && !entry.output.subgraphs.empty())
            return &entry.output.subgraphs.front().values;
    return nullptr;
}

// The value at the probe bar when the line is whole and positive there; NaN otherwise.
double probeValue(const std::vector<double>* line)
{
    // Demanding the exact bar count rejects a short or overlong line and also guards the index
    // below.
    if (!line || line->size() != std::size_t(kSwapBarCount))
        return std::nan("");
    const double value = (*line)[kSwapProbeBar];
    // Zero, negative and NaN values all fail this comparison, so callers need just one isnan test
    // for every way a compute can go wrong.
    return value > 0 ? value : std::nan("");
}

// One study list lives through the whole run. That is what lets an instance created under one
// library build be computed again after another build has taken over its type.
class PluginSwapRun {
public:
    PluginSwapRun(std::FILE* out) : out_(out) {}

    int run(const QString& libraries);

private:
    // Counts the failure but does not stop the run; run() returns early itself where later steps
    // could not work.
    void fail(const char* text)
    {
        std::fprintf(out_, "PLUGINTEST FAIL: %s\n", text);
        ++failures_;
    }
    // The libraries a caller names load as a user's would: only when the trust store holds
    // the digest of their bytes, and then from a private copy of those same bytes.
    LoadedPlugin load(const QString& path)
    {
        LoadedPlugin loaded = loadTrustedStudyDll(StudyRegistry::instance(), path, true);
        if (!loaded.registered && !loaded.error.isEmpty())
            std::fprintf(out_, "PLUGINTEST: %s: %s\n", path.toUtf8().constData(), loaded.error.toUtf8().constData());
        // A failed load is only explained here, not counted. The caller decides what it means and
        // reports it through fail().
        return loaded;
    }
    // Recomputes the whole list first, so the value comes from the code behind the instance now
    // and not from an earlier pass.
    double computeProbe(quint64 id)
    {
        list_.computeAll(context_);
        return probeValue(firstLine(list_, id));
    }

    std::FILE* out_;
    int failures_ = 0;
    ChartStudyList list_;
    // Must be declared before context_, which takes its data pointer and size from this vector
    // during construction. Resizing it later would leave the context pointing at freed memory.
    std::vector<Bar> bars_ = hotSwapBars();
    StudyContext context_{.bars = bars_.data(), .count = bars_.size(), .tickSize = 0.25, .lastBarClosed = true,
                          .sessionHour = 0, .barSeconds = 0, .derived = nullptr};
};

// Goes through load v1, compute, swap to v2, compute the old instance, recreate it, compare, swap
// back, and finally compute off the list. Failures that leave nothing to compute return at once;
// others are counted and the run goes on.
int PluginSwapRun::run(const QString& libraries)
{
    // Empty parts are skipped, so "a;;b" gives two paths while "a;" gives one and is refused.
    // Paths after the second are ignored.
    const QStringList paths = libraries.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (paths.size() < 2) {
        fail("need two dll paths 'v1;v2'");
        return failures_;
    }
    PluginTrustStore& trust = pluginTrustStore();
    // The trust file has to be chosen and read before the first load, because loading looks up
    // each library's digest in this store.
    trust.setPath(QDir(madeStudyPluginsDir()).filePath(QStringLiteral("trusted.json")));
    trust.load();
    const LoadedPlugin first = load(paths[0]);
    if (!first.registered) {
        fail("v1 load failed");
        return failures_;
    }
    quint64 id = list_.add(first.typeId);
    if (id == 0) {
        fail("add v1 failed");
        return failures_;
    }
    const double v1 = computeProbe(id);
    if (std::isnan(v1))
        fail("v1 compute produced no value");

    // The second build must register under the same type id. A different id would mean it was
    // added beside the first instead of replacing it.
    const LoadedPlugin second = load(paths[1]);
    if (!second.registered || second.typeId != first.typeId)
        fail("v2 hot-swap failed");
    // id still names the instance made before the swap. This asks only that it can still compute
    // once its type has been replaced, not which build's value it gives.
    if (std::isnan(computeProbe(id)))
        fail("old-instance compute after hot-swap failed");

    // Removing and adding again makes a fresh instance from the type as now registered, which is
    // needed before the new build's output can be judged. The removal comes first so that the list
    // ends up with exactly one entry.
    list_.remove(id);
    id = list_.add(first.typeId);
    if (id == 0) {
        fail("re-add after swap failed");
        return failures_;
    }
    if (list_.entries().size() != 1)
        fail("reload stacked a duplicate instance");
    const double v2 = computeProbe(id);
    if (std::isnan(v2))
        fail("v2 compute produced no value");
    else if (std::abs(v2 - 2 * v1) > std::max(std::abs(v1), 1.0) * 1e-9)
        fail("v2 output does not reflect the recompiled code (expected exactly 2x)");

    // Swaps back to the first build while the instance in the list dates from the second, so
    // replacement is exercised in both directions.
    if (!load(paths[0]).registered)
        fail("v1 re-swap failed");
    if (std::isnan(computeProbe(id)))
        fail("old-v2-instance compute after re-swap failed");

    // Computes from the list's specs instead of its live entries. The list holds one study, so
    // exactly one result is due, and the size and empty tests come first to protect the indexing.
    const std::vector<StudyResult> worker = computeStudyOutputs(list_.specs(), context_);
    if (worker.size() != 1 || worker[0].output.subgraphs.empty()
        || worker[0].output.subgraphs[0].values.size() != std::size_t(kSwapBarCount))
        fail("worker-path computeStudyOutputs failed for the plugin");

    if (failures_ == 0)
        std::fprintf(out_, "PLUGINTEST PASSED\n");
    return failures_;
}

// -- STUDYMKTTEST --

int64_t marketTestNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The prices are taken as given, so a bid above the ask is possible. The crossed mark is not
// derived here; a caller that wants it sets it on a copy.
std::shared_ptr<const DepthBook> oneLevelBook(double bid, double ask)
{
    auto book = std::make_shared<DepthBook>();
    book->bids.push_back({bid, 5});
    book->asks.push_back({ask, 5});
    book->bestBid = bid;
    book->bestAsk = ask;
    book->mid = (bid + ask) / 2;
    book->tickSize = 0.25;
    return book;
}

// 400 levels a side around 5000.25, marked as having arrived with its sides swapped.
std::shared_ptr<const DepthBook> deepSwappedBook()
{
    auto book = std::make_shared<DepthBook>();
    for (int32_t k = 0; k < 400; ++k) {
        // Bids run from 5000 down to 4900.25 and asks from 5000.5 up to 5100.25, both best first.
        // The sizes differ by level and side, so the best bid's size of 10 shows that the right
        // row came through.
        book->bids.push_back({5000 - 0.25 * k, k + 10});
        book->asks.push_back({5000.5 + 0.25 * k, k + 20});
    }
    book->bestBid = 5000;
    book->bestAsk = 5000.5;
    book->mid = 5000.25;
    book->tickSize = 0.25;
    book->swapped = true;
    return book;
}

// In the varied form the price equals the print's position, so a served price tells which print it
// was, and the fourth field is true on even positions. The fixed form repeats one identical print,
// which shows that equal prints are still counted separately.
QList<TradeTick> marketTestPrints(const QString& symbol, int count, bool fixed)
{
    QList<TradeTick> prints;
    for (int i = 1; i <= count; ++i)
        prints.append(fixed ? TradeTick{symbol, 1.0, 1.0, true, 0} : TradeTick{symbol, double(i), 2.0, i % 2 == 0, 0});
    return prints;
}

// Publishes 40 strikes from 5800 to 6775 in steps of 25, with spot 6300 falling on the 21st. No
// zero-DTE values are set, so the checks can tell an absent leg from a measured one.
void publishEsGamma(bool withVolumeLeg)
{
    QList<GexStrike> strikes;
    for (int i = 0; i < 40; ++i) {
        GexStrike row;
        row.strike = 5800 + 25.0 * i;
        row.netGex = i % 2 == 0 ? 1000 : -500;
        row.callGex = 1200;
        row.putGex = -200;
        // The first strike stays at zero even when the volume leg is present. checkGamma uses that
        // row to see that a real zero is not reported as absent.
        row.netGexVol = withVolumeLeg && i > 0 ? 9 : 0;
        strikes.append(row);
    }
    const QList<DorizarGexLevel> lines{{6300, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall},
                                       {6100, QStringLiteral("Put Wall"), DorizarGexLevel::PutWall}};
    GexSummary summary;
    summary.regime = QStringLiteral("negative");
    summary.spot = 6300;
    summary.totalGex = -12345;
    summary.hasTotalGex = true;
    StudyMarketFeed::instance().publishGamma(QStringLiteral("ES"), strikes, lines, summary, marketTestNowMs());
}

// Only net values are filled in: no call/put split, no reference lines and a default summary.
void publishNetOnlyGamma()
{
    QList<GexStrike> strikes;
    for (int i = 0; i < 5; ++i) {
        GexStrike row;
        row.strike = 6000 + 25.0 * i;
        row.netGex = 100;
        strikes.append(row);
    }
    StudyMarketFeed::instance().publishGamma(QStringLiteral("NQ"), strikes, {}, GexSummary{}, marketTestNowMs());
}

// Exceeds both retention limits: 700 strikes against 512 leaves 188 dropped, and 80 lines against
// 64 leaves 16. The default summary carries no spot.
void publishOversizedGamma()
{
    QList<GexStrike> strikes;
    QList<DorizarGexLevel> lines;
    for (int i = 0; i < 700; ++i) {
        GexStrike row;
        row.strike = 1000 + i;
        row.netGex = 1;
        strikes.append(row);
    }
    for (int i = 0; i < 80; ++i)
        lines.append({1000.0 + i, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall});
    StudyMarketFeed::instance().publishGamma(QStringLiteral("YM"), strikes, lines, GexSummary{}, marketTestNowMs());
}

bool has(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0;
}

// Calls the callback table directly with a sink built by hand, so no plug-in library is needed.
// The feed is shared by the whole process and what one check publishes stays there for the next,
// while the binding is re-armed by bind().
class StudyMarketRun {
public:
    explicit StudyMarketRun(std::FILE* out) : out_(out) {}

    int run();

private:
    // Carries on after a failure, so code that reads served arrays must first test the pointers
    // and counts itself, as flags such as ten and twenty do.
    void check(bool passed, const char* text)
    {
        if (passed)
            return;
        std::fprintf(out_, "STUDYMKTTEST FAIL: %s\n", text);
        ++failures_;
    }
    // A new computation for the sink, on `symbol`.
    void bind(const char* symbol) { bindStudyMarketForTest(binding_, symbol); }
    VtSink* sink() { return asVtSink(sink_); }
    template <typename Record>
    static Record record()
    {
        // Starting from zero makes null pointers and zero counts visible after a refusal. The size
        // must be set before the call, since a record that declares too small a size is refused.
        Record r{};
        r.size = sizeof r;
        return r;
    }
    VtHostInfo hostInfo(int32_t* code)
    {
        auto r = record<VtHostInfo>();
        *code = api_.host_info(sink(), &r);
        return r;
    }
    // The record is returned by value but its level pointers still lead to the host's arrays. The
    // checks rely on this to see whether a later ask moved or rewrote them.
    VtDepth depth(uint32_t levels, int32_t* code)
    {
        auto r = record<VtDepth>();
        *code = api_.depth(sink(), &r, levels);
        return r;
    }
    VtTape tape(uint32_t prints, int32_t* code)
    {
        auto r = record<VtTape>();
        *code = api_.tape(sink(), &r, prints);
        return r;
    }
    VtGamma gamma(uint32_t strikes, int32_t* code)
    {
        auto r = record<VtGamma>();
        *code = api_.gamma(sink(), &r, strikes);
        return r;
    }

    void checkHostInfo();
    void checkRefusals();
    void checkLiveBook();
    void checkBookRefusals();
    void checkTape();
    void checkGamma();
    void checkBadCalls();
    void checkAfterFeeding();

    std::FILE* out_;
    int failures_ = 0;
    StudyOutput output_;
    StudyMarketBinding binding_;
    // Carries the live tag and a binding, like a sink during compute. The bar count is 0 because
    // only the host and market callbacks are exercised.
    PluginSink sink_{kPluginSinkTag, 1, &output_, 0, &binding_};
    const VtSinkApi api_ = pluginSinkApi();
    StudyMarketFeed& feed_ = StudyMarketFeed::instance();
};

// Must run before anything is fed: it expects no feature bits. The three caps it checks are the
// counts that later asks run into.
void StudyMarketRun::checkHostInfo()
{
    int32_t code = -1;
    const VtHostInfo info = hostInfo(&code);
    check(code == VT_OK, "host_info did not answer");
    check(info.abi_major == 1, "host_info abi_major wrong");
    check(info.abi_minor == 2, "host_info abi_minor wrong");
    check(info.max_depth_levels == 256 && info.max_tape_prints == 4096 && info.max_gamma_levels == 512,
          "host_info caps wrong");
    check(info.app_version[0] != '\0', "host_info reported no app version");
    check(info.features == 0, "features claimed a stream nothing has fed");
}

// Begins with the feed still disabled and leaves it enabled, which the later checks depend on.
void StudyMarketRun::checkRefusals()
{
    int32_t code = -1;
    // Published while the feed is off, so the book must be discarded. The ask that follows has to
    // find no data for ES.
    feed_.publishDepth(QStringLiteral("ES"), oneLevelBook(100, 100.25), marketTestNowMs());
    bind("ES");
    depth(10, &code);
    check(code == VT_ERR_NO_DATA, "publish leaked through the consumer gate");

    feed_.setEnabled(true);
    bind("");
    int32_t depthCode = -1, tapeCode = -1, gammaCode = -1;
    const VtDepth d = depth(10, &depthCode);
    const VtTape t = tape(10, &tapeCode);
    const VtGamma g = gamma(10, &gammaCode);
    check(depthCode == VT_ERR_UNBOUND, "unbound depth not refused");
    check(tapeCode == VT_ERR_UNBOUND, "unbound tape not refused");
    check(gammaCode == VT_ERR_UNBOUND, "unbound gamma not refused");
    // A refusal must leave every pointer null and every count zero, so a plug-in that ignores the
    // return code finds nothing to read.
    check(!d.bids && !d.asks && !t.prints && !g.levels && !g.lines, "a refusal still handed over pointers");
    check(d.bid_count == 0 && d.ask_count == 0 && t.count == 0 && g.level_count == 0 && g.line_count == 0,
          "a refusal still reported a count");

    // A bound symbol that nothing has fed answers with no data, which is a different code from
    // having no symbol bound.
    bind("NOSUCH");
    depth(10, &code);
    check(code == VT_ERR_NO_DATA, "unknown symbol not refused");
}

// Publishes under ESM6 and binds ES, so the book must be found through its root while the record
// still names the actual contract. The later asks happen without a new bind, and so must see the
// same snapshot.
void StudyMarketRun::checkLiveBook()
{
    feed_.publishDepth(QStringLiteral("ESM6"), deepSwappedBook(), marketTestNowMs());
    bind("ES");
    int32_t code = -1;
    const VtDepth first = depth(10, &code);
    check(code == VT_OK, "live book not served");
    check(first.bid_count == 10 && first.ask_count == 10, "depth cap not applied");
    // The book has 800 levels in all; serving 10 a side leaves 780.
    check(first.dropped == 780, "depth truncation count wrong");
    check(has(first.flags, VT_DEPTH_TRUNCATED), "truncated flag missing");
    check(has(first.flags, VT_DEPTH_SIDES_SWAPPED), "sides-fixed flag missing");
    check(!has(first.flags, VT_DEPTH_CROSSED), "crossed flag invented");
    const bool ten = first.bid_count == 10 && first.ask_count == 10 && first.bids && first.asks;
    check(ten && first.bids[0].price > first.bids[9].price, "bids not descending");
    check(ten && first.asks[0].price < first.asks[9].price, "asks not ascending");
    check(ten && first.bids[0].size == 10, "level size wrong");
    check(first.age_ms <= 4999, "fresh book dated wrong");
    check(std::strcmp(first.symbol, "ESM6") == 0, "book did not name its instrument");
    // The levels are copied now because first.bids points into the host's buffer. Comparing that
    // buffer with itself later could not reveal a rewrite.
    std::vector<VtLevel> firstLevels;
    if (ten)
        firstLevels.assign(first.bids, first.bids + 10);

    // A smaller ask only lowers the counts. The buffer must stay where it is, since a plug-in may
    // still hold the pointers from its first ask.
    const VtDepth narrow = depth(3, &code);
    check(code == VT_OK, "second depth ask failed");
    check(narrow.bid_count == 3 && narrow.ask_count == 3, "second (smaller) depth ask not clamped");
    check(narrow.bids == first.bids, "a narrowed ask moved the buffer");

    // Although 256 is within the host's cap, the first ask fixed this compute at 10 levels a side.
    // The wider ask gets the same 10, with the truncated flag and the drop count of 780 showing
    // that more existed.
    const VtDepth wide = depth(256, &code);
    check(code == VT_OK, "wide second depth ask failed");
    check(wide.bid_count == 10 && wide.ask_count == 10, "a wider second ask re-read the book mid-compute");
    check(wide.bids == first.bids, "a wider second ask moved the buffer under the first");
    const bool unchanged = ten && wide.bids
        && std::equal(firstLevels.begin(), firstLevels.end(), wide.bids, [](const VtLevel& a, const VtLevel& b) {
               return a.price == b.price && a.size == b.size;
           });
    check(unchanged, "the first take's levels were rewritten");
    check(has(wide.flags, VT_DEPTH_TRUNCATED), "short-served ask not flagged");
    check(wide.dropped == 780, "short-served ask miscounted what it dropped");
}

void StudyMarketRun::checkBookRefusals()
{
    int32_t code = -1;
    const int64_t now = marketTestNowMs();
    // AA is a prefix of AAPL but a different instrument, so matching ES to ESM6 must not turn into
    // plain prefix matching.
    feed_.publishDepth(QStringLiteral("AAPL"), oneLevelBook(190, 190.01), now);
    bind("AA");
    depth(5, &code);
    check(code == VT_ERR_NO_DATA, "AA swallowed AAPL's book");

    // The book is dated 30 seconds back. It must be refused without levels, yet the record still
    // reports the age so that a plug-in can say how old the data is.
    feed_.publishDepth(QStringLiteral("NQ"), oneLevelBook(20000, 20000.25), now - 30000);
    bind("NQ");
    const VtDepth stale = depth(10, &code);
    check(code == VT_ERR_STALE, "stale book served as current");
    check(!stale.bids && !stale.asks && stale.bid_count == 0 && stale.ask_count == 0, "stale book handed over levels");
    check(stale.age_ms >= 30000, "stale book under-reported its age");

    // The book is copied because the helper hands out a const one, and the crossed mark is then
    // set by hand.
    auto crossed = std::make_shared<DepthBook>(*oneLevelBook(5001, 5000));
    crossed->crossed = true;
    feed_.publishDepth(QStringLiteral("GC"), crossed, marketTestNowMs());
    bind("GC");
    const VtDepth crossedRecord = depth(10, &code);
    check(code == VT_ERR_CROSSED, "crossed frame served as a market");
    check(!crossedRecord.bids && !crossedRecord.asks && crossedRecord.bid_count == 0 && crossedRecord.ask_count == 0,
          "crossed frame handed over levels");
    check(has(crossedRecord.flags, VT_DEPTH_CROSSED), "crossed refusal did not say why");

    // A frame with time 0 cannot be aged. The expected answer is no data rather than stale,
    // meaning that it was never kept.
    feed_.publishDepth(QStringLiteral("SI"), oneLevelBook(30, 30.01), 0);
    bind("SI");
    depth(10, &code);
    check(code == VT_ERR_NO_DATA, "an undatable frame was retained");
}

// Covers a partial window first and then a full ring. The symbol is the same in both halves, so
// the second half's counts include the prints from the first.
void StudyMarketRun::checkTape()
{
    int32_t code = -1;
    feed_.publishTrades(marketTestPrints(QStringLiteral("CL"), 100, false), marketTestNowMs());
    bind("CL");
    const VtTape first = tape(20, &code);
    const bool twenty = first.count == 20 && first.prints;
    check(code == VT_OK, "tape not served");
    check(first.count == 20, "tape cap not applied");
    // Of 100 prints the newest 20 are those priced 81 to 100, oldest first, which leaves 80
    // withheld. The last one has an even position, hence side 1.
    check(twenty && first.prints[0].price == 81, "tape window is not the NEWEST prints");
    check(twenty && first.prints[19].price == 100, "tape not ordered oldest-first");
    check(twenty && first.prints[19].side == 1, "aggressor not carried through");
    check(has(first.flags, VT_TAPE_TRUNCATED), "tape truncation not flagged");
    check(first.withheld == 80, "tape did not count the prints it withheld");
    check(first.aged_out == 0, "tape invented an aged-out count");
    check(!has(first.flags, VT_TAPE_HISTORY_GAP), "a provably complete tape claimed an unknown gap");
    check(first.newest_age_ms >= 0, "tape did not date its newest print");

    // As with depth, the first ask fixes the window at 20 prints until the binding is re-armed,
    // whatever a later ask requests.
    const VtTape wide = tape(4096, &code);
    check(code == VT_OK, "wide second tape ask failed");
    check(wide.count == 20, "a wider second tape ask re-read the window mid-compute");
    check(wide.prints == first.prints, "a wider tape ask moved the buffer under the first");

    feed_.publishTrades(marketTestPrints(QStringLiteral("CL"), 5000, true), marketTestNowMs());
    bind("CL");
    // An ask of 0 means as many as the cap allows. With the earlier 100, 5100 prints have gone in
    // and 4096 fit, so 1004 have aged out. Those are reported apart from withheld prints, which
    // the ring still holds but the ask left out.
    const VtTape full = tape(0, &code);
    check(code == VT_OK, "tape max-ask failed");
    check(full.count == 4096, "ring did not fill to its cap");
    check(full.aged_out == 1004, "aged-out count wrong");
    check(full.withheld == 0, "a full-window ask claimed it withheld prints");
    check(!has(full.flags, VT_TAPE_TRUNCATED), "a full-window ask flagged truncation");
}

void StudyMarketRun::checkGamma()
{
    int32_t code = -1;
    publishEsGamma(false);
    bind("ES");
    const VtGamma first = gamma(10, &code);
    const bool ten = first.level_count == 10 && first.levels;
    check(code == VT_OK, "gamma not served");
    check(first.level_count == 10, "gamma cap not applied");
    check(first.levels_withheld == 30, "gamma truncation count wrong");
    check(has(first.flags, VT_GAMMA_TRUNCATED), "gamma truncation not flagged");
    check(!has(first.flags, VT_GAMMA_VOLUME_LEG), "claimed a volume leg it never got");
    check(!has(first.flags, VT_GAMMA_ZERO_DTE_LEG), "claimed a 0DTE leg it never got");
    check(has(first.flags, VT_GAMMA_CALL_PUT), "dropped a per-side split it did get");
    // Absent legs must come back as NaN. A zero would read as a measured value of zero exposure.
    check(ten && std::isnan(first.levels[0].net_vol), "absent vol leg read as 0, not absent");
    check(ten && std::isnan(first.levels[0].zero_dte), "absent 0DTE leg read as 0, not absent");
    check(std::isnan(first.zero_dte_share), "absent 0DTE share read as a number");
    check(first.total_gamma == -12345, "total gamma not carried");
    check(first.regime == 2, "regime not carried");
    check(first.spot == 6300, "spot not carried");
    check(first.server_asof_ms == 0 && first.server_age_ms < 0, "claimed a server as-of the payload never stated");
    check(first.copy_age_ms >= 0, "did not date the terminal's own copy");
    check(std::strcmp(first.symbol, "ES") == 0, "gamma did not name its instrument");
    check(first.line_count == 2 && first.lines && first.lines[0].kind == 0
              && std::strcmp(first.lines[0].label, "Call Wall") == 0,
          "gamma levels wrong");
    check(first.lines_dropped == 0, "invented a dropped reference line");
    // The kept strikes must lie around spot and touch neither end of the 5800 to 6775 profile, so
    // taking the first or last 10 rows would fail.
    check(ten && first.levels[0].strike > 5800 && first.levels[9].strike < 6775,
          "gamma cap did not keep the strikes nearest spot");
    check(ten && first.levels[0].strike <= 6300 && first.levels[9].strike >= 6300, "gamma window does not straddle spot");

    // Here the pointer may move, but only inside the first 10 rows. If those ran from 6175 to
    // 6400, their first four would end at 6250, below spot, so a narrower window has to start
    // further in. Serving 4 of 40 leaves 36 withheld.
    const VtGamma narrow = gamma(4, &code);
    const bool four = narrow.level_count == 4 && narrow.levels;
    check(code == VT_OK, "narrowed gamma ask failed");
    check(narrow.level_count == 4, "narrowed gamma ask not clamped");
    check(four && ten && narrow.levels >= first.levels && narrow.levels + 4 <= first.levels + 10,
          "narrowed gamma ask left the first take's buffer");
    check(four && narrow.levels[0].strike <= 6300 && narrow.levels[3].strike >= 6300,
          "narrowed gamma window stopped straddling spot");
    check(narrow.levels_withheld == 36, "narrowed gamma ask miscounted what it dropped");

    // New data becomes visible only after the bind that follows, because the first ask fixed the
    // earlier snapshot. Asking for 512 returns all 40 strikes, so row 0 is 5800, the one with a
    // zero volume value.
    publishEsGamma(true);
    bind("ES");
    const VtGamma withLeg = gamma(512, &code);
    check(code == VT_OK, "gamma re-read failed");
    check(has(withLeg.flags, VT_GAMMA_VOLUME_LEG), "present volume leg not flagged");
    check(withLeg.level_count > 0 && withLeg.levels && withLeg.levels[0].net_vol == 0,
          "a measured zero in a present leg was reported as absent");

    publishNetOnlyGamma();
    bind("NQ");
    const VtGamma netOnly = gamma(10, &code);
    const bool some = netOnly.level_count > 0 && netOnly.levels;
    check(code == VT_OK, "net-only gamma not served");
    check(!has(netOnly.flags, VT_GAMMA_CALL_PUT), "claimed a split it never got");
    check(some && std::isnan(netOnly.levels[0].call) && std::isnan(netOnly.levels[0].put),
          "an absent call/put split read as a measured zero");
    check(some && netOnly.levels[0].net == 100, "net gamma lost on a net-only response");

    publishOversizedGamma();
    bind("YM");
    // With 0 asking for the maximum, whatever is still withheld was dropped at the retention limit
    // and not by the ask.
    const VtGamma capped = gamma(0, &code);
    check(code == VT_OK, "capped-retention gamma not served");
    check(capped.level_count == 512, "retention cap did not fill to the ceiling");
    check(capped.levels_withheld == 188, "retention cap drop not reported");
    check(capped.line_count == 64, "reference lines not capped at publish");
    check(capped.lines_dropped == 16, "dropped reference lines not reported");
    check(std::isnan(capped.spot), "invented a spot the payload never carried");

    // ES had a full profile before this. An empty publish must not leave the old one being served,
    // nor count as a measured profile with no strikes.
    feed_.publishGamma(QStringLiteral("ES"), {}, {}, GexSummary{}, marketTestNowMs());
    bind("ES");
    const VtGamma empty = gamma(10, &code);
    check(code == VT_ERR_NO_DATA, "an empty gamma payload was served as a measured book");
    check(!empty.levels && empty.level_count == 0, "an empty gamma payload still handed over a profile");
}

void StudyMarketRun::checkBadCalls()
{
    bind("ESM6");
    VtDepth small{};
    // The fill pattern makes stray writes visible: size declares only 4 bytes, so the callback
    // must refuse and leave every byte as it was.
    std::memset(static_cast<void*>(&small), 0xab, sizeof small);
    small.size = 4;
    VtDepth before = small;
    const int32_t code = api_.depth(sink(), &small, 10);
    check(code == VT_ERR_BAD_ARG, "undersized out-struct accepted");
    check(std::memcmp(&small, &before, sizeof small) == 0, "wrote into an undersized out-struct");
    check(api_.depth(sink(), nullptr, 10) == VT_ERR_BAD_ARG, "null out-struct accepted");

    // This sink has a live tag but no binding. It gets its own code, distinct from a binding
    // without a symbol.
    PluginSink unbound{kPluginSinkTag, 1, &output_, 0, nullptr};
    auto r = record<VtDepth>();
    check(api_.depth(asVtSink(unbound), &r, 10) == VT_ERR_NO_MARKET, "arena-less sink not refused");
}

// Runs last because it needs all three streams to have been fed, and then pushes earlier symbols
// out of the feed.
void StudyMarketRun::checkAfterFeeding()
{
    int32_t code = -1;
    const VtHostInfo info = hostInfo(&code);
    check(code == VT_OK, "host_info failed after feeding");
    check(has(info.features, VT_FEATURE_DEPTH) && has(info.features, VT_FEATURE_TAPE)
              && has(info.features, VT_FEATURE_GAMMA),
          "feature bits not set");

    const int64_t now = marketTestNowMs();
    // Forty symbols are enough to make the feed evict. After that it cannot know whether a newly
    // seen symbol had earlier prints, so SYM39 must report a possible history gap even though none
    // of its own prints aged out.
    for (int i = 0; i < 40; ++i) {
        const QString symbol = QStringLiteral("SYM%1").arg(i);
        feed_.publishTrades({TradeTick{symbol, 10.0 + i, 1.0, true, 0}}, now + i);
    }
    bind("SYM39");
    const VtTape t = tape(10, &code);
    check(code == VT_OK, "post-eviction tape not served");
    check(t.aged_out == 0, "the ring invented an aged-out count");
    check(has(t.flags, VT_TAPE_HISTORY_GAP), "a tape that began after an eviction claimed a complete history");
}

// The feed is emptied and switched off both before and after, since other code in the process
// shares it. In between, checkHostInfo needs an unfed feed, checkRefusals switches it on, and
// checkTape relies on no eviction having happened yet.
int StudyMarketRun::run()
{
    feed_.reset();
    feed_.setEnabled(false);
    bind("");
    checkHostInfo();
    checkRefusals();
    checkLiveBook();
    checkBookRefusals();
    checkTape();
    checkGamma();
    checkBadCalls();
    checkAfterFeeding();
    feed_.reset();
    feed_.setEnabled(false);
    bind("");
    if (failures_ == 0)
        std::fprintf(out_, "STUDYMKTTEST PASSED\n");
    return failures_;
}

} // namespace

// The run object is a temporary, so its study list is gone before the flush. The flush gets the
// report out even if the process ends right after.
int runPluginSelfTest(const QString& libraries, std::FILE* out)
{
    const int failures = PluginSwapRun(out).run(libraries);
    std::fflush(out);
    return failures;
}

// Leaves the feed reset and disabled, so anything fed to it before the call is lost.
int runStudyMarketSelfTest(std::FILE* out)
{
    const int failures = StudyMarketRun(out).run();
    std::fflush(out);
    return failures;
}

} // namespace veltrane::studies
