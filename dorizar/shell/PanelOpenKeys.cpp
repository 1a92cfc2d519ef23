/*
 * Builds one fixed table of the keys that open panels and looks keys up in it. Rows that match the
 * workspace's are copied from findSingletonPanelKey; the rest are spelled out here with their
 * opener and dock. A second table maps each key to its row number, so a lookup hashes instead of
 * scanning. Both are built on first use and not changed afterwards, so the references and pointers
 * handed out stay valid while the program runs.
 */
#include "shell/PanelOpenKeys.h"

#include "shell/PanelKeys.h"

#include <QHash>

#include <array>

namespace veltrane {

namespace {

// Workspace keys opened here exactly as the restore opens them.
constexpr std::array kOpenKeysSharedWithWorkspace{
    "chartGrid", "gexProfile", "dom", "orders", "correlation", "worldMap", "sectorTreemap", "autoDuza", "breadth",
    "optionsChain", "yieldCurve", "fedFunding", "treasuryFiscal", "chokepoints", "fundamentals", "ownership",
    "insider", "fdaCatalysts", "analystRatings", "pennyScanner", "halts", "catalysts", "shortVolume", "regsho", "ftd",
    "volTerm", "centralBanks", "regulatory", "bankStress", "securityMaster", "housing", "intlMacro", "cds",
    "wikiBuzz", "energy", "recession", "opex", "oecdCli", "corpActions", "ipoPipeline", "tipsBreakeven",
    "capitalReturns", "brazilFocus", "federalDebtCost", "euMacro", "mmfMonitor", "financialStress", "econSurprise",
    "inflationMonitor", "treasuryAuctions", "nyfedRrp", "netLiquidity", "bankCredit", "loanDelinquency",
    "moneySupply", "fxSwapLines", "gdpNowcast", "nationalActivity", "debtComposition", "treasuryBuybacks",
    "joblessClaims", "consumerPulse", "industrialProduction", "productSupplied", "activistStakes", "businessPulse",
    "bankFinancials", "confidenceHeatmap", "deribitOptions", "cryptoOi", "gridLmp", "put-call-ratio-panel",
    "symbolQuote", "econCalendar",
};
// The array takes its length from the list, so adding or dropping a key stops the build until this
// number is changed with it.
static_assert(kOpenKeysSharedWithWorkspace.size() == 74);

// Plain C strings let the table be constexpr; buildPanelOpenKeys turns them into Qt strings.
struct OwnOpenKey {
    const char* key;
    const char* opener;
    const char* dockKey;
};

// Short names and panels the workspace list does not carry.
constexpr std::array kOwnOpenKeys{
    OwnOpenKey{"chart", "onAddChartCanvasV3Panel", "chartCanvas"},
    OwnOpenKey{"footprint", "onAddFootprintV2Panel", "footprintV2"},
    OwnOpenKey{"tape", "onAddTimeSalesPanel", "timeSales"},
    OwnOpenKey{"macro", "onAddMacroDashboardPanel", "macroDashboard"},
    OwnOpenKey{"news", "onAddNewsFeedPanel", "newsFeed"},
    OwnOpenKey{"internals", "onAddMarketInternalsPanel", "marketInternals"},
    OwnOpenKey{"order-entry", "onAddOrderEntryPanel", kOrderEntryDockKey},
    OwnOpenKey{"positions", "onAddPositionsPanel", kPositionsDockKey},
    OwnOpenKey{"account", "onAddAccountPanel", "account"},
    OwnOpenKey{"watchlist", "onAddWatchlistPanel", "watchlist"},
    OwnOpenKey{"voice", "onAddVoicePanel", "voice"},
    OwnOpenKey{"darkPool", "onAddDarkPoolPanel", "darkPool"},
    OwnOpenKey{"fundBrowser", "onAddFundBrowserPanel", "fundBrowser"},
    OwnOpenKey{"filingDiff", "onAddFilingDiffPanel", "filingDiff"},
    // Shadowed by the catalog panel of the same id wherever the catalog carries one.
    OwnOpenKey{"marketBoard", "onAddMarketBoardPanel", "marketBoard"},
};

QList<PanelOpenKey> buildPanelOpenKeys()
{
    QList<PanelOpenKey> rows;
    rows.reserve(qsizetype(kOpenKeysSharedWithWorkspace.size() + kOwnOpenKeys.size()));
    for (const char* key : kOpenKeysSharedWithWorkspace) {
        const SingletonPanelKey* workspace = findSingletonPanelKey(QLatin1String(key));
        // A key the workspace table lacks stops a debug build here. With asserts compiled out its
        // row is skipped, and findPanelOpenKey then returns null for it.
        Q_ASSERT(workspace);
        if (workspace)
            rows.append({workspace->key, workspace->opener, workspace->dockKey});
    }
    // These rows come after the shared ones, which fixes the match order of the whole list.
    for (const OwnOpenKey& own : kOwnOpenKeys)
        rows.append({QLatin1String(own.key), QByteArray(own.opener), QLatin1String(own.dockKey)});
    return rows;
}

} // namespace

const QList<PanelOpenKey>& panelOpenKeys()
{
    static const QList<PanelOpenKey> rows = buildPanelOpenKeys();
    return rows;
}

const PanelOpenKey* findPanelOpenKey(const QString& key)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byKey;
        const auto& rows = panelOpenKeys();
        // insert replaces an earlier value, so of two rows with one key the later would win here,
        // while a scan from the front would meet the earlier. Keep keys unique across both arrays.
        for (qsizetype i = 0; i < rows.size(); ++i)
            byKey.insert(rows[i].key, i);
        return byKey;
    }();
    const auto found = index.constFind(key);
    // Points into the static list, so the caller must not delete it. The hash compares case, so
    // "Chart" gives null where "chart" gives a row.
    return found == index.cend() ? nullptr : &panelOpenKeys()[*found];
}

} // namespace veltrane
