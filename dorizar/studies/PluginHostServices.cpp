/*
 * Serves the calls a study plug-in makes back into the host: it hands out series buffers and level
 * lines in the study's output, and fills records about the host, the depth book, the tape and the
 * gamma profile. pluginSinkApi builds the table of these calls. The record calls go through
 * servePluginRecord, and the three market ones read a StudyMarketBinding whose copies are taken on
 * first request and then reused. rearmStudyMarketBinding drops those copies, and with them the
 * pointers handed out earlier, so that the next request reads the feed again.
 */
#include "studies/PluginHostServices.h"

#include "marketdata/DepthBook.h"
#include "services/AppVersion.h"
#include "studies/ThreadStudyNote.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace veltrane::studies {

namespace {

// Longest series name or line label taken from a plug-in; the rest is cut off.
constexpr std::size_t kHostTextBytes = 256;
// A depth, tape or gamma record whose stated size is below this is refused before anything is
// written to it.
constexpr uint32_t kSmallestFilledRecord = 8;
constexpr uint32_t kSmallestHostInfo = 16;
constexpr int64_t kStaleBookMs = 5000;
constexpr int32_t kOtherRefLineKind = 9;
// Marks a number the host does not have, so that it cannot be mistaken for a real zero. NaN
// compares unequal even to itself, so it has to be tested with isnan.
constexpr double kHostNoValue = std::numeric_limits<double>::quiet_NaN();

// Turns the opaque handle back into the host's sink. A null handle or one with another tag gives
// null, which the callers answer with an error code, an empty buffer or no action.
PluginSink* livePluginSink(VtSink* sink)
{
    auto* host = reinterpret_cast<PluginSink*>(sink);
    return host && host->tag == kPluginSinkTag ? host : nullptr;
}

std::string pluginHostText(const char* text)
{
    // strnlen stops at the limit, so text without a terminator is not read past kHostTextBytes. A
    // null pointer counts as empty text.
    return text ? std::string(text, ::strnlen(text, kHostTextBytes)) : std::string();
}

double pluginPositiveOrNoValue(double value)
{
    // Zero, negative numbers and NaN all fail this test and come out as kHostNoValue.
    return value > 0 ? value : kHostNoValue;
}

// Copies `text` into a fixed array, cut to leave room for the NUL.
template <std::size_t N>
void copyHostText(char (&into)[N], const QByteArray& text)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), N - 1);
    std::memcpy(into, text.constData(), length);
    into[length] = '\0';
}

// The full record goes over the caller's, but never more than the caller said it holds.
template <typename Record>
void writePluginRecord(Record* out, uint32_t callerSize, const Record& full)
{
    std::memcpy(static_cast<void*>(out), &full, std::min<std::size_t>(callerSize, sizeof(Record)));
    // The copy has just put the size field of `full` over the caller's, so it is put back. A
    // caller that states 24 bytes gets the first 24 of a longer record, and one that states more
    // keeps its extra bytes untouched.
    out->size = callerSize;
}

uint32_t pluginAskedCount(uint32_t asked, uint32_t cap)
{
    // Zero means as many as allowed. With a cap of 50, asking for 0 or 80 gives 50, and asking for
    // 20 gives 20.
    return asked == 0 || asked > cap ? cap : asked;
}

int64_t pluginHostNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// What a record says where the host knows nothing.
void markPluginRecordUnknown(VtHostInfo&) {}
void markPluginRecordUnknown(VtDepth& record)
{
    record.best_bid = record.best_ask = record.mid = record.tick_size = kHostNoValue;
    // An age of -1 means unknown, since 0 would claim that the data is brand new.
    record.age_ms = -1;
}
void markPluginRecordUnknown(VtTape& record)
{
    record.newest_age_ms = -1;
}
void markPluginRecordUnknown(VtGamma& record)
{
    record.total_gamma = record.zero_dte_share = record.spot = kHostNoValue;
    record.server_age_ms = record.copy_age_ms = -1;
}

