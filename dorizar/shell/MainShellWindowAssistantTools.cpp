// The shell's side of the assistant's tool calls: a tool that acts on the terminal opens
// what it implies and hands back the line the assistant says.

#include "shell/MainShellWindow.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/SpokenAliases.h"
#include "voice/SpokenRequestRules.h"
#include "zorevav/WatchlistWindow.h"

#include <QDateTime>

namespace veltrane {
namespace {

constexpr char kClarifySymbolMarker[] = "__VELTRANE_CLARIFY_SYMBOL__";
constexpr char kSetAlertTool[] = "set_alert";
constexpr char kAlertOpenedAtLevel[] = "I've opened the alert dialog for %1 at %2 — confirm it to arm the alert.";
constexpr char kAlertOpenedNoLevel[] = "I've opened the alert dialog for %1 — set your level and confirm to arm it.";
// Prices from 100 up are said without cents.
constexpr double kWholeLevelFrom = 100.0;
// The regular US cash session, New York minutes of the day: 09:30 up to 16:00.
constexpr int kCashSessionOpenMinute = 570;
constexpr int kCashSessionCloseMinute = 960;

// The ticker the assistant meant: a spoken market name becomes its ticker; "BOOK" names none.
QString assistantToolSymbol(const QString& argument)
{
    QString symbol = argument.trimmed().toUpper();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const auto alias = aliases.constFind(argument.trimmed().toLower());
    if (alias != aliases.constEnd())
        symbol = alias.value();
    return symbol == QLatin1String("BOOK") ? QString() : symbol;
}

} // namespace

QString MainShellWindow::runAssistantTool(const QString& tool, const QString& symbol, const QString& metric)
{
    if (tool != QLatin1String(kSetAlertTool))
        return {};
    const QString ticker = assistantToolSymbol(symbol);
    if (ticker.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    bool isNumber = false;
    const double level = metric.trimmed().toDouble(&isNumber);
    openNewAlertDialog(ticker, isNumber ? level : 0.0);
    if (!isNumber || !(level > 0))
        return QString::fromUtf8(kAlertOpenedNoLevel).arg(ticker);
    const int decimals = level < kWholeLevelFrom ? 2 : 0;
    return QString::fromUtf8(kAlertOpenedAtLevel).arg(ticker, QString::number(level, 'f', decimals));
}

QString MainShellWindow::resolveClarifySymbol(const QString& heard) const
{
    QSet<QString> known;
    for (const QString& symbol : symbolCatalog())
        known.insert(symbol.toUpper());
    if (watchlistWindow) {
        for (const QString& symbol : watchlistWindow->symbols())
            known.insert(symbol.toUpper());
    }
    if (symbolBus && !symbolBus->symbol().trimmed().isEmpty())
        known.insert(symbolBus->symbol().trimmed().toUpper());
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    return resolveClarifiedSymbol(heard, &aliases, &known);
}

QString MainShellWindow::shipStateLine() const
{
    QStringList parts;
    const QString symbol = symbolBus ? symbolBus->symbol().trimmed().toUpper() : QString();
    if (!symbol.isEmpty())
        parts << QStringLiteral("CURRENT SYMBOL: %1.").arg(symbol);
    const int64_t nowMs = livenessClock ? livenessClock() : QDateTime::currentMSecsSinceEpoch();
    const EasternTime clock = easternClock(nowMs / 1000);
    const bool weekday = clock.weekday >= 1 && clock.weekday <= 5;
    const bool open = weekday && !isExchangeHoliday(clock.year, clock.month, clock.day)
                      && clock.minuteOfDay >= kCashSessionOpenMinute && clock.minuteOfDay < kCashSessionCloseMinute;
    parts << QStringLiteral("US CASH SESSION: %1.").arg(open ? QStringLiteral("open") : QStringLiteral("closed"));
    return QStringLiteral("SHIP STATE: ") + parts.join(QLatin1Char(' '));
}

} // namespace veltrane
