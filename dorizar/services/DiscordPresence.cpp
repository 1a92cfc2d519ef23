#include "services/DiscordPresence.h"

#include <array>

namespace veltrane {

namespace {

struct PanelKindRow {
    const char* title;
    int kind;
};

// First match wins, compared without regard to case.
constexpr std::array<PanelKindRow, 40> kPanelKinds{{
    {"Chart", 1},          {"Chart Grid", 1},     {"Chart (Classic)", 1}, {"Spread Chart", 1},
    {"Quad Chart", 1},     {"chartCanvasV3", 1},  {"chartGrid", 1},       {"DOM", 2},
    {"Time & Sales", 3},   {"Tape", 3},           {"CVD", 3},             {"OF Gauge", 3},
    {"TPO", 4},            {"Volume Profile", 4}, {"Gamma Stream", 5},    {"Options Chain", 5},
    {"Deribit Options", 5}, {"Greeks", 5},        {"Agg Greeks", 5},      {"Greeks Slide", 5},
    {"Vol Surface", 5},    {"3D Vol Surface", 5}, {"Vol Term", 5},        {"Vol Cone", 5},
    {"Put/Call Ratio", 5}, {"OPEX", 5},           {"Watchlist", 6},       {"Scanner", 6},
    {"News Feed", 6},      {"Calendar", 6},       {"Market Breadth", 6},  {"Internals", 6},
    {"Sectors", 6},        {"Sector Rotation", 6}, {"Correlation", 6},    {"Macro", 6},
    {"Global Macro", 6},   {"Yield Curve", 6},    {"Earnings", 6},        {"Symbol Profile", 6},
}};

constexpr QChar kMiddleDot{0x00B7};
constexpr QChar kStrayLatin1Lead{0x00C2};

} // namespace

int DiscordPresence::panelKind(const QString& panelTitle)
{
    QString title = panelTitle.trimmed();
    // A title with its symbol ("DOM · ESZ5") is classified by the part before the dot.
    const qsizetype dot = title.indexOf(kMiddleDot);
    if (dot > 0)
        title.truncate(dot);
    // A dot read as Latin-1 leaves a stray "Â" behind the name.
    while (!title.isEmpty() && (title.back().isSpace() || title.back() == kStrayLatin1Lead))
        title.chop(1);
    if (title.isEmpty())
        return 0;
    for (const PanelKindRow& row : kPanelKinds) {
        if (title.compare(QLatin1String(row.title), Qt::CaseInsensitive) == 0)
            return row.kind;
    }
    return 0;
}

} // namespace veltrane
