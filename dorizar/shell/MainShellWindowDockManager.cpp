#include "shell/MainShellWindow.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/LinkGroupDock.h"
#include "replay/SessionRecorder.h"
#include "services/BackendAddress.h"
#include "services/DiscordPresence.h"
#include "ui/PaintedText.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>
#include <FloatingDockContainer.h>
#include <IconProvider.h>

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include <array>

namespace veltrane {

namespace {

constexpr char kI18nEnglishProperty[] = "i18nEnglish";
constexpr char kWalkPendingProperty[] = "i18nWalkPending";
constexpr char kCueWiredProperty[] = "veltrane_dock_cue_wired";
constexpr char kSplitterRepairWiredProperty[] = "veltrane_dock_repair_wired";
constexpr char kHelpInstalledProperty[] = "veltrane_help_btn_installed";
constexpr char kHelpActionName[] = "panel-help-action";
constexpr char kHelpTooltip[] = "Explain this panel — the ship tells you what it is and how to read it";
constexpr char kFirstPanelEvent[] = "first_panel";

struct DockConfigFlag {
    ads::CDockManager::eConfigFlag flag;
    bool on;
};

// Set before the manager exists: the library reads them when a manager is made. Every
// other flag keeps its default, except XML compression, which this library version turns
// on by default: the saved state stays plain, readable XML.
constexpr std::array<DockConfigFlag, 10> kDockConfigFlags{{
    {ads::CDockManager::OpaqueSplitterResize, true},
    {ads::CDockManager::XmlAutoFormattingEnabled, true},
    {ads::CDockManager::FocusHighlighting, true},
    {ads::CDockManager::EqualSplitOnInsertion, true},
    {ads::CDockManager::DockAreaHasUndockButton, false},
    {ads::CDockManager::DockAreaHasCloseButton, true},
    {ads::CDockManager::MiddleMouseButtonClosesTab, true},
    {ads::CDockManager::DockAreaCloseButtonClosesTab, true},
    {ads::CDockManager::FloatingContainerHasWidgetTitle, true},
    {ads::CDockManager::XmlCompressionEnabled, false},
}};

// A small question mark in a ring, drawn so it follows no icon theme.
QIcon panelHelpIcon()
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(160, 165, 170);
    painter.setPen(QPen(ink, 1.2));
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    drawText(painter, QRectF(0, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

struct DockButtonIcon {
    ads::eIcon id;
    QStyle::StandardPixmap pixmap;
};

// The standard icons the library gives the buttons of every tab and dock area.
constexpr std::array<DockButtonIcon, 4> kDockButtonIcons{{
    {ads::TabCloseIcon, QStyle::SP_TitleBarCloseButton},
    {ads::DockAreaMenuIcon, QStyle::SP_TitleBarUnshadeButton},
    {ads::DockAreaUndockIcon, QStyle::SP_TitleBarNormalButton},
    {ads::DockAreaCloseIcon, QStyle::SP_TitleBarCloseButton},
}};

// The library asks the style for these icons again for each tab and dock area it makes,
// and the style reads them from its image files each time: a restored layout of hundreds
// of areas paid for that per area. The same icons are loaded once and handed out shared.
void registerDockButtonIcons()
{
    const QStyle* style = QApplication::style();
    for (const DockButtonIcon& entry : kDockButtonIcons)
        ads::CDockManager::iconProvider().registerCustomIcon(entry.id, style->standardIcon(entry.pixmap));
}

// Dock sounds and the focus trail: only once the workspace is up and not while a
// layout is being applied.
bool dockCuesAllowed(const MainShellWindow* win);

// Once per dock: a dock removed and added again keeps one repair connection.
void wireSplitterRepair(MainShellWindow* win, ads::CDockWidget* dock)
{
    if (!dock || dock->property(kSplitterRepairWiredProperty).toBool())
        return;
    dock->setProperty(kSplitterRepairWiredProperty, true);
    QObject::connect(dock, &ads::CDockWidget::viewToggled, win, [win, dock](bool open) {
        if (open)
            repairHiddenSplitters(win, dock);
    });
}

void onDockWidgetAddedForCues(MainShellWindow* win, ads::CDockWidget* dock)
{
    if (!dock)
        return;
    if (!dock->property(kCueWiredProperty).toBool()) {
        dock->setProperty(kCueWiredProperty, true);
        QObject::connect(dock, &ads::CDockWidget::viewToggled, win, [win](bool open) {
            if (dockCuesAllowed(win))
                SoundEngine::instance().play(open ? SoundEvent::ui_dock_open : SoundEvent::ui_dock_close);
        });
        if (dockCuesAllowed(win))
            SoundEngine::instance().play(SoundEvent::ui_dock_open);
    }
    win->installPanelHelpButtons(dock);
}

void onDockWidgetAddedForAccessibility(ads::CDockWidget* dock)
{
    QWidget* content = dock ? dock->widget() : nullptr;
    const QString title = dock ? dock->windowTitle() : QString();
    if (!content || title.isEmpty())
        return;
    content->setAccessibleName(title);
    if (content->accessibleDescription().isEmpty())
        content->setAccessibleDescription(QStringLiteral("%1 panel").arg(title));
}

void onFocusedDockWidgetChanged(MainShellWindow* win, ads::CDockWidget* /*old*/, ads::CDockWidget* now)
{
    // Unlike the cues, the trail also follows focus while a layout is applied.
    if (!win->workspaceReady || !now)
        return;
    const QString name = now->objectName();
    if (name.isEmpty() || name == win->panelState->lastFocusedPanel)
        return;
    win->panelState->lastFocusedPanel = name;
    const QString symbol = win->activeSymbol();
    SessionRecorder::instance().record(SessionEventType::panel_focus, symbol, name, win->lastQuote(symbol));
}

// A title "Panel · SYMBOL" too long for its tab is cut at its start, so the symbol shows.
void keepSymbolWhenTabIsCut(ads::CDockWidget* dock)
{
    const auto apply = [dock](const QString& title) {
        if (ads::CDockWidgetTab* tab = dock->tabWidget())
            tab->setElideMode(title.contains(QStringLiteral(" \u00B7 ")) ? Qt::ElideLeft : Qt::ElideRight);
    };
    apply(dock->windowTitle());
    QObject::connect(dock, &ads::CDockWidget::titleChanged, dock, apply);
}

constexpr int kSplitterHandleMinPx = 5;

// Splitter handles are made as areas are split: each gets a width a hand can grab.
void widenSplitterHandles(const QWidget* root)
{
    if (!root)
        return;
    const QList<QSplitter*> splitters = root->findChildren<QSplitter*>();
    for (QSplitter* splitter : splitters)
        if (splitter->handleWidth() < kSplitterHandleMinPx)
            splitter->setHandleWidth(kSplitterHandleMinPx);
}

} // namespace

void MainShellWindow::createDockManager()
{
    for (const DockConfigFlag& entry : kDockConfigFlags)
        ads::CDockManager::setConfigFlag(entry.flag, entry.on);
    registerDockButtonIcons();
    dockManager = new ads::CDockManager(this);
    // The application style and the kit's style sheets govern the docks, not the library's.
    dockManager->setStyleSheet(QString());
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this,
            [this](ads::CDockWidget* dock) { wireSplitterRepair(this, dock); });
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this, &keepSymbolWhenTabIsCut);
    // After the area's splitter exists: the library makes it around the new area.
    connect(dockManager, &ads::CDockManager::dockAreaCreated, this, [this] {
        QTimer::singleShot(0, dockManager, [this] { widenSplitterHandles(dockManager); });
    });
    connect(dockManager, &ads::CDockManager::floatingWidgetCreated, this, [](ads::CFloatingDockContainer* floating) {
        QTimer::singleShot(0, floating, [floating] { widenSplitterHandles(floating); });
    });
    setCentralWidget(dockManager);
    connect(dockManager, &ads::CDockManager::focusedDockWidgetChanged, this,
            [this](ads::CDockWidget* old, ads::CDockWidget* now) { onFocusedDockWidgetChanged(this, old, now); });
    connect(dockManager, &ads::CDockManager::focusedDockWidgetChanged, this,
            [](ads::CDockWidget*, ads::CDockWidget* now) {
                DiscordPresence::instance().setActivePanel(now ? now->windowTitle() : QString());
            });
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this,
            &onDockWidgetAddedForAccessibility);
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this,
            [this](ads::CDockWidget* dock) { onDockWidgetAddedForCues(this, dock); });
    // Every dock belongs to a link group, so every dock offers the group menu, whichever
    // path made it; a creator that gave it one already is left as it is.
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this,
            [this](ads::CDockWidget* dock) { installLinkGroupMenu(linkGroupManager, dock); });
    connect(dockManager, &ads::CDockManager::floatingWidgetCreated, this, [this] {
        if (dockCuesAllowed(this))
            SoundEngine::instance().play(SoundEvent::ui_panel_float);
    });
}

