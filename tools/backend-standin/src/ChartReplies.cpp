#include "ChartReplies.h"

#include "ExchangeDays.h"
#include "Market.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "PanelReplies.h"
#include "PriceWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QDateTime>
#include <QTimeZone>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace veltrane::standin {
namespace {

constexpr qint64 kDefaultBars = 1500;
constexpr qint64 kMaxPageBars = 100'000;
constexpr qint64 kVolumeBarS = 300;
constexpr size_t kMaxBarModeBars = 20'000;
constexpr size_t kMaxBarModePrints = 3'000'000;
constexpr qint64 kWeekS = 7 * 86'400;
// The epoch began on a Thursday; weeks here begin on Monday 00:00 UTC.
constexpr qint64 kMondayOffsetS = 4 * 86'400;
constexpr qint64 kProfileBarS = 1800;
constexpr double kValueAreaShare = 0.7;

// An integer query item within [low, high]; `fallback` when absent.
std::optional<qint64> integerItem(const HttpRequest& request, const QString& key, qint64 low, qint64 high,
                                  std::optional<qint64> fallback = std::nullopt)
{
    const QString text = request.queryItem(key);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> positiveItem(const HttpRequest& request, const QString& key, double high)
{
    bool ok = false;
    const double value = request.queryItem(key).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0 || value > high)
        return std::nullopt;
    return value;
}

QJsonObject barJson(const Bar& bar, const Instrument& instrument, bool withFootprint)
{
    QJsonObject object{{QStringLiteral("time"), qint64(bar.timeS)},
                       {QStringLiteral("open"), instrument.priceOfRow(bar.open)},
                       {QStringLiteral("high"), instrument.priceOfRow(bar.high)},
                       {QStringLiteral("low"), instrument.priceOfRow(bar.low)},
                       {QStringLiteral("close"), instrument.priceOfRow(bar.close)},
                       {QStringLiteral("volume"), bar.volume},
                       {QStringLiteral("buy_volume"), bar.buyVolume},
                       {QStringLiteral("sell_volume"), bar.sellVolume}};
    if (!withFootprint)
        return object;
    QJsonArray levels;
    for (const Level& level : bar.levels)
        levels.append(QJsonObject{{QStringLiteral("p"), instrument.priceOfRow(level.row)},
                                  {QStringLiteral("bv"), level.buyVolume},
                                  {QStringLiteral("sv"), level.sellVolume},
                                  {QStringLiteral("tc"), qint64(level.trades)}});
    object.insert(QStringLiteral("levels"), levels);
    return object;
}

void appendJsonNumber(QByteArray& out, double value)
{
    // As QJsonDocument writes a number: its shortest exact form.
    out += std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
}

// Bars without footprints written straight to text: weeks of minute bars would otherwise
// spend nearly all their answer time building and freeing QJsonObjects.
HttpReply plainBarsReply(const QString& symbol, const Instrument& instrument, const std::vector<Bar>& bars,
                         const QJsonObject& extra)
{
    QJsonObject envelope = extra;
    envelope.insert(QStringLiteral("symbol"), symbol);
    QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    body.chop(1);  // the closing brace; the envelope holds at least the symbol
    body.reserve(body.size() + qsizetype(bars.size()) * 96 + 16);
    body += ",\"ohlc\":[";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        if (i > 0)
            body += ',';
        // Keys in the order Qt's writer sorts them.
        body += "{\"buy_volume\":";
        appendJsonNumber(body, bar.buyVolume);
        body += ",\"close\":";
        appendJsonNumber(body, instrument.priceOfRow(bar.close));
        body += ",\"high\":";
        appendJsonNumber(body, instrument.priceOfRow(bar.high));
        body += ",\"low\":";
        appendJsonNumber(body, instrument.priceOfRow(bar.low));
        body += ",\"open\":";
        appendJsonNumber(body, instrument.priceOfRow(bar.open));
        body += ",\"sell_volume\":";
        appendJsonNumber(body, bar.sellVolume);
        body += ",\"time\":";
        body += QByteArray::number(qint64(bar.timeS));
        body += ",\"volume\":";
        appendJsonNumber(body, bar.volume);
        body += '}';
    }
    body += "]}";
    HttpReply reply;
    reply.headers.emplaceBack("Content-Type", "application/json");
    reply.body = std::move(body);
    return reply;
}

