/*
 * Turns the differing account and position answers of several brokers into one common JSON form
 * and publishes it to the snapshot store. The free functions are pure translators: they read one
 * broker's field names and return a record or rows. BrokerAccountFeed keeps the latest record and
 * rows per broker. Positions of all brokers are published together, but only one account is shown,
 * that of the most recently connected broker that has delivered a record. Publishing compares the
 * new bytes with the stored ones, so rows and keys must come out in a stable order.
 */
#include "brokers/BrokerAccountFeed.h"

#include "marketdata/SideText.h"
#include "marketdata/SnapshotStore.h"

#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace veltrane {
namespace {

// Brokers write their figures as numbers or as texts; what cannot be read counts as 0,
// since the engine refuses a null.
double feedNumber(const QJsonValue& value)
{
    // An unreadable text converts to 0 by itself; the finite check is for texts such as "nan" or
    // "inf", which do convert but have no JSON number form.
    const double number = value.isDouble() ? value.toDouble() : value.toString().toDouble();
    return std::isfinite(number) ? number : 0.0;
}

QString feedText(const QJsonValue& value)
{
    // Going through an integer keeps a numeric id in plain digits: 12345678 stays "12345678",
    // where formatting the double directly would give "1.23457e+07".
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString().trimmed();
}

// The fallback keeps the id from being empty, which matters because setAccount ignores a record
// without one.
QJsonObject accountRecord(const QString& id, const QString& fallbackId, const QString& type)
{
    return QJsonObject{{QStringLiteral("id"), id.isEmpty() ? fallbackId : id}, {QStringLiteral("type"), type}};
}

// The field names are the common form shared by all brokers. A caller whose source gives no mark
// price passes 0.
QJsonObject positionRow(const QString& symbol, double qty, double avg, double mark, double pnl)
{
    return QJsonObject{{QStringLiteral("symbol"), symbol},
                       {QStringLiteral("qty"), qty},
                       {QStringLiteral("avg"), avg},
                       {QStringLiteral("mark"), mark},
                       {QStringLiteral("pnl_u"), pnl}};
}

// A sell word turns a size the broker writes unsigned into a short.
double signedSize(double size, const QString& side)
{
    // The test for a positive size keeps a size that is already negative from being flipped back:
    // 3 with a sell word becomes -3, and -3 stays -3.
    return sideTextIsBuy(side) == false && size > 0 ? -size : size;
}

// Where one exchange keeps its position rows and what it calls their fields.
struct CryptoPositionShape {
    // Plain UTF-16 pointers let each table be a compile-time constant; cryptoListRows wraps them
    // in views for the lookup.
    const char16_t* symbol;
    const char16_t* size;
    const char16_t* side;  // empty: the size carries its sign
    const char16_t* average;
    const char16_t* mark;
    const char16_t* pnl;
};

// Reads rows through a table of field names, so a broker with a flat list needs only a new table.
// A value that is not an array, as in an error answer, gives no rows. A missing field reads as 0
// or an empty text.
QJsonArray cryptoListRows(const QJsonValue& list, const CryptoPositionShape& shape)
{
    QJsonArray rows;
    for (const QJsonValue row : list.toArray()) {
        const double qty = signedSize(feedNumber(row[QStringView(shape.size)]), row[QStringView(shape.side)].toString());
        // Some lists may carry entries of size zero; these are no open position and would also
        // inflate the count that publishAccount takes from the rows.
        if (qty == 0)
            continue;
        rows.append(positionRow(row[QStringView(shape.symbol)].toString(), qty,
                                feedNumber(row[QStringView(shape.average)]), feedNumber(row[QStringView(shape.mark)]),
                                feedNumber(row[QStringView(shape.pnl)])));
    }
    return rows;
}

// Kraken lists one entry per margin position, keyed by its id: entries of one pair add up.
QJsonArray krakenPositionRows(const QJsonObject& result)
{
    struct Held {
        double qty = 0;
        double cost = 0;
        double pnl = 0;
    };
    // Remembers the order in which pairs first appear, because walking the hash gives no
    // dependable order and shuffled rows would look like a change when publishing.
    QList<QString> order;
    QHash<QString, Held> held;
    for (const QJsonValue entry : result) {
        const QString pair = entry[u"pair"].toString();
        // Only the part still open counts: a volume of 5 with 2 closed leaves 3.
        const double open = feedNumber(entry[u"vol"]) - feedNumber(entry[u"vol_closed"]);
        if (pair.isEmpty() || open == 0)
            continue;
        if (!held.contains(pair))
            order.append(pair);
        Held& sum = held[pair];
        sum.qty += signedSize(open, entry[u"type"].toString());
        sum.cost += feedNumber(entry[u"cost"]);
        sum.pnl += feedNumber(entry[u"net"]);
    }
    QJsonArray rows;
    for (const QString& pair : order) {
        // The lookup returns a copy, and the const reference keeps that copy alive for the rest of
        // the loop body.
        const Held& sum = held.value(pair);
        // Entries that cancel out give no row, which also avoids dividing by zero. Two buys of 2
        // at cost 200 and 1 at cost 130 give size 3 and average 330 / 3 = 110. The absolute size
        // keeps the average of a short positive.
        if (sum.qty != 0)
            rows.append(positionRow(pair, sum.qty, sum.cost / std::fabs(sum.qty), 0, sum.pnl));
    }
    return rows;
}

} // namespace

