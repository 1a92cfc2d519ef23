// The Broker and Help menus, and the databank tooltips of the Add Panel submenus.

#include "shell/MainShellWindow.h"
#include "shell/ShellMenuState.h"

#include "brokers/BackfillWindow.h"
#include "brokers/RithmicSession.h"
#include "services/Logger.h"
#include "shell/MenuText.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/Translate.h"
#include "voice/KnowledgeDatabank.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace veltrane {

namespace {

// The crash report pass waits this long after the menus exist.
constexpr int kCrashUploadDelayMs = 9000;
constexpr char kBrokerMenuTitle[] = "&Broker";
constexpr char kConnectionsText[] = "&Connections...";
constexpr char kConnectionsKey[] = "Ctrl+B";
constexpr char kConnectionsTip[] =
    "Open the Broker Connections dialog — edit credentials, plant URLs, account routing, session schedule, and "
    "recovery tunables.";
constexpr char kReconnectAllText[] = "Reconnect &All Channels";
constexpr char kReconnectAllTip[] =
    "Force a fresh reconnect of all four broker channels at once — order, account data, market data, and "
    "historical data.";
// The 4 in this text and in the log line of reconnectAllRithmicChannels is typed in, not taken
// from kRithmicChannelCount, so a change to the channel count has to reach all three.
constexpr char kReconnectAllStatus[] = "Broker reconnect requested on %1/4 channels";
constexpr char kBackfillText[] = "Request Historical &Bars...";
constexpr char kBackfillTip[] =
    "Open the historical-bar backfill dialog — request replayed bars from the broker's historical data channel by "
    "symbol + bar type.";
constexpr int kBrokerStatusMessageMs = 4000;
// Sizes the table below and is the mark that decides whether a reconnect of all channels is logged
// as short. A table with fewer rows than this would still compile, with null texts and a null call
// in the rows left over.
constexpr int kRithmicChannelCount = 4;

// One Rithmic channel's reconnect entry: the session call, the status texts and the
// warning logged when the session refuses.
struct BrokerChannelReconnect {
    const char* text;
    const char* tip;
    // A pointer to member, so that one handler can serve each channel. The returned bool says
    // whether the session took the request.
    bool (RithmicSession::*call)();
    const char* accepted;
    const char* refused;
    // The "{}" is filled by a plain text replace in reconnectRithmicChannel, not by the log
    // formatter, so the marker has to be spelled exactly like this.
    const char* warning;
};
// Row order is both the order of the menu entries and the order in which a reconnect of all
// channels asks them. The menu handlers keep references to these rows, so the table has to live as
// long as the program.
const BrokerChannelReconnect kBrokerChannelReconnects[kRithmicChannelCount] = {
    {"&Reconnect Session",
     "Force a fresh broker reconnect attempt — use after the session has reached a terminal disconnected state.",
     &RithmicSession::reconnect, "Broker session reconnect requested", "Broker session reconnect failed",
     "RithmicSession reconnect failed -- {}"},
    {"Reconnect &Account Data",
     "Force a fresh reconnect of the account/positions/P&L data channel — use after the account data feed has "
     "reached a terminal disconnected state.",
     &RithmicSession::pnlReconnect, "Account data reconnect requested", "Account data reconnect failed",
     "RithmicSession pnlReconnect failed -- {}"},
    {"Reconnect &Market Data",
     "Force a fresh reconnect of the real-time market data channel — use after the market data feed has reached a "
     "terminal disconnected state.",
     &RithmicSession::tickerReconnect, "Market data reconnect requested", "Market data reconnect failed",
     "RithmicSession tickerReconnect failed -- {}"},
    {"Reconnect &Historical Data",
     "Force a fresh reconnect of the historical bar/tick replay channel — use after the historical data feed has "
     "reached a terminal disconnected state.",
     &RithmicSession::historyReconnect, "Historical data reconnect requested", "Historical data reconnect failed",
     "RithmicSession historyReconnect failed -- {}"},
};

constexpr char kHelpMenuTitle[] = "&Help";
constexpr char kHelpShortcutsText[] = "&Keyboard Shortcuts";
constexpr char kHelpCodexText[] = "Ship's Code&x (databank)";
constexpr char kHelpCodexKey[] = "Shift+F1";
constexpr char kHelpGoToSymbolText[] = "&Go to Symbol…";
constexpr char kHelpReportBugText[] = "&Report a Bug...";
constexpr char kHelpCrashFolderText[] = "Open &Crash Log Folder";
constexpr char kHelpAboutText[] = "&About Veltrane Dorizar";
constexpr char kHelpDataSourcesText[] = "&Data Sources...";

// The session is read from the shell at the click, not when the menu was built, so a session
// replaced since then is the one asked. Without a session the click does nothing and shows
// nothing.
void reconnectRithmicChannel(MainShellWindow& shell, const BrokerChannelReconnect& channel)
{
    RithmicSession* session = shell.rithmicSession;
    if (!session)
        return;
    const bool accepted = (session->*channel.call)();
    showStatus(shell, translate(QString::fromUtf8(accepted ? channel.accepted : channel.refused)),
               kBrokerStatusMessageMs);
    // lastError() is read straight after the refused call, before another request can change it.
    // The error text may itself contain "{}": replace() does not scan what it has just put in.
    if (!accepted)
        logMessage(LogLevel::Warn,
                   QString::fromLatin1(channel.warning).replace(QLatin1String("{}"), session->lastError()).toStdString());
}

// Every channel is asked even when an earlier one refused.
void reconnectAllRithmicChannels(MainShellWindow& shell)
{
    RithmicSession* session = shell.rithmicSession;
    if (!session)
        return;
    int accepted = 0;
    // The call stands before the conditional, so it runs whatever the count is so far. If just the
    // market data channel refuses, accepted ends at 3, the status reads 3/4 and the warning below
    // is logged.
    for (const BrokerChannelReconnect& channel : kBrokerChannelReconnects)
        accepted += (session->*channel.call)() ? 1 : 0;
    showStatus(shell, translate(QString::fromUtf8(kReconnectAllStatus)).arg(accepted), kBrokerStatusMessageMs);
    // One error text is read after the whole loop, so the log gives a count and whatever the
    // session holds last, not a reason per channel.
    if (accepted < kRithmicChannelCount)
        logFormat(LogLevel::Warn, "RithmicSession reconnectAll: {}/4 channels queued -- {}", accepted,
                  session->lastError().toStdString());
}

// Hidden: the Rithmic integration is off, so only a session made before the menus can use them.
QAction* addRithmicEntry(QMenu& menu, const char* text, const char* tip, bool hasSession)
{
    QAction* action = menu.addAction(QString::fromUtf8(text));
    action->setToolTip(QString::fromUtf8(tip));
    action->setVisible(false);
    // The flag is the caller's view at the time the menu is built; nothing in this function
    // follows the session afterwards.
    action->setEnabled(hasSession);
    return action;
}

// The historical bar backfill dialog, modal through `runModalBox` when set.
void showBackfillWindow(MainShellWindow* win)
{
    auto* window = new BackfillWindow(win->rithmicSession, win);
    // The window deletes itself on closing, so no pointer to it is kept and each click builds a
    // new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // When the hook is set it takes over showing the window; the return keeps open() from showing
    // it a second time.
    if (win->promptState->runModalBox) {
        win->promptState->runModalBox(window);
        return;
    }
    // open() is modal to the parent but returns at once, which is why the window has to be on the
    // heap.
    window->open();
}

} // namespace

