#include "PanelReplies.h"

#include "ChartReplies.h"
#include "ExchangeDays.h"
#include "Market.h"
#include "MarketClass.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

}  // namespace

namespace {

struct Listing {
    QString ticker;
    QString name;
};

// The window a quote's day covers, in seconds: where its prints begin, where the day's open
// is taken, the close it is measured from and where its prints end.
struct QuoteDay {
    qint64 startS = 0;
    qint64 openS = 0;
    qint64 previousCloseS = 0;
    qint64 endS = 0;
};

// Stocks and funds keep the New York session with its pre-market and after-hours, measured
// from the last regular close; what trades the Globex or the currency week the Globex day,
// measured from the settlement the day before (an index future's at the regular close, a pit's
// at its own hour, the rest's at the day's 17:00 end); crypto the UTC day.
QuoteDay quoteDayOf(const Instrument& instrument, qint64 nowS)
{
    if (keepsGlobexDay(instrument)) {
        // Measured from the day before's settlement: an index future's at the regular close, as
        // its fund is, a pit's at its own hour.
        const QDate day = globexDayAt(nowS);
        const qint64 breakS = newYorkMs(openDayBefore(day), 17, 0) / 1000;
        const qint64 settledMs = settlementMs(instrument, openDayBefore(day));
        const qint64 settledS = settledMs == INT64_MAX ? breakS : settledMs / 1000;
        return {breakS, breakS, settledS, newYorkMs(day, 17, 0) / 1000};
    }
    if (keepsRegularClose(instrument)) {
        const QDate day = equityQuoteDay(nowS * 1000);
        return {newYorkMs(day, 4, 0) / 1000, newYorkMs(day, 9, 30) / 1000, regularCloseMs(openDayBefore(day)) / 1000,
                newYorkMs(day, 20, 0) / 1000};
    }
    const qint64 todayS = nowS / kDayS * kDayS;
    const qint64 beginsS = utcDayBeginsS(marketClassOf(instrument), todayS);
    return {beginsS, beginsS, beginsS, todayS + kDayS};
}

// The quote's day on the clock the market hours are read on, so its minutes are the session's.
QuoteDay sessionQuoteDay(const MarketTape& tape, qint64 nowS)
{
    const qint64 shiftS = tape.sessionShiftS();
    const QuoteDay session = quoteDayOf(tape.instrument(), nowS + shiftS);
    return {session.startS - shiftS, session.openS - shiftS, session.previousCloseS - shiftS, session.endS - shiftS};
}

// What trades the UTC day through opens and closes as its daily bars do, so a quote's change
// is the daily chart's.
void takeDailyCloseAndOpen(const MarketTape& tape, qint64 nowS, SessionRows& day)
{
    const qint64 todayS = nowS / kDayS * kDayS;
    day.previousClose = tape.startRow();
    // A week back reaches the last trading day over any weekend or holiday.
    for (const Bar& daily : timeBars(tape, kDayS, todayS - 7 * kDayS, todayS + kDayS, false)) {
        if (daily.isEmpty())
            continue;
        if (daily.timeS < todayS)
            day.previousClose = daily.close;
        else
            day.open = daily.open;
    }
}

}  // namespace

SessionRows sessionRows(const MarketTape& tape, qint64 nowS)
{
    // A shut market shows its last session's day.
    if (!tape.trades(nowS * 1'000'000))
        nowS = floorDiv(tape.lastSessionEndUs(nowS * 1'000'000) - 1, 1'000'000);
    const QuoteDay window = sessionQuoteDay(tape, nowS);
    SessionRows day;
    day.last = tape.lastPrint().row;
    day.previousClose = tape.startRow();
    day.open = day.high = day.low = day.last;
    // The minutes before the tape began come from its history, so the first quote already
    // has the day's range and the close it gapped from.
    const qint64 toS = std::min(nowS, window.endS - 1) / 60 * 60 + 60;
    bool started = false;
    bool opened = false;
    for (const Bar& minute : timeBars(tape, 60, window.previousCloseS - 60, toS, false)) {
        if (minute.isEmpty())
            continue;
        if (minute.timeS < window.previousCloseS) {
            day.previousClose = minute.close;
            continue;
        }
        if (minute.timeS < window.startS)
            continue;
        if (!started) {
            day.open = minute.open;
            day.high = minute.high;
            day.low = minute.low;
            started = true;
        }
        if (!opened && minute.timeS >= window.openS) {
            day.open = minute.open;
            opened = true;
        }
        day.high = std::max(day.high, minute.high);
        day.low = std::min(day.low, minute.low);
        day.volume += minute.volume;
    }
    day.high = std::max(day.high, day.last);
    day.low = std::min(day.low, day.last);
    if (!keepsRegularClose(tape.instrument()) && !keepsGlobexDay(tape.instrument()))
        takeDailyCloseAndOpen(tape, nowS, day);
    return day;
}

