// The command line's fixed table of short codes. Header-only until the commands area has
// a library of its own; the dense panel header reads it to show a panel's code.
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
    static constexpr std::array<MnemonicEntry, 14> rows{{
        {"ACCT", "view.panel.account", "Account"},
        {"POS", "view.panel.positions", "Positions"},
        {"ORD", "view.panel.orders", "Orders"},
        {"RISK", "view.panel.risk", "Risk"},
        {"WL", "view.panel.watchlist", "Watchlist"},
        {"CVD", "view.panel.cvd", "Cumulative Volume Delta"},
        {"NEWS", "view.panel.news", "News"},
        {"BRD", "view.panel.marketBoard", "Market Board"},
        {"EUB", "view.panel.marketBoard", "Market Board"},
        {"FA", "view.panel.fundamentals", "Fundamentals"},
        {"JRNL", "view.panel.journal", "Journal"},
        {"ALRT", "view.panel.alerts", "Alerts"},
        {"CDX", "view.panel.codex", "Codex"},
        {"LITE", "view.theme.toggle", "Toggle light / dark"},
    }};
    return rows;
}

} // namespace veltrane