// Adds the four channel entries, the entry for all of them, the backfill entry and, after a
// separator, the connections dialog. Entries appear in the order of these calls.
void buildBrokerMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(kBrokerMenuTitle));
    const bool hasSession = win->rithmicSession != nullptr;
    for (const BrokerChannelReconnect& channel : kBrokerChannelReconnects) {
        QAction* action = addRithmicEntry(*menu, channel.text, channel.tip, hasSession);
        // Capturing `channel` by reference binds to the table row itself, not to the loop
        // variable, so the handler stays valid after the loop. `win` as context ends the
        // connection when the shell is destroyed.
        QObject::connect(action, &QAction::triggered, win, [win, &channel] { reconnectRithmicChannel(*win, channel); });
    }
    QObject::connect(addRithmicEntry(*menu, kReconnectAllText, kReconnectAllTip, hasSession), &QAction::triggered, win,
            [win] { reconnectAllRithmicChannels(*win); });
    // Shown and on in every case: the window itself says when there is no session to ask.
    QAction* backfill = addRithmicEntry(*menu, kBackfillText, kBackfillTip, true);
    // addRithmicEntry hides whatever it creates, so this has to come after it.
    backfill->setVisible(true);
    QObject::connect(backfill, &QAction::triggered, win, [win] { showBackfillWindow(win); });
    menu->addSeparator();
    QAction* connections = menu->addAction(QString::fromLatin1(kConnectionsText));
    connections->setShortcut(QKeySequence(QString::fromLatin1(kConnectionsKey)));
    connections->setToolTip(QString::fromUtf8(kConnectionsTip));
    QObject::connect(connections, &QAction::triggered, win, &MainShellWindow::showConnectionsDialog);
    // The one Broker entry the shell keeps a pointer to.
    win->connectionsAction = connections;
}

