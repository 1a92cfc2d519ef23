#include "shell/PanelKeys.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace veltrane {

namespace {

using namespace std::string_view_literals;

// Dispatch order: the restore tries them in this order and the save writes them so.
constexpr std::array kSingletonKeys{
    "chartCanvas", "soundLab", "commanderProfile", "contractSpecs", "codex", "objectTree", "orders",
    "timeSales", "dom", "optionsChain", "journal", "autoDuza", "tradeGallery", "playbook", "tpoV2",
    "footprintV2", "alerts", "symbolQuote", "econCalendar", "scanner", "sectorHeatmap", "replay", "backtest",
    "domV2", "overview", "reconTape", "notes", "positionCalc", "volumeProfile", "gexProfile", "optionsGreeks",
    "riskDashboard", "strategyBuilder", "volSurface", "newsFeed", "headlines", "correlation", "spreadChart",
    "sessionStats", "pnlStrip", "multiChart", "volCone", "backtestResults", "currencyStrength", "cryptoFunding",
    "macroDashboard", "yieldCurve", "statArb", "walkForward", "earningsCalendar", "preMarketScanner",
    "sectorTreemap", "todHeatmap", "betaTracker", "slippageAnalyzer", "riskParity", "aggregateGreeks",
    "yieldSpread", "logViewer", "symbolProfile", "marketInternals", "volSurface3D", "dailyBriefing",
    "morningPacket", "symbolCompare", "tradeIdea", "positionSizing", "optionsPayoff", "pairSpread",
    "monteCarlo", "srDetector", "riskOfRuin", "orderflowGauge", "bracketTemplate", "cointegration",
    "regimeClassifier", "trailStop", "hurstDfa", "volForecast", "newsAlerter", "twapSlicer", "granger",
    "latencyMonitor", "patternRec", "concentrationRisk", "anchoredVwap", "kalmanHedge", "fftPeriodogram",
    "betaDelta", "regressionChannel", "cusum", "tradePlan", "anomalyDetector", "greeksSlide", "hmmRegime",
    "fibonacci", "corrNet", "watchlistFilter", "squeeze", "pivotPoints", "cvd", "macd", "donchian",
    "stochastic", "ichimoku", "williamsR", "obv", "choppiness", "chartGrid", "worldMap", "breadth",
    "fedFunding", "treasuryFiscal", "chokepoints", "fundamentals", "ownership", "insider", "fdaCatalysts",
    "analystRatings", "pennyScanner", "halts", "catalysts", "shortVolume", "regsho", "ftd", "volTerm",
    "centralBanks", "regulatory", "bankStress", "securityMaster", "housing", "intlMacro", "cds", "wikiBuzz",
    "energy", "recession", "opex", "oecdCli", "corpActions", "ipoPipeline", "tipsBreakeven", "capitalReturns",
    "brazilFocus", "federalDebtCost", "euMacro", "mmfMonitor", "financialStress", "econSurprise",
    "inflationMonitor", "treasuryAuctions", "nyfedRrp", "netLiquidity", "bankCredit", "loanDelinquency",
    "moneySupply", "fxSwapLines", "gdpNowcast", "nationalActivity", "debtComposition", "treasuryBuybacks",
    "joblessClaims", "consumerPulse", "industrialProduction", "productSupplied", "activistStakes",
    "businessPulse", "bankFinancials", "confidenceHeatmap", "deribitOptions", "cryptoOi", "gridLmp",
    "put-call-ratio-panel", "cotReport", "fxMatrix", "sectorRotation", "stablecoinPeg", "etfFlows",
    "correlatedMarkets", "financialsSheet", "corporateBlueprint", "stockScreener", "stockScorecard",
    "creditSpreads", "predictionMarkets", "shortInterest"
};
static_assert(kSingletonKeys.size() == 185);

// Keys whose opener does not follow "onAdd" + Key + "Panel".
constexpr std::array kOpenerExceptions{
    std::pair{"chartCanvas"sv, "onAddChartCanvasV3Panel"sv},
    std::pair{"dom"sv, "onAddDomV2Panel"sv},
    std::pair{"macd"sv, "onAddMacdPanel"sv},
    std::pair{"stochastic"sv, "onAddStochasticPanel"sv},
    std::pair{"correlation"sv, "onAddCorrelationMatrixPanel"sv},
    std::pair{"statArb"sv, "onAddStatArbScannerPanel"sv},
    std::pair{"srDetector"sv, "onAddSRDetectorPanel"sv},
    std::pair{"patternRec"sv, "onAddPatternRecognitionPanel"sv},
    std::pair{"breadth"sv, "onAddBreadthScannerPanel"sv},
    std::pair{"chokepoints"sv, "onAddChokepointPanel"sv},
    std::pair{"ownership"sv, "onAddInstitutionalOwnershipPanel"sv},
    std::pair{"insider"sv, "onAddInsiderActivityPanel"sv},
    std::pair{"fdaCatalysts"sv, "onAddFdaCatalystPanel"sv},
    std::pair{"catalysts"sv, "onAddCatalystFeedPanel"sv},
    std::pair{"regsho"sv, "onAddRegShoPanel"sv},
    std::pair{"centralBanks"sv, "onAddCentralBankPanel"sv},
    std::pair{"corpActions"sv, "onAddCorpActionsFeedPanel"sv},
    std::pair{"nyfedRrp"sv, "onAddNyFedRrpPanel"sv},
    std::pair{"put-call-ratio-panel"sv, "onAddPutCallRatioPanel"sv},
};

// Accepted on restore, never written: older workspaces and hand-made layouts carry them.
constexpr std::array kNotSavedKeys{"chartCanvas"sv, "dom"sv, "pnlStrip"sv, "macd"sv, "stochastic"sv};

// The study keys add a study to the main chart and have no dock of their own.
constexpr std::array kUnguardedKeys{"macd"sv, "stochastic"sv};

// "dom" is the old name of the ladder and shares its dock.
constexpr std::pair kSharedDockKeys{"dom"sv, "domV2"sv};

constexpr std::array kIgnoredKeys{
    "tradeJournal"sv, "tradeAnalytics"sv, "pnlHeatmap"sv, "strategyScoreboard"sv, "taxLotTracker"sv, "equityCompare"sv,
    "drawdownWaterfall"sv, "returnsDist"sv, "holdingPeriod"sv, "auditLog"sv, "varCvar"sv, "posLifecycle"sv,
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key)
{
    return std::find(list.cbegin(), list.cend(), key) != list.cend();
}

QByteArray openerFor(std::string_view key)
{
    for (const auto& [exceptionKey, opener] : kOpenerExceptions) {
        if (exceptionKey == key)
            return QByteArray(opener.data(), qsizetype(opener.size()));
    }
    QByteArray name = QByteArray(key.data(), qsizetype(key.size()));
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return QByteArrayLiteral("onAdd") + name + QByteArrayLiteral("Panel");
}

QString dockKeyFor(std::string_view key)
{
    if (listed(kUnguardedKeys, key))
        return {};
    const std::string_view owner = key == kSharedDockKeys.first ? kSharedDockKeys.second : key;
    return QString::fromLatin1(owner.data(), qsizetype(owner.size()));
}

QList<SingletonPanelKey> buildSingletonKeys()
{
    QList<SingletonPanelKey> rows;
    rows.reserve(qsizetype(kSingletonKeys.size()));
    for (const std::string_view key : kSingletonKeys)
        rows.append({QString::fromLatin1(key.data(), qsizetype(key.size())), openerFor(key), dockKeyFor(key),
                     !listed(kNotSavedKeys, key)});
    return rows;
}

} // namespace

