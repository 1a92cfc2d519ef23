#include "marketdata/Symbols.h"

#include "marketdata/InstrumentCatalogue.h"

#include <QHash>
#include <QLatin1String>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane {

namespace {

constexpr std::array<char16_t, 4> kCryptoSeparators = {u'-', u'/', u'_', u':'};
constexpr std::array<QLatin1String, 7> kCryptoQuoteSuffixes = {
    QLatin1String("PERPETUAL"), QLatin1String("USDT"), QLatin1String("USDC"), QLatin1String("BUSD"),
    QLatin1String("PERP"),      QLatin1String("USD"),  QLatin1String("EUR")};
constexpr QLatin1String kPerpQuote("PERP");

// How venues write a pair beyond BASE-QUOTE. Parts that name the contract kind, not the
// pair: OKX's "SWAP", WOO X's leading "PERP", Deribit's "PERPETUAL".
constexpr std::array<QLatin1String, 3> kContractKindParts = {QLatin1String("SWAP"), QLatin1String("PERP"),
                                                              QLatin1String("PERPETUAL")};
// Kraken Futures' product prefixes (perpetual linear, perpetual inverse).
constexpr std::array<QLatin1String, 2> kVenueProductPrefixes = {QLatin1String("PF"), QLatin1String("PI")};
// Quotes a glued pair may end in, longest first; KuCoin writes tether- and USDC-margined
// contracts with a trailing "M".
constexpr std::array<QLatin1String, 7> kGluedQuotes = {QLatin1String("USDTM"), QLatin1String("USDCM"),
                                                       QLatin1String("USDT"),  QLatin1String("USDC"),
                                                       QLatin1String("BUSD"),  QLatin1String("USD"),
                                                       QLatin1String("EUR")};
// Bitfinex's perpetual marker on both halves ("BTCF0:USTF0").
constexpr QLatin1String kBitfinexPerpetualMark("F0");

using PriceTable = QHash<QString, double>;

const PriceTable& tickSizeTable() {
    static const PriceTable table = {
        {QStringLiteral("ES"), 0.25},      {QStringLiteral("MES"), 0.25},    {QStringLiteral("NQ"), 0.25},
        {QStringLiteral("MNQ"), 0.25},     {QStringLiteral("YM"), 1.0},      {QStringLiteral("MYM"), 1.0},
        {QStringLiteral("RTY"), 0.1},      {QStringLiteral("M2K"), 0.1},     {QStringLiteral("CL"), 0.01},
        {QStringLiteral("MCL"), 0.01},     {QStringLiteral("NG"), 0.001},    {QStringLiteral("GC"), 0.1},
        {QStringLiteral("MGC"), 0.1},      {QStringLiteral("SI"), 0.005},    {QStringLiteral("HG"), 0.0005},
        {QStringLiteral("ZB"), 1.0 / 32},  {QStringLiteral("ZN"), 1.0 / 64}, {QStringLiteral("6E"), 0.00005},
        {QStringLiteral("6B"), 0.0001},    {QStringLiteral("6J"), 0.0000005}, {QStringLiteral("NKD"), 5.0},
        {QStringLiteral("FDAX"), 1.0},     {QStringLiteral("FESX"), 1.0},    {QStringLiteral("FGBL"), 0.01},
        {QStringLiteral("SIL"), 0.005},    {QStringLiteral("UB"), 1.0 / 32},  {QStringLiteral("ZF"), 1.0 / 128},
        {QStringLiteral("ZT"), 1.0 / 256}, {QStringLiteral("ZC"), 0.25},      {QStringLiteral("ZS"), 0.25},
        {QStringLiteral("ZW"), 0.25},      {QStringLiteral("6A"), 0.00005},   {QStringLiteral("6C"), 0.00005},
    };
    return table;
}

const PriceTable& pointValueTable() {
    static const PriceTable table = {
        {QStringLiteral("ES"), 50},       {QStringLiteral("MES"), 5},       {QStringLiteral("NQ"), 20},
        {QStringLiteral("MNQ"), 2},       {QStringLiteral("YM"), 5},        {QStringLiteral("MYM"), 0.5},
        {QStringLiteral("RTY"), 50},      {QStringLiteral("M2K"), 5},       {QStringLiteral("CL"), 1000},
        {QStringLiteral("MCL"), 100},     {QStringLiteral("NG"), 10000},    {QStringLiteral("GC"), 100},
        {QStringLiteral("MGC"), 10},      {QStringLiteral("SI"), 5000},     {QStringLiteral("SIL"), 1000},
        {QStringLiteral("HG"), 25000},    {QStringLiteral("ZB"), 1000},     {QStringLiteral("ZN"), 1000},
        {QStringLiteral("ZF"), 1000},     {QStringLiteral("ZT"), 2000},     {QStringLiteral("UB"), 1000},
        {QStringLiteral("ZC"), 50},       {QStringLiteral("ZS"), 50},       {QStringLiteral("ZW"), 50},
        {QStringLiteral("6E"), 125000},   {QStringLiteral("6B"), 62500},    {QStringLiteral("6A"), 100000},
        {QStringLiteral("6C"), 100000},   {QStringLiteral("6J"), 12500000}, {QStringLiteral("FDAX"), 25},
        {QStringLiteral("FESX"), 10},     {QStringLiteral("FGBL"), 1000},
    };
    return table;
}

QString normalized(const QString& symbol) {
    return symbol.trimmed().toUpper();
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isMonthLetter(QChar c) {
    return QStringView(kFuturesMonthLetters).contains(c);
}

bool isCryptoSeparator(QChar c) {
    for (const char16_t separator : kCryptoSeparators) {
        if (c == separator)
            return true;
    }
    return false;
}

bool allAsciiDigits(QStringView text) {
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// A month letter followed by one or two digits.
// Length of the root of a dated contract ("ESZ25" -> 2), or -1 when the text is not dated.
qsizetype datedRootLength(QStringView text) {
    for (qsizetype n = text.size() - 2; n >= 1 && n >= text.size() - 3; --n) {
        if (isDatedContractSuffix(text.mid(n)))
            return n;
    }
    return -1;
}

// Whole text first, then the root of a dated contract.
const double* findContractValue(const PriceTable& table, const QString& upper) {
    if (const auto it = table.constFind(upper); it != table.cend())
        return &it.value();
    const qsizetype rootLength = datedRootLength(upper);
    if (rootLength < 0)
        return nullptr;
    if (const auto it = table.constFind(upper.left(rootLength)); it != table.cend())
        return &it.value();
    return nullptr;
}

// The venue's other names of an asset: bitcoin as XBT, tether as UST or KuCoin's USDTM.
QString commonAssetName(const QString& name) {
    if (name == QLatin1String("XBT"))
        return QStringLiteral("BTC");
    if (name == QLatin1String("UST") || name == QLatin1String("USDTM"))
        return QStringLiteral("USDT");
    if (name == QLatin1String("USDCM"))
        return QStringLiteral("USDC");
    return name;
}

QStringList pairParts(const QString& upper) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= upper.size(); ++i) {
        if (i < upper.size() && !isCryptoSeparator(upper.at(i)))
            continue;
        if (i > start)
            parts.append(upper.mid(start, i - start));
        start = i + 1;
    }
    return parts;
}

}  // namespace

