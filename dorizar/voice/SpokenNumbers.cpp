/*
 * Turns prices, tick counts and symbols into words and sets them into the trade call-out
 * sentences. A price is snapped to its tick, split by integer arithmetic into a whole part and
 * decimals, and the whole part is then read in pairs of digits or by its magnitude. When the UI
 * language is not English, counts and prices come back as plain digits, while symbols and most
 * sentence frames go through translate. No function keeps state between calls, so a result depends
 * on the arguments and the current language.
 */
#include "voice/SpokenNumbers.h"

#include "marketdata/Symbols.h"
#include "ui/Translate.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>

namespace veltrane {
namespace {

const char* const kSpokenOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                   "five",    "six",     "seven",     "eight",    "nine",
                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kSpokenTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// The table is indexed without a check, so callers must keep n within 0..19.
QString spokenOnes(int n)
{
    return QString::fromLatin1(kSpokenOnes[n]);
}

// Marks a group below ten inside a number: 7205 is read "seventy-two oh-five", where a bare "five"
// would sound like 725.
QString spokenOh(int n)
{
    return QStringLiteral("oh-") + spokenOnes(n);
}

// Decimals a tick needs: the smallest n for which tick × 10^n is a whole number of at least 1.
int spokenTickDecimals(double tick)
{
    if (tick >= 1.0)
        return 0;
    double scaled = tick;
    // 0.25 is tried as 0.25, 2.5 and 25, which gives 2. The test for at least 1 is needed because
    // a tick such as 0.00001 already lies within the tolerance of zero and would otherwise pass as
    // needing no decimals.
    for (int n = 0; n <= 8; ++n) {
        const double r = std::round(scaled);
        if (std::abs(scaled - r) < 0.0001 && r >= 1.0)
            return n;
        scaled *= 10.0;
    }
    return 8;
}

struct SpokenDuzaName {
    const char* root;
    const char* spoken;
};
// Keys must be upper case, since they are compared whole with an upper-cased root; the first match
// ends the search. The spoken texts are also what spokenSymbolWords hands to translate, so a
// changed wording changes the translation key.
constexpr SpokenDuzaName kSpokenDuzaNames[] = {
    {"ES", "the S and P"},     {"MES", "the Micro S and P"}, {"NQ", "the Nasdaq"},
    {"MNQ", "the Micro Nasdaq"}, {"RTY", "the Russell"},     {"M2K", "the Micro Russell"},
    {"YM", "the Dow"},         {"MYM", "the Micro Dow"},     {"GC", "gold"},
    {"MGC", "Micro Gold"},     {"SI", "silver"},             {"SIL", "silver"},
    {"CL", "crude"},           {"MCL", "Micro Crude"},       {"QM", "crude"},
    {"NG", "natural gas"},     {"QG", "natural gas"},        {"HG", "copper"},
    {"ZB", "the long bond"},   {"UB", "the ultra bond"},     {"ZN", "the ten year"},
    {"ZF", "the five year"},   {"ZT", "the two year"},       {"6E", "the euro"},
    {"6J", "the yen"},         {"6B", "the pound"},          {"6A", "the Aussie"},
    {"6C", "the loonie"},      {"FDAX", "the DAX"},          {"FESX", "the Euro Stoxx"},
    {"FGBL", "the Bund"},      {"DXY", "the dollar index"},  {"BTC", "Bitcoin"},
    {"ETH", "Ethereum"},       {"SPY", "the spy"},           {"QQQ", "the Q's"},
    {"IWM", "the small caps"}, {"DIA", "the diamonds"},      {"AAPL", "Apple"},
    {"NVDA", "Nvidia"},        {"TSLA", "Tesla"},            {"META", "Meta"},
    {"MSFT", "Microsoft"},     {"GOOGL", "Google"},          {"AMZN", "Amazon"},
    {"AMD", "A M D"},          {"COIN", "Coinbase"},         {"NFLX", "Netflix"},
};

constexpr char kSpokenMonthCodes[] = "FGHJKMNQUVXZ";

// ESZ5, ESZ25 and ESH2025 give ES; five or more digits, or no month letter, leave it.
QString spokenContractRoot(const QString& upper)
{
    int digits = 0;
    while (digits < upper.size() && upper.at(upper.size() - 1 - digits).isDigit())
        ++digits;
    // The last test leaves a symbol made of digits alone as it is, and it keeps the index of the
    // month letter below from going negative.
    if (digits < 1 || digits > 4 || digits >= upper.size())
        return upper;
    const QChar month = upper.at(upper.size() - 1 - digits);
    // The ASCII test must come before the narrowing to char, which could turn a wider character
    // into one of the month letters.
    if (month.unicode() > 0x7f || !std::strchr(kSpokenMonthCodes, char(month.unicode())))
        return upper;
    // A bare month and year such as Z5 leaves an empty root, which matches no row of the name
    // table.
    return upper.left(upper.size() - 1 - digits);
}

QString spokenSymbolWords(const QString& symbol)
{
    // Upper-cased first because spokenSymbolName returns an unknown symbol as given: "abc" is said
    // as "ABC".
    return translate(spokenSymbolName(symbol.toUpper()));
}

double spokenTickOr(const QString& symbol, double tickSize)
{
    // Zero, a negative tick and NaN all fail the comparison and take the symbol's own tick.
    return tickSize > 0.0 ? tickSize : futuresTickSize(symbol);
}

} // namespace

QString numberWords(int n)
{
    // Keeps both table lookups in range: 120 reads "ninety-nine" and -3 reads "zero".
    n = std::clamp(n, 0, 99);
    if (n < 20)
        return spokenOnes(n);
    const QString tens = QString::fromLatin1(kSpokenTens[n / 10]);
    return n % 10 == 0 ? tens : tens + u'-' + spokenOnes(n % 10);
}

QString digitsSpelled(const QString& digits)
{
    QStringList words;
    for (const QChar c : digits) {
        // Compared with the ASCII digits rather than by isDigit, because the difference becomes a
        // table index.
        if (c >= u'0' && c <= u'9')
            words.append(spokenOnes(c.unicode() - u'0'));
    }
    return words.join(u' ');
}

bool isNonEnglishUi()
{
    return currentLanguage() != QLatin1String("en");
}

// Multiplies by ten until the value lies within 0.0001 of a whole number: 72.5 gives 1. With
// requireAtLeastOne a value near zero is scaled on until it reaches 1, so 0.00001 gives 5 instead
// of 0.
int decimalsOf(double x, bool requireAtLeastOne)
{
    x = std::abs(x);
    for (int i = 0; i <= 8; ++i) {
        const double r = std::round(x);
        if (std::abs(x - r) < 0.0001 && (!requireAtLeastOne || r >= 1.0))
            return i;
        x *= 10.0;
    }
    return 8;
}

QString spokenCount(int n)
{
    if (isNonEnglishUi())
        return QString::number(n);
    // The smallest int has no positive counterpart, so the largest stands in for it before the
    // sign is dropped.
    if (n < 0)
        return QStringLiteral("minus %1").arg(spokenCount(n == INT32_MIN ? INT32_MAX : -n));
    if (n <= 99)
        return numberWords(n);
    if (n > 999)
        return QString::number(n);
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (rest == 0)
        return QStringLiteral("%1 hundred").arg(spokenOnes(hundreds));
    // The word "hundred" is left out when something follows: 150 is "one fifty" and 105 is "one
    // oh-five".
    return QStringLiteral("%1 %2").arg(spokenOnes(hundreds), rest >= 10 ? numberWords(rest) : spokenOh(rest));
}

namespace {

// 1..999 by its magnitude: "six hundred forty-seven", not the handle's "six forty-seven".
QString hundredsWords(int n)
{
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (hundreds == 0)
        return numberWords(rest);
    const QString head = spokenOnes(hundreds) + QStringLiteral(" hundred");
    return rest == 0 ? head : head + u' ' + numberWords(rest);
}

// A whole number read by its magnitude, "thirty-seven thousand six hundred forty-seven".
QString magnitudeWords(int64_t whole)
{
    // Enough groups for any int64_t.
    static constexpr const char* kScales[] = {"", " thousand", " million", " billion", " trillion", " quadrillion",
                                              " quintillion"};
    QStringList words;
    int scale = 0;
    // Groups of three digits come off the right end, so each goes in front of the earlier ones:
    // 37647 yields "six hundred forty-seven", then "thirty-seven thousand". Zero would yield an
    // empty string; the caller passes 10000 or more.
    for (int64_t w = whole; w > 0; w /= 1000, ++scale) {
        const int group = static_cast<int>(w % 1000);
        // An empty group is skipped while the scale still moves on, so 1000005 reads "one million
        // five".
        if (group != 0)
            words.prepend(hundredsWords(group) + QLatin1String(kScales[scale]));
    }
    return words.join(u' ');
}

// `byMagnitude`: a five-figure price is said by its magnitude rather than in handles.
QString spokenPriceWords(double price, double tickSize, bool byMagnitude)
{
    if (!std::isfinite(price))
        return QString();
    // Written as a negated comparison so that a NaN tick reads as a cent too.
    if (!(tickSize > 0.0))
        tickSize = 0.01;
    if (price < 0.0)
        return QStringLiteral("%1 %2").arg(translate(QStringLiteral("minus")),
                                           spokenPriceWords(-price, tickSize, byMagnitude));
    int n = spokenTickDecimals(tickSize);
    const double steps = price / tickSize;
    // A price within a thousandth of a tick of the grid is snapped to it, which removes
    // floating-point noise, and takes the tick's decimals. An off-grid price keeps its own: 7248.3
    // on a 0.25 tick is 28993.2 steps, so it is read with one decimal.
    if (std::abs(steps - std::round(steps)) < 0.001)
        price = std::round(steps) * tickSize;
    else
        n = decimalsOf(price, false);
    if (isNonEnglishUi())
        return QString::number(price, 'f', n);

    int64_t scale = 1;
    for (int i = 0; i < n; ++i)
        scale *= 10;
    // From here the figures are integers, so no digit is lost to rounding: 7248.25 with two
    // decimals becomes 724825, then whole 7248 and fraction 25.
    const auto scaled = static_cast<int64_t>(std::llround(price * static_cast<double>(scale)));
    int64_t whole = scaled / scale;
    int64_t fraction = scaled % scale;
    // Trailing zeros go only beyond the second decimal: 2.500 is said "point five zero", as a
    // price in cents would be.
    while (n > 2 && fraction > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --n;
    }
    // Padded to n digits so that leading zeros are heard: a fraction of 5 with two decimals is
    // "05", said "zero five". A zero fraction drops the "point" altogether.
    const QString fractionText =
        n == 0 || fraction == 0 ? QString() : QStringLiteral("%1").arg(fraction, n, 10, QLatin1Char('0'));
    const QString point = fractionText.isEmpty() ? QString() : QStringLiteral(" point ") + digitsSpelled(fractionText);

    // Handles pair the figures of a future quoted in quarters and cents; other five figures,
    // or any six, read so sound like a smaller price ("three seventy-six forty-seven" for
    // 37647 is heard as 376.47).
    if (whole >= 100'000 || (whole >= 10'000 && (byMagnitude || tickSize >= 1.0)))
        return magnitudeWords(whole) + point;
    // Must come before the split into pairs, which would read 7000 as "seventy hundred".
    if (whole >= 1000 && whole % 1000 == 0)
        return QStringLiteral("%1 thousand").arg(spokenCount(static_cast<int>(whole / 1000))) + point;
    // Zero yields no groups below, so it needs its own word.
    if (whole == 0)
        return QStringLiteral("zero") + point;
    // Pairs of digits from the right: 7248 gives 72 and 48, 214 gives 2 and 14. A last group of
    // zero becomes "hundred", so 7200 is "seventy-two hundred".
    QList<int> groups;
    for (int64_t w = whole; w > 0; w /= 100)
        groups.prepend(static_cast<int>(w % 100));
    QStringList words;
    for (int i = 0; i < groups.size(); ++i) {
        const int group = groups.at(i);
        const bool last = i == groups.size() - 1;
        if (i == 0)
            words.append(numberWords(group));
        else if (group >= 10)
            words.append(numberWords(group));
        else if (group >= 1)
            words.append(spokenOh(group));
        else
            words.append(last ? QStringLiteral("hundred") : spokenOh(0));
    }
    return words.join(u' ') + point;
}

} // namespace