const QList<SingletonPanelKey>& singletonPanelKeys()
{
    static const QList<SingletonPanelKey> rows = buildSingletonKeys();
    return rows;
}

const SingletonPanelKey* findSingletonPanelKey(const QString& key)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byKey;
        const auto& rows = singletonPanelKeys();
        for (qsizetype i = 0; i < rows.size(); ++i)
            byKey.insert(rows[i].key, i);
        return byKey;
    }();
    const auto found = index.constFind(key);
    return found == index.cend() ? nullptr : &singletonPanelKeys()[*found];
}

QStringList savedSingletonPanelKeys()
{
    QStringList keys;
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        if (row.saved)
            keys.append(row.key);
    }
    return keys;
}

const QSet<QString>& ignoredPanelKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const std::string_view key : kIgnoredKeys)
            set.insert(QString::fromLatin1(key.data(), qsizetype(key.size())));
        return set;
    }();
    return keys;
}

QStringList parseSkipPanels(const QByteArray& value)
{
    // Not trimmed: " worldMap" names no panel, so only exact items skip.
    return QString::fromUtf8(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

const QStringList& skipPanelList()
{
    static const QStringList list = parseSkipPanels(qgetenv(kSkipPanelsEnvVar));
    return list;
}

bool panelKeyDropped(const QString& key, const QStringList& skipList)
{
    return skipList.contains(key, Qt::CaseSensitive) || ignoredPanelKeys().contains(key);
}

} // namespace veltrane
