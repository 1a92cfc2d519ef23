#include "BoardReplies.h"

#include "ExchangeDays.h"
#include "Instrument.h"
#include "IssuerNames.h"
#include "Market.h"
#include "MarketTape.h"
#include "PanelReplies.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr const char* kHaltKinds[] = {"NEWS", "VOL", "REG", "MKT"};
constexpr const char* kHaltReasons[] = {"News pending", "Volatility pause", "Regulatory halt", "Market-wide halt"};

QJsonObject boardPreset(const char* id, const char* label, const char* region)
{
    return {{QStringLiteral("id"), QLatin1String(id)},
            {QStringLiteral("label"), QLatin1String(label)},
            {QStringLiteral("region"), QLatin1String(region)}};
}

struct BoardEntry {
    QString code;
    QString name;
    QString group;
};

QJsonObject boardRow(Market& market, const BoardEntry& entry, int64_t nowS)
{
    const QString& code = entry.code;
    const MarketTape* tape = market.tape(code);
    QJsonObject row{{QStringLiteral("ticker"), code},
                    {QStringLiteral("name"), entry.name},
                    {QStringLiteral("group"), entry.group},
                    {QStringLiteral("ccy"), QStringLiteral("USD")}};
    if (!tape)
        return row;
    const QJsonObject quote = sessionQuote(code, *tape, nowS);
    const double last = quote.value(QStringLiteral("last")).toDouble();
    row.insert(QStringLiteral("last"), last);
    row.insert(QStringLiteral("chg_pct"), quote.value(QStringLiteral("change_pct")));
    row.insert(QStringLiteral("turnover"), last * quote.value(QStringLiteral("volume")).toDouble());
    return row;
}

}  // namespace

