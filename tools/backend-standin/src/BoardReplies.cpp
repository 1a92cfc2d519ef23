#include "BoardReplies.h"

#include "Instrument.h"
#include "IssuerNames.h"
#include "Market.h"
#include "MarketTape.h"
#include "PanelReplies.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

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

// Three stocks halted in the first forty minutes of every hour, drawn for the hour from the
// listed stocks and invented ones by the seed.
HttpReply haltsReply(Market& market)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC);
    QJsonArray halts;
    if (now.time().minute() >= 40)
        return HttpReply::json(200, {{QStringLiteral("halts"), halts}});
    QStringList stocks;
    for (const Instrument& instrument : listedInstruments()) {
        if (instrument.kind == InstrumentClass::Equity)
            stocks.append(instrument.key);
    }
    TapeRandom random(tapeSeed(market.seed(), QStringLiteral("halts"), uint64_t(market.nowMs() / 3'600'000)));
    QStringList halted;
    while (halted.size() < 3) {
        const QString symbol =
            random.uniform() < 0.3 ? stocks.at(int(random.below(stocks.size()))) : inventedIssuer(random).ticker;
        if (!halted.contains(symbol))
            halted.append(symbol);
    }
    for (int i = 0; i < int(halted.size()); ++i) {
        const int kind = int(random.below(int64_t(std::size(kHaltKinds))));
        const QDateTime haltedAt = now.addSecs(-60 * (i + 2) - random.below(60));
        QJsonObject halt{{QStringLiteral("symbol"), halted.at(i)},
                         {QStringLiteral("reason"), QLatin1String(kHaltReasons[kind])},
                         {QStringLiteral("kind"), QLatin1String(kHaltKinds[kind])},
                         {QStringLiteral("halt_time"), haltedAt.toString(QStringLiteral("HH:mm:ss"))}};
        if (i == 1)
            halt.insert(QStringLiteral("resume_time"), haltedAt.addSecs(600).toString(QStringLiteral("HH:mm:ss")));
        halts.append(halt);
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
