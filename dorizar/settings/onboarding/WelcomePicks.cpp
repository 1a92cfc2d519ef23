/*
 * Holds the fixed tables of what a new user can pick and turns the picks into stored settings, a
 * duza preset and a first chart symbol. Regions, stock styles and tradable symbols can arrive
 * mixed in one list of plain strings, so the functions tell them apart by looking each word up in
 * the same tables that supply the choices. The functions share no mutable state and can be called
 * in whatever order suits the caller. What persists goes through a settings batch opened inside
 * each save function, apart from the optional trace, which goes to a text file.
 */
#include "settings/onboarding/WelcomePicks.h"

#include "services/SettingsBehind.h"
#include "settings/AlertPrefs.h"
#include "voice/ShipWatch.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

constexpr std::array<const char*, 6> kFuturesMarkets{"ES", "NQ", "YM", "RTY", "GC", "CL"};
constexpr std::array<const char*, 5> kOptionsMarkets{"SPX", "SPY", "QQQ", "NDX", "VIX"};
// These words double as a filter: a word added here is no longer saved as a symbol or charted, and
// counts as a board region instead.
constexpr std::array<const char*, 3> kRegionWords{"US", "EUROPE", "CHINA"};
constexpr std::array<const char*, 4> kStyleWords{"MOMENTUM", "VALUE", "GROWTH", "GLOBAL"};
// A pick found here is charted as its perpetual, while the saved lists keep the bare base.
constexpr std::array<const char*, 3> kPerpetualBases{"BTC", "ETH", "SOL"};
constexpr std::array<const char*, 6> kForexMarkets{"EUR/USD", "GBP/USD", "USD/JPY",
                                                   "AUD/USD", "USD/CAD", "EUR/JPY"};

// Only the stocks row asks a second question and carries a style list; the other rows leave both
// empty.
constexpr std::array<InstrumentKind, kInstrumentKindCount> kInstrumentKinds{{
    {"futures", "FUTURES", "index, metals, energy", "Which contracts?", kFuturesMarkets, false, "", {}},
    {"options", "OPTIONS", "index and single name", "On what?", kOptionsMarkets, false, "", {}},
    {"stocks", "STOCKS", "US, Europe, China", "Which markets?", kRegionWords, true, "What kind of stock trader?",
     kStyleWords},
    {"crypto", "CRYPTO", "perpetuals and spot", "Which pairs?", kPerpetualBases, false, "", {}},
    {"forex", "FOREX", "majors and crosses", "Which pairs?", kForexMarkets, false, "", {}},
}};

// Row order matters: the picked extras are a set of positions in this table, so 2 means TPO, and
// reordering rows changes which preference a pick switches on.
constexpr std::array<WelcomeExtra, kWelcomeExtraCount> kWelcomeExtras{{
    {"GAMMA", "dealer walls on the chart", kWantGammaKey},
    {"FOOTPRINT", "buy and sell volume inside each bar", kWantFootprintKey},
    {"TPO", "where the day spent its time", kWantTpoKey},
    {"TAVRIN", "says what is moving your market", kNarrationEnabledKey},
}};

// A single picked kind opens its own duza; futures keep the opening one.
struct DuzaPreset {
    const char* kind;
    const char* id;
    const char* label;
};

constexpr std::array<DuzaPreset, 4> kDuzaPresets{{
    {"options", "options-duza", "OPTIONS DUZA"},
    {"stocks", "equity-research", "EQUITY RESEARCH"},
    {"crypto", "crypto-duza", "CRYPTO DUZA"},
    {"forex", "fx-duza", "FX DUZA"},
}};

// The match is exact and case-sensitive, so "us" is not found in the region words; callers with
// free-form text must uppercase it first.
template <std::size_t N>
bool isOneOf(const QString& text, const std::array<const char*, N>& words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == QLatin1String(word); });
}

bool isStyleWord(const QString& text)
{
    return isOneOf(text, kStyleWords);
}

// EUR/USD is stored and charted as EURUSD=X.
QString forexQuoteSymbol(QString symbol)
{
    // The parameter is a copy, so removing the slash in place leaves the caller's string as it
    // was.
    return symbol.remove(QLatin1Char('/')) + QStringLiteral("=X");
}

} // namespace

// The span views a constant table with static storage, so callers may keep it for the life of the
// program.
std::span<const InstrumentKind> instrumentKinds()
{
    return kInstrumentKinds;
}

std::span<const WelcomeExtra> welcomeExtras()
{
    return kWelcomeExtras;
}

bool isRegionWord(const QString& text)
{
    return isOneOf(text, kRegionWords);
}

