/*
 * Maps a symbol in any of several spellings to one instrument with its base price, tick and class.
 * instrumentFor() tries the crypto, currency and dated-future spellings in turn, then the micro
 * contracts, and looks the resulting key up in a fixed table; a key not found there gets a price
 * derived from its hash, so the lookup always yields an instrument. The listing functions at the
 * end read the same table but match the exact key only, without any of these spellings. Prices and
 * grid rows convert into each other through the instrument's tick.
 */
#include "Instrument.h"

#include "ui/Fnv1a64.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace veltrane::standin {
namespace {

// Common builder behind the table rows and the unlisted symbols. The tick must not be zero, since
// its reciprocal is taken here and rowOfPrice() divides by it.
Instrument make(const QString& key, const char* name, double base, double tick,
                InstrumentClass kind = InstrumentClass::Equity, const char* exchange = "")
{
    Instrument instrument;
    instrument.key = key;
    instrument.name = QString::fromUtf8(name);
    instrument.basePrice = base;
    instrument.tick = tick;
    instrument.kind = kind;
    instrument.exchange = QString::fromLatin1(exchange);
    const double perUnit = 1.0 / tick;
    // Holds the whole number of ticks in one point, or 0 when there is none. A tick of 0.25 gives
    // 4 and 0.00005 gives 20000; a tick of 5 gives 0.2, which is not whole, so 0 is stored and
    // priceOfRow() multiplies instead. The tolerance absorbs the rounding error of the reciprocal.
    instrument.ticksPerUnit = std::abs(perUnit - std::round(perUnit)) < 1e-6 ? std::llround(perUnit) : 0;
    return instrument;
}

// Sets the future flag as well as the class. futuresRoot() tests the flag, so a contract added
// through plain make() would not be found by its month code.
Instrument future(const QString& key, const char* name, double base, double tick, const char* exchange = "CME")
{
    Instrument instrument = make(key, name, base, tick, InstrumentClass::Future, exchange);
    instrument.future = true;
    return instrument;
}

// Equities share a tick of 0.01, which makes 100 rows to the point.
Instrument stock(const QString& key, const char* name, double base, const char* exchange = "NASDAQ")
{
    return make(key, name, base, 0.01, InstrumentClass::Equity, exchange);
}

// Differs from stock() in class and default exchange; the tick is the same.
Instrument fund(const QString& key, const char* name, double base, const char* exchange = "NYSE Arca")
{
    return make(key, name, base, 0.01, InstrumentClass::Fund, exchange);
}

// Base prices and ticks of the synthetic tapes; the first block is the chart fleet's table.
// Every symbol the terminal offers in its watchlists, tickets, presets and desks is here,
// at its market's price level and on its exchange's tick.
const QList<Instrument>& table()
{
    // Built on the first call and kept until the program ends, so pointers and references into it
    // stay valid. Row order matters where a key occurs twice, because listed() returns the first
    // match: SI means the silver future, whose row comes before the spot one. Every row needs a
    // non-empty name, since isListedTicker() judges by it.
    static const QList<Instrument> instruments = {
        future(QStringLiteral("ES"), "E-mini S&P 500 futures", 5300.0, 0.25),
        future(QStringLiteral("NQ"), "E-mini Nasdaq-100 futures", 18500.0, 0.25),
        future(QStringLiteral("YM"), "E-mini Dow futures", 42000.0, 1.0, "CBOT"),
        future(QStringLiteral("RTY"), "E-mini Russell 2000 futures", 2200.0, 0.1),
        future(QStringLiteral("GC"), "Gold futures", 2650.0, 0.1, "COMEX"),
        future(QStringLiteral("CL"), "Crude oil futures", 71.0, 0.01, "NYMEX"),
        future(QStringLiteral("6E"), "Euro FX futures", 1.08, 0.00005),
        future(QStringLiteral("6B"), "British pound futures", 1.27, 0.0001),
        future(QStringLiteral("FDAX"), "DAX futures", 18200.0, 0.5, "EUREX"),
        future(QStringLiteral("FESX"), "Euro Stoxx 50 futures", 4900.0, 1.0, "EUREX"),
        future(QStringLiteral("FGBL"), "Euro-Bund futures", 132.0, 0.01, "EUREX"),
        // The cross-market partners of gold and crude.
        future(QStringLiteral("SI"), "Silver futures", 31.0, 0.005, "COMEX"),
        future(QStringLiteral("NG"), "Natural gas futures", 3.2, 0.001, "NYMEX"),
        stock(QStringLiteral("NVDA"), "NVIDIA Corp", 140.0),
        stock(QStringLiteral("META"), "Meta Platforms Inc", 590.0),
        stock(QStringLiteral("GOOGL"), "Alphabet Inc Class A", 175.0),
        stock(QStringLiteral("AMZN"), "Amazon.com Inc", 200.0),
        stock(QStringLiteral("TSLA"), "Tesla Inc", 250.0),
        fund(QStringLiteral("SPY"), "SPDR S&P 500 ETF", 530.0),
        fund(QStringLiteral("QQQ"), "Invesco QQQ Trust", 480.0, "NASDAQ"),
        stock(QStringLiteral("AAPL"), "Apple Inc", 192.0),
        make(QStringLiteral("BTC-USD"), "Bitcoin", 65000.0, 0.5, InstrumentClass::Crypto),
        make(QStringLiteral("ETH-USD"), "Ether", 3400.0, 0.05, InstrumentClass::Crypto),
        // Quoted by the index strip and the world map: near their real levels, not a stock's.
        make(QStringLiteral("VIX"), "CBOE Volatility Index", 16.5, 0.01, InstrumentClass::Index, "CBOE"),
        make(QStringLiteral("DXY"), "US Dollar Index", 104.0, 0.005, InstrumentClass::Index, "ICE"),
        // The macro monitor's markers: currencies, Treasury yields in percent, cash indices, metals and crude.
        make(QStringLiteral("EUR"), "Euro (EUR/USD)", 1.08, 0.0001, InstrumentClass::Currency),
        make(QStringLiteral("JPY"), "US dollar / Japanese yen", 151.5, 0.01, InstrumentClass::Currency),
        make(QStringLiteral("GBP"), "British pound (GBP/USD)", 1.27, 0.0001, InstrumentClass::Currency),
        make(QStringLiteral("5Y"), "US Treasury 5-year yield", 4.05, 0.001, InstrumentClass::Yield),
        make(QStringLiteral("10Y"), "US Treasury 10-year yield", 4.25, 0.001, InstrumentClass::Yield),
        make(QStringLiteral("30Y"), "US Treasury 30-year yield", 4.45, 0.001, InstrumentClass::Yield),
        make(QStringLiteral("SPX"), "S&P 500 Index", 5300.0, 0.01, InstrumentClass::Index, "CBOE"),
        make(QStringLiteral("NDX"), "Nasdaq-100 Index", 18500.0, 0.01, InstrumentClass::Index, "NASDAQ"),
        make(QStringLiteral("RUT"), "Russell 2000 Index", 2200.0, 0.01, InstrumentClass::Index, "FTSE Russell"),
        make(QStringLiteral("DJI"), "Dow Jones Industrial Average", 42100.0, 0.01, InstrumentClass::Index, "S&P Dow Jones Indices"),
        make(QStringLiteral("XAU"), "Gold spot (XAU/USD)", 2650.0, 0.01, InstrumentClass::Spot),
        make(QStringLiteral("SI"), "Silver", 31.0, 0.005, InstrumentClass::Spot),
        future(QStringLiteral("HG"), "Copper futures", 4.3, 0.0005, "COMEX"),
        make(QStringLiteral("WTI"), "WTI crude oil", 71.0, 0.01, InstrumentClass::Spot),
        // Treasury futures, priced in points of par on their 32nds grid.
        future(QStringLiteral("ZB"), "30-Year US Treasury Bond futures", 118.0, 1.0 / 32, "CBOT"),
        future(QStringLiteral("ZN"), "10-Year US Treasury Note futures", 110.5, 1.0 / 64, "CBOT"),
        future(QStringLiteral("ZF"), "5-Year US Treasury Note futures", 107.0, 1.0 / 128, "CBOT"),
        future(QStringLiteral("ZT"), "2-Year US Treasury Note futures", 102.5, 1.0 / 256, "CBOT"),
        future(QStringLiteral("UB"), "Ultra US Treasury Bond futures", 124.0, 1.0 / 32, "CBOT"),
        // The rest of the futures the presets, pairs and heat map offer.
        future(QStringLiteral("6J"), "Japanese yen futures", 0.0066, 0.0000005),
        future(QStringLiteral("6A"), "Australian dollar futures", 0.66, 0.00005),
        future(QStringLiteral("6C"), "Canadian dollar futures", 0.73, 0.00005),
        future(QStringLiteral("BZ"), "Brent crude oil futures", 75.0, 0.01, "NYMEX"),
        future(QStringLiteral("RB"), "RBOB gasoline futures", 2.1, 0.0001, "NYMEX"),
        future(QStringLiteral("HO"), "NY Harbor ULSD futures", 2.4, 0.0001, "NYMEX"),
        future(QStringLiteral("PL"), "Platinum futures", 980.0, 0.1, "NYMEX"),
        future(QStringLiteral("ZC"), "Corn futures", 430.0, 0.25, "CBOT"),
        future(QStringLiteral("ZS"), "Soybean futures", 1050.0, 0.25, "CBOT"),
        future(QStringLiteral("ZW"), "Wheat futures", 560.0, 0.25, "CBOT"),
        future(QStringLiteral("DX"), "US Dollar Index futures", 104.0, 0.005, "ICE"),
        future(QStringLiteral("VX"), "VIX futures", 17.5, 0.05, "CFE"),
        future(QStringLiteral("NKD"), "Nikkei 225 futures", 38500.0, 5.0),
        stock(QStringLiteral("MSFT"), "Microsoft Corp", 420.0),
        stock(QStringLiteral("NFLX"), "Netflix Inc", 700.0),
        fund(QStringLiteral("IWM"), "iShares Russell 2000 ETF", 220.0),
        fund(QStringLiteral("DIA"), "SPDR Dow Jones Industrial Average ETF", 420.0),
        fund(QStringLiteral("XLK"), "Technology Select Sector SPDR", 225.0),
        fund(QStringLiteral("XLE"), "Energy Select Sector SPDR", 90.0),
        fund(QStringLiteral("GLD"), "SPDR Gold Shares", 245.0),
        fund(QStringLiteral("SLV"), "iShares Silver Trust", 28.0),
        fund(QStringLiteral("TLT"), "iShares 20+ Year Treasury Bond ETF", 92.0, "NASDAQ"),
        make(QStringLiteral("SOL-USD"), "Solana", 150.0, 0.01, InstrumentClass::Crypto),
        // The rest of the listed roots the ticket takes.
        future(QStringLiteral("PA"), "Palladium futures", 1000.0, 0.5, "NYMEX"),
        future(QStringLiteral("ZL"), "Soybean oil futures", 45.0, 0.01, "CBOT"),
        future(QStringLiteral("ZM"), "Soybean meal futures", 340.0, 0.1, "CBOT"),
        future(QStringLiteral("ZO"), "Oat futures", 350.0, 0.25, "CBOT"),
        future(QStringLiteral("HE"), "Lean hog futures", 90.0, 0.025),
        future(QStringLiteral("LE"), "Live cattle futures", 185.0, 0.025),
        future(QStringLiteral("GF"), "Feeder cattle futures", 255.0, 0.025),
        future(QStringLiteral("6S"), "Swiss franc futures", 1.12, 0.00005),
        future(QStringLiteral("6M"), "Mexican peso futures", 0.055, 0.00001),
        future(QStringLiteral("6N"), "New Zealand dollar futures", 0.61, 0.00005),
        future(QStringLiteral("FSMI"), "SMI futures", 12000.0, 1.0, "EUREX"),
        future(QStringLiteral("FTDX"), "TecDAX futures", 3400.0, 0.5, "EUREX"),
        // The catalogue's and the symbol switcher's stocks, near their own price levels.
        stock(QStringLiteral("AMD"), "Advanced Micro Devices Inc", 160.0),
        stock(QStringLiteral("INTC"), "Intel Corp", 31.0),
        stock(QStringLiteral("AVGO"), "Broadcom Inc", 165.0),
        stock(QStringLiteral("QCOM"), "Qualcomm Inc", 190.0),
        stock(QStringLiteral("ORCL"), "Oracle Corp", 140.0, "NYSE"),
        stock(QStringLiteral("CSCO"), "Cisco Systems Inc", 48.0),
        stock(QStringLiteral("IBM"), "International Business Machines Corp", 185.0, "NYSE"),
        stock(QStringLiteral("CRM"), "Salesforce Inc", 270.0, "NYSE"),
        stock(QStringLiteral("ADBE"), "Adobe Inc", 520.0),
        stock(QStringLiteral("PLTR"), "Palantir Technologies Inc", 30.0),
        stock(QStringLiteral("COIN"), "Coinbase Global Inc", 240.0),
        stock(QStringLiteral("MSTR"), "MicroStrategy Inc", 160.0),
        stock(QStringLiteral("MARA"), "Marathon Digital Holdings Inc", 20.0),
        stock(QStringLiteral("RIOT"), "Riot Platforms Inc", 10.0),
        stock(QStringLiteral("BRK.B"), "Berkshire Hathaway Inc Class B", 450.0, "NYSE"),
        stock(QStringLiteral("JPM"), "JPMorgan Chase & Co", 210.0, "NYSE"),
        stock(QStringLiteral("BAC"), "Bank of America Corp", 40.0, "NYSE"),
        stock(QStringLiteral("GS"), "Goldman Sachs Group Inc", 470.0, "NYSE"),
        stock(QStringLiteral("V"), "Visa Inc", 280.0, "NYSE"),
        stock(QStringLiteral("MA"), "Mastercard Inc", 470.0, "NYSE"),
        stock(QStringLiteral("WMT"), "Walmart Inc", 70.0, "NYSE"),
        stock(QStringLiteral("COST"), "Costco Wholesale Corp", 850.0),
        stock(QStringLiteral("HD"), "Home Depot Inc", 380.0, "NYSE"),
        stock(QStringLiteral("KO"), "Coca-Cola Co", 63.0, "NYSE"),
        stock(QStringLiteral("PEP"), "PepsiCo Inc", 170.0),
        stock(QStringLiteral("PG"), "Procter & Gamble Co", 165.0, "NYSE"),
        stock(QStringLiteral("JNJ"), "Johnson & Johnson", 155.0, "NYSE"),
        stock(QStringLiteral("DIS"), "Walt Disney Co", 95.0, "NYSE"),
        stock(QStringLiteral("XOM"), "Exxon Mobil Corp", 115.0, "NYSE"),
        stock(QStringLiteral("CVX"), "Chevron Corp", 155.0, "NYSE"),
        stock(QStringLiteral("PFE"), "Pfizer Inc", 29.0, "NYSE"),
        stock(QStringLiteral("UNH"), "UnitedHealth Group Inc", 540.0, "NYSE"),
        // The funds: the sector funds near their own levels, a fraction of the index's.
        fund(QStringLiteral("XLF"), "Financial Select Sector SPDR", 42.0),
        fund(QStringLiteral("XLV"), "Health Care Select Sector SPDR", 145.0),
        fund(QStringLiteral("XLI"), "Industrial Select Sector SPDR", 125.0),
        fund(QStringLiteral("XLY"), "Consumer Discretionary Select Sector SPDR", 185.0),
        fund(QStringLiteral("XLP"), "Consumer Staples Select Sector SPDR", 78.0),
        fund(QStringLiteral("XLU"), "Utilities Select Sector SPDR", 70.0),
        fund(QStringLiteral("XLB"), "Materials Select Sector SPDR", 90.0),
        fund(QStringLiteral("XLRE"), "Real Estate Select Sector SPDR", 41.0),
        fund(QStringLiteral("XLC"), "Communication Services Select Sector SPDR", 85.0),
        fund(QStringLiteral("USO"), "United States Oil Fund", 78.0),
        fund(QStringLiteral("HYG"), "iShares iBoxx High Yield Corporate Bond ETF", 78.0),
        fund(QStringLiteral("EEM"), "iShares MSCI Emerging Markets ETF", 42.0),
        fund(QStringLiteral("UVXY"), "ProShares Ultra VIX Short-Term Futures ETF", 28.0, "Cboe BZX"),
        fund(QStringLiteral("FXE"), "Invesco CurrencyShares Euro Trust", 100.0),
        fund(QStringLiteral("UUP"), "Invesco DB US Dollar Index Bullish Fund", 28.5),
        fund(QStringLiteral("IBIT"), "iShares Bitcoin Trust ETF", 37.0, "NASDAQ"),
    };
    return instruments;
}

// Micro and mini contracts trade on their full-size contract's tape.
QString fullSizeRoot(const QString& root)
{
    // Keys are bare roots without a month code; futuresRoot() strips the code before it asks here.
    // Each target must be a key of the table, or the micro would end up with a hashed price.
    static const QHash<QString, QString> micros = {
        {QStringLiteral("MES"), QStringLiteral("ES")}, {QStringLiteral("MNQ"), QStringLiteral("NQ")},
        {QStringLiteral("MYM"), QStringLiteral("YM")}, {QStringLiteral("M2K"), QStringLiteral("RTY")},
        {QStringLiteral("MCL"), QStringLiteral("CL")}, {QStringLiteral("MGC"), QStringLiteral("GC")},
        {QStringLiteral("SIL"), QStringLiteral("SI")}, {QStringLiteral("QM"), QStringLiteral("CL")},
        {QStringLiteral("QG"), QStringLiteral("NG")},  {QStringLiteral("FDXM"), QStringLiteral("FDAX")},
        {QStringLiteral("FDXS"), QStringLiteral("FDAX")},
    };
    // A root that is no micro comes back unchanged, so callers can pass any symbol through. The
    // micro takes over the full-size row whole, including its key and tick: MES is answered as ES
    // with a tick of 0.25.
    return micros.value(root, root);
}

// Finds the row with exactly this key, case included, by a scan from the top. Null means the key
// is not in the table; otherwise the pointer refers to the shared row and must not be deleted.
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
    // The pattern is anchored at both ends, so a longer ticker that merely begins with one of the
    // three coins does not match. A new coin needs both its name here and a "-USD" row in the
    // table.
    static const QRegularExpression pattern(QStringLiteral("^(BTC|ETH|SOL)(-PERP|-?USDT|-USD|USD|/USD|/USDT)?$"));
    const QRegularExpressionMatch match = pattern.match(upper);
    // Only the coin is kept and the quote suffix dropped, so "ETH/USDT" becomes "ETH-USD". An
    // empty result tells instrumentFor() to try the next spelling.
    return match.hasMatch() ? match.captured(1) + QStringLiteral("-USD") : QString();
}

