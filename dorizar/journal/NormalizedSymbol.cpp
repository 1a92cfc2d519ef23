/*
 * Turns a symbol as an import source wrote it into a plain symbol, root, expiry and instrument
 * class. normalizeImportSymbol strips markers and venue prefixes from the front, noting what they
 * reveal, and then tries one form after another; the first that fits fills the result through
 * NormalizeState. The order of the tests matters, since some texts would also fit a later one.
 * Word sets and patterns are built on first use and shared by later calls.
 */
#include "journal/NormalizedSymbol.h"

#include <QHash>
#include <QLatin1String>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <initializer_list>

namespace veltrane {

namespace {

// A letter's position gives the month: F at index 0 is January, H at 2 is March and Z at 11 is
// December.
constexpr QLatin1String kNormalizeMonthCodes("FGHJKMNQUVXZ");

QSet<QString> normalizeWordSet(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

const QStringList& normalizeMonthNames()
{
    static const QStringList names = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"),
    };
    return names;
}

// The expressions, compiled once and only read afterwards.
struct NormalizePatterns {
    // Splits AAPL 240119C00150000 into the root, the date 240119, the side and eight digits; the
    // last two groups must be present but are not read.
    QRegularExpression occ{QStringLiteral("^([A-Z][A-Z0-9./]{0,5})\\s*(\\d{6})([CP])(\\d{8})$")};
    QRegularExpression fxDotted{QStringLiteral("^([A-Z]{3})\\.([A-Z]{3})$")};
    QRegularExpression sierraPerpetual{QStringLiteral("_PERP_[A-Z]+$")};
    // A dot needs at least two letters after it, so BRK.B keeps its ending while .CME is cut.
    QRegularExpression sierraSuffix{QStringLiteral("(_FUT_[A-Z]+|\\.[A-Z]{2,}|-[A-Z_]{2,})$")};
    QRegularExpression numericMonth{QStringLiteral("^(\\S+)\\s+(\\d{1,2})-(\\d{2})$")};
    QRegularExpression monthName{
        QStringLiteral("^(\\S+)\\s+(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)\\s?(\\d{2})$")};
    QRegularExpression eightDigitDate{QStringLiteral("^(\\S+)\\s+(\\d{8})(\\s+[A-Z])?$")};
    QRegularExpression continuous{QStringLiteral("\\d!$")};
    // Digits must follow the month letter at once, so NGH4 splits into NG, H and 4 and not at the
    // G.
    QRegularExpression monthCode{QStringLiteral("^(.+?)([FGHJKMNQUVXZ])(\\d{4}|\\d{1,2})$")};
    QRegularExpression ticker{QStringLiteral("^[A-Z]{1,6}([./][A-Z])?$")};
};

const NormalizePatterns& normalizePatterns()
{
    static const NormalizePatterns patterns;
    return patterns;
}

// The earliest year ending in `digit` whose contract month starts no more than one year
// before the reference date.
int oneDigitContractYear(int digit, int month, const QDate& reference)
{
    const QDate floor = reference.addYears(-1);
    // Starts in the reference's decade and moves by tens. For 2024-06-15 the floor is 2023-06-15:
    // digit 3 with December gives 2023, but with March 2023 is too early and it becomes 2033. For
    // 2020-01-10, digit 9 with December starts at 2029 and steps back to 2019.
    int year = reference.year() - reference.year() % 10 + digit;
    while (QDate(year, month, 1) < floor)
        year += 10;
    while (year >= 10 && QDate(year - 10, month, 1) >= floor)
        year -= 10;
    return year;
}

struct NormalizeState {
    int32_t sourceKind = 0;
    bool cqgPrefix = false;
    bool optionPrefix = false;
    NormalizedSymbol result;