QJsonObject sessionQuote(const QString& symbol, const MarketTape& tape, qint64 nowS)
{
    const Instrument& instrument = tape.instrument();
    const SessionRows day = sessionRows(tape, nowS);
    const double lastPrice = instrument.priceOfRow(day.last);
    const double previousPrice = instrument.priceOfRow(day.previousClose);
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("last"), lastPrice},
            {QStringLiteral("prev_close"), previousPrice},
            {QStringLiteral("open"), instrument.priceOfRow(day.open)},
            {QStringLiteral("high"), instrument.priceOfRow(day.high)},
            {QStringLiteral("low"), instrument.priceOfRow(day.low)},
            {QStringLiteral("volume"), day.volume},
            {QStringLiteral("change"), rounded(lastPrice - previousPrice, 8)},
            {QStringLiteral("change_pct"), rounded((lastPrice - previousPrice) / previousPrice * 100.0, 4)}};
}


double averageDailyVolume(const MarketTape& tape, qint64 nowS)
{
    const qint64 todayS = nowS / kDayS * kDayS;
    const std::vector<Bar> days = timeBars(tape, kDayS, todayS - 63 * kDayS, todayS, false);
    double sum = 0.0;
    int count = 0;
    double today = 0.0;
    for (const Bar& day : days) {
        if (day.timeS < todayS) {
            sum += day.volume;
            ++count;
        } else {
            today = day.volume;
        }
    }
    return count > 0 ? std::round(sum / count) : today;
}

HttpReply batchQuoteReply(Market& market, const HttpRequest& request)
{
    const QStringList symbols =
        request.queryItem(QStringLiteral("symbols")).split(u',', Qt::SkipEmptyParts);
    if (symbols.isEmpty())
        return HttpReply::error(400, QStringLiteral("missing \"symbols\""));
    if (symbols.size() > kMaxQuoteSymbols)
        return HttpReply::error(400, QStringLiteral("more than 200 symbols"));
    for (const QString& symbol : symbols)
        market.tape(symbol.trimmed());
    market.advance();
    QJsonArray quotes;
    const qint64 nowS = market.nowMs() / 1000;
    for (const QString& symbol : symbols) {
        if (const MarketTape* tape = market.tape(symbol.trimmed())) {
            QJsonObject quote = sessionQuote(symbol.trimmed(), *tape, nowS);
            quote.insert(QStringLiteral("avg_volume"), averageDailyVolume(*tape, nowS));
            quotes.append(quote);
        }
    }
    return HttpReply::json(200, {{QStringLiteral("quotes"), quotes}, {QStringLiteral("data_state"), QStringLiteral("live")}});
}

namespace {

struct SessionChange {
    const char* label;
    int hour;
    int minute;
};

// The New York session's boundaries of an open day, in order.
constexpr SessionChange kSessionChanges[] = {
    {"Pre-market opens", 4, 0}, {"Opens", 9, 30}, {"Closes", 16, 0}, {"After-hours ends", 20, 0}};

const char* marketStateName(EquitySession session)
{
    switch (session) {
    case EquitySession::Pre:
        return "pre-market";
    case EquitySession::Regular:
        return "open";
    case EquitySession::Post:
        return "after-hours";
    case EquitySession::Closed:
        break;
    }
    return "closed";
}

} // namespace