// Symbols are normalised before they are filtered: "US", " spy ", "MOMENTUM" is stored as "SPY".
// Duplicates are kept, and an empty list overwrites the earlier value with an empty string.
void savePickLists(const QStringList& instruments, const QStringList& symbols)
{
    QStringList kept;
    for (const QString& symbol : symbols) {
        const QString word = symbol.trimmed().toUpper();
        if (!word.isEmpty() && !isRegionWord(word) && !isStyleWord(word))
            kept << word;
    }
    SettingsBatch settings;
    settings.setValue(QLatin1String(kTraderMarketsKey), instruments.join(QLatin1Char(',')));
    settings.setValue(QLatin1String(kTraderSymbolsKey), kept.join(QLatin1Char(',')));
}

// Each preference is written, not only the picked ones, so an extra left out is switched off. No
// set at all turns them all off, yet the question is still marked as asked.
void saveExtras(const std::optional<QSet<int>>& extras)
{
    SettingsBatch settings;
    for (int i = 0; i < kWelcomeExtraCount; ++i)
        settings.setValue(QLatin1String(kWelcomeExtras[i].prefKey), extras && extras->contains(i));
    settings.setValue(QLatin1String(kExtrasAskedKey), true);
}

// Returns an empty id for no kind, for several kinds and for futures alone, which has no row in
// the preset table; duzaLabel turns that empty id into the opening label.
QString duzaPresetForInstruments(const QStringList& instruments)
{
    if (instruments.size() != 1)
        return {};
    for (const DuzaPreset& preset : kDuzaPresets) {
        if (instruments.first() == QLatin1String(preset.kind))
            return QString::fromLatin1(preset.id);
    }
    return {};
}

QString duzaLabel(const QString& presetId)
{
    for (const DuzaPreset& preset : kDuzaPresets) {
        if (!presetId.isEmpty() && presetId == QLatin1String(preset.id))
            return QString::fromLatin1(preset.label);
    }
    return QStringLiteral("OPENING DUZA");
}

// Skips region and style words and converts the first real symbol to its chart form: "US", "BTC"
// gives "BTC-PERP", and "EUR/USD" gives "EURUSD=X". Returns an empty string when nothing but such
// words was picked.
QString firstChartSymbol(const QStringList& symbols)
{
    for (const QString& symbol : symbols) {
        if (isRegionWord(symbol) || isStyleWord(symbol))
            continue;
        if (isOneOf(symbol, kPerpetualBases))
            return symbol + QStringLiteral("-PERP");
        if (symbol.contains(QLatin1Char('/')))
            return forexQuoteSymbol(symbol);
        return symbol;
    }
    return {};
}

// Splits the list in two, keeping pick order. Only the first region is stored, so "EUROPE",
// "CHINA" saves "EUROPE". A side with no entries is not written, which leaves its earlier setting
// in place.
void saveBoardAndMarquee(const QStringList& symbols)
{
    QStringList regions;
    QStringList marquee;
    for (const QString& symbol : symbols) {
        if (isRegionWord(symbol))
            regions << symbol;
        else
            marquee << (symbol.contains(QLatin1Char('/')) ? forexQuoteSymbol(symbol) : symbol);
    }
    SettingsBatch settings;
    if (!marquee.isEmpty())
        settings.setValue(QLatin1String(kMarqueeSymbolsKey), marquee.join(QLatin1Char(',')));
    if (!regions.isEmpty())
        settings.setValue(QLatin1String(kPickedBoardRegionKey), regions.first());
}

void saveStockStyle(const QString& style)
{
    SettingsBatch settings;
    // An empty style removes the key, so a style from an earlier run does not outlive a new choice
    // without one.
    if (style.isEmpty())
        settings.remove(QLatin1String(kPickedStockStyleKey));
    else
        settings.setValue(QLatin1String(kPickedStockStyleKey), style);
}

// Does nothing unless the environment variable names a file, and gives up silently if that file
// cannot be opened. Each call replaces the previous contents.
void writeWelcomeTrace(const QStringList& instruments, const QStringList& symbols, const QString& style,
                       const QString& presetId, const QString& symbol)
{
    const QString path = qEnvironmentVariable(kWelcomeTraceEnvVar);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // Declared after the file so that it is destroyed first and flushes its buffer while the file
    // is still open.
    QTextStream out(&file);
    // The labels differ from the parameter names: "picks" carries the instrument kinds and
    // "instruments" carries the symbols.
    out << "picks=" << instruments.join(QLatin1Char(',')) << '\n'
        << "instruments=" << symbols.join(QLatin1Char(',')) << '\n'
        << "style=" << style << '\n'
        << "preset=" << presetId << '\n'
        << "symbol=" << symbol << '\n';
}

} // namespace veltrane
