// The command line's fixed table of short codes, one row per panel command. It lives here,
// below the panels and the shell, because the dense panel header shows a panel's code; the
// shell's command line and its start-up check read it from here too.
#pragma once

#include <array>
#include <span>

namespace veltrane {

struct MnemonicEntry {
    const char* mnemonic;  // upper-case ASCII letters
    const char* commandId;
    const char* title;
};

// Order matters: a lookup by command id takes the first matching row, so
// "view.panel.marketBoard" shows "BRD", never "EUB".
inline std::span<const MnemonicEntry> mnemonicTable()
{
    static constexpr std::array<MnemonicEntry, 43> rows{{
        {"ACCT", "view.panel.account", "Account"},
        {"POS", "view.panel.positions", "Positions"},
        {"ORD", "view.panel.orders", "Orders"},
        {"RISK", "view.panel.risk", "Risk"},
        {"WL", "view.panel.watchlist", "Watchlist"},
        {"OVW", "view.panel.overview", "Overview"},
        {"CVD", "view.panel.cvd", "Cumulative Volume Delta"},
        {"SCAN", "view.panel.scanner", "Scanner"},
        {"NEWS", "view.panel.news", "News"},
        {"GRK", "view.panel.greeks", "Greeks"},
        {"RPLY", "view.panel.replay", "Replay"},
        {"BT", "view.panel.backtest", "Backtest"},
        {"MACD", "view.panel.macd", "MACD"},
        {"STOCH", "view.panel.stochastic", "Stochastic"},
        {"ICHI", "view.panel.ichimoku", "Ichimoku"},
        {"FIB", "view.panel.fibonacci", "Fibonacci"},
        {"DONCH", "view.panel.donchian", "Donchian"},
        {"OBV", "view.panel.obv", "On-Balance Volume"},
        {"SQZ", "view.panel.squeeze", "Squeeze"},
        {"CHOP", "view.panel.choppiness", "Choppiness"},
        {"CORR", "view.panel.correlation", "Correlation"},
        {"COINT", "view.panel.cointegration", "Cointegration"},
        {"GRNG", "view.panel.granger", "Granger Causality"},
        {"CUSUM", "view.panel.cusum", "CUSUM"},
        {"MON", "view.panel.marketMonitor", "Market Monitor"},
        {"BRD", "view.panel.marketBoard", "Market Board"},
        {"EUB", "view.panel.marketBoard", "Market Board"},
        {"FA", "view.panel.fundamentals", "Fundamentals"},
        {"INSD", "view.panel.insiderActivity", "Insider Activity"},
        {"OWN", "view.panel.institutionalOwnership", "Institutional Ownership"},
        {"ANR", "view.panel.analystRatings", "Analyst Ratings"},
        {"BP", "view.panel.corporateBlueprint", "Corporate Blueprint"},
        {"SECM", "view.panel.securityMaster", "Security Master"},
        {"FINS", "view.panel.financialsSheet", "Financials Sheet"},
        {"SCOR", "view.panel.stockScorecard", "Stock Scorecard"},
        {"SCRN", "view.panel.stockScreener", "Stock Screener"},
        {"CAPR", "view.panel.capitalReturns", "Capital Returns"},
        {"JRNL", "view.panel.journal", "Journal"},
        {"NOTE", "view.panel.notes", "Notes"},
        {"PLAY", "view.panel.playbook", "Playbook"},
        {"ALRT", "view.panel.alerts", "Alerts"},
        {"CDX", "view.panel.codex", "Codex"},
        {"LITE", "view.theme.toggle", "Toggle light / dark"},
    }};
    return rows;
}

} // namespace veltrane