// Works in two passes: it indexes the databank by normalised label, then walks the submenus and
// fills in tooltips where an entry has none. It needs the Add Panel menu to be built already;
// without it, nothing happens.
void applyDatabankTooltips(MainShellWindow* win)
{
    QMenu* root = win->menuState->addPanelMenu;
    if (!root)
        return;
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    databank.factFor(QString());
    // The first entry to claim a key keeps it.
    QHash<QString, const KnowledgeEntry*> byKey;
    // Keys go through menuLabelKey here and again at the lookup below; both sides need the same
    // normalising or labels stop matching. Empty keys are left out, so a blank title cannot claim
    // blank labels.
    const auto claim = [&byKey](const QString& text, const KnowledgeEntry& entry) {
        const QString key = menuLabelKey(text);
        if (!key.isEmpty() && !byKey.contains(key))
            byKey.insert(key, &entry);
    };
    // Title and aliases are claimed entry by entry, so an alias of an earlier entry beats the same
    // word as the title of a later one. The hash holds pointers into this list, which must not
    // change while the function runs.
    for (const KnowledgeEntry& entry : databank.entries()) {
        claim(entry.title, entry);
        for (const QString& alias : entry.aliases)
            claim(alias, entry);
    }
    // QMenu does not show the tooltips of its actions unless told to.
    root->setToolTipsVisible(true);
    // The search covers submenus at any depth but not the root itself, so entries sitting directly
    // in the root keep the tooltips they have.
    const QList<QMenu*> menus = root->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        menu->setToolTipsVisible(true);
        for (QAction* action : menu->actions()) {
            // An action that opens a submenu is passed over here; the entries of that submenu are
            // reached through its own turn in the list.
            if (action->isSeparator() || action->menu())
                continue;
            // Qt reports the plain text as the tooltip of an entry without one: an entry
            // whose text has marks or dots therefore counts as having its own.
            const QString toolTip = action->toolTip();
            // With the text "Tape" Qt answers "Tape", the two are equal and the entry goes on to
            // the lookup. With "&Tape" Qt also answers "Tape", which differs from the text, so the
            // entry is skipped.
            if (!toolTip.isEmpty() && toolTip != action->text())
                continue;
            // value() gives a null pointer for an unknown key, and such an entry is left as it is.
            if (const KnowledgeEntry* entry = byKey.value(menuLabelKey(action->text())))
                action->setToolTip(entry->fact);
        }
    }
}

// Besides the entries this starts the timer for the crash report pass, so a second call would
// start a second pass as well as a second menu.
void buildHelpMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromLatin1(kHelpMenuTitle));
    QAction* shortcuts = menu->addAction(QString::fromLatin1(kHelpShortcutsText));
    shortcuts->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(shortcuts, &QAction::triggered, win, &MainShellWindow::onShowHotkeyCheatSheet);
    QAction* codex = menu->addAction(QString::fromLatin1(kHelpCodexText));
    codex->setShortcut(QKeySequence(QString::fromLatin1(kHelpCodexKey)));
    QObject::connect(codex, &QAction::triggered, win, &MainShellWindow::onAddCodexPanel);
    // Read as UTF-8 because the text holds a real ellipsis character, which Latin-1 would turn
    // into three wrong ones. The other Help labels are plain ASCII.
    QObject::connect(menu->addAction(QString::fromUtf8(kHelpGoToSymbolText)), &QAction::triggered, win,
            &MainShellWindow::onShowSymbolSwitcher);
    QObject::connect(menu->addAction(QString::fromLatin1(kHelpReportBugText)), &QAction::triggered, win,
            &MainShellWindow::openBugReport);
    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromLatin1(kHelpCrashFolderText)), &QAction::triggered, win,
            &MainShellWindow::openCrashLogFolder);
    // The position of this call decides where the update entries land: after the crash folder and
    // before the next separator.
    buildUpdateEntries(win, menu);
    // Owned by the shell, so closing the shell before the delay is over drops the pending pass.
    auto* crashUploadTimer = new QTimer(win);
    crashUploadTimer->setObjectName(QStringLiteral("crashUploadTimer"));
    crashUploadTimer->setSingleShot(true);
    QObject::connect(crashUploadTimer, &QTimer::timeout, win, [win] { startCrashUpload(win); });
    crashUploadTimer->start(kCrashUploadDelayMs);
    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromLatin1(kHelpAboutText)), &QAction::triggered, win, &MainShellWindow::onAbout);
    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromLatin1(kHelpDataSourcesText)), &QAction::triggered, win,
                     [win] { openDataSources(win); });
}

} // namespace veltrane
