/*
 * Answers replay requests from a symbol's tape as prints, as one book a second, or as sampled
 * resting levels. Each handler starts with readWindow, which checks the query, finds the tape and
 * advances the market, and sends back its refusal if that fails. Windows are in milliseconds while
 * the tape is asked in microseconds, hence the factors of 1000. Books are not stored: each is
 * built around a print with a random stream seeded by its second. Of the three replies, the ticks
 * reply is the one that moves a recent window back while the market is shut.
 */
#include "ReplayReplies.h"

#include "Market.h"

#include <QJsonArray>

namespace veltrane::standin {
namespace {

constexpr qint64 kMaxWindowMs = 86'400'000;
// A chart asks for the heat behind its oldest bar, up to a week.
constexpr qint64 kMaxEpisodeWindowMs = 7 * kMaxWindowMs;
constexpr qint64 kMinEpisodeStepMs = 60'000;
constexpr qint64 kMaxEpisodeSamples = 240;
constexpr size_t kEpisodeLookBackPrints = 5'000;
constexpr qint64 kDepthLookBackMs = 600'000;
// Added to a book's second to make its seed, so a given second draws from the same random stream
// whichever window or handler asks for it.
constexpr uint64_t kReplayBookSalt = 0x3000;
// A window ending this close to the clock asks for the latest trading.
constexpr qint64 kRecentWindowMs = 3'600'000;

// The tape is borrowed from the market, and is not null in a window that readWindow returns.
struct Window {
    QString symbol;
    MarketTape* tape = nullptr;
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

// The symbol and the window of a replay request, or the refusal to send.
std::optional<Window> readWindow(Market& market, const HttpRequest& request, HttpReply* refusal,
                                 qint64 maxWindowMs = kMaxWindowMs)
{
    Window window;
    window.symbol = request.queryItem(QStringLiteral("symbol"));
    bool fromOk = false;
    bool toOk = false;
    window.fromMs = request.queryItem(QStringLiteral("from")).toLongLong(&fromOk);
    window.toMs = request.queryItem(QStringLiteral("to")).toLongLong(&toOk);
    if (window.symbol.isEmpty()) {
        *refusal = HttpReply::error(400, QStringLiteral("missing \"symbol\""));
        return std::nullopt;
    }
    // A missing or non-numeric bound fails its conversion and is refused here. With both bounds
    // positive and in order, the subtraction below cannot overflow.
    if (!fromOk || !toOk || window.fromMs <= 0 || window.fromMs >= window.toMs) {
        *refusal = HttpReply::error(400, QStringLiteral("\"from\" and \"to\" must be milliseconds with 0 < from < to"));
        return std::nullopt;
    }
    if (window.toMs - window.fromMs > maxWindowMs) {
        *refusal = HttpReply::error(400, maxWindowMs > kMaxWindowMs ? QStringLiteral("window longer than one week")
                                                                    : QStringLiteral("window longer than one day"));
        return std::nullopt;
    }
    window.tape = market.tape(window.symbol);
    if (!window.tape) {
        *refusal = HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(window.symbol.left(32)));
        return std::nullopt;
    }
    // The market is advanced once the request is accepted and before the handler reads any prints.
    market.advance();
    return window;
}

QJsonArray bookSide(const std::vector<BookLevel>& side, const Instrument& instrument)
{
    QJsonArray levels;
    for (const BookLevel& level : side)
        levels.append(QJsonObject{{QStringLiteral("price"), instrument.priceOfRow(level.row)},
                                  {QStringLiteral("size"), level.size}});
    return levels;
}

// While the market is shut, a recent window is read as far back as the market has been shut,
// so it ends where the last session did; one shift for every such window, so windows asked
// one after another stay one after another.
qint64 shutShiftMs(const MarketTape& tape, qint64 nowMs, qint64 toMs)
{
    const int64_t endUs = tape.lastSessionEndUs(nowMs * 1000);
    if (endUs >= nowMs * 1000 || toMs <= nowMs - kRecentWindowMs)
        return 0;
    // With the clock at 10,000,000 ms and a session end at 4,000,000 ms the shift is 6,000,000 ms,
    // so a window ending ten minutes before the clock is read as one ending ten minutes before the
    // session's end.
    return nowMs - floorDiv(endUs, 1000);
}

}  // namespace

HttpReply replayTicksReply(Market& market, const HttpRequest& request)
{
    HttpReply refusal;
    std::optional<Window> window = readWindow(market, request, &refusal);
    if (!window)
        return refusal;
    const qint64 shiftMs = shutShiftMs(*window->tape, market.nowMs(), window->toMs);
    // Both bounds move by the same amount, so the span is kept. The reply names the shifted
    // bounds, which match the times of its ticks.
    window->fromMs -= shiftMs;
    window->toMs -= shiftMs;
    bool truncated = false;
    bool clamped = false;
    const std::vector<Print> prints =
        window->tape->prints(window->fromMs * 1000, window->toMs * 1000, kMaxReplayTicks, &truncated, &clamped);
    const Instrument& instrument = window->tape->instrument();
    QJsonArray ticks;
    // Tick times go out in microseconds, while "from" and "to" are in milliseconds.
    for (const Print& print : prints)
        ticks.append(QJsonObject{{QStringLiteral("t"), qint64(print.timeUs)},
                                 {QStringLiteral("p"), instrument.priceOfRow(print.row)},
                                 {QStringLiteral("s"), print.size},
                                 {QStringLiteral("side"), print.buy ? QStringLiteral("b") : QStringLiteral("s")}});
    return HttpReply::json(200, {{QStringLiteral("symbol"), window->symbol},
                                 {QStringLiteral("from"), window->fromMs},
                                 {QStringLiteral("to"), window->toMs},
                                 {QStringLiteral("count"), qint64(prints.size())},
                                 {QStringLiteral("truncated"), truncated},
                                 {QStringLiteral("clamped"), clamped},
                                 {QStringLiteral("ticks"), ticks}});
}

HttpReply replayDepthReply(Market& market, const HttpRequest& request)
{
    HttpReply refusal;
    const std::optional<Window> window = readWindow(market, request, &refusal);
    if (!window)
        return refusal;
    const MarketTape& tape = *window->tape;
    bool truncated = false;
    bool clamped = false;
    // Reading starts ten minutes before the window, so that its first seconds can have an earlier
    // print to build a book around.
    const std::vector<Print> prints = tape.prints((window->fromMs - kDepthLookBackMs) * 1000, window->toMs * 1000,
                                                  kMaxReplayTicks * 20, &truncated, &clamped);

    QJsonArray snapshots;
    // The added millisecond lets a book be made for the current second when the clock stands
    // exactly on it.
    const qint64 endMs = std::min<qint64>(window->toMs, market.nowMs() + 1);
    size_t next = 0;
    // Until the loop reaches a print's time, the first print found stands in, so seconds before it
    // still get a book. With no prints at all the answer has no snapshots.
    const Print* last = prints.empty() ? nullptr : &prints.front();
    bool cut = false;
    // Rounds the start up to a whole second: 1,500 becomes 2,000, and 2,000 stays as it is.
    for (qint64 t = (window->fromMs + 999) / 1000 * 1000; t < endMs; t += 1000) {
        if (snapshots.size() >= kMaxReplaySnapshots) {
            cut = true;
            break;
        }
        // Moves on to the newest print at or before this second. `next` only goes forward, so the
        // prints are walked once for the whole window.
        while (next < prints.size() && prints[next].timeUs <= t * 1000)
            last = &prints[next++];
        if (!last)
            break;
        TapeRandom random(tapeSeed(tape.seed(), tape.instrument().key, kReplayBookSalt + uint64_t(t / 1000)));
        const Book book = bookAround(tape.instrument(), *last, random, tape.sessionShiftS());
        snapshots.append(QJsonObject{{QStringLiteral("t"), t},
                                     {QStringLiteral("bids"), bookSide(book.bids, tape.instrument())},
                                     {QStringLiteral("asks"), bookSide(book.asks, tape.instrument())}});
    }
    return HttpReply::json(200, {{QStringLiteral("symbol"), window->symbol},
                                 {QStringLiteral("snapshots"), snapshots},
                                 {QStringLiteral("truncated"), cut || truncated}});
}

HttpReply replayDepthEpisodesReply(Market& market, const HttpRequest& request)
{
    HttpReply refusal;
    const std::optional<Window> window = readWindow(market, request, &refusal, kMaxEpisodeWindowMs);
    if (!window)
        return refusal;
    const MarketTape& tape = *window->tape;
    const qint64 endMs = std::min<qint64>(window->toMs, market.nowMs());
    // A window of up to four hours is sampled once a minute. A full day gives 86,400,000 / 240 =
    // 360,000 ms, or six minutes, and a full week 42 minutes.
    const qint64 stepMs = std::max(kMinEpisodeStepMs, (window->toMs - window->fromMs) / kMaxEpisodeSamples);
    // One sampled book per step; each of its levels rested for the whole step.
    QJsonArray episodes;
    for (qint64 t = window->fromMs; t < endMs; t += stepMs) {
        bool truncated = false;
        bool clamped = false;
        const std::vector<Print> prints = tape.prints((t - kDepthLookBackMs) * 1000, t * 1000, kEpisodeLookBackPrints,
                                                      &truncated, &clamped);
        // A step with no print in the ten minutes before it leaves a gap in the episodes.
        if (prints.empty())
            continue;
        TapeRandom random(tapeSeed(tape.seed(), tape.instrument().key, kReplayBookSalt + uint64_t(t / 1000)));
        const Book book = bookAround(tape.instrument(), prints.back(), random, tape.sessionShiftS());
        for (const std::vector<BookLevel>* side : {&book.bids, &book.asks}) {
            // An episode ends one millisecond before the next step begins, so neighbours don't
            // overlap, and the last one is cut at the window's end or the clock.
            for (const BookLevel& level : *side)
                episodes.append(QJsonObject{{QStringLiteral("p"), tape.instrument().priceOfRow(level.row)},
                                            {QStringLiteral("s"), level.size},
                                            {QStringLiteral("t0"), t},
                                            {QStringLiteral("t1"), std::min(t + stepMs - 1, endMs)}});
        }
    }
    return HttpReply::json(200, {{QStringLiteral("symbol"), window->symbol}, {QStringLiteral("episodes"), episodes}});
}

}  // namespace veltrane::standin