QString spokenPrice(double price, double tickSize)
{
    return spokenPriceWords(price, tickSize, false);
}

QString spokenPriceFor(const QString& symbol, double price, double tickSize)
{
    // A coin is quoted by its magnitude whatever its venue's tick.
    return spokenPriceWords(price, tickSize, isCryptoSymbol(symbol));
}

QString spokenTicks(double ticks)
{
    // A count that is not finite is said as "even", like one that rounds to zero, such as 0.4.
    const double rounded = std::isfinite(ticks) ? std::round(ticks) : 0.0;
    if (rounded == 0.0)
        return translate(QStringLiteral("even"));
    // The cap keeps the cast within int and the count small enough for spokenCount to say in
    // words.
    const int magnitude = int(std::min(std::abs(rounded), 999.0));
    // The count is said in words; Arabic's one and two say it in the noun (تكتان).
    const QString form =
        countedForm(QStringLiteral("%1 tick"), QStringLiteral("%1 ticks"), magnitude, QStringLiteral("%1 ticks (spoken)"));
    return QStringLiteral("%1 %2").arg(translate(rounded > 0 ? QStringLiteral("plus") : QStringLiteral("minus")),
                                       form.contains(QLatin1String("%1")) ? form.arg(spokenCount(magnitude)) : form);
}

