/*
 * Puts the state of the market into words and has it spoken. The text opens with the chart's
 * symbol, then gains index moves and a volatility line where the engine has data, so missing data
 * shortens it. Speaking passes that text through the honesty rail first, and a blocked or blank
 * line is not announced.
 */
#include "shell/MainShellWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "services/Logger.h"
#include "ui/Fnv1a64.h"
#include "charts/ChartCanvasV3.h"
#include "voice/HonestyRail.h"
#include "voice/MarketOverview.h"
#include "voice/SquawkEngine.h"

#include <QStringList>

namespace veltrane {

namespace {

constexpr int kVixBarCount = 2;
constexpr char kVixSymbol[] = "VIX";

} // namespace

QString MainShellWindow::marketOverviewText() const
{
    QString text = marketOverviewOpening(chartCanvas ? chartCanvas->symbol() : QString());
    if (!engine_)
        return text;
    QStringList moves;
    for (const auto& [root, spoken] : indexSpokenNames()) {
        // An index without a day change is left out instead of being spoken as unchanged.
        if (const std::optional<double> change = dayChangePercent(root))
            moves << spoken + QLatin1Char(' ') + dayMoveWords(*change);
    }
    if (!moves.isEmpty())
        text += QLatin1Char(' ') + moves.join(QLatin1Char(' '));
    std::vector<EngineBar> vix;
    try {
        vix = engine_->getRecentBars(kVixBarCount, fnv1a64(QLatin1String(kVixSymbol)));
    } catch (const EngineError&) {
        // A failed read costs the volatility line alone; the text gathered so far is still
        // returned.
        vix.clear();
    }
    // Only the last bar counts: closes of 15 and 16 give the line for 16.
    if (!vix.empty() && vix.back().close > 0.0)
        text += QLatin1Char(' ') + volatilityToneLine(vix.back().close);
    return text;
}

void MainShellWindow::speakMarketOverview()
{
    bool blocked = false;
    const QString line = honestyRail(marketOverviewText(), &blocked);
    // Logged before the decision, so a blocked line leaves a trace too.
    logFormat(LogLevel::Info, "market overview: \"{}\" (blocked={})", line.toStdString(), blocked);
    if (!blocked && !line.trimmed().isEmpty())
        SquawkEngine::instance().announceSessionMark(line);
}

} // namespace veltrane
