#pragma once

// The assistant's tools that read live facts for it to word: the dealer-gamma read and the
// quote tools (symbol_status, get_metric, open_panels, macro_outlook). Each opens the panel
// the answer belongs to. Held by the main window; its tool runner calls them.

#include <QString>

namespace veltrane {

class EngineHandle;
class MainShellWindow;

// The ticker the assistant meant: a spoken market name becomes its ticker; "BOOK" names none.
QString assistantToolSymbol(const QString& argument);

class AssistantReadTools {
public:
    // Without an engine the quote tools answer that no data is there, and the gamma read
    // goes without a spot from the bars.
    AssistantReadTools(MainShellWindow& shell, EngineHandle* engine);

    // The gamma facts of the symbol's market root (the bus symbol when none is named).
    QString runGammaReadTool(const QString& symbol);
    // The quote or volatility panel and the metrics block of the newest bars.
    QString runQuoteTool(const QString& tool, const QString& symbol, const QString& metric);

private:
    MainShellWindow& shell_;
    EngineHandle* engine_;
};

} // namespace veltrane