// "EURUSD", "EUR/USD" and the chart's "EURUSD=X" trade as the pair's tape.
QString currencyKey(QString upper)
{
    // The parameter is a copy, so it can be trimmed in place. "EUR/USD=X" first loses its suffix,
    // then its slash, and is looked up as "EURUSD".
    if (upper.endsWith(QLatin1String("=X")))
        upper.chop(2);
    upper.remove(u'/');
    static const QHash<QString, QString> pairs = {{QStringLiteral("EURUSD"), QStringLiteral("EUR")},
                                                  {QStringLiteral("GBPUSD"), QStringLiteral("GBP")},
                                                  {QStringLiteral("USDJPY"), QStringLiteral("JPY")}};
    // Other pairs give an empty string. So does a bare "EUR", which instrumentFor() then finds in
    // the table under its own key.
    return pairs.value(upper);
}

// A listed future with a month code and year ("ESZ5", "NQH26") trades as its root.
QString futuresRoot(const QString& upper)
{
    // Two to four characters of root, one month letter, then one or two digits of year. "MNQU5"
    // cannot split after "MN", because "U5" is not a year, so the root is "MNQ".
    static const QRegularExpression pattern(QStringLiteral("^([A-Z0-9]{2,4}?)[FGHJKMNQUVXZ][0-9]{1,2}$"));
    const QRegularExpressionMatch match = pattern.match(upper);
    if (!match.hasMatch())
        return {};
    // The micro step comes before the lookup because micros have no rows of their own: "MNQ" turns
    // into "NQ", which is listed.
    const Instrument* root = listed(fullSizeRoot(match.captured(1)));
    // The flag keeps other listings from being read as dated contracts. "SPYZ5" yields the root
    // SPY, which is a fund, so the result is empty and the whole text goes on as an unlisted
    // symbol.
    return root && root->future ? root->key : QString();
}

}  // namespace