// Shared entry of the four coded calls: the sink and the record's size, then the
// binding for the market ones, with host failures turned into a code.
template <typename Record, typename Serve>
int32_t servePluginRecord(VtSink* sink, Record* out, uint32_t smallest, bool needsMarket, Serve&& serve)
{
    PluginSink* host = livePluginSink(sink);
    if (!host || !out)
        return VT_ERR_BAD_ARG;
    // Has to be read before the record is written, because it bounds the copy in
    // writePluginRecord.
    const uint32_t callerSize = out->size;
    if (callerSize < smallest)
        return VT_ERR_BAD_ARG;
    // The answer is built in a local record, so the caller's memory changes only once, after the
    // serving code has finished.
    Record full{};
    markPluginRecordUnknown(full);
    int32_t code = VT_OK;
    try {
        if (needsMarket && !host->binding)
            code = VT_ERR_NO_MARKET;
        else if (needsMarket && !host->binding->bound)
            code = VT_ERR_UNBOUND;
        else
            code = serve(*host, full);
    } catch (...) {
        // An exception must not travel on into the plug-in's frames. The caller's record is left
        // as it was on this path.
        return VT_ERR_INTERNAL;
    }
    // The record is written for error codes too, so a plug-in can read the status and whatever
    // fields were filled before the error.
    if constexpr (requires { full.status; })
        full.status = uint32_t(code);
    writePluginRecord(out, callerSize, full);
    return code;
}

// -- series and lines --

VtBuf hostSubgraph(VtSink* sink, const char* name, uint32_t style, uint32_t color, float width)
{
    PluginSink* host = livePluginSink(sink);
    if (!host || !host->output || host->output->subgraphs.size() >= VT_MAX_SUBGRAPHS)
        return {nullptr, 0};
    StudyOutput& output = *host->output;
    const std::string seriesName = pluginHostText(name);
    // A style number above the last known one falls back to style 0 instead of becoming an invalid
    // enum value.
    const auto seriesStyle = SubgraphStyle(style > uint32_t(SubgraphStyle::Step) ? 0 : style);
    // Asking again for a name returns the same buffer with its values kept; only the style, colour
    // and width change.
    for (Subgraph& series : output.subgraphs) {
        if (series.name == seriesName) {
            series.style = seriesStyle;
            series.color = color;
            series.width = width;
            return {series.values.data(), host->barCount};
        }
    }
    Subgraph& series = output.subgraphs.emplace_back();
    series.name = seriesName;
    series.style = seriesStyle;
    series.color = color;
    series.width = width;
    // The buffer holds one value per bar, preset to no value, followed by the guard words. Bars
    // the plug-in does not write therefore stay NaN.
    series.values.assign(host->barCount + kPluginGuardWords, kHostNoValue);
    double guard = 0;
    // Copies the bit pattern as it is; a numeric conversion to double would change the bits that
    // the guard is compared by.
    std::memcpy(&guard, &kPluginGuardWord, sizeof guard);
    std::fill(series.values.begin() + std::ptrdiff_t(host->barCount), series.values.end(), guard);
    // The count reported leaves out the guard words, so values.size() is larger than the number of
    // bars.
    return {series.values.data(), host->barCount};
}

void hostLevelLine(VtSink* sink, double price, uint32_t color, int32_t dashed, const char* label)
{
    PluginSink* host = livePluginSink(sink);
    if (!host || !host->output || host->output->levels.size() >= VT_MAX_LEVEL_LINES)
        return;
    // The label is copied into the output, so the plug-in's string need not outlive the call.
    host->output->levels.push_back({price, color, dashed != 0 ? 1u : 0u, pluginHostText(label)});
}

void hostReserved() {}

// -- host information --