QString spokenSymbolName(const QString& symbol)
{
    const QString upper = symbol.toUpper().trimmed();
    if (upper.isEmpty())
        return symbol;
    // A character outside Latin-1 becomes a question mark, which no row contains, so such a symbol
    // falls through to the return of the original text.
    const QByteArray root = spokenContractRoot(upper).toLatin1();
    for (const SpokenDuzaName& row : kSpokenDuzaNames) {
        if (root == row.root)
            return QString::fromLatin1(row.spoken);
    }
    return symbol;
}

double futuresTickSize(const QString& symbol)
{
    // The whole root, not a prefix: ESTC is a share, not an ES contract.
    return tickSizeForSymbol(spokenContractRoot(symbol.toUpper().trimmed()));
}

QString fillCalloutLine(const QString& symbolWords, const QString& quantityWords, const QString& priceWords,
                        int variant)
{
    // The second modulo brings a negative variant into 0..1: -1 gives -1, then 1, then "Size is
    // on."
    const QString flavour = ((variant % 2) + 2) % 2 == 0 ? QStringLiteral("Clean fill.") : QStringLiteral("Size is on.");
    // The four values go in by one arg call, so a percent sign inside the symbol's words is not
    // taken for a placeholder.
    return translate(QStringLiteral("%1 %2, %3 at %4."))
        .arg(translate(flavour), symbolWords, quantityWords, priceWords);
}

