/*
 * Gives the shell free functions for paper-order row keys, dock handling, theme re-tinting,
 * thread-aware deletion and small text formats. Little state lives here: the developer switch is
 * cached for the process, and each re-tinted widget carries its first style sheet in a dynamic
 * property. Re-tinting a tree runs the single-widget step on the root and then on its descendants,
 * which reads that property before it writes a sheet.
 */
#include "shell/ShellHelpers.h"
#include "shell/ShellPanelState.h"

#include "replay/GameFilmWindow.h"
#include "services/Logger.h"
#include "settings/DisplayZone.h"
#include "shell/DockStateRepair.h"
#include "shell/MainShellWindow.h"
#include "ui/UiPalette.h"

#include <DockWidget.h>

#include <QMainWindow>
#include <QStatusBar>
#include <QThread>
#include <QWidget>
#include <QtGlobal>

namespace veltrane {

bool devModeEnabled()
{
    static const bool enabled = devModeFromEnvironment();
    return enabled;
}

bool devModeFromEnvironment()
{
    return qEnvironmentVariableIsSet("VELTRANE_DEV");
}

bool paperOrderTaken(uint64_t restingId, int positionBefore, int positionAfter)
{
    // An order that fills at once has id 0 but moves the position, say from 1 to 3, and counts as
    // taken; id 0 with 3 before and after does not.
    return restingId != 0 || positionAfter != positionBefore;
}

namespace {
constexpr char kPaperRowPrefix[] = "PAPER-";
}

QString paperOrderRowId(uint64_t paperId)
{
    return QLatin1String(kPaperRowPrefix) + QString::number(paperId);
}

uint64_t paperIdOfOrderRow(const QString& rowId)
{
    if (!rowId.startsWith(QLatin1String(kPaperRowPrefix)))
        return 0;
    bool ok = false;
    // sizeof counts the closing NUL, so 7 - 1 = 6 characters are skipped and "PAPER-17" yields 17.
    // A tail that is empty, not a number or too large also ends as 0.
    const uint64_t id = rowId.mid(qsizetype(sizeof(kPaperRowPrefix) - 1)).toULongLong(&ok);
    return ok ? id : 0;
}

QString dockTitleWithSymbol(const QString& title, const QString& symbol)
{
    const QString trimmed = symbol.trimmed();
    if (trimmed.isEmpty())
        return title;
    return title + QStringLiteral(" \u00B7 ") + trimmed;
}

QByteArray migrateChartClassicSlot(const QByteArray& dockState)
{
    bool changed = false;
    QByteArray migrated = renameDockInState(dockState, QLatin1String(kChartClassicSlot),
                                            QLatin1String(kChartV3Slot), &changed);
    if (changed)
        logMessage(LogLevel::Info, kChartClassicMigratedLog);
    return migrated;
}

namespace {

// The sheet as first seen, so a second re-tint adapts the authored colours, not its own output.
constexpr char kAuthoredStyleSheetProperty[] = "veltraneAuthoredQss";

} // namespace

void retintAuthoredStyleSheet(QWidget* widget)
{
    if (!widget)
        return;
    const QVariant authored = widget->property(kAuthoredStyleSheetProperty);
    QString sheet = authored.isValid() ? authored.toString() : QString();
    if (!authored.isValid()) {
        sheet = widget->styleSheet();
        // Left without the property, so a sheet set later is still captured.
        if (sheet.isEmpty())
            return;
        // From here on the stored copy wins: a sheet set on the widget later is replaced at the
        // next re-tint.
        widget->setProperty(kAuthoredStyleSheetProperty, sheet);
    }
    const QString adapted = adaptStyleSheetToTheme(sheet);
    // Setting a style sheet makes Qt restyle the widget and its children, so an unchanged one is
    // skipped.
    if (widget->styleSheet() != adapted)
        widget->setStyleSheet(adapted);
}

void retintWidgetTree(QWidget* root)
{
    if (!root)
        return;
    retintAuthoredStyleSheet(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        retintAuthoredStyleSheet(child);
}

void deleteOnOwnThread(QObject* object)
{
    if (!object)
        return;
    // The deferred branch needs a running event loop on the object's thread.
    if (object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

bool insideReplayWindow(const QWidget* widget)
{
    // The walk starts at the parent, so the replay window itself gives false, as does null.
    for (const QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (qobject_cast<const GameFilmWindow*>(up))
            return true;
    }
    return false;
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QString price2(double price)
{
    return QString::number(price, 'f', 2);
}

ads::CDockWidget* dockOf(const MainShellWindow& shell, const char* dockKey)
{
    return shell.panelState->singletonDocks.value(QLatin1String(dockKey));
}

void showDock(ads::CDockWidget* dock)
{
    // Opened first, because a closed dock cannot become the current tab; the dock must not be
    // null.
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
}

void showStatus(QMainWindow& window, const QString& text, int ms)
{
    window.statusBar()->showMessage(text, ms);
}

QString clockTextInDisplayZone(int64_t epochMs)
{
    // The count is read as UTC before the zone shift: 3723000 ms is 01:02:03 UTC.
    return toDisplayTime(QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc())).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace veltrane