int32_t hostInfo(VtSink* sink, VtHostInfo* out)
{
    // Needs no market binding, so it also answers for a sink that has no symbol.
    return servePluginRecord(sink, out, kSmallestHostInfo, false, [](PluginSink&, VtHostInfo& full) {
        const StudyMarketFeed& feed = StudyMarketFeed::instance();
        full.abi_major = VELTRANE_STUDY_ABI_VERSION;
        full.abi_minor = 2;
        // A feature bit follows what the feed has seen so far, not whether the study's own symbol
        // has data.
        full.features = (feed.depthSeen() ? VT_FEATURE_DEPTH : 0u) | (feed.tradesSeen() ? VT_FEATURE_TAPE : 0u)
            | (feed.gammaSeen() ? VT_FEATURE_GAMMA : 0u);
        copyHostText(full.app_version, pluginHostVersion().toUtf8());
        full.max_depth_levels = VT_MAX_DEPTH_LEVELS;
        full.max_tape_prints = VT_MAX_TAPE_PRINTS;
        full.max_gamma_levels = VT_MAX_GAMMA_LEVELS;
        return VT_OK;
    });
}

// -- depth --

// The best `levels` of one side, best first. A side that arrived out of order is
// searched whole: its first levels need not be its best.
void copyPluginBookSide(const std::vector<DepthLevel>& side, uint32_t levels, bool descending, std::vector<VtLevel>& into)
{
    const auto better = [descending](const DepthLevel& a, const DepthLevel& b) {
        return descending ? a.price > b.price : a.price < b.price;
    };
    const std::size_t take = std::min<std::size_t>(side.size(), levels);
    into.resize(take);
    const auto toLevel = [](const DepthLevel& level) { return VtLevel{level.price, double(level.size)}; };
    if (std::is_sorted(side.begin(), side.end(), better)) {
        std::transform(side.begin(), side.begin() + std::ptrdiff_t(take), into.begin(), toLevel);
        return;
    }
    // Only the best `take` levels are sorted out of the whole side. Bids of 99, 101, 100 with two
    // levels asked give 101, 100, where a plain cut would have given 99, 101.
    std::vector<DepthLevel> best(take);
    std::partial_sort_copy(side.begin(), side.end(), best.begin(), best.end(), better);
    std::transform(best.begin(), best.end(), into.begin(), toLevel);
}

// Copies the book into the binding once and keeps the verdict in depthStatus. The checks run in
// order: missing, undated or stale, then crossed; bids and asks are filled only when all of them
// pass.
void takeDepth(StudyMarketBinding& binding, uint32_t levels)
{
    binding.depthTaken = true;
    binding.depth = StudyMarketFeed::instance().readDepth(binding.symbol);
    const DepthBook* book = binding.depth.book.get();
    if (!binding.depth.found || !book) {
        binding.depthStatus = VT_ERR_NO_DATA;
        return;
    }
    if (binding.depth.timeMs <= 0) {
        binding.depthAgeMs = -1;
        binding.depthStatus = VT_ERR_STALE;
        return;
    }
    binding.depthAgeMs = pluginHostNowMs() - binding.depth.timeMs;
    // A book from the future is as unusable as an old one.
    if (uint64_t(binding.depthAgeMs) > uint64_t(kStaleBookMs)) {
        // A negative age becomes a huge number in the unsigned comparison, so one test covers both
        // cases. An age of 5000 still passes, while 5001 and -1 do not.
        binding.depthStatus = VT_ERR_STALE;
        return;
    }
    if (book->crossed) {
        binding.depthStatus = VT_ERR_CROSSED;
        return;
    }
    binding.depthStatus = VT_OK;
    copyPluginBookSide(book->bids, levels, true, binding.bids);
    copyPluginBookSide(book->asks, levels, false, binding.asks);
}

uint32_t pluginBookFlags(const DepthBook& book)
{
    return (book.swapped ? VT_DEPTH_SIDES_SWAPPED : 0u) | (book.crossed ? VT_DEPTH_CROSSED : 0u);
}