// Turns a grid row into its price; row 0 is price 0. With 20000 ticks per point, row 21601 gives
// 1.08005. With a tick of 5 the other branch applies, and row 7700 gives 38500.
double Instrument::priceOfRow(int64_t row) const
{
    // Dividing two exact integers gives the double nearest the grid price (1.08005, not 1.0800500000000001).
    return ticksPerUnit > 0 ? double(row) / double(ticksPerUnit) : double(row) * tick;
}

// Gives the row nearest to the price, so a price between two rows is snapped to the grid.
int64_t Instrument::rowOfPrice(double price) const
{
    // Rounds instead of truncating, because the quotient of a price on the grid can fall just
    // below the whole number. With a tick of 0.25, 5300.30 gives 21201.2 and so row 21201, which
    // priceOfRow() turns into 5300.25.
    return std::llround(price / tick);
}

// Returns a copy whose key is the resolved one, so different spellings of a market share one key.
// It does not check the symbol; isAcceptableSymbol() is a separate test for the caller.
Instrument instrumentFor(const QString& symbol)
{
    // The patterns and table keys below are in capitals, so "esz5" has to be raised before any of
    // them can match.
    const QString upper = symbol.trimmed().toUpper();
    QString key = cryptoKey(upper);
    // Each further step runs only while the key is still empty, so the first spelling that fits
    // decides.
    if (key.isEmpty())
        key = currencyKey(upper);
    if (key.isEmpty())
        key = futuresRoot(upper);
    // The last step hands back its input when it knows no micro, so a symbol with any text has a
    // key from here on.
    if (key.isEmpty())
        key = fullSizeRoot(upper);
    if (const Instrument* known = listed(key))
        return *known;
    // Stable stand-in for anything else: a stock-like price between 20 and 500.
    const uint64_t hash = fnv1a64(key);
    // The remainder runs from 0 to 47999, which gives 20.00 to 499.99 in steps of 0.01 and so
    // lands on the tick. A remainder of 12345 gives 143.45. The price depends on the key alone and
    // is the same on every call. The name stays empty, the class is equity and there is no
    // exchange.
    return make(key, "", 20.0 + double(hash % 48000) / 100.0, 0.01);
}

