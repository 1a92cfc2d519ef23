// The Chart, Journal and Tools menus, the duza keys, the journal backup dialog and the
// keyboard tips that watch how menu entries are reached.

#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellPanelState.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalBackupDialog.h"
#include "journal/JournalWindow.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "shell/PanelKeys.h"
#include "shell/ShellContextState.h"
#include "shell/ShellInvoke.h"
#include "shell/TemplateWireframe.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/Translate.h"
#include "voice/ShipWatch.h"

#include <DockWidget.h>

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QShortcut>
#include <QSize>
#include <QStatusBar>

#include <limits>

namespace veltrane {

namespace {

constexpr char kChartMenuTitle[] = "&Chart";
constexpr char kSymbolSearchText[] = "Sym&bol Search...";
constexpr char kSymbolSearchKey[] = "Ctrl+K";
constexpr char kTimeframeMenuTitle[] = "&Timeframe";
// The toolbar picker keeps a list of its own, which has no "VOL"; a timeframe added here does not
// appear there by itself.
constexpr const char* kMenuTimeframes[] = {"VOL", "1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"};
constexpr char kLockPriceScaleText[] = "&Lock Price Scale";
constexpr char kResetViewText[] = "&Reset View";
constexpr char kChartSurfaceTag[] = "chartV3";

constexpr char kJournalMenuTitle[] = "&Journal";
constexpr char kJournalBoardText[] = "&Journal Board";
constexpr char kJournalBoardKey[] = "Ctrl+Alt+J";
constexpr char kTodaysReviewText[] = "&Today's Review";
constexpr char kTradeGalleryText[] = "Trade &Gallery";
constexpr char kPlaybookTreeText[] = "&Playbook Tree";
// In menu text "&&" shows one ampersand. From here to the Eval Gym entry the texts hold characters
// beyond ASCII, so they are read with fromUtf8; fromLatin1 would turn each byte of "…" into a
// character of its own.
constexpr char kJournalBackupText[] = "&Backup && Export…";
constexpr char kImportFillsText[] = "&Import Fills…";
constexpr char kAddTradeText[] = "&Add Trade…";
constexpr char kAutoImportFolderText[] = "Auto-Import &Folder…";
constexpr char kSimGymText[] = "Sim &Gym — Trade a Past Session…";
constexpr char kEvalGymText[] = "&Eval Gym — Rehearse a Funded Evaluation…";

constexpr char kToolsMenuTitle[] = "&Tools";
constexpr char kScoreLevelText[] = "Score a &Level";
// The tool the command "chart.levels.tool.horizontal" selects.
constexpr char kSonarMenuTitle[] = "DOM &Sonar";
// The value is what gets stored as the sonar mode, so renumbering the table would change the
// meaning of choices already saved.
struct MenuSonarMode {
    const char* text;
    int value;
};
constexpr MenuSonarMode kMenuSonarModes[] = {{"&Off", 0}, {"&Tones", 1}, {"Tones + &Voice", 2}};
// The fallback is the state shown while the key has never been written: tape call-outs start on,
// regime call-outs start off.
struct MenuNarrationSwitch {
    const char* text;
    const char* key;
    bool fallback;
};
constexpr MenuNarrationSwitch kMenuNarrationSwitches[] = {
    {"Order-Flow &Call-outs", kNarrationTapeCalloutsKey, true},
    {"Flow &Regime Call-outs", kNarrationFlowCalloutsKey, false},
};

constexpr char kOpeningLayoutText[] = "&Opening Layout…";
constexpr char kOpeningLayoutTip[] =
    "Which duza the terminal opens on every launch — or restore whatever you had open last time";
constexpr char kOpeningLayoutPage[] = "General";
constexpr QSize kPresetIconSize(16, 10);
constexpr char kDuzaShortcutPattern[] = "Ctrl+%1";
// The number becomes the key itself, so nine is the limit of this pattern: "Ctrl+10" would not
// name a key.
constexpr int kDuzaCount = 9;

constexpr char kKeyboardTipsWiredProperty[] = "kbdteach_wired";
constexpr char kKeyboardTipsHintedKey[] = "kbdteach/hinted";
constexpr char kKeyboardTipsCounterPrefix[] = "kbdteach/n/";
constexpr char kKeyboardTipText[] = "Keyboard tip — \"%1\" is %2";
constexpr int kKeyboardTipMessageMs = 7000;
constexpr int kKeyboardTipPickCount = 3;
// A menu hides before its action reports the pick, so the pick arrives just after closing. With a
// close at 10000 ms the deadline is 10500: a pick at 10020 counts as made in the menu, one at
// 12000 as made by the shortcut.
constexpr qint64 kMenuCloseGraceMs = 500;

// "&Preferences..." -> "Preferences"; the ellipsis character stays.
QString keyboardTipEntryText(const QString& text)
{
    // The result is both the name shown in the tip and part of the counter's settings key, so
    // another form here would start the counts again under new keys.
    QString entry = text;
    entry.remove(QLatin1Char('&'));
    entry.remove(QStringLiteral("..."));
    return entry.trimmed();
}

bool menuBarHoldsAction(const QMenuBar& bar, QAction* action)
{
    // The search is recursive, so submenus at any depth are covered as long as they descend from
    // the bar as objects. A menu with another parent is not found.
    const QList<QMenu*> menus = bar.findChildren<QMenu*>();
    for (const QMenu* menu : menus) {
        if (menu->actions().contains(action))
            return true;
    }
    return false;
}

} // namespace

// Leaves an existing main chart alone. Callers still test chartCanvas afterwards, because opening
// the panel is not taken for granted.
void ensureMainChartDock(MainShellWindow* win)
{
    if (win->chartCanvas)
        return;
    win->onAddChartCanvasV3Panel();
}

// The handlers read the bus and the main chart when an entry is picked, not when the menu is
// built, because a chart may come and go while the menu stays.
void buildChartMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(kChartMenuTitle));
    QAction* search = menu->addAction(QString::fromLatin1(kSymbolSearchText));
    search->setShortcut(QKeySequence(QString::fromLatin1(kSymbolSearchKey)));
    QObject::connect(search, &QAction::triggered, win, [win] {
        if (!win->symbolBus)
            return;
        // A pick sets the bus symbol inside the dialog. Opened without a nested loop, as the
        // window's child, so it goes once answered or with the window.
        auto* dialog = new SymbolSearchDialog(win->symbolBus, win);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    QMenu* timeframes = menu->addMenu(QString::fromLatin1(kTimeframeMenuTitle));
    for (const char* timeframe : kMenuTimeframes) {
        const QString text = QString::fromLatin1(timeframe);
        QObject::connect(timeframes->addAction(text), &QAction::triggered, win, [win, text] {
            // The timeframe entries open a chart if there is none; the lock and reset entries
            // below act on an existing one only.
            ensureMainChartDock(win);
            if (win->chartCanvas)
                win->chartCanvas->setTimeframe(text);
        });
    }
    menu->addSeparator();
    QAction* lock = menu->addAction(QString::fromLatin1(kLockPriceScaleText));
    lock->setCheckable(true);
    QObject::connect(lock, &QAction::toggled, win, [win](bool on) {
        if (win->chartCanvas)
            win->chartCanvas->setPriceScaleLocked(on);
    });
    QObject::connect(menu->addAction(QString::fromLatin1(kResetViewText)), &QAction::triggered, win, [win] {
        if (win->chartCanvas)
            win->chartCanvas->resetView();
    });
}

void buildJournalMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(kJournalMenuTitle));
    QAction* board = menu->addAction(QString::fromLatin1(kJournalBoardText));
    board->setShortcut(QKeySequence(QString::fromLatin1(kJournalBoardKey)));
    QObject::connect(board, &QAction::triggered, win, &MainShellWindow::onAddJournalPanel);
    QObject::connect(menu->addAction(QString::fromLatin1(kTodaysReviewText)), &QAction::triggered, win, [win] {
        // The board is opened first so that there is a journal window to turn to today's review.
        // If there is still none, the entry ends here.
        win->onAddJournalPanel();
        if (win->panelState->journalWindow)
            win->panelState->journalWindow->focusTodayReview();
    });
    QObject::connect(menu->addAction(QString::fromLatin1(kTradeGalleryText)), &QAction::triggered, win,
            &MainShellWindow::onAddTradeGalleryPanel);
    QObject::connect(menu->addAction(QString::fromLatin1(kPlaybookTreeText)), &QAction::triggered, win,
            &MainShellWindow::onAddPlaybookPanel);
    QObject::connect(menu->addAction(QString::fromUtf8(kJournalBackupText)), &QAction::triggered, win,
            &MainShellWindow::showJournalBackupDialog);
    QObject::connect(menu->addAction(QString::fromUtf8(kAddTradeText)), &QAction::triggered, win,
                     [win] { showAddTradeDialog(win); });
    QObject::connect(menu->addAction(QString::fromUtf8(kImportFillsText)), &QAction::triggered, win,
                     [win] { onImportFillsFile(win); });
    QObject::connect(menu->addAction(QString::fromUtf8(kAutoImportFolderText)), &QAction::triggered, win,
                     [win] { onWatchImportFolder(win); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromUtf8(kSimGymText)), &QAction::triggered, win, &MainShellWindow::openSimGym);
    QObject::connect(menu->addAction(QString::fromUtf8(kEvalGymText)), &QAction::triggered, win,
            &MainShellWindow::openEvalGym);
}