QString cryptoPairSymbol(const QString& symbol) {
    const QString trimmed = symbol.trimmed();
    // Bitfinex marks its trading pairs with a lower-case "t" ("tBTCUSD").
    const bool bitfinexPair = trimmed.size() > 1 && trimmed.front() == u't' && trimmed.at(1).isUpper();
    const QString upper = (bitfinexPair ? trimmed.mid(1) : trimmed).toUpper();

    QStringList parts = pairParts(upper);
    bool perpetual = false;
    parts.removeIf([&perpetual](const QString& part) {
        const bool kind = std::find(kContractKindParts.begin(), kContractKindParts.end(), part) != kContractKindParts.end();
        perpetual = perpetual || kind;
        return kind;
    });
    if (parts.size() > 1
        && std::find(kVenueProductPrefixes.begin(), kVenueProductPrefixes.end(), parts.front())
               != kVenueProductPrefixes.end())
        parts.removeFirst();
    if (parts.isEmpty())
        return upper;
    for (QString& part : parts) {
        if (part.size() > kBitfinexPerpetualMark.size() && part.endsWith(kBitfinexPerpetualMark))
            part.chop(kBitfinexPerpetualMark.size());
    }

    QString base = parts.front();
    QString quote = parts.size() > 1 ? parts.at(1) : QString();
    // A perpetual glued to its pair ("BTCPERP", "BTCUSDPERP") before the quote is read.
    for (const QLatin1String kind : {QLatin1String("PERPETUAL"), kPerpQuote}) {
        if (quote.isEmpty() && base.size() > kind.size() && base.endsWith(kind)) {
            base.chop(kind.size());
            perpetual = true;
            break;
        }
    }
    if (quote.isEmpty()) {
        for (const QLatin1String glued : kGluedQuotes) {
            if (base.size() > glued.size() && base.endsWith(glued)) {
                quote = glued;
                base.chop(glued.size());
                break;
            }
        }
    }
    base = commonAssetName(base);
    if (quote.isEmpty())
        return perpetual ? base + u'-' + kPerpQuote : base;
    return base + u'-' + commonAssetName(quote);
}

