#include "shell/ShellCountTexts.h"

#include "ui/Translate.h"

namespace veltrane {

namespace {

constexpr char kFlattenCancelOnly[] = "working orders cancelled on %1 symbol(s) — no open positions";
constexpr char kFlattenCloses[] = "close orders submitted for %1 position(s)%2; fills confirm on tape";
constexpr char kFlattenCancelMore[] = ", working orders cancelled on %1 more";
constexpr char kLiveCancelledBody[] =
    "Cancelled %1 working broker order(s) that would have added risk. Protective exits were left alone.";
constexpr char kTrimmedExitsBody[] =
    "Cut %1 working exit order(s) down to the open position: filled whole they would have reversed it.";
constexpr char kTrimmedBrokerExitsBody[] =
    "Asked the broker to cut %1 working exit order(s) down to the open position: filled whole they would have "
    "reversed it.";
constexpr char kRestoredOrdersEnded[] =
    "Broker book checked — %1 order(s) from before the restart no longer work at the broker and are off the book";
constexpr char kCalcCountNotSent[] = "Position Calc: %1 contract(s) — nothing sent to the order ticket";
constexpr char kWallFolded[] = "%1 panel(s) moved into the main window because their monitor is not connected.";
constexpr char kWallLost[] = "%1 panel(s) could not be restored — reopen them and re-capture the layout.";
constexpr char kFloatsFolded[] =
    "%1 floating panel(s) came back on a monitor that is no longer connected - docked them here.";
constexpr char kWsFileUnreadableBody[] = "%1 setting(s) in the file could not be read and were skipped.";
constexpr char kExtrasRefusedBody[] =
    "%1 extra panel(s) were not opened: a workspace opens at most %2 extra charts, %2 extra ladders and %2 extra "
    "gamma boards.";
constexpr char kChipBookFormat[] = "ALERTS  %1 ARMED  -  LAST %2 BOOK";
constexpr char kChipPriceFormat[] = "ALERTS  %1 ARMED  -  LAST %2 @ %3";

QString counted(const char* text, int count)
{
    return translateCounted(QString::fromUtf8(text), count);
}

} // namespace

QString flattenBodyText(int closes, int cancelOnly)
{
    if (closes == 0)
        return counted(kFlattenCancelOnly, cancelOnly);
    // The count goes in first: the clause after it may hold a "%" of its own.
    return counted(kFlattenCloses, closes).arg(cancelOnly > 0 ? counted(kFlattenCancelMore, cancelOnly) : QString());
}

QString lockoutCancelledText(int orders)
{
    return counted(kLiveCancelledBody, orders);
}

QString lockoutTrimmedText(int orders)
{
    return counted(kTrimmedExitsBody, orders);
}

QString lockoutBrokerTrimmedText(int orders)
{
    return counted(kTrimmedBrokerExitsBody, orders);
}

QString restoredOrdersEndedText(int orders)
{
    return counted(kRestoredOrdersEnded, orders);
}

QString calcCountNotSentText(int contracts)
{
    return counted(kCalcCountNotSent, contracts);
}

QString detachedPanelsText(int panels, int monitors)
{
    // The panels' count agrees with the sentence; the monitors' is a counted piece of it, filled last.
    return translateCount(QStringLiteral("Detached %1 panel across %2"), QStringLiteral("Detached %1 panels across %2"),
                          panels)
        .arg(translateCounted(QStringLiteral("%1 monitor(s)"), monitors));
}

QString wallFoldedPanelsText(int panels)
{
    return counted(kWallFolded, panels);
}

QString wallLostPanelsText(int panels)
{
    return counted(kWallLost, panels);
}

QString floatsFoldedText(int panels)
{
    return counted(kFloatsFolded, panels);
}

QString workspaceUnreadableText(int settings)
{
    return counted(kWsFileUnreadableBody, settings);
}

QString refusedExtrasText(int panels, int perKind)
{
    return counted(kExtrasRefusedBody, panels).arg(perKind);
}

QString shipVoiceClipsText(int clips)
{
    return translateCount(QStringLiteral("Voice: Ship voice — %1 clip loaded"),
                          QStringLiteral("Voice: Ship voice — %1 clips loaded"), clips);
}

QString journalImportToastText(int fills, int trades, const QString& fileName)
{
    // One multi-argument pass: a "%1" inside the file name is never substituted again.
    return translate(QStringLiteral("%1 — %2, %3"))
        .arg(fileName, translateCounted(QStringLiteral("%1 fill(s)"), fills),
             translateCounted(QStringLiteral("%1 trade(s)"), trades));
}

QString alertsChipText(int armed, const QString& symbol, const QString& price)
{
    if (price.isEmpty())
        return counted(kChipBookFormat, armed).arg(symbol);
    return counted(kChipPriceFormat, armed).arg(symbol, price);
}

} // namespace veltrane