// Keeps one backup dialog for the whole process, since the pointer is static and not a member of
// the window. A second request brings the open dialog forward.
void MainShellWindow::showJournalBackupDialog()
{
    static QPointer<JournalBackupDialog> openDialog;
    if (openDialog) {
        openDialog->raise();
        openDialog->activateWindow();
        return;
    }
    auto* dialog = new JournalBackupDialog(this);
    // The shell stays usable while the dialog is open, which is why the menu entry can be picked
    // again in the meantime.
    dialog->setWindowModality(Qt::NonModal);
    // Closing deletes the dialog, and that resets the QPointer to null, so the next request builds
    // a new one instead of raising a deleted object.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openDialog = dialog;
    dialog->show();
}

// The ticks are read from the settings once, while the menu is built. A later write from elsewhere
// does not move them through this code.
void buildToolsMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(kToolsMenuTitle));
    QObject::connect(menu->addAction(QString::fromLatin1(kScoreLevelText)), &QAction::triggered, win, [win] {
        if (win->chartCanvas)
            win->chartCanvas->setDrawTool(ChartCanvasV3::Horizontal);
    });
    QMenu* sonar = menu->addMenu(QString::fromLatin1(kSonarMenuTitle));
    // An action group is exclusive by default, so ticking one mode clears the other two.
    auto* sonarGroup = new QActionGroup(win);
    const int storedMode = settingValue(QLatin1String(kNarrationSonarModeKey), 0).toInt();
    for (const MenuSonarMode& mode : kMenuSonarModes) {
        QAction* action = sonar->addAction(QString::fromLatin1(mode.text));
        action->setCheckable(true);
        // A stored 1 ticks Tones; a stored number outside the table leaves all modes unticked.
        action->setChecked(mode.value == storedMode);
        sonarGroup->addAction(action);
        const int value = mode.value;
        // Connected to triggered and not to toggled: a change of mode toggles two actions, the old
        // and the new, but triggers only the picked one, so there is one write with the right
        // value.
        QObject::connect(action, &QAction::triggered, win,
                [value] { writeSettingBehind(QLatin1String(kNarrationSonarModeKey), value); });
    }
    for (const MenuNarrationSwitch& narration : kMenuNarrationSwitches) {
        QAction* action = menu->addAction(QString::fromLatin1(narration.text));
        action->setCheckable(true);
        const QString key = QLatin1String(narration.key);
        // Set before toggled is connected, so showing the stored or fallback state writes nothing.
        action->setChecked(settingValue(key, narration.fallback).toBool());
        // The narration takes the switch at once rather than at its next poll.
        QObject::connect(action, &QAction::toggled, win, [win, key](bool on) {
            // The write has to come before the reload, or the reload would read the old state of
            // the switch.
            writeSettingBehind(key, on);
            if (win->contextState->shipWatch)
                win->contextState->shipWatch->reloadSettingsNow();
        });
    }
}