    // Aliases apply after an F.US. prefix or for source kinds 1 and 2, so EP from another source
    // stays EP. An invalid expiry means that no contract month is known.
    NormalizedSymbol futures(QString root, const QDate& expiry)
    {
        if (cqgPrefix || sourceKind == 1 || sourceKind == 2)
            root = cqgRootAlias(root);
        result.symbol = root;
        result.root = root;
        result.expiry = expiry;
        result.instrumentClass = int32_t(optionPrefix ? InstrumentClass::FuturesOption : InstrumentClass::Futures);
        return result;
    }
    NormalizedSymbol classed(const QString& symbol, InstrumentClass kind)
    {
        result.symbol = symbol;
        result.root = symbol;
        result.instrumentClass = int32_t(kind);
        return result;
    }
};

} // namespace

// The comparison is exact, so the prefix has to arrive trimmed and in upper case. 0 means that the
// venue is not listed.
int32_t venueClassOf(const QString& prefix)
{
    static const QSet<QString> futuresVenues = normalizeWordSet(
        {"CME", "CME_MINI", "CBOT", "CBOT_MINI", "NYMEX", "COMEX", "EUREX", "ICE", "ICEUS", "ICEEUR", "CFE"});
    static const QSet<QString> currencyVenues =
        normalizeWordSet({"FX", "FX_IDC", "OANDA", "FOREXCOM", "FXCM", "SAXO", "PEPPERSTONE"});
    static const QSet<QString> cryptoVenues = normalizeWordSet({"BYBIT", "BINANCE", "COINBASE", "BITSTAMP", "KRAKEN",
                                                                "OKX", "BITGET", "MEXC", "PHEMEX", "DERIBIT", "BITMEX"});
    static const QSet<QString> equityVenues =
        normalizeWordSet({"NASDAQ", "NYSE", "AMEX", "ARCA", "BATS", "OTC", "LSE", "XETR", "EURONEXT", "TSX"});
    if (futuresVenues.contains(prefix))
        return 1;
    if (currencyVenues.contains(prefix))
        return 2;
    if (cryptoVenues.contains(prefix))
        return 3;
    if (equityVenues.contains(prefix))
        return 4;
    return 0;
}

bool isFxCurrency(const QString& code)
{
    static const QSet<QString> currencies =
        normalizeWordSet({"USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "NZD", "SEK", "NOK", "DKK",
                          "PLN", "HUF", "CZK", "MXN", "ZAR", "TRY", "SGD", "HKD", "CNH", "CNY"});
    return currencies.contains(code);
}

QString cqgRootAlias(const QString& root)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("EP"), QStringLiteral("ES")},  {QStringLiteral("ENQ"), QStringLiteral("NQ")},
        {QStringLiteral("CLE"), QStringLiteral("CL")}, {QStringLiteral("GCE"), QStringLiteral("GC")},
        {QStringLiteral("NGE"), QStringLiteral("NG")},
    };
    return aliases.value(root, root);
}