HttpReply barsReply(const QString& symbol, const Instrument& instrument, const std::vector<Bar>& bars,
                    bool withFootprint, const QJsonObject& extra = {})
{
    if (!withFootprint)
        return plainBarsReply(symbol, instrument, bars, extra);
    QJsonArray ohlc;
    for (const Bar& bar : bars)
        ohlc.append(barJson(bar, instrument, withFootprint));
    QJsonObject reply = extra;
    reply.insert(QStringLiteral("symbol"), symbol);
    reply.insert(QStringLiteral("ohlc"), ohlc);
    return HttpReply::json(200, reply);
}

qint64 tapeStartS(const MarketTape& tape)
{
    return floorDiv(tape.startUs(), 1'000'000);
}

}  // namespace

namespace {

// The day a tape's first print falls in: what keeps the regular close on the New York session
// from its pre-market, measured from the last regular close; crypto on the UTC day (the Globex
// day's bars are made apart).
struct FirstDay {
    qint64 dayS = 0;             // the daily bar's time
    qint64 previousCloseS = 0;   // where the day's minutes begin
    std::optional<qint64> endS;  // where they end; none: with the tape's last print
};

FirstDay dayOfPrint(const MarketTape& tape, qint64 printS)
{
    if (keepsRegularClose(tape.instrument())) {
        const QDate quoteDay = equityQuoteDay(printS * 1000);
        return {QDateTime(quoteDay, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch(),
                regularCloseMs(openDayBefore(quoteDay)) / 1000, std::nullopt};
    }
    const qint64 dayS = floorDiv(printS, kDayS) * kDayS;
    return {dayS, utcDayBeginsS(marketClassOf(tape.instrument()), dayS), dayS + kDayS};
}

qint64 utcMidnightS(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

// What keeps the Globex day has a daily bar for its day of the tape's last print, made of the
// minutes from the break before to its own break (the walk's before the tape's first print),
// closing at its session's last print: the market state's close of the day once it settles.
// The days before are the state's, as a stand-in started later reads them.
std::vector<Bar> globexDayBars(const MarketTape& tape, qint64 fromS, qint64 toS, bool withLevels)
{
    // Days on the stand-in's clock, as the market state's are.
    const QDate first = globexDayAt(floorDiv(tape.lastPrint().timeUs, 1'000'000));
    const QDate last = first;
    const qint64 firstS = utcMidnightS(first);
    std::vector<Bar> bars;
    if (fromS < firstS) {
        const auto dayOf = [](qint64 s) { return QDate(1970, 1, 1).addDays(floorDiv(s, kDayS)); };
        bars = stateDailyBars(tape.instrument(), tape.seed(), dayOf(fromS + kDayS - 1),
                              dayOf(std::min(toS, firstS) - 1).addDays(1));
    }
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const qint64 dayS = utcMidnightS(day);
        if (dayS >= toS)
            break;
        if (dayS < fromS || isExchangeClosed(day))
            continue;
        Bar bar;
        bar.timeS = dayS;
        const qint64 beginS = newYorkMs(openDayBefore(day), 17, 0) / 1000;
        const qint64 endS = newYorkMs(day, 17, 0) / 1000;
        for (const Bar& minute : timeBars(tape, 60, beginS, endS, withLevels)) {
            if (!minute.isEmpty())
                bar.merge(minute, withLevels);
        }
        if (!bar.isEmpty())
            bars.push_back(std::move(bar));
    }
    return bars;
}

// The day of the tape's last print has one daily bar made of its minutes (the tape's prints at
// a weekend or a holiday included), and the state's days before it end at the close before
// them: the daily chart's last change is the quote's, and a day that has ended reads as a
// stand-in started after it reads it.
std::vector<Bar> firstDayBars(const MarketTape& tape, qint64 fromS, qint64 toS, bool withLevels)
{
    if (keepsGlobexDay(tape.instrument()))
        return globexDayBars(tape, fromS, toS, withLevels);
    const FirstDay first = dayOfPrint(tape, floorDiv(tape.lastPrint().timeUs, 1'000'000));
    std::vector<Bar> bars;
    if (fromS < first.dayS) {
        // The market state's days, the last of them the close the tape opened from.
        const auto dayOf = [](qint64 s) { return QDate(1970, 1, 1).addDays(floorDiv(s, kDayS)); };
        bars = stateDailyBars(tape.instrument(), tape.seed(), dayOf(fromS + kDayS - 1),
                              dayOf(std::min(toS, first.dayS) - 1).addDays(1));
    }
    if (fromS <= first.dayS && toS > first.dayS) {
        Bar session;
        session.timeS = first.dayS;
        const qint64 lastS = floorDiv(tape.lastPrint().timeUs, 1'000'000) + 60;
        const qint64 endS = std::min(lastS, first.endS.value_or(lastS));
        for (const Bar& minute : timeBars(tape, 60, first.previousCloseS, endS, withLevels)) {
            if (!minute.isEmpty())
                session.merge(minute, withLevels);
        }
        // What keeps the New York session shows the quote's day: opened at the regular open,
        // its range and volume from the pre-market on.
        if (!session.isEmpty() && keepsRegularClose(tape.instrument())) {
            const SessionRows day = sessionRows(tape, lastS - 60);
            session.open = day.open;
            session.high = day.high;
            session.low = day.low;
            session.close = day.last;
            // The day's buying and selling keep the minutes' split of it.
            const double traded = session.buyVolume + session.sellVolume;
            const double buyShare = traded > 0 ? session.buyVolume / traded : 0.5;
            session.volume = day.volume;
            session.buyVolume = std::round(day.volume * buyShare);
            session.sellVolume = day.volume - session.buyVolume;
        }
        if (!session.isEmpty())
            bars.push_back(std::move(session));
    }
    return bars;
}

// Where a bar of `resolutionS`, longer than a day, holding `timeS` opens: weeks on Mondays.
qint64 longBarOpenS(qint64 timeS, qint64 resolutionS)
{
    const qint64 originS = resolutionS % kWeekS == 0 ? kMondayOffsetS : 0;
    return floorDiv(timeS - originS, resolutionS) * resolutionS + originS;
}

// Bars longer than a day made of the daily bars they hold: the first one's open, the highest
// high, the lowest low, the last one's close.
std::vector<Bar> longBars(const MarketTape& tape, qint64 resolutionS, qint64 fromS, qint64 toS, bool withLevels)
{
    std::vector<Bar> bars;
    for (const Bar& day : firstDayBars(tape, longBarOpenS(fromS, resolutionS), longBarOpenS(toS - 1, resolutionS) + resolutionS,
                                       withLevels)) {
        const qint64 openS = longBarOpenS(day.timeS, resolutionS);
        if (openS < fromS || openS >= toS || day.isEmpty())
            continue;
        if (bars.empty() || bars.back().timeS != openS) {
            bars.emplace_back();
            bars.back().timeS = openS;
        }
        bars.back().merge(day, withLevels);
    }
    return bars;
}

// Months counted from year 0, and the UTC midnight a month begins at.
qint64 monthIndexOf(qint64 timeS)
{
    const QDate day = QDate(1970, 1, 1).addDays(floorDiv(timeS, kDayS));
    return qint64(day.year()) * 12 + day.month() - 1;
}

qint64 monthOpenS(qint64 index)
{
    const qint64 year = floorDiv(index, qint64(12));
    return utcMidnightS(QDate(int(year), int(index - year * 12) + 1, 1));
}

// Bars of `months` calendar months opening in [fromS, toS), made of the daily bars they hold.
std::vector<Bar> monthBars(const MarketTape& tape, qint64 months, qint64 fromS, qint64 toS)
{
    const auto bucketOf = [months](qint64 timeS) { return floorDiv(monthIndexOf(timeS), months) * months; };
    std::vector<Bar> bars;
    for (const Bar& day : firstDayBars(tape, monthOpenS(bucketOf(fromS)), monthOpenS(bucketOf(toS - 1) + months), false)) {
        const qint64 openS = monthOpenS(bucketOf(day.timeS));
        if (openS < fromS || openS >= toS || day.isEmpty())
            continue;
        if (bars.empty() || bars.back().timeS != openS) {
            bars.emplace_back();
            bars.back().timeS = openS;
        }
        bars.back().merge(day, false);
    }
    return bars;
}

}  // namespace

std::vector<Bar> timeBars(const MarketTape& tape, qint64 resolutionS, qint64 fromS, qint64 toS, bool withLevels)
{
    if (resolutionS == kDayS)
        return firstDayBars(tape, fromS, toS, withLevels);
    const qint64 pinS = tape.historyPinS();
    if (resolutionS > kDayS && pinS != INT64_MIN)
        return longBars(tape, resolutionS, fromS, toS, withLevels);
    if (resolutionS > 60 && resolutionS < kDayS && resolutionS % 60 == 0 && pinS != INT64_MIN) {
        // The state's bars that have ended by the tape's last minute (the tape's own minutes are
        // the state's once ended), then the minutes of the bar in progress, so every resolution
        // ends a day where the one-minute chart does and reads as a stand-in begun later does.
        const qint64 endedS = std::max<qint64>(pinS, floorDiv(floorDiv(tape.lastPrint().timeUs, 1'000'000), 60) * 60);
        std::vector<Bar> bars = stateDayBars(tape.instrument(), tape.seed(), resolutionS, fromS, toS, endedS, tape.sessionShiftS(), pinS);
        const qint64 joinS = std::max(fromS, floorDiv(endedS, resolutionS) * resolutionS);
        if (toS > joinS) {
            const qint64 endS = (floorDiv(toS - 1, resolutionS) + 1) * resolutionS;
            for (const Bar& minute : timeBars(tape, 60, joinS, endS, withLevels)) {
                const qint64 openS = floorDiv(minute.timeS, resolutionS) * resolutionS;
                if (openS < joinS || openS >= toS)
                    continue;
                if (bars.empty() || bars.back().timeS != openS) {
                    bars.emplace_back();
                    bars.back().timeS = openS;
                }
                bars.back().merge(minute, withLevels);
            }
        }
        return bars;
    }
    const qint64 anchorS = floorDiv(tapeStartS(tape), resolutionS) * resolutionS;
    std::vector<Bar> bars;
    if (fromS < anchorS) {
        const PriceWalk walk = tape.walk(resolutionS, anchorS);
        bars = walk.bars(fromS, std::min(toS, anchorS));
    }
    if (toS > anchorS) {
        std::vector<Bar> session = tape.sessionBars(resolutionS, std::max(fromS, anchorS), toS, withLevels);
        bars.insert(bars.end(), std::make_move_iterator(session.begin()), std::make_move_iterator(session.end()));
    }
    return bars;
}

YearRange yearRangeOf(const MarketTape& tape, qint64 nowS)
{
    const qint64 todayS = floorDiv(nowS, kDayS) * kDayS;
    YearRange range;
    for (const Bar& bar : timeBars(tape, kDayS, todayS - 365 * kDayS, todayS + 2 * kDayS, false)) {
        if (bar.isEmpty())
            continue;
        range.high = std::max(range.high, bar.high);
        range.low = range.low == 0 ? bar.low : std::min(range.low, bar.low);
    }
    if (range.high == 0)
        range.high = range.low = tape.lastPrint().row;
    return range;
}

namespace {

// The newest kDefaultBars bars opening before toS, reaching back over the closed hours: a
// chart opened at a weekend shows the last sessions, not an empty window.
std::vector<Bar> newestBars(const MarketTape& tape, qint64 resolutionS, qint64 toS)
{
    qint64 span = kDefaultBars * resolutionS;
    std::vector<Bar> bars = timeBars(tape, resolutionS, toS - span, toS, false);
    // Four times the window holds the bars of any market's hours, a long weekend included.
    if (qint64(bars.size()) < kDefaultBars) {
        span *= 4;
        bars = timeBars(tape, resolutionS, toS - std::min(span, PriceWalk::kMaxBars * resolutionS), toS, false);
    }
    if (qint64(bars.size()) > kDefaultBars)
        bars.erase(bars.begin(), bars.end() - kDefaultBars);
    return bars;
}

// The chart's month bars ("1MN"): the newest kDefaultBars of the history, the days asked, or a page.
HttpReply monthsReply(Market& market, MarketTape& tape, const HttpRequest& request, const QString& symbol, qint64 months)
{
    const qint64 nowS = market.nowMs() / 1000;
    qint64 fromS = utcMidnightS(firstMarketDay());
    // An index future's evening already trades the next day.
    qint64 toS = nowS + 2 * kDayS;
    if (request.query().hasQueryItem(QStringLiteral("from")) || request.query().hasQueryItem(QStringLiteral("to"))) {
        const std::optional<qint64> from = integerItem(request, QStringLiteral("from"), 0, 1LL << 40);
        const std::optional<qint64> to = integerItem(request, QStringLiteral("to"), 1, 1LL << 40);
        if (!from || !to || *from >= *to)
            return HttpReply::error(400, QStringLiteral("\"from\" and \"to\" must be seconds with from < to"));
        fromS = std::max(fromS, *from);
        toS = std::min(toS, *to);
    } else if (request.query().hasQueryItem(QStringLiteral("days"))) {
        const std::optional<qint64> days = integerItem(request, QStringLiteral("days"), 1, 3650);
        if (!days)
            return HttpReply::error(400, QStringLiteral("\"days\" must be a whole number from 1 to 3650"));
        fromS = std::max(fromS, nowS - *days * kDayS);
    }
    std::vector<Bar> bars = fromS < toS ? monthBars(tape, months, fromS, toS) : std::vector<Bar>();
    if (qint64(bars.size()) > kDefaultBars)
        bars.erase(bars.begin(), bars.end() - kDefaultBars);
    return barsReply(symbol, tape.instrument(), bars, false);
}

HttpReply resolutionReply(Market& market, MarketTape& tape, const HttpRequest& request, const QString& symbol)
{
    const QString id = request.queryItem(QStringLiteral("resolution"));
    static const QRegularExpression monthsPattern(QStringLiteral("^([1-9][0-9]?)MN$"));
    if (const QRegularExpressionMatch months = monthsPattern.match(id); months.hasMatch())
        return monthsReply(market, tape, request, symbol, months.captured(1).toLongLong());
    const std::optional<qint64> resolution = resolutionSeconds(id);
    if (!resolution)
        return HttpReply::error(400, QStringLiteral("unsupported resolution: %1").arg(id.left(32)));
    const qint64 nowS = market.nowMs() / 1000;
    const qint64 currentOpen = floorDiv(nowS, *resolution) * *resolution;

    qint64 fromS = currentOpen - (kDefaultBars - 1) * *resolution;
    // An index future's evening already trades the next day: its bar is dated by that day.
    qint64 toS = currentOpen + (*resolution == kDayS ? 2 : 1) * *resolution;
    const bool paged = request.query().hasQueryItem(QStringLiteral("from")) ||
                       request.query().hasQueryItem(QStringLiteral("to"));
    if (paged) {
        const std::optional<qint64> from = integerItem(request, QStringLiteral("from"), 0, 1LL << 40);
        const std::optional<qint64> to = integerItem(request, QStringLiteral("to"), 1, 1LL << 40);
        if (!from || !to || *from >= *to)
            return HttpReply::error(400, QStringLiteral("\"from\" and \"to\" must be seconds with from < to"));
        if ((*to - *from) / *resolution > kMaxPageBars)
            return HttpReply::error(400, QStringLiteral("page longer than 100000 bars"));
        fromS = *from;
        toS = *to;
    } else if (request.query().hasQueryItem(QStringLiteral("days"))) {
        const std::optional<qint64> days = integerItem(request, QStringLiteral("days"), 1, 3650);
        if (!days)
            return HttpReply::error(400, QStringLiteral("\"days\" must be a whole number from 1 to 3650"));
        fromS = std::max(nowS - *days * kDayS, currentOpen - PriceWalk::kMaxBars * *resolution);
    } else {
        return barsReply(symbol, tape.instrument(), newestBars(tape, *resolution, toS), false);
    }
    return barsReply(symbol, tape.instrument(), timeBars(tape, *resolution, fromS, toS, false), false);
}

std::vector<Bar> footprintBars(const MarketTape& tape, qint64 fromS, qint64 toS);

// Five-minute bars with buy and sell volume and their footprint levels.
HttpReply volumeReply(Market& market, MarketTape& tape, const HttpRequest& request, const QString& symbol)
{
    const std::optional<qint64> count = integerItem(request, QStringLiteral("n"), 1, 5000, 500);
    const std::optional<qint64> days = integerItem(request, QStringLiteral("days"), 1, 30, 5);
    if (!count || !days)
        return HttpReply::error(400, QStringLiteral("\"n\" must be 1 to 5000 and \"days\" 1 to 30"));
    const qint64 nowS = market.nowMs() / 1000;
    const qint64 currentOpen = floorDiv(nowS, kVolumeBarS) * kVolumeBarS;
    const qint64 toS = currentOpen + kVolumeBarS;
    const qint64 earliestS = nowS - *days * kDayS;
    // The newest n bars of the days asked: the last n slots, or further back over closed hours.
    std::vector<Bar> bars = footprintBars(tape, std::max(earliestS, currentOpen - (*count - 1) * kVolumeBarS), toS);
    if (qint64(bars.size()) < *count && earliestS < currentOpen - (*count - 1) * kVolumeBarS)
        bars = footprintBars(tape, earliestS, toS);
    if (qint64(bars.size()) > *count)
        bars.erase(bars.begin(), bars.end() - *count);
    return barsReply(symbol, tape.instrument(), bars, true);
}

std::vector<Bar> footprintBars(const MarketTape& tape, qint64 fromS, qint64 toS)
{
    // Before the tape: the one-minute walk with its synthetic prints, five minutes to a bar.
    const qint64 minuteAnchor = floorDiv(tapeStartS(tape), 60) * 60;
    std::vector<Bar> bars;
    if (fromS < minuteAnchor) {
        const PriceWalk walk = tape.walk(60, minuteAnchor);
        // From a minute before, so the first prints hit the book the one before left.
        std::optional<Print> before;
        for (const Bar& minute : walk.bars(fromS - 60, std::min(toS, minuteAnchor))) {
            const std::vector<Print> prints = minutePrints(tape.instrument(), tape.seed(), minute, before ? &*before : nullptr,
                                                            tape.sessionShiftS());
            before = prints.back();
            if (minute.timeS < fromS)
                continue;
            const qint64 openS = floorDiv(minute.timeS, kVolumeBarS) * kVolumeBarS;
            if (bars.empty() || bars.back().timeS != openS) {
                bars.emplace_back();
                bars.back().timeS = openS;
            }
            Bar detailed;
            detailed.timeS = minute.timeS;
            for (const Print& print : prints)
                detailed.add(print, true);
            bars.back().merge(detailed, true);
        }
    }
    for (Bar& bar : tape.sessionBars(kVolumeBarS, std::max(fromS, minuteAnchor), toS, true)) {
        if (!bars.empty() && bars.back().timeS == bar.timeS)
            bars.back().merge(bar, true);
        else
            bars.push_back(std::move(bar));
    }
    return bars;
}

struct BarMode {
    QString name;
    std::vector<Bar> bars;
    QJsonObject extra;
};

void startBar(std::vector<Bar>& bars, const Print& print)
{
    bars.emplace_back();
    bars.back().timeS = floorDiv(print.timeUs, 1'000'000);
}

std::vector<Bar> tickBars(const std::vector<Print>& prints, qint64 count)
{
    std::vector<Bar> bars;
    for (size_t i = 0; i < prints.size(); ++i) {
        if (i % size_t(count) == 0)
            startBar(bars, prints[i]);
        bars.back().add(prints[i], false);
    }
    return bars;
}

std::vector<Bar> secondBars(const std::vector<Print>& prints, qint64 seconds)
{
    std::vector<Bar> bars;
    for (const Print& print : prints) {
        const qint64 openS = floorDiv(floorDiv(print.timeUs, 1'000'000), seconds) * seconds;
        if (bars.empty() || bars.back().timeS != openS) {
            bars.emplace_back();
            bars.back().timeS = openS;
        }
        bars.back().add(print, false);
    }
    return bars;
}

// One brick each time the price has moved a brick from the last brick's close.
std::vector<Bar> renkoBars(const std::vector<Print>& prints, qint64 brickRows)
{
    std::vector<Bar> bars;
    if (prints.empty())
        return bars;
    qint64 base = prints.front().row;
    double volume = 0.0;
    for (const Print& print : prints) {
        volume += print.size;
        while (print.row >= base + brickRows || print.row <= base - brickRows) {
            const qint64 close = print.row > base ? base + brickRows : base - brickRows;
            Bar brick;
            brick.timeS = floorDiv(print.timeUs, 1'000'000);
            brick.open = base;
            brick.close = close;
            brick.high = std::max(base, close);
            brick.low = std::min(base, close);
            brick.volume = volume;
            bars.push_back(brick);
            volume = 0.0;
            base = close;
        }
    }
    return bars;
}

// Point and figure: a column rises (X) or falls (O) box by box and turns after `reversal`
// boxes against it. Each column is one bar, the open one included.
std::vector<Bar> pointAndFigureBars(const std::vector<Print>& prints, qint64 boxRows, qint64 reversal)
{
    std::vector<Bar> bars;
    if (prints.empty())
        return bars;
    const auto boxOf = [boxRows](qint64 row) { return row / boxRows * boxRows; };
    int direction = 0;
    qint64 start = boxOf(prints.front().row);
    qint64 extreme = start;
    Bar column;
    column.timeS = floorDiv(prints.front().timeUs, 1'000'000);
    const auto finish = [&] {
        column.open = start;
        column.close = extreme;
        column.high = std::max(start, extreme);
        column.low = std::min(start, extreme);
        bars.push_back(column);
    };
    for (const Print& print : prints) {
        const qint64 box = boxOf(print.row);
        if (direction >= 0 && box >= extreme + boxRows) {
            direction = 1;
            extreme = box;
        } else if (direction <= 0 && box <= extreme - boxRows) {
            direction = -1;
            extreme = box;
        } else if (direction != 0 && (extreme - box) * direction >= reversal * boxRows) {
            finish();
            direction = -direction;
            start = extreme + direction * boxRows;
            extreme = box;
            column = Bar();
            column.timeS = floorDiv(print.timeUs, 1'000'000);
        }
        column.volume += print.size;
    }
    finish();
    return bars;
}

// A bar closes when the next print would stretch it beyond the range.
std::vector<Bar> rangeBars(const std::vector<Print>& prints, qint64 rangeRows)
{
    std::vector<Bar> bars;
    for (const Print& print : prints) {
        const bool fits = !bars.empty() && std::max(bars.back().high, print.row) -
                                                   std::min(bars.back().low, print.row) <= rangeRows;
        if (!fits)
            startBar(bars, print);
        bars.back().add(print, false);
    }
    return bars;
}

qint64 rowsOf(double price, const Instrument& instrument)
{
    return std::max<qint64>(1, std::llround(price / instrument.tick));
}

std::optional<BarMode> barMode(const QString& mode, const HttpRequest& request, const std::vector<Print>& prints,
                               const Instrument& instrument, QString* refusal)
{
    const auto refuse = [refusal](const QString& text) {
        *refusal = text;
        return std::nullopt;
    };
    if (mode == QLatin1String("tick")) {
        const std::optional<qint64> count = integerItem(request, QStringLiteral("count"), 1, 100'000);
        if (!count)
            return refuse(QStringLiteral("\"count\" must be 1 to 100000"));
        return BarMode{mode, tickBars(prints, *count), {}};
    }
    if (mode == QLatin1String("second")) {
        const std::optional<qint64> seconds = integerItem(request, QStringLiteral("secs"), 1, 3600);
        if (!seconds)
            return refuse(QStringLiteral("\"secs\" must be 1 to 3600"));
        return BarMode{mode, secondBars(prints, *seconds), {}};
    }
    if (mode == QLatin1String("renko")) {
        const std::optional<double> brick = positiveItem(request, QStringLiteral("brick"), 1e6);
        if (!brick)
            return refuse(QStringLiteral("\"brick\" must be a positive price"));
        if (*brick < instrument.tick * 0.999)
            return refuse(QStringLiteral("brick smaller than the tick"));
        return BarMode{mode, renkoBars(prints, rowsOf(*brick, instrument)),
                       {{QStringLiteral("bar_brick"), instrument.priceOfRow(rowsOf(*brick, instrument))}}};
    }
    if (mode == QLatin1String("pnf")) {
        const std::optional<double> box = positiveItem(request, QStringLiteral("box"), 1e6);
        const std::optional<qint64> reversal = integerItem(request, QStringLiteral("reversal"), 1, 10, 3);
        if (!box || !reversal)
            return refuse(QStringLiteral("\"box\" must be a positive price and \"reversal\" 1 to 10"));
        return BarMode{mode, pointAndFigureBars(prints, rowsOf(*box, instrument), *reversal), {}};
    }
    if (mode == QLatin1String("range")) {
        const std::optional<double> range = positiveItem(request, QStringLiteral("range"), 1e6);
        if (!range)
            return refuse(QStringLiteral("\"range\" must be a positive price"));
        return BarMode{mode, rangeBars(prints, rowsOf(*range, instrument)), {}};
    }
    return refuse(QStringLiteral("unsupported bar mode: %1").arg(mode.left(32)));
}

HttpReply barModeReply(Market& market, MarketTape& tape, const HttpRequest& request, const QString& symbol,
                       const QString& mode)
{
    const std::optional<qint64> days = integerItem(request, QStringLiteral("days"), 1, 5, 2);
    if (!days)
        return HttpReply::error(400, QStringLiteral("\"days\" must be 1 to 5"));
    const qint64 nowUs = market.nowMs() * 1000;
    bool truncated = false;
    bool clamped = false;
    const std::vector<Print> prints =
        tape.prints(nowUs - *days * kDayS * 1'000'000, nowUs + 1, kMaxBarModePrints, &truncated, &clamped);
    QString refusal;
    std::optional<BarMode> built = barMode(mode, request, prints, tape.instrument(), &refusal);
    if (!built)
        return HttpReply::error(400, refusal);
    std::vector<Bar>& bars = built->bars;
    if (bars.size() > kMaxBarModeBars)
        bars.erase(bars.begin(), bars.end() - qsizetype(kMaxBarModeBars));
    built->extra.insert(QStringLiteral("bar_mode"), built->name);
    return barsReply(symbol, tape.instrument(), bars, false, built->extra);
}

}  // namespace

std::optional<qint64> resolutionSeconds(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]{0,3})(m|h|D|W)$"));
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 count = match.captured(1).toLongLong();
    const QChar unit = match.captured(2).front();
    const qint64 unitS = unit == u'm' ? 60 : unit == u'h' ? 3600 : unit == u'D' ? kDayS : 7 * kDayS;
    return count * unitS;
}