QString cryptoPairKey(const QString& symbol) {
    const QString pair = cryptoPairSymbol(symbol);
    return pair.contains(u'-') ? pair : pair + u'-' + kPerpQuote;
}

// Quote of a crypto pair: what follows its base, without the separator. A bare
// base is the perpetual, as the canonical form writes it.
QString cryptoQuote(const QString& symbol) {
    const QString upper = normalized(symbol);
    QStringView rest = QStringView(upper).mid(cryptoBaseAsset(upper).size());
    if (!rest.isEmpty() && isCryptoSeparator(rest.front()))
        rest = rest.mid(1);
    if (rest.isEmpty() || rest == QLatin1String("PERPETUAL"))
        return kPerpQuote;
    return rest.toString();
}

bool isMonthCodeRest(QStringView rest) {
    if (rest.isEmpty() || rest.size() > 3)
        return false;
    const QChar first = rest.front();
    // Only the twelve futures month letters date a contract: "ESA5" is another market.
    if (first.isLetter() && !isMonthLetter(first.toUpper()))
        return false;
    const QStringView digits = first.isLetter() ? rest.mid(1) : rest;
    return !digits.isEmpty() && allAsciiDigits(digits);
}

bool isDatedContractSuffix(QStringView rest) {
    return (rest.size() == 2 || rest.size() == 3) && isMonthLetter(rest.front()) && allAsciiDigits(rest.mid(1));
}

QString cryptoBaseAsset(const QString& symbol) {
    QString text = normalized(symbol);
    if (text.isEmpty())
        return text;
    for (const char16_t separator : kCryptoSeparators) {
        const qsizetype at = text.indexOf(QChar(separator));
        if (at > 0) {
            text.truncate(at);
            break;
        }
    }
    for (const QLatin1String suffix : kCryptoQuoteSuffixes) {
        if (text.size() > suffix.size() && text.endsWith(suffix)) {
            text.chop(suffix.size());
            break;
        }
    }
    return text;
}

const QSet<QString>& knownCryptoAssets() {
    static const QSet<QString> assets = [] {
        QSet<QString> set;
        for (const char* perpetual : {"BTC-PERP", "ETH-PERP", "SOL-PERP"})
            set.insert(cryptoBaseAsset(QString::fromLatin1(perpetual)));
        return set;
    }();
    return assets;
}

bool isCryptoSymbol(const QString& symbol) {
    // Every spelling of a known asset holds its name or the venues' other name for it: text
    // without one is refused without the copies, as every print of every other market is, per
    // chart. The names are scanned in a list: walking a set visits all its empty buckets, and
    // this runs for every print against every row that shows a symbol.
    static const QList<QString> names = [] {
        QList<QString> list = knownCryptoAssets().values();
        list.append(QStringLiteral("XBT"));
        return list;
    }();
    const QStringView text = QStringView(symbol).trimmed();
    if (std::none_of(names.cbegin(), names.cend(),
                     [text](const QString& name) { return text.contains(name, Qt::CaseInsensitive); }))
        return false;
    if (knownCryptoAssets().contains(cryptoBaseAsset(cryptoBaseAsset(symbol))))
        return true;
    // A venue's spelling: "XBTUSDTM", "PERP_BTC_USDT", "PF_XBTUSD", "tBTCF0:USTF0".
    return knownCryptoAssets().contains(cryptoBaseAsset(cryptoPairSymbol(symbol)));
}

