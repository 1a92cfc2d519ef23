#pragma once

// The commands and symbols the phrase-table and router tests share: five view panels, a
// macro panel, two plain commands and two trade commands, in the registry's order.

#include "voice/PhraseEntry.h"
#include "voice/VoiceEngine.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace veltrane::testing_support {

inline QList<PhraseCommand> phraseFixtureCommands()
{
    QList<PhraseCommand> commands{
        {"view.panel.watchlist", "View: Toggle Watchlist", "View", {}},
        {"view.panel.domV2", "View: Toggle DOM V2 (Multi-lane depth ladder)", "View", {}},
        {"view.panel.chartCanvas", "View: Toggle Chart V3", "View", "Ctrl+Shift+C"},
        {"view.panel.journal", "View: Toggle Journal Board", "View", {}},
        {"view.panel.netLiquidity", QString::fromUtf8("Macro: Toggle Net Liquidity (Fed B/S − TGA − RRP)"), "Macro", {}},
        {"view.panel.orderEntry", "View: Toggle Order Entry", "View", {}},
        {"workspace.save", "Workspace: Save", "Workspace", "Ctrl+S"},
        {"file.quit", "File: Quit", "File", "Ctrl+Q"},
        {"trade.flattenAll", "Trade: FLATTEN ALL positions (emergency close)", "Trade", {}},
        {"trade.armToggle", "Trade: Toggle ARM (live order gate)", "Trade", {}},
    };
    // The registry's order: category, then title.
    std::sort(commands.begin(), commands.end(), [](const PhraseCommand& a, const PhraseCommand& b) {
        return a.category != b.category ? a.category < b.category : a.title < b.title;
    });
    return commands;
}

inline QStringList phraseFixtureSymbols()
{
    return {"ES", "NQ", "YM", "RTY", "CL", "GC", "SI", "ZB", "ZN", "SPY", "QQQ"};
}

// An engine over the fixture commands, or over the commands given.
inline void feedPhraseFixture(VoiceEngine& engine, QList<PhraseCommand> commands = phraseFixtureCommands())
{
    engine.setCommandSource([commands] { return commands; });
    engine.setSymbols(phraseFixtureSymbols());
}

} // namespace veltrane::testing_support