HttpReply marketStatusReply(int64_t nowMs)
{
    // The same exchange clock the screener's session reads.
    QString label;
    int64_t changeMs = 0;
    for (QDate day = newYorkDate(nowMs); changeMs == 0 && day <= newYorkDate(nowMs).addDays(14); day = day.addDays(1)) {
        if (isExchangeClosed(day))
            continue;
        for (const SessionChange& change : kSessionChanges) {
            const int64_t at = newYorkMs(day, change.hour, change.minute);
            if (at > nowMs) {
                label = QString::fromLatin1(change.label);
                changeMs = at;
                break;
            }
        }
    }
    return HttpReply::json(200, {{QStringLiteral("state"), QString::fromLatin1(marketStateName(equitySessionAt(nowMs)))},
                                 {QStringLiteral("detail"), QStringLiteral("US equities on the New York clock")},
                                 {QStringLiteral("next_change_label"), label},
                                 {QStringLiteral("next_change_ms"), double(changeMs)},
                                 {QStringLiteral("data_state"), QStringLiteral("live")}});
}

HttpReply symbolSearchReply(const HttpRequest& request)
{
    const QString text = request.queryItem(QStringLiteral("q")).trimmed();
    bool limitOk = false;
    int limit = request.queryItem(QStringLiteral("limit")).toInt(&limitOk);
    if (!limitOk || limit <= 0)
        limit = 25;
    limit = std::min(limit, 100);

    // The traded instruments: tickers that start with the text first, then names that
    // contain it.
    QList<Listing> candidates;
    for (const Instrument& instrument : listedInstruments())
        candidates.append({instrument.key, instrument.name});
    QJsonArray rows;
    QStringList taken;
    const auto addMatches = [&](auto matches) {
        for (const Listing& entry : candidates) {
            if (rows.size() >= limit || taken.contains(entry.ticker) || !matches(entry))
                continue;
            taken.append(entry.ticker);
            rows.append(QJsonObject{{QStringLiteral("ticker"), entry.ticker}, {QStringLiteral("name"), entry.name}});
        }
    };
    addMatches([&](const Listing& entry) { return entry.ticker.startsWith(text, Qt::CaseInsensitive); });
    addMatches([&](const Listing& entry) { return entry.name.contains(text, Qt::CaseInsensitive); });
    return HttpReply::json(200, {{QStringLiteral("query"), text}, {QStringLiteral("rows"), rows}});
}

QString fixtureFileNameForPath(const QString& path)
{
    const QString trimmed = path.startsWith(QLatin1String("/api/")) ? path.mid(5) : path;
    QList<char32_t> name;
    for (const char32_t c : trimmed.toUcs4()) {
        const bool kept = QChar::isLetter(c) || QChar::isDigit(c) || c == U'-';
        name.append(kept ? c : U'_');
    }
    if (name.size() >= 81) {
        const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
        name.resize(70);
        name.append(U'_');
        for (const char hex : digest.left(10))
            name.append(char32_t(hex));
    }
    return QString::fromUcs4(name.constData(), name.size()) + QStringLiteral(".json");
}

HttpReply fixtureReply(const QString& folder, const HttpRequest& request)
{
    if (folder.isEmpty())
        return HttpReply::error(404, QStringLiteral("not found: %1").arg(request.path().left(200)));
    const QString asSent = QString::fromUtf8(request.target);
    const QString decoded = QUrl::fromPercentEncoding(request.target);
    for (const QString& path : {asSent, decoded}) {
        QFile file(QDir(folder).filePath(fixtureFileNameForPath(path)));
        if (file.open(QIODevice::ReadOnly)) {
            HttpReply reply;
            reply.headers.emplaceBack("Content-Type", "application/json");
            reply.body = file.readAll();
            return reply;
        }
    }
    return HttpReply::json(404, {{QStringLiteral("error"), QStringLiteral("no fixture for this path")},
                                 {QStringLiteral("fixture"), fixtureFileNameForPath(asSent)}});
}

}  // namespace veltrane::standin