QJsonObject alpacaAccountRecord(const QJsonObject& account, bool paper)
{
    // The id is the account number, else the broker's internal id, else the word "Alpaca".
    const QString number = feedText(account[u"account_number"]);
    QJsonObject record = accountRecord(number.isEmpty() ? feedText(account[u"id"]) : number, QStringLiteral("Alpaca"),
                                       paper ? QStringLiteral("paper") : QStringLiteral("live"));
    const double equity = feedNumber(account[u"equity"]);
    // The day runs from the equity at the last close.
    const double lastEquity = feedNumber(account[u"last_equity"]);
    // Without a usable previous equity both day figures are 0, which also avoids a division by
    // zero. From 10000 to 10500 the profit is 500 and day_pnl_pct is 0.05, a fraction and not 5.
    const double dayPnl = lastEquity > 0 ? equity - lastEquity : 0.0;
    record.insert(QStringLiteral("cash_balance"), feedNumber(account[u"cash"]));
    record.insert(QStringLiteral("buying_power"), feedNumber(account[u"buying_power"]));
    record.insert(QStringLiteral("equity"), equity);
    record.insert(QStringLiteral("day_pnl_dollars"), dayPnl);
    record.insert(QStringLiteral("day_pnl_pct"), lastEquity > 0 ? dayPnl / lastEquity : 0.0);
    const QString currency = feedText(account[u"currency"]);
    record.insert(QStringLiteral("currency"), currency.isEmpty() ? QStringLiteral("USD") : currency);
    return record;
}

QJsonObject oandaAccountRecord(const QJsonObject& summary, bool practice)
{
    QJsonObject record = accountRecord(feedText(summary[u"id"]), QStringLiteral("OANDA"),
                                       practice ? QStringLiteral("practice") : QStringLiteral("live"));
    const double balance = feedNumber(summary[u"balance"]);
    record.insert(QStringLiteral("cash_balance"), balance);
    record.insert(QStringLiteral("buying_power"), feedNumber(summary[u"marginAvailable"]));
    // Tests for the field and not for its value, so a net asset value of 0 is kept and the balance
    // stands in only when the field is absent.
    record.insert(QStringLiteral("equity"), summary.contains(u"NAV") ? feedNumber(summary[u"NAV"]) : balance);
    // This count serves until the broker's position list arrives; publishAccount then overwrites
    // it with the number of rows.
    record.insert(QStringLiteral("open_positions"), qint64(feedNumber(summary[u"openPositionCount"])));
    record.insert(QStringLiteral("currency"), feedText(summary[u"currency"]));
    return record;
}

// The login may be a number or a text, as feedText accepts both. The type stays empty here.
QJsonObject mtBridgeAccountRecord(const QJsonObject& message)
{
    QJsonObject record = accountRecord(feedText(message[u"login"]), QStringLiteral("MetaTrader"), QString());
    record.insert(QStringLiteral("cash_balance"), feedNumber(message[u"balance"]));
    record.insert(QStringLiteral("buying_power"), feedNumber(message[u"margin_free"]));
    record.insert(QStringLiteral("equity"), feedNumber(message[u"equity"]));
    record.insert(QStringLiteral("currency"), feedText(message[u"currency"]));
    return record;
}