int32_t hostDepth(VtSink* sink, VtDepth* out, uint32_t levels)
{
    return servePluginRecord(sink, out, kSmallestFilledRecord, true, [levels](PluginSink& host, VtDepth& full) {
        StudyMarketBinding& binding = *host.binding;
        const uint32_t asked = pluginAskedCount(levels, VT_MAX_DEPTH_LEVELS);
        // The first request fixes the copy, including how many levels it holds. Later ones reuse
        // it, so the pointers already handed out stay valid and the study sees one consistent
        // book.
        if (!binding.depthTaken)
            takeDepth(binding, asked);
        if (binding.depthStatus == VT_ERR_NO_DATA)
            return VT_ERR_NO_DATA;
        // Past the no-data check the book pointer is known to be non-null, because takeDepth sets
        // any other status only after testing it.
        const DepthBook& book = *binding.depth.book;
        // This age was measured when the book was taken and does not grow between calls.
        full.age_ms = binding.depthAgeMs;
        full.flags = pluginBookFlags(book);
        copyHostText(full.symbol, binding.depth.symbol.toUtf8());
        // A stale or crossed book still reports its age, flags and symbol, but no levels or
        // prices.
        if (binding.depthStatus != VT_OK)
            return binding.depthStatus;
        full.bid_count = std::min<uint64_t>(binding.bids.size(), asked);
        full.ask_count = std::min<uint64_t>(binding.asks.size(), asked);
        full.bids = full.bid_count ? binding.bids.data() : nullptr;
        full.asks = full.ask_count ? binding.asks.data() : nullptr;
        full.best_bid = pluginPositiveOrNoValue(book.bestBid);
        full.best_ask = pluginPositiveOrNoValue(book.bestAsk);
        full.mid = pluginPositiveOrNoValue(book.mid);
        full.tick_size = pluginPositiveOrNoValue(book.tickSize);
        // Counted against the whole book. With 30 bids, 25 asks and 20 levels served on each side,
        // 10 + 5 = 15 are reported as dropped.
        const uint64_t dropped = (book.bids.size() - full.bid_count) + (book.asks.size() - full.ask_count);
        full.dropped = uint32_t(std::min<uint64_t>(dropped, std::numeric_limits<uint32_t>::max()));
        if (dropped > 0)
            full.flags |= VT_DEPTH_TRUNCATED;
        return VT_OK;
    });
}

// -- tape --

void takeTape(StudyMarketBinding& binding, uint32_t prints)
{
    binding.tapeTaken = true;
    StudyMarketFeed::instance().readTape(binding.symbol, prints, binding.tape);
    binding.prints.resize(binding.tape.prints.size());
    for (std::size_t i = 0; i < binding.prints.size(); ++i) {
        const TapePrint& print = binding.tape.prints[i];
        // The side is 1 for a buy and 2 for everything else.
        binding.prints[i] = {print.timeMs, print.price, print.size, print.isBuy ? 1u : 2u, 0u};
    }
}

int32_t hostTape(VtSink* sink, VtTape* out, uint32_t prints)
{
    return servePluginRecord(sink, out, kSmallestFilledRecord, true, [prints](PluginSink& host, VtTape& full) {
        StudyMarketBinding& binding = *host.binding;
        const uint32_t asked = pluginAskedCount(prints, VT_MAX_TAPE_PRINTS);
        if (!binding.tapeTaken)
            takeTape(binding, asked);
        if (!binding.tape.found)
            return VT_ERR_NO_DATA;
        const std::size_t copied = binding.prints.size();
        const std::size_t served = std::min<std::size_t>(copied, asked);
        // The newest print is at the back, so a smaller request gets the tail: with 500 copied and
        // 100 asked, the pointer starts at index 400.
        full.prints = served ? binding.prints.data() + (copied - served) : nullptr;
        full.count = served;
        full.aged_out = binding.tape.agedOut;
        // Without a served print or a usable time stamp the age stays at -1. Unlike the depth age,
        // it is worked out anew on each call.
        if (served > 0 && binding.prints.back().time_ms > 0)
            full.newest_age_ms = pluginHostNowMs() - binding.prints.back().time_ms;
        full.withheld = binding.tape.held - served;
        full.flags = (full.withheld > 0 ? VT_TAPE_TRUNCATED : 0u) | (binding.tape.historyGap ? VT_TAPE_HISTORY_GAP : 0u);
        copyHostText(full.symbol, binding.tape.symbol.toUtf8());
        return VT_OK;
    });
}