// An id without an action is ignored, so the action must be in presetActions before this is
// called. The window's pixel ratio is passed on so the small picture stays sharp on a scaled
// screen.
void refreshPresetIcon(MainShellWindow* win, const QString& id)
{
    if (QAction* action = win->presetActions.value(id))
        action->setIcon(QIcon(renderTemplateWireframe(loadTemplateWireframe(id), kPresetIconSize, win->devicePixelRatioF())));
}

void buildDuzaShortcuts(MainShellWindow* win, QMenu& presetsMenu)
{
    presetsMenu.addSeparator();
    QAction* opening = presetsMenu.addAction(QString::fromUtf8(kOpeningLayoutText));
    opening->setToolTip(QString::fromUtf8(kOpeningLayoutTip));
    QObject::connect(opening, &QAction::triggered, win,
            [win] { win->showPreferences(QString::fromLatin1(kOpeningLayoutPage)); });
    // With n = 3 the key is Ctrl+3, the object name duzaShortcut3 and the call switchToDuza(3).
    for (int n = 1; n <= kDuzaCount; ++n) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kDuzaShortcutPattern).arg(n)), win);
        // The default context reacts only while the shell window is active; this one also works
        // from the application's other windows, such as a floating panel.
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setObjectName(QStringLiteral("duzaShortcut%1").arg(n));
        QObject::connect(shortcut, &QShortcut::activated, win, [win, n] { win->switchToDuza(n); });
    }
}