// The regular session's halts on the exchange's clock: each quarter hour since the open
// draws up to two, from the listed stocks and invented ones by the seed; a volatility pause
// lasts five minutes, a news or regulatory halt half an hour and more. The table shows the
// halts of the last hour and any still in force, newest first.
HttpReply haltsReply(Market& market)
{
    constexpr int64_t kBlockMs = 15 * 60'000;
    constexpr int64_t kShownMs = 60 * 60'000;
    constexpr int kShown = 5;
    const int64_t nowMs = market.nowMs() + market.sessionShift();
    QJsonArray halts;
    if (equitySessionAt(nowMs) != EquitySession::Regular)
        return HttpReply::json(200, {{QStringLiteral("halts"), halts}});
    QStringList stocks;
    for (const Instrument& instrument : listedInstruments()) {
        if (instrument.kind == InstrumentClass::Equity)
            stocks.append(instrument.key);
    }
    struct Halt {
        int64_t atMs;
        int64_t resumesMs;
        QString symbol;
        int kind;
    };
    std::vector<Halt> drawn;
    for (int64_t blockMs = newYorkMs(newYorkDate(nowMs), 9, 30); blockMs <= nowMs; blockMs += kBlockMs) {
        TapeRandom random(tapeSeed(market.seed(), QStringLiteral("halts"), uint64_t(blockMs / 60'000)));
        const int count = int(random.below(3));
        for (int k = 0; k < count; ++k) {
            const int64_t atMs = blockMs + random.below(kBlockMs) / 1000 * 1000;
            const double pick = random.uniform();
            // Mostly volatility pauses; news now and then; a regulatory halt rarely.
            const int kind = pick < 0.6 ? 1 : pick < 0.92 ? 0 : 2;
            const int64_t lastsMs = kind == 1 ? 5 * 60'000 : (30 + random.below(60)) * 60'000;
            const QString symbol =
                random.uniform() < 0.3 ? stocks.at(int(random.below(stocks.size()))) : inventedIssuer(random).ticker;
            if (atMs <= nowMs)
                drawn.push_back({atMs, atMs + lastsMs, symbol, kind});
        }
    }
    std::sort(drawn.begin(), drawn.end(), [](const Halt& a, const Halt& b) { return a.atMs > b.atMs; });
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const auto clock = [&newYork](int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, newYork).toString(QStringLiteral("HH:mm:ss"));
    };
    QStringList listed;
    for (const Halt& halt : drawn) {
        if (halts.size() >= kShown)
            break;
        if ((nowMs - halt.atMs > kShownMs && halt.resumesMs <= nowMs) || listed.contains(halt.symbol))
            continue;
        listed.append(halt.symbol);
        QJsonObject row{{QStringLiteral("symbol"), halt.symbol},
                        {QStringLiteral("reason"), QLatin1String(kHaltReasons[halt.kind])},
                        {QStringLiteral("kind"), QLatin1String(kHaltKinds[halt.kind])},
                        {QStringLiteral("halt_time"), clock(halt.atMs)}};
        if (halt.resumesMs <= nowMs)
            row.insert(QStringLiteral("resume_time"), clock(halt.resumesMs));
        halts.append(row);
    }
    return HttpReply::json(200, {{QStringLiteral("halts"), halts}});
}

HttpReply boardReply(Market& market, const HttpRequest& request)
{
    if (request.queryItem(QStringLiteral("list")) == QLatin1String("1")) {
        return HttpReply::json(200, {{QStringLiteral("presets"),
                                      QJsonArray{boardPreset("my-list", "MY LIST", "Mine"),
                                                 boardPreset("us-live", "US", "Americas"),
                                                 boardPreset("us-futures", "Futures", "Americas")}}});
    }
    const QString preset = request.queryItem(QStringLiteral("preset"));
    const int64_t nowS = market.nowMs() / 1000;
    std::vector<BoardEntry> entries;
    QJsonArray missing;
    QString label;
    if (preset == QLatin1String("my-list")) {
        label = QStringLiteral("MY LIST");
        static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z0-9.&-]{1,16}$"));
        for (const QString& code : request.queryItem(QStringLiteral("codes")).split(u',', Qt::SkipEmptyParts)) {
            if (!plainCode.match(code).hasMatch())
                missing.append(code.left(32));
            else
                entries.push_back({code.toUpper(), QString(), QStringLiteral("Mine")});
        }
    } else if (preset == QLatin1String("us-live") || preset == QLatin1String("us-futures")) {
        const bool futures = preset == QLatin1String("us-futures");
        label = futures ? QStringLiteral("Futures") : QStringLiteral("US");
        for (const Instrument& instrument : listedInstruments()) {
            if (instrument.future == futures)
                entries.push_back({instrument.key, instrument.name,
                                   futures ? QStringLiteral("Futures") : QStringLiteral("Listed")});
        }
    } else {
        return HttpReply::json(404, {{QStringLiteral("error"), QStringLiteral("unknown preset")}});
    }
    for (const BoardEntry& entry : entries)
        market.tape(entry.code);
    market.advance();
    QJsonArray rows;
    for (const BoardEntry& entry : entries)
        rows.append(boardRow(market, entry, nowS));
    int advancing = 0;
    int declining = 0;
    int noPrice = 0;
    for (const QJsonValue& row : rows) {
        const QJsonValue change = row.toObject().value(QStringLiteral("chg_pct"));
        if (!change.isDouble())
            ++noPrice;
        else if (change.toDouble() > 0)
            ++advancing;
        else if (change.toDouble() < 0)
            ++declining;
    }
    const QDateTime now = QDateTime::fromSecsSinceEpoch(nowS, Qt::UTC);
    QJsonObject board{{QStringLiteral("rows"), rows},
                      {QStringLiteral("breadth"), QJsonObject{{QStringLiteral("advancing"), advancing},
                                                              {QStringLiteral("declining"), declining},
                                                              {QStringLiteral("no_price"), noPrice}}},
                      {QStringLiteral("poll_ms"), kBoardPollMs},
                      {QStringLiteral("exchange_stamp"), now.toString(QStringLiteral("HH:mm:ss 'UTC'"))},
                      {QStringLiteral("sorted_by"), QStringLiteral("listing")},
                      {QStringLiteral("total"), int(rows.size())},
                      {QStringLiteral("label"), label}};
    if (!missing.isEmpty())
        board.insert(QStringLiteral("missing"), missing);
    if (rows.isEmpty())
        board.insert(QStringLiteral("empty_hint"), QStringLiteral("Add codes to MY LIST with + or the right-click menu"));
    return HttpReply::json(200, board);
}

}  // namespace veltrane::standin