// Each summary entry is itself an object holding a value, an amount or a currency, hence the
// double lookups. A missing entry gives an undefined value at both levels and ends as 0 or an
// empty text.
QJsonObject ibkrAccountRecord(const QJsonObject& summary, const QString& accountId)
{
    const QString code = feedText(summary[u"accountcode"][u"value"]);
    const QString id = code.isEmpty() ? accountId.trimmed() : code;
    // The account kind is read from the id alone: one starting with "DU" or "du" is marked paper,
    // any other live.
    QJsonObject record = accountRecord(id, QStringLiteral("IBKR"),
                                       id.startsWith(QLatin1String("DU"), Qt::CaseInsensitive) ? QStringLiteral("paper")
                                                                                              : QStringLiteral("live"));
    record.insert(QStringLiteral("cash_balance"), feedNumber(summary[u"totalcashvalue"][u"amount"]));
    record.insert(QStringLiteral("buying_power"), feedNumber(summary[u"buyingpower"][u"amount"]));
    record.insert(QStringLiteral("equity"), feedNumber(summary[u"netliquidation"][u"amount"]));
    const QString currency = feedText(summary[u"netliquidation"][u"currency"]);
    record.insert(QStringLiteral("currency"), currency.isEmpty() ? QStringLiteral("USD") : currency);
    return record;
}

// The caller's account number is used only when the balances name none.
QJsonObject tastytradeAccountRecord(const QJsonObject& balances, const QString& accountNumber)
{
    const QString number = feedText(balances[u"account-number"]);
    QJsonObject record =
        accountRecord(number.isEmpty() ? accountNumber.trimmed() : number, QStringLiteral("tastytrade"), QString());
    record.insert(QStringLiteral("cash_balance"), feedNumber(balances[u"cash-balance"]));
    record.insert(QStringLiteral("buying_power"), feedNumber(balances[u"equity-buying-power"]));
    record.insert(QStringLiteral("equity"), feedNumber(balances[u"net-liquidating-value"]));
    record.insert(QStringLiteral("currency"), QStringLiteral("USD"));
    return record;
}

// The direction field supplies the sign of the quantity, and the mark shown is the row's close
// price.
QJsonArray tastytradePositionRows(const QJsonArray& items)
{
    // The list carries no profit figure of its own.
    static constexpr CryptoPositionShape tastytrade{u"symbol",      u"quantity", u"quantity-direction",
                                                    u"average-open-price", u"close-price", u""};
    return cryptoListRows(items, tastytrade);
}

// The position figure is used with its own sign, so no side is read. This loop is separate from
// cryptoListRows because the symbol has a second source, the contract description.
QJsonArray ibkrPositionRows(const QJsonArray& rows)
{
    QJsonArray out;
    for (const QJsonValue row : rows) {
        const double qty = feedNumber(row[u"position"]);
        if (qty == 0)
            continue;
        const QString ticker = feedText(row[u"ticker"]);
        out.append(positionRow(ticker.isEmpty() ? feedText(row[u"contractDesc"]) : ticker, qty,
                               feedNumber(row[u"avgPrice"]), feedNumber(row[u"mktPrice"]),
                               feedNumber(row[u"unrealizedPnl"])));
    }
    return out;
}

// The "items" key is the one AlpacaSession::fetchPositions wraps the broker's array in.
QJsonArray alpacaPositionRows(const QJsonObject& positions)
{
    static constexpr CryptoPositionShape alpaca{u"symbol", u"qty", u"side", u"avg_entry_price", u"current_price",
                                                u"unrealized_pl"};
    return cryptoListRows(positions[u"items"], alpaca);
}