// Can be called again after menus were added: the property marks menus already connected, so a
// pick is not counted twice. menuWidget is read because menuBar would create an empty bar where
// there is none.
void MainShellWindow::wireKeyboardTips()
{
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar)
        return;
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (!menu || menu->property(kKeyboardTipsWiredProperty).toBool())
            continue;
        menu->setProperty(kKeyboardTipsWiredProperty, true);
        // QMenu passes the signal up from submenus, so connecting the top menus is enough.
        connect(menu, &QMenu::triggered, this, &MainShellWindow::maybeShowKeyboardTip);
        // While a menu is open the deadline is the largest value, so a slow pick still counts as a
        // menu pick.
        connect(menu, &QMenu::aboutToShow, this,
                [this] { menuUseDeadline = std::numeric_limits<qint64>::max(); });
        connect(menu, &QMenu::aboutToHide, this,
                [this] { menuUseDeadline = QDateTime::currentMSecsSinceEpoch() + kMenuCloseGraceMs; });
    }
}

// Shows a tip for an entry once, at its third pick from the menu. Entries without a shortcut leave
// before anything is counted.
void MainShellWindow::maybeShowKeyboardTip(QAction* action)
{
    // A pick long after every menu closed came through its shortcut: nothing to teach.
    if (!action || QDateTime::currentMSecsSinceEpoch() > menuUseDeadline)
        return;
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar || !menuBarHoldsAction(*bar, action) || action->shortcut().isEmpty())
        return;
    const QString entry = keyboardTipEntryText(action->text());
    if (entry.isEmpty())
        return;
    SettingsBatch settings;
    QStringList hinted = settings.value(QLatin1String(kKeyboardTipsHintedKey)).toStringList();
    if (hinted.contains(entry))
        return;
    const QString counterKey = QLatin1String(kKeyboardTipsCounterPrefix) + entry;
    const int stored = settings.value(counterKey, 0).toInt();
    // Stored counts 0 and 1 become 1 and 2 and are saved; 2 becomes 3, which is no longer below
    // the limit, so the tip appears. Testing before adding caps any larger stored number at 3 and
    // keeps the sum from overflowing.
    const int picks = stored >= kKeyboardTipPickCount ? kKeyboardTipPickCount : stored + 1;
    if (picks < kKeyboardTipPickCount) {
        settings.setValue(counterKey, picks);
        return;
    }
    // The list takes over from the counter, which is then removed; from now on the check above
    // stops each further pick of this entry.
    hinted.append(entry);
    settings.setValue(QLatin1String(kKeyboardTipsHintedKey), hinted);
    settings.remove(counterKey);
    // The two-argument form fills both places in one pass, so a "%2" inside the entry's own text
    // is left as it is.
    statusBar()->showMessage(translateUtf8(kKeyboardTipText)
                                 .arg(entry, action->shortcut().toString(QKeySequence::NativeText)),
                             kKeyboardTipMessageMs);
}

} // namespace veltrane