QString fillCalloutText(const QString& symbol, int quantity, double price, double tickSize, int variant)
{
    return fillCalloutLine(spokenSymbolWords(symbol), spokenCount(quantity),
                           spokenPriceFor(symbol, price, spokenTickOr(symbol.toUpper(), tickSize)), variant);
}

QString stopOutLine(const QString& ticksWords)
{
    return translate(QStringLiteral("You're out. Stop — %1.")).arg(ticksWords);
}

QString stopCalloutText(const QString& symbol, int quantity, double price, double tickSize, bool stoppedOut,
                        double ticks)
{
    // A stop that closed the position names only the result in ticks; symbol, quantity and price
    // are then unused.
    if (stoppedOut)
        return stopOutLine(spokenTicks(ticks));
    return translate(QStringLiteral("Stop — %1, %2 at %3."))
        .arg(spokenSymbolWords(symbol), spokenCount(quantity),
             spokenPriceFor(symbol, price, spokenTickOr(symbol.toUpper(), tickSize)));
}

QString targetCalloutText(const QString& symbol, int quantity, double price, double tickSize, bool flat,
                          double ticks)
{
    if (flat)
        return translate(QStringLiteral("Target — flat %1, %2.")).arg(spokenSymbolWords(symbol), spokenTicks(ticks));
    return translate(QStringLiteral("Target — %1, %2 at %3."))
        .arg(spokenSymbolWords(symbol), spokenCount(quantity),
             spokenPriceFor(symbol, price, spokenTickOr(symbol.toUpper(), tickSize)));
}

QString flatCalloutText(const QString& symbol, double ticks)
{
    // Any result under one tick either way counts as scratched, even 0.6, which spokenTicks would
    // round up to one. The negated comparison sends NaN here as well.
    if (!(std::abs(ticks) >= 1.0))
        return QStringLiteral("Scratched that one.");
    return translate(QStringLiteral("Flat — %1, %2.")).arg(spokenSymbolWords(symbol), spokenTicks(ticks));
}

} // namespace veltrane