ads::CDockWidget* MainShellWindow::makePanelDock(const QString& englishTitle)
{
    auto* dock = new ads::CDockWidget(translate(englishTitle));
    // The library names a dock after its title; a translated title must never become the
    // dock's identity in the saved state, so the caller names it.
    dock->setObjectName(QString());
    dock->setProperty(kI18nEnglishProperty, englishTitle);
    sendActivationEvent(QLatin1String(kFirstPanelEvent), englishTitle);
    // A restore makes a few hundred docks in one pass: they share one walk.
    if (!property(kWalkPendingProperty).toBool()) {
        setProperty(kWalkPendingProperty, true);
        QTimer::singleShot(0, this, [this] {
            setProperty(kWalkPendingProperty, false);
            retranslateTopLevels();
        });
    }
    return dock;
}

void MainShellWindow::retranslateTopLevels()
{
    ++panelState->retranslateWalkCount;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* top : topLevels) {
        retranslateWidget(top);
        const QList<QWidget*> descendants = top->findChildren<QWidget*>();
        for (QWidget* widget : descendants)
            retranslateWidget(widget);
    }
}

namespace {

bool dockCuesAllowed(const MainShellWindow* win)
{
    return win->workspaceReady && !win->layoutChangeInProgress;
}

} // namespace