// -- gamma --

// The first of `keep` consecutive strikes whose middle lies nearest spot, lowest on a tie.
std::size_t pluginNearestSpotWindow(const std::vector<VtGammaLevel>& strikes, std::size_t keep, double spot)
{
    // Without a positive spot there is nothing to centre on, so the window starts at the first
    // strike. The negated test also catches NaN.
    if (keep == 0 || keep >= strikes.size() || !(spot > 0))
        return 0;
    std::size_t best = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t s = 0; s + keep <= strikes.size(); ++s) {
        // The middle is the mean of the first and last strike. For 90, 95, 100, 105, 110 with
        // three kept and spot 103, the middles 95, 100 and 105 lie 8, 3 and 2 away, so the window
        // starts at index 2.
        const double distance = std::abs(spot - (strikes[s].strike + strikes[s + keep - 1].strike) / 2);
        if (distance < nearest) {
            nearest = distance;
            best = s;
        }
    }
    return best;
}

int32_t pluginRefLineKind(int32_t kind)
{
    // Kinds 0 to 4 pass through; any other, such as 7, is reported as kOtherRefLineKind.
    return kind >= 0 && kind <= 4 ? kind : kOtherRefLineKind;
}

void takeGamma(StudyMarketBinding& binding, uint32_t strikes)
{
    binding.gammaTaken = true;
    binding.gamma = StudyMarketFeed::instance().readGamma(binding.symbol, int(strikes));
    if (!binding.gamma.found)
        return;
    const MarketGamma& profile = *binding.gamma.profile;
    binding.spot = profile.spot > 0 ? profile.spot : 0.0;
    // Only the window that readGamma chose is copied; row i of the copy is row windowStart + i of
    // the profile.
    binding.strikes.resize(std::size_t(binding.gamma.windowSize));
    for (int i = 0; i < binding.gamma.windowSize; ++i) {
        const MarketGammaStrike& row = profile.strikes.at(binding.gamma.windowStart + i);
        binding.strikes[std::size_t(i)] = {row.strike,
                                           row.netGex,
                                           profile.hasCallPutGex ? row.callGex : kHostNoValue,
                                           profile.hasCallPutGex ? row.putGex : kHostNoValue,
                                           profile.hasVolumeGex ? row.netGexVol : kHostNoValue,
                                           profile.hasZeroDteGex ? row.zeroDteGex : kHostNoValue};
    }
    binding.lines.resize(std::size_t(profile.levels.size()));
    for (qsizetype i = 0; i < profile.levels.size(); ++i) {
        const MarketGammaLevel& level = profile.levels.at(i);
        VtRefLine& line = binding.lines[std::size_t(i)];
        line = {};
        line.price = level.price;
        line.kind = pluginRefLineKind(level.kind);
        copyHostText(line.label, level.label.toUtf8());
    }
}