QJsonArray oandaPositionRows(const QJsonObject& positions)
{
    QJsonArray rows;
    for (const QJsonValue position : positions[u"positions"].toArray()) {
        // Short units are negative; a hedged account may hold both sides.
        const double qty = feedNumber(position[u"long"][u"units"]) + feedNumber(position[u"short"][u"units"]);
        if (qty == 0)
            continue;
        // The average price comes from the side that outweighs the other, while the profit is the
        // figure for the whole position.
        const QJsonValue held = qty > 0 ? position[u"long"] : position[u"short"];
        rows.append(positionRow(position[u"instrument"].toString(), qty, feedNumber(held[u"averagePrice"]), 0,
                                feedNumber(position[u"unrealizedPL"])));
    }
    return rows;
}

QJsonArray mtBridgePositionRows(const QJsonArray& items)
{
    static constexpr CryptoPositionShape bridge{u"sym", u"volume", u"type", u"price_open", u"price_current", u"profit"};
    return cryptoListRows(items, bridge);
}

QJsonArray cryptoPositionRows(CryptoExchange exchange, const QJsonObject& answer)
{
    static constexpr CryptoPositionShape bybit{u"symbol", u"size", u"side", u"avgPrice", u"markPrice", u"unrealisedPnl"};
    static constexpr CryptoPositionShape okx{u"instId", u"pos", u"posSide", u"avgPx", u"markPx", u"upl"};
    static constexpr CryptoPositionShape binance{u"symbol",    u"positionAmt", u"", u"entryPrice",
                                                 u"markPrice", u"unRealizedProfit"};
    static constexpr CryptoPositionShape deribit{u"instrument_name", u"size", u"", u"average_price", u"mark_price",
                                                 u"floating_profit_loss"};
    // Leaving out a default label lets the compiler warn when an exchange is added to the enum but
    // not handled here. Values outside the enum reach the empty return below.
    switch (exchange) {
    case CryptoExchange::Bybit:
        return cryptoListRows(answer[u"result"][u"list"], bybit);
    case CryptoExchange::Okx:
        return cryptoListRows(answer[u"data"], okx);
    case CryptoExchange::Binance:
        return cryptoListRows(answer[u"data"], binance);
    case CryptoExchange::Kraken:
        return krakenPositionRows(answer[u"result"].toObject());
    case CryptoExchange::Deribit:
        return cryptoListRows(answer[u"result"], deribit);
    }
    return {};
}

// An empty result means the balance could not be read, which differs from a balance of "0".
// Callers can thus keep an earlier figure instead of showing a false zero.
std::optional<CryptoWallet> readCryptoWallet(CryptoExchange exchange, const QJsonObject& wallet)
{
    const auto amount = [](const QJsonValue& value, const QString& currency) -> std::optional<CryptoWallet> {
        const QString text = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        // An absent path, an empty list or a missing currency ends here, since lookups into
        // missing values give undefined and not an error.
        if (text.isEmpty() || currency.isEmpty())
            return std::nullopt;
        return CryptoWallet{text, currency};
    };
    switch (exchange) {
    case CryptoExchange::Bybit:
        return amount(wallet[u"result"][u"list"][0][u"totalEquity"], QStringLiteral("USD"));
    case CryptoExchange::Okx:
        return amount(wallet[u"data"][0][u"totalEq"], QStringLiteral("USD"));
    case CryptoExchange::Binance:
        // The answer lists one entry per asset; only the USDT one is read, and without it there is
        // no wallet.
        for (const QJsonValue asset : wallet[u"data"].toArray()) {
            if (asset[u"asset"].toString() == QLatin1String("USDT"))
                return amount(asset[u"balance"], QStringLiteral("USDT"));
        }
        return std::nullopt;
    case CryptoExchange::Kraken:
        return amount(wallet[u"result"][u"ZUSD"], QStringLiteral("USD"));
    case CryptoExchange::Deribit:
        // The currency comes from the answer itself, so the amount may be in a coin and not in
        // dollars.
        return amount(wallet[u"result"][u"equity"], wallet[u"result"][u"currency"].toString());
    }
    return std::nullopt;
}

