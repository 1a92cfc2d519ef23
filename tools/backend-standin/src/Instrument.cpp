#include "Instrument.h"

#include "ui/Fnv1a64.h"

#include <QRegularExpression>

#include <cmath>

namespace veltrane::standin {
namespace {

Instrument make(const QString& key, const char* name, double base, double tick)
{
    Instrument instrument;
    instrument.key = key;
    instrument.name = QString::fromUtf8(name);
    instrument.basePrice = base;
    instrument.tick = tick;
    const double perUnit = 1.0 / tick;
    instrument.ticksPerUnit = std::abs(perUnit - std::round(perUnit)) < 1e-6 ? std::llround(perUnit) : 0;
    return instrument;
}

Instrument future(const QString& key, const char* name, double base, double tick)
{
    Instrument instrument = make(key, name, base, tick);
    instrument.future = true;
    return instrument;
}

// Base prices and ticks of the synthetic tapes; the first block is the chart fleet's table.
const QList<Instrument>& table()
{
    static const QList<Instrument> instruments = {
        future(QStringLiteral("ES"), "E-mini S&P 500 futures", 5300.0, 0.25),
        future(QStringLiteral("NQ"), "E-mini Nasdaq-100 futures", 18500.0, 0.25),
        future(QStringLiteral("YM"), "E-mini Dow futures", 42000.0, 1.0),
        future(QStringLiteral("RTY"), "E-mini Russell 2000 futures", 2200.0, 0.1),
        future(QStringLiteral("GC"), "Gold futures", 2650.0, 0.1),
        future(QStringLiteral("CL"), "Crude oil futures", 71.0, 0.01),
        future(QStringLiteral("6E"), "Euro FX futures", 1.08, 0.00005),
        future(QStringLiteral("6B"), "British pound futures", 1.27, 0.0001),
        future(QStringLiteral("FDAX"), "DAX futures", 18200.0, 0.5),
        future(QStringLiteral("FESX"), "Euro Stoxx 50 futures", 4900.0, 1.0),
        future(QStringLiteral("FGBL"), "Euro-Bund futures", 132.0, 0.01),
        // The cross-market partners of gold and crude.
        future(QStringLiteral("SI"), "Silver futures", 31.0, 0.005),
        future(QStringLiteral("NG"), "Natural gas futures", 3.2, 0.001),
        make(QStringLiteral("NVDA"), "NVIDIA Corp", 140.0, 0.01),
        make(QStringLiteral("META"), "Meta Platforms Inc", 590.0, 0.01),
        make(QStringLiteral("GOOGL"), "Alphabet Inc Class A", 175.0, 0.01),
        make(QStringLiteral("AMZN"), "Amazon.com Inc", 200.0, 0.01),
        make(QStringLiteral("TSLA"), "Tesla Inc", 250.0, 0.01),
        make(QStringLiteral("SPY"), "SPDR S&P 500 ETF", 530.0, 0.01),
        make(QStringLiteral("QQQ"), "Invesco QQQ Trust", 480.0, 0.01),
        make(QStringLiteral("AAPL"), "Apple Inc", 192.0, 0.01),
        make(QStringLiteral("BTC-USD"), "Bitcoin", 65000.0, 0.5),
        make(QStringLiteral("ETH-USD"), "Ether", 3400.0, 0.05),
        // Quoted by the index strip and the world map: near their real levels, not a stock's.
        make(QStringLiteral("VIX"), "CBOE Volatility Index", 16.5, 0.01),
        make(QStringLiteral("DXY"), "US Dollar Index", 104.0, 0.005),
        // The macro monitor's markers: currencies, Treasury yields in percent, cash indices, metals and crude.
        make(QStringLiteral("EUR"), "Euro (EUR/USD)", 1.08, 0.0001),
        make(QStringLiteral("JPY"), "US dollar / Japanese yen", 151.5, 0.01),
        make(QStringLiteral("GBP"), "British pound (GBP/USD)", 1.27, 0.0001),
        make(QStringLiteral("5Y"), "US Treasury 5-year yield", 4.05, 0.001),
        make(QStringLiteral("10Y"), "US Treasury 10-year yield", 4.25, 0.001),
        make(QStringLiteral("30Y"), "US Treasury 30-year yield", 4.45, 0.001),
        make(QStringLiteral("SPX"), "S&P 500 Index", 5300.0, 0.01),
        make(QStringLiteral("NDX"), "Nasdaq-100 Index", 18500.0, 0.01),
        make(QStringLiteral("RUT"), "Russell 2000 Index", 2200.0, 0.01),
        make(QStringLiteral("SI"), "Silver", 31.0, 0.005),
        make(QStringLiteral("HG"), "Copper", 4.3, 0.0005),
        make(QStringLiteral("WTI"), "WTI crude oil", 71.0, 0.01),
    };
    return instruments;
}

const Instrument* listed(const QString& key)
{
    for (const Instrument& instrument : table()) {
        if (instrument.key == key)
            return &instrument;
    }
    return nullptr;
}

// "BTC-PERP", "BTCUSDT", "BTC/USD" and "BTC" all trade as BTC-USD.
QString cryptoKey(const QString& upper)
{
    static const QRegularExpression pattern(QStringLiteral("^(BTC|ETH|SOL)(-PERP|-?USDT|-USD|USD|/USD|/USDT)?$"));
    const QRegularExpressionMatch match = pattern.match(upper);
    return match.hasMatch() ? match.captured(1) + QStringLiteral("-USD") : QString();
}

// A listed future with a month code and year ("ESZ5", "NQH26") trades as its root.
QString futuresRoot(const QString& upper)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Z0-9]{2,4}?)[FGHJKMNQUVXZ][0-9]{1,2}$"));
    const QRegularExpressionMatch match = pattern.match(upper);
    if (!match.hasMatch())
        return {};
    const Instrument* root = listed(match.captured(1));
    return root && root->future ? root->key : QString();
}

}  // namespace

double Instrument::priceOfRow(int64_t row) const
{
    // Dividing two exact integers gives the double nearest the grid price (1.08005, not 1.0800500000000001).
    return ticksPerUnit > 0 ? double(row) / double(ticksPerUnit) : double(row) * tick;
}

int64_t Instrument::rowOfPrice(double price) const
{
    return std::llround(price / tick);
}

Instrument instrumentFor(const QString& symbol)
{
    const QString upper = symbol.trimmed().toUpper();
    QString key = cryptoKey(upper);
    if (key.isEmpty())
        key = futuresRoot(upper);
    if (key.isEmpty())
        key = upper;
    if (const Instrument* known = listed(key))
        return *known;
    // Stable stand-in for anything else: a stock-like price between 20 and 500.
    const uint64_t hash = fnv1a64(key);
    return make(key, "", 20.0 + double(hash % 48000) / 100.0, 0.01);
}

const QList<Instrument>& listedInstruments()
{
    return table();
}

bool isAcceptableSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol.size() > 32)
        return false;
    for (const QChar c : symbol) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

}  // namespace veltrane::standin