QString MainShellWindow::activeSymbol() const
{
    if (chartCanvas && chartCanvas->isVisible() && !chartCanvas->symbol().isEmpty())
        return chartCanvas->symbol();
    return symbolBus ? symbolBus->symbol() : QString();
}

void repairHiddenSplitters(MainShellWindow* win, ads::CDockWidget* dock)
{
    if (!dock || !win->dockManager)
        return;
    // A splitter whose docks were all closed stays hidden when one of them comes back.
    for (QWidget* widget = dock->dockAreaWidget(); widget && widget != win->dockManager; widget = widget->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(widget);
        if (splitter && !splitter->isVisible())
            splitter->show();
    }
}

void MainShellWindow::installPanelHelpButtons(ads::CDockWidget* dock)
{
    if (!dock || dock->property(kHelpInstalledProperty).toBool())
        return;
    dock->setProperty(kHelpInstalledProperty, true);
    auto* help = new QAction(panelHelpIcon(), QString(), dock);
    help->setObjectName(QLatin1String(kHelpActionName));
    help->setToolTip(translate(QString::fromUtf8(kHelpTooltip)));
    const QPointer<ads::CDockWidget> guarded(dock);
    connect(help, &QAction::triggered, this, [this, guarded] {
        if (guarded)
            showPanelHelp(guarded);
    });
    QList<QAction*> actions = dock->titleBarActions();
    actions.append(help);
    dock->setTitleBarActions(actions);
}

} // namespace veltrane
