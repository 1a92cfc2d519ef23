#pragma once

// The first-launch chooser's fixed choices, the picks it reports, and what the picks turn
// into: a duza preset, a first chart symbol, the board region, the marquee and stored
// preferences.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace veltrane {

inline constexpr char kWantGammaKey[] = "prefs/want_gamma";
inline constexpr char kWantFootprintKey[] = "prefs/want_footprint";
inline constexpr char kWantTpoKey[] = "prefs/want_tpo";
inline constexpr char kExtrasAskedKey[] = "prefs/extras_asked";
inline constexpr char kTraderMarketsKey[] = "prefs/trader_markets";
inline constexpr char kTraderSymbolsKey[] = "prefs/trader_symbols";
// The market board reads these two under its own names.
inline constexpr char kPickedStockStyleKey[] = "prefs/stock_style";
inline constexpr char kPickedBoardRegionKey[] = "prefs/board_region";
inline constexpr char kWelcomeTraceEnvVar[] = "VELTRANE_WELCOME_TRACE";

// One instrument kind of the Trade step. Texts are the English sources; `styles` is empty
// for every kind but stocks.
struct InstrumentKind {
    const char* id;
    const char* label;
    const char* subLabel;
    const char* marketsHeading;
    std::span<const char* const> markets;
    // Only the stocks markets (the region words) are translated on screen.
    bool translateMarkets;
    const char* styleHeading;
    std::span<const char* const> styles;

    bool hasStyles() const { return !styles.empty(); }
};

// One optional view of the Extras step; `id` is its tile label, translated where it is shown.
struct WelcomeExtra {
    const char* id;
    const char* subLabel;
    const char* prefKey;
};

inline constexpr int kInstrumentKindCount = 5;
inline constexpr int kWelcomeExtraCount = 4;
// The narration extra, picked when the chooser opens.
inline constexpr int kNarrationExtra = 3;

std::span<const InstrumentKind> instrumentKinds();
std::span<const WelcomeExtra> welcomeExtras();

// What the chooser reports when it ends.
struct WelcomePicks {
    QStringList instruments;
    QStringList symbols;
    QString style;
};

void savePickLists(const QStringList& instruments, const QStringList& symbols);
// No set: every extra off (a skipped chooser).
void saveExtras(const std::optional<QSet<int>>& extras);
QString duzaPresetForInstruments(const QStringList& instruments);
QString duzaLabel(const QString& presetId);
QString firstChartSymbol(const QStringList& symbols);
void saveBoardAndMarquee(const QStringList& symbols);
void saveStockStyle(const QString& style);
bool isRegionWord(const QString& text);
void writeWelcomeTrace(const QStringList& instruments, const QStringList& symbols, const QString& style,
                       const QString& presetId, const QString& symbol);

} // namespace veltrane