// Blank input gives a result with no symbol filled in, though sim is set if the marker stood
// alone. referenceDate affects contract years written with one digit.
NormalizedSymbol normalizeImportSymbol(const QString& raw, int32_t sourceKind, const QDate& referenceDate)
{
    const NormalizePatterns& re = normalizePatterns();
    NormalizeState state;
    state.sourceKind = sourceKind;
    NormalizedSymbol& result = state.result;

    QString w = raw.trimmed();
    if (w.isEmpty())
        return result;
    if (w.startsWith(QLatin1String("[Sim]"), Qt::CaseInsensitive)) {
        result.sim = true;
        w = w.mid(5).trimmed();
    }
    int32_t venue = 0;
    // The last colon counts, and one at position 0 is not a prefix. CME_MINI:ES1! gives venue 1
    // and leaves ES1!, which ends as the future ES without an expiry.
    if (const qsizetype colon = w.lastIndexOf(QLatin1Char(':')); colon >= 1) {
        venue = venueClassOf(w.left(colon).trimmed().toUpper());
        w = w.mid(colon + 1).trimmed();
    }
    bool futuresHint = venue == 1;
    if (w.startsWith(QLatin1String("./"))) {
        w = w.mid(2).trimmed();
        // Drops what follows the contract, so ./ESM4 EW2K4 leaves ESM4.
        if (const qsizetype space = w.indexOf(QLatin1Char(' ')); space >= 1)
            w.truncate(space);
        state.optionPrefix = true;
        futuresHint = true;
    } else if (w.startsWith(QLatin1Char('/'))) {
        w = w.mid(1).trimmed();
        futuresHint = true;
    }
    if (w.startsWith(QLatin1Char('@')))
        w.remove(0, 1);
    if (w.startsWith(QLatin1String("F.US."), Qt::CaseInsensitive)) {
        w.remove(0, 5);
        state.cqgPrefix = true;
        futuresHint = true;
    }
    // The patterns below accept upper case alone, while the prefix tests above ignore case
    // themselves.
    w = w.trimmed().toUpper();
    if (w.isEmpty())
        return result;

    if (const QRegularExpressionMatch occ = re.occ.match(w); occ.hasMatch()) {
        const QString ymd = occ.captured(2);
        result.expiry = QDate(2000 + ymd.left(2).toInt(), ymd.mid(2, 2).toInt(), ymd.mid(4, 2).toInt());
        return state.classed(occ.captured(1), InstrumentClass::EquityOption);
    }
    // Has to come before the endings are cut for source kind 1, which would reduce EUR.USD to EUR.
    if (const QRegularExpressionMatch fx = re.fxDotted.match(w);
        fx.hasMatch() && isFxCurrency(fx.captured(1)) && isFxCurrency(fx.captured(2)))
        return state.classed(fx.captured(1) + fx.captured(2), InstrumentClass::Forex);
    if (w.size() == 6 && venue != 3 && isFxCurrency(w.left(3)) && isFxCurrency(w.mid(3)))
        return state.classed(w, InstrumentClass::Forex);

    bool crypto = false;
    // BYBIT:BTCUSDT.P becomes the crypto symbol BTCUSDT. Elsewhere .P stays, since the ticker
    // pattern accepts a one-letter ending.
    if (w.endsWith(QLatin1String(".P")) && (sourceKind == 4 || venue == 3)) {
        w.chop(2);
        crypto = true;
    }
    if (sourceKind == 1) {
        if (const QRegularExpressionMatch perp = re.sierraPerpetual.match(w); perp.hasMatch()) {
            w.truncate(perp.capturedStart());
            crypto = true;
        } else if (const QRegularExpressionMatch suffix = re.sierraSuffix.match(w); suffix.hasMatch()) {
            // ESH24_FUT_CME sets the hint and leaves ESH24; the other endings are cut without a
            // hint. The month patterns are anchored to the end of the text, so the cut must come
            // first.
            futuresHint = futuresHint || suffix.captured(0).startsWith(QLatin1String("_FUT_"));
            w.truncate(suffix.capturedStart());
        }
    }
    if (crypto)
        return state.classed(w, InstrumentClass::Crypto);

    // Without a hint or one of these source kinds ESH24 is not split and ends as unclassified,
    // because the ticker pattern allows no digits.
    const bool allowMonthCode =
        futuresHint || sourceKind == 1 || sourceKind == 2 || sourceKind == 3 || sourceKind == 5;
    if (const QRegularExpressionMatch m = re.numericMonth.match(w); m.hasMatch()) {
        // A month outside 1 to 12, as in ES 13-24, falls through to the later tests.
        const int month = m.captured(2).toInt();
        if (month >= 1 && month <= 12)
            return state.futures(m.captured(1), QDate(2000 + m.captured(3).toInt(), month, 1));
    }
    if (const QRegularExpressionMatch m = re.monthName.match(w); m.hasMatch()) {
        const int month = int(normalizeMonthNames().indexOf(m.captured(2))) + 1;
        return state.futures(m.captured(1), QDate(2000 + m.captured(3).toInt(), month, 1));
    }
    // Keeps the exact day, where the month forms use the first of the month. Eight digits that are
    // no date, such as 20241340, fall through.
    if (const QRegularExpressionMatch m = re.eightDigitDate.match(w); m.hasMatch()) {
        const QDate date = QDate::fromString(m.captured(2), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            return state.futures(m.captured(1), date);
    }
    if (const QRegularExpressionMatch m = re.continuous.match(w); m.hasMatch())
        return state.futures(w.left(m.capturedStart()), QDate());
    if (allowMonthCode) {
        if (const QRegularExpressionMatch m = re.monthCode.match(w); m.hasMatch()) {
            const int month = int(kNormalizeMonthCodes.indexOf(m.captured(2).at(0))) + 1;
            const QString digits = m.captured(3);
            int year = 0;
            if (digits.size() == 4) {
                year = digits.toInt();
            } else if (digits.size() == 2) {
                year = 2000 + digits.toInt();
            } else {
                // Without a valid reference today's date is used, so the same text can give
                // another year when read later.
                const QDate reference = referenceDate.isValid() ? referenceDate : QDate::currentDate();
                year = oneDigitContractYear(digits.toInt(), month, reference);
            }
            return state.futures(m.captured(1), QDate(year, month, 1));
        }
        // A hinted symbol without a month, such as /ES, is kept whole as the root with no expiry.
        if (futuresHint)
            return state.futures(w, QDate());
    }
    // A listed equity venue settles the class even for text that the ticker pattern refuses.
    const bool equity = venue == 4 || re.ticker.match(w).hasMatch();
    return state.classed(w, equity ? InstrumentClass::Equity : InstrumentClass::Unclassified);
}

} // namespace veltrane