QJsonObject cryptoAccountRecord(CryptoExchange exchange, const CryptoWallet& wallet, bool testnet)
{
    // The enum value is the index, so this order must match the order of CryptoExchange. A value
    // past the end gets the name "Crypto" instead of reading beyond the array.
    static constexpr const char* venueNames[] = {"Bybit", "OKX", "Binance", "Kraken", "Deribit"};
    const auto venue = std::size_t(exchange);
    const QString name = QLatin1String(venue < std::size(venueNames) ? venueNames[venue] : "Crypto");
    // The wallet holds just an amount and a currency, so the venue name serves as the id too.
    QJsonObject record = accountRecord(name, name, testnet ? QStringLiteral("testnet") : QStringLiteral("live"));
    record.insert(QStringLiteral("equity"), feedNumber(wallet.amountText));
    record.insert(QStringLiteral("currency"), wallet.currency);
    return record;
}

// Finds or creates the broker's entry. Order 0 marks one just created, which then gets the next
// number, so a broker that sends data without announcing a connection is ranked as well.
BrokerAccountFeed::Entry& BrokerAccountFeed::entry(const QString& broker)
{
    Entry& found = entries_[broker];
    if (found.connectOrder == 0)
        found.connectOrder = nextOrder_++;
    return found;
}

void BrokerAccountFeed::brokerConnecting(const QString& broker)
{
    // A reconnecting broker moves ahead of the others. A new one uses up two numbers, one of them
    // inside entry(), which does no harm because only their order matters.
    entry(broker).connectOrder = nextOrder_++;
    publishAccount();
}

void BrokerAccountFeed::setAccount(const QString& broker, const QJsonObject& record)
{
    if (record.value(QStringLiteral("id")).toString().isEmpty())
        return;
    // A new record replaces the old one whole; fields are not merged.
    entry(broker).account = record;
    publishAccount();
}

// The rows replace the previous list, so a closed position disappears. An empty list is a real
// answer and sets the count to 0, which is why a flag, and not the list's size, records that one
// has arrived. The account is published too because it carries that count.
void BrokerAccountFeed::setPositions(const QString& broker, const QJsonArray& rows)
{
    Entry& target = entry(broker);
    target.positions = rows;
    target.hasPositions = true;
    publishPositions();
    publishAccount();
}

void BrokerAccountFeed::brokerDisconnected(const QString& broker)
{
    // Disconnecting an unknown broker publishes nothing. For a known one, the account of the next
    // most recent broker takes its place.
    if (!entries_.remove(broker))
        return;
    publishPositions();
    publishAccount();
}

QString BrokerAccountFeed::shownBroker() const
{
    QString shown;
    quint64 latest = 0;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        // A broker that is still waiting for its account is passed over. If Alpaca has order 1 and
        // a record, and OANDA order 2 but none yet, Alpaca stays shown until OANDA's record
        // arrives.
        if (!it->account.isEmpty() && it->connectOrder > latest) {
            latest = it->connectOrder;
            shown = it.key();
        }
    }
    return shown;
}

void BrokerAccountFeed::publishAccount()
{
    const QString broker = shownBroker();
    if (broker.isEmpty()) {
        SnapshotStore::instance().clearAccount();
        return;
    }
    // The name came from this same hash, so the lookup cannot add an entry.
    const Entry& shown = entries_[broker];
    // Works on a copy, so the count inserted below does not alter the stored record.
    QJsonObject record = shown.account;
    // The broker's own list counts its open positions once it has sent one.
    if (shown.hasPositions)
        record.insert(QStringLiteral("open_positions"), qint64(shown.positions.size()));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("account"), record}}).toJson(QJsonDocument::Compact);
    // A poll that changed nothing leaves the panel alone.
    if (body != SnapshotStore::instance().accountJson())
        SnapshotStore::instance().ingestAccount(body);
}

void BrokerAccountFeed::publishPositions()
{
    QStringList brokers = entries_.keys();
    // Hash keys come in no fixed order; without sorting, unchanged positions could give different
    // bytes and pass the comparison below as new.
    std::sort(brokers.begin(), brokers.end());
    QJsonArray rows;
    for (const QString& broker : brokers) {
        for (const QJsonValue row : std::as_const(entries_[broker].positions))
            rows.append(row);
    }
    // With no brokers left this publishes an empty list, which clears rows shown earlier.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("positions"), rows}}).toJson(QJsonDocument::Compact);
    if (body != SnapshotStore::instance().positionsJson())
        SnapshotStore::instance().ingestPositions(body);
}

} // namespace veltrane