namespace {

// Point of control and the 70% value area of the bars, each bar's volume spread evenly
// over its rows; nothing for bars without volume.
std::optional<QJsonObject> weekProfile(const std::vector<Bar>& bars, const Instrument& instrument)
{
    std::map<qint64, double> volumeAt;
    double total = 0;
    for (const Bar& bar : bars) {
        if (bar.isEmpty() || !(bar.volume > 0))
            continue;
        const double share = bar.volume / double(bar.high - bar.low + 1);
        for (qint64 row = bar.low; row <= bar.high; ++row)
            volumeAt[row] += share;
        total += bar.volume;
    }
    if (volumeAt.empty())
        return std::nullopt;
    auto poc = std::max_element(volumeAt.begin(), volumeAt.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    auto low = poc;
    auto high = poc;
    double inside = poc->second;
    // Grow towards the heavier neighbour until the area holds its share.
    while (inside < kValueAreaShare * total) {
        const auto above = std::next(high);
        const bool canUp = above != volumeAt.end();
        const bool canDown = low != volumeAt.begin();
        if (!canUp && !canDown)
            break;
        const double up = canUp ? above->second : -1.0;
        const double down = canDown ? std::prev(low)->second : -1.0;
        if (up >= down) {
            high = above;
            inside += up;
        } else {
            low = std::prev(low);
            inside += down;
        }
    }
    return QJsonObject{{QStringLiteral("poc"), instrument.priceOfRow(poc->first)},
                       {QStringLiteral("vah"), instrument.priceOfRow(high->first)},
                       {QStringLiteral("val"), instrument.priceOfRow(low->first)}};
}

}  // namespace

HttpReply periodLevelsReply(Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol"));
    if (symbol.isEmpty())
        return HttpReply::error(400, QStringLiteral("missing \"symbol\""));
    MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(symbol.left(32)));
    market.advance();
    const qint64 nowS = floorDiv(market.nowMs(), 1000);
    const qint64 weekStartS = floorDiv(nowS - kMondayOffsetS, kWeekS) * kWeekS + kMondayOffsetS;
    const std::vector<Bar> current = timeBars(*tape, kProfileBarS, weekStartS, nowS + 1, false);
    const std::vector<Bar> prior = timeBars(*tape, kProfileBarS, weekStartS - kWeekS, weekStartS, false);
    QJsonObject reply{{QStringLiteral("symbol"), symbol}};
    if (const auto profile = weekProfile(prior, tape->instrument()))
        reply.insert(QStringLiteral("pw"), *profile);
    if (const auto profile = weekProfile(current, tape->instrument()))
        reply.insert(QStringLiteral("cw"), *profile);
    const auto first = std::find_if(current.begin(), current.end(), [](const Bar& bar) { return !bar.isEmpty(); });
    if (first != current.end())
        reply.insert(QStringLiteral("weekOpen"), tape->instrument().priceOfRow(first->open));
    return HttpReply::json(200, reply);
}

HttpReply chartReply(Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol"));
    if (symbol.isEmpty())
        return HttpReply::error(400, QStringLiteral("missing \"symbol\""));
    MarketTape* tape = market.tape(symbol);
    if (!tape)
        return HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(symbol.left(32)));
    market.advance();

    const QString mode = request.queryItem(QStringLiteral("bar"));
    if (mode == QLatin1String("volume"))
        return volumeReply(market, *tape, request, symbol);
    if (!mode.isEmpty())
        return barModeReply(market, *tape, request, symbol, mode);
    return resolutionReply(market, *tape, request, symbol);
}

}  // namespace veltrane::standin