QString securityTypeOf(InstrumentClass kind)
{
    // There is no default case, so compilers can warn when a class is added without a text here. A
    // value that matches no case falls through to the return below.
    switch (kind) {
    case InstrumentClass::Future: return QStringLiteral("Future");
    case InstrumentClass::Equity: return QStringLiteral("Common Stock");
    case InstrumentClass::Fund: return QStringLiteral("ETF");
    case InstrumentClass::Index: return QStringLiteral("Index");
    case InstrumentClass::Crypto: return QStringLiteral("Crypto");
    case InstrumentClass::Currency: return QStringLiteral("Currency");
    case InstrumentClass::Yield: return QStringLiteral("Yield");
    case InstrumentClass::Spot: return QStringLiteral("Spot Commodity");
    }
    return QStringLiteral("Common Stock");
}

// Hands out the shared table itself, in row order and without copying. Micros and alternative
// spellings are not in it, though instrumentFor() accepts them.
const QList<Instrument>& listedInstruments()
{
    return table();
}

QString listingNameOf(const QString& ticker)
{
    // Looks up the ticker as given, with no trimming, capitals or aliases: "nvda" and "MES" both
    // give an empty name.
    const Instrument* instrument = listed(ticker);
    return instrument ? instrument->name : QString();
}

bool isListedTicker(const QString& ticker)
{
    // An empty name stands for not listed, so this follows the same exact match as
    // listingNameOf().
    return !listingNameOf(ticker).isEmpty();
}

// Checks the form of a symbol only, not whether it is listed. Letters outside ASCII pass.
bool isAcceptableSymbol(const QString& symbol)
{
    // The length is counted in UTF-16 units; 32 is still accepted.
    if (symbol.isEmpty() || symbol.size() > 32)
        return false;
    for (const QChar c : symbol) {
        // The bound includes the space itself, so "ES Z5" and " ES" are both rejected, although
        // instrumentFor() would trim the second.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

}  // namespace veltrane::standin
