/*
 * Maps a dock's object name to its help key through three rules, where the first match wins. The
 * exact table sits in a hash built on first use, while the few prefixes are scanned in turn.
 * Matching is case-sensitive throughout.
 */
#include "voice/PanelHelpKey.h"

#include <QHash>

namespace veltrane {

namespace {

constexpr char kPanelSuffix[] = "-panel";

struct HelpKeyRow {
    const char* name;
    const char* key;
};

// A row here overrides the suffix rule: "time-and-sales-panel" gives "tape", where chopping would
// give "time-and-sales".
constexpr HelpKeyRow kExactHelpKeys[] = {
    {"dom-v2-panel", "dom-v2"},
    {"footprint-v2-panel", "footprint"},
    {"options-chain-panel", "optionsChain"},
    {"time-and-sales-panel", "tape"},
    {"vol-term-panel", "volTerm"},
    {"yield-curve-panel", "yieldCurve"},
    {"market-internals-panel", "internals"},
    {"breadth-scanner-panel", "breadth"},
    {"deribit-options-panel", "deribitOptions"},
    {"crypto-oi-panel", "cryptoOi"},
    {"macro-dashboard-panel", "macro"},
    {"net-liquidity-panel", "netLiquidity"},
    {"engine-ffi-diagnostics", "engine-diagnostics"},
    {"chartGrid", "chart-grid"},
    // Docks whose names carry no "-panel" suffix.
    {"chartCanvasV3", "chart"},
    {"voice-dock", "voice"},
    {"patternMemory", "pattern-memory"},
    {"windTunnel", "wind-tunnel"},
};

// Tried in order, after the suffix rule.
constexpr HelpKeyRow kPrefixHelpKeys[] = {
    {"domV2#", "dom-v2"},
    {"chartV3extra#", "chart"},
    {"gameFilm#", "game-film"},
    {"gexExtra#", "gex-profile"},
    {"scanner-", "movers-scanner"},
};

const QHash<QString, QString>& exactHelpKeys()
{
    // A function-local static: built once, thread-safe.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> keys;
        // A repeated name would silently replace the earlier row, so names must stay unique.
        for (const HelpKeyRow& row : kExactHelpKeys)
            keys.insert(QLatin1String(row.name), QLatin1String(row.key));
        return keys;
    }();
    return table;
}

} // namespace

QString panelHelpKey(const QString& objectName)
{
    if (const auto it = exactHelpKeys().constFind(objectName); it != exactHelpKeys().constEnd())
        return it.value();
    const QLatin1String suffix(kPanelSuffix);
    // This comes before the prefixes, so "scanner-panel" gives "scanner" and not "movers-scanner".
    if (objectName.endsWith(suffix))
        return objectName.chopped(suffix.size());
    for (const HelpKeyRow& row : kPrefixHelpKeys) {
        // Whatever follows the prefix is ignored: "gameFilm#2" and "gameFilm#7" share "game-film".
        if (objectName.startsWith(QLatin1String(row.name)))
            return QLatin1String(row.key);
    }
    return QString();
}

} // namespace veltrane