QString canonicalSymbol(const QString& symbol) {
    const QString upper = normalized(symbol);
    if (upper.isEmpty())
        return upper;
    const QString base = cryptoBaseAsset(upper);
    if (knownCryptoAssets().contains(base))
        return base + QLatin1String("-PERP");
    return upper;
}

QString stripFuturesMonthCode(const QString& symbol) {
    const QString upper = normalized(symbol);
    const qsizetype rootLength = datedRootLength(upper);
    return rootLength < 0 ? upper : upper.left(rootLength);
}

double listedTickFor(const QString& symbol) {
    // Crypto pairs are no futures roots ("BTCZ5" is no dated contract): the master gives theirs.
    const QString upper = normalized(symbol);
    if (upper.isEmpty() || isCryptoSymbol(upper))
        return 0.0;
    const double* tick = findContractValue(tickSizeTable(), upper);
    return tick ? *tick : 0.0;
}

double tickSizeForSymbol(const QString& symbol) {
    return InstrumentCatalogue::instance().tickFor(symbol);
}

double pointValueFor(const QString& symbol) {
    constexpr double kDefaultPointValue = 1.0;
    constexpr double kOptionPointValue = 100.0;
    const QString upper = normalized(symbol);
    if (upper.isEmpty())
        return kDefaultPointValue;
    const PriceTable& table = pointValueTable();
    if (const auto it = table.constFind(upper); it != table.cend())
        return it.value();

    qsizetype marker = upper.indexOf(QLatin1String("_CALL_"));
    if (marker < 0)
        marker = upper.indexOf(QLatin1String("_PUT_"));
    if (marker > 0)
        return table.value(upper.left(marker), kOptionPointValue);

    const double* value = findContractValue(table, upper);
    return value ? *value : kDefaultPointValue;
}

bool isPublishableSymbol(const QString& symbol) {
    if (symbol.isEmpty() || symbol.size() > 15)
        return false;
    return std::all_of(symbol.cbegin(), symbol.cend(),
                       [](QChar c) { return c.isPrint() && !c.isSpace() && c.category() != QChar::Other_Format; });
}

bool symbolsMatch(const QString& reference, const QString& candidate) {
    if (reference.isEmpty() || candidate.isEmpty())
        return false;
    if (reference.compare(candidate, Qt::CaseInsensitive) == 0)
        return true;
    // A longer candidate may be the reference's own contract; a bare prefix ("ES" and
    // "ESTC") never matches.
    if (candidate.size() > reference.size() && candidate.startsWith(reference, Qt::CaseInsensitive)
        && isMonthCodeRest(QStringView(candidate).mid(reference.size())))
        return true;
    // Either way round alike, whatever the venue's spelling. Different quote currencies price
    // differently, so the quote must agree too.
    return isCryptoSymbol(reference) && isCryptoSymbol(candidate)
           && cryptoPairKey(reference) == cryptoPairKey(candidate);
}

QString miniRootFor(const QString& symbol) {
    QString text = normalized(symbol);
    if (text.startsWith(u'/'))
        text.remove(0, 1);
    const qsizetype rootLength = datedRootLength(text);
    if (rootLength >= 0)
        text.truncate(rootLength);

    static const QHash<QString, QString> roots = {
        {QStringLiteral("ES"), QStringLiteral("ES")},   {QStringLiteral("MES"), QStringLiteral("ES")},
        {QStringLiteral("NQ"), QStringLiteral("NQ")},   {QStringLiteral("MNQ"), QStringLiteral("NQ")},
        {QStringLiteral("RTY"), QStringLiteral("RTY")}, {QStringLiteral("M2K"), QStringLiteral("RTY")},
        {QStringLiteral("YM"), QStringLiteral("YM")},   {QStringLiteral("MYM"), QStringLiteral("YM")},
    };
    return roots.value(text);
}

}  // namespace veltrane