int32_t hostGamma(VtSink* sink, VtGamma* out, uint32_t strikes)
{
    return servePluginRecord(sink, out, kSmallestFilledRecord, true, [strikes](PluginSink& host, VtGamma& full) {
        StudyMarketBinding& binding = *host.binding;
        const uint32_t asked = pluginAskedCount(strikes, VT_MAX_GAMMA_LEVELS);
        if (!binding.gammaTaken)
            takeGamma(binding, asked);
        if (!binding.gamma.found)
            return VT_ERR_NO_DATA;
        const MarketGamma& profile = *binding.gamma.profile;
        const std::size_t served = std::min<std::size_t>(binding.strikes.size(), asked);
        // The copy may hold more strikes than this call asks for, so the window is narrowed around
        // spot again. When the whole copy is served, the start is 0.
        const std::size_t start = pluginNearestSpotWindow(binding.strikes, served, binding.spot);
        full.levels = served ? binding.strikes.data() + start : nullptr;
        full.level_count = served;
        full.lines = binding.lines.empty() ? nullptr : binding.lines.data();
        full.line_count = binding.lines.size();
        if (profile.hasTotalGex)
            full.total_gamma = profile.totalGex;
        if (profile.zeroDtePct >= 0)
            full.zero_dte_share = profile.zeroDtePct;
        full.spot = pluginPositiveOrNoValue(binding.spot);
        full.regime = profile.regime;
        full.server_asof_ms = profile.asOfMs;
        const int64_t now = pluginHostNowMs();
        if (profile.asOfMs > 0)
            full.server_age_ms = now - profile.asOfMs;
        if (profile.publishedMs > 0)
            full.copy_age_ms = now - profile.publishedMs;
        // Counts strikes left out here and those dropped earlier: 50 in the profile, 10 dropped
        // and 20 served give 40.
        const int64_t withheld = int64_t(profile.strikes.size()) + profile.droppedStrikes - int64_t(served);
        full.levels_withheld = uint32_t(std::max<int64_t>(withheld, 0));
        full.lines_dropped = uint32_t(std::max(profile.droppedLevels, 0));
        full.flags = (full.levels_withheld > 0 || full.lines_dropped > 0 ? VT_GAMMA_TRUNCATED : 0u)
            | (profile.hasVolumeGex ? VT_GAMMA_VOLUME_LEG : 0u) | (profile.hasZeroDteGex ? VT_GAMMA_ZERO_DTE_LEG : 0u)
            | (profile.hasCallPutGex ? VT_GAMMA_CALL_PUT : 0u);
        copyHostText(full.symbol, binding.gamma.symbol.toUtf8());
        return VT_OK;
    });
}

} // namespace

VtSinkApi pluginSinkApi()
{
    VtSinkApi api{};
    api.size = sizeof(VtSinkApi);
    api.subgraph = &hostSubgraph;
    api.level_line = &hostLevelLine;
    // The reserved slots point to a function that does nothing, so a call through one of them
    // returns instead of jumping to null.
    api.reserved_a = &hostReserved;
    api.reserved_b = &hostReserved;
    api.reserved_c = &hostReserved;
    api.host_info = &hostInfo;
    api.depth = &hostDepth;
    api.tape = &hostTape;
    api.gamma = &hostGamma;
    return api;
}

void rearmStudyMarketBinding(StudyMarketBinding& binding)
{
    // The symbol comes from the current thread's note, so this has to run on the thread that
    // computes the study, after its symbol is set. An empty symbol leaves the binding unbound, and
    // market calls then return VT_ERR_UNBOUND.
    binding.symbol = threadStudySymbol();
    binding.bound = !binding.symbol.isEmpty();
    // Clearing these flags is what makes the next depth, tape or gamma call read the feed again.
    binding.depthTaken = binding.tapeTaken = binding.gammaTaken = false;
    binding.depthStatus = VT_ERR_NO_DATA;
    binding.depthAgeMs = -1;
    binding.depth = {};
    binding.tape.found = false;
    binding.tape.prints.clear();
    binding.gamma = {};
    binding.spot = 0.0;
    binding.bids.clear();
    binding.asks.clear();
    binding.prints.clear();
    binding.strikes.clear();
    binding.lines.clear();
}

void bindStudyMarketForTest(StudyMarketBinding& binding, const char* symbol)
{
    // The thread's symbol has to be set first, because the rearm reads it. A null symbol becomes
    // an empty one and gives an unbound binding.
    swapThreadStudySymbol(QString::fromLatin1(symbol ? symbol : ""));
    rearmStudyMarketBinding(binding);
}

QString pluginHostVersion()
{
    const QString set = StudyMarketFeed::instance().hostVersion();
    // A version set on the feed wins; the built-in one is used only while that is empty.
    return set.isEmpty() ? QString::fromLatin1(kAppVersion) : set;
}

} // namespace veltrane::studies
