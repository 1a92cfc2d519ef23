// The top toolbar (command line, index ticker, timeframe picker) and the tray icon.
#include "shell/MainShellWindow.h"

#include "settings/AlertPrefs.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/VixFetcher.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "services/Logger.h"
#include "shell/MnemonicBar.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTrayState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Translate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>

namespace veltrane {

namespace {

constexpr char kMarqueeToolbarTitle[] = "Index Marquee";
constexpr char kMarqueeToolbarName[] = "index-marquee-toolbar";
constexpr char kMarqueeToolbarStyle[] =
    "QToolBar { background:#020202; border:0px; border-bottom:1px solid #1a1a1e; padding:0px; spacing:6px; }";
constexpr char kTimeframeLabelText[] = "  TF ";
constexpr char kTimeframeLabelStyle[] = "color:#a0a5aa; font-weight:600; letter-spacing:1px;";
constexpr char kTimeframePickerStyle[] =
    "QComboBox { background:#14141a; color:#f0f0f0; border:1px solid #2a2a32; padding:2px 8px; margin-right:8px; "
    "min-width:46px; } QComboBox:focus, QComboBox:on { border-color:#ff6b35; } QComboBox::drop-down { border:0px; "
    "width:14px; } QComboBox QAbstractItemView { background:#0a0a0c; color:#f0f0f0; border:1px solid #2a2a32; "
    "selection-background-color:#ff6b35; selection-color:#0a0c10; }";
// This list only seeds the picker. A timeframe the bus reports that is missing here is appended
// when it first arrives.
constexpr const char* kTimeframePickerEntries[] = {"1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"};

constexpr char kTrayTooltip[] = "Veltrane Dorizar";
constexpr char kTrayShowText[] = "Show Veltrane";
constexpr char kTrayHideText[] = "Hide to Tray";
constexpr char kTrayAlertsText[] = "Open Alerts Panel";
constexpr char kTrayQuitText[] = "Quit";
constexpr char kTraySkippedLog[] = "System tray not available on this platform — skipping";
constexpr char kTrayReadyLog[] = "System tray icon initialized";

// Shared by the tray's Show entry and by clicks on the tray icon, so both bring the window back
// the same way.
void showShellInFront(MainShellWindow& shell)
{
    // Restores a minimised window; a maximised one stays maximised.
    if (shell.isMinimized())
        shell.showNormal();
    else
        shell.show();
    // Showing a window that is already visible does not move it, so it is lifted above the others
    // and then asked for the keyboard focus.
    shell.raise();
    shell.activateWindow();
}

} // namespace

// Fills the bar from left to right in the order of the addWidget calls. The engine and both buses
// may be null, and then just the wiring that needs them is left out. Nothing here wires them
// later, so they have to be set before this runs.
void MainShellWindow::buildIndexMarqueeToolbar()
{
    auto* toolbar = new QToolBar(QString::fromLatin1(kMarqueeToolbarTitle), this);
    // QMainWindow finds a toolbar by its object name when it saves and restores window state, so
    // changing the name loses the saved place.
    toolbar->setObjectName(QLatin1String(kMarqueeToolbarName));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(1, 1));
    toolbar->setStyleSheet(QString::fromLatin1(kMarqueeToolbarStyle));

    stripState->mnemonicBar = new MnemonicBar(this, toolbar);
    toolbar->addWidget(stripState->mnemonicBar);

    stripState->indexMarquee = new IndexMarqueeWidget(engine_, toolbar);
    stripState->indexMarquee->setSymbols(marqueeSymbols());
    stripState->indexMarquee->update();
    toolbar->addWidget(stripState->indexMarquee);

    auto* label = new QLabel(QString::fromLatin1(kTimeframeLabelText), toolbar);
    label->setStyleSheet(QString::fromLatin1(kTimeframeLabelStyle));
    toolbar->addWidget(label);

    auto* picker = new QComboBox(toolbar);
    for (const char* entry : kTimeframePickerEntries)
        picker->addItem(QString::fromLatin1(entry));
    // The picker reads the bus at every change, whoever made it: the chart, a command, a preset.
    if (timeframeBus) {
        // The blocker keeps addItem and setCurrentText from sending the bus its own value back. A
        // non-editable combo box ignores setCurrentText for a text it does not hold, hence the
        // append first: for "3m", findText gives -1, the entry is added at the end and then
        // selected.
        const auto show = [picker](const QString& timeframe) {
            const QSignalBlocker quiet(picker);
            if (picker->findText(timeframe) < 0)
                picker->addItem(timeframe);
            picker->setCurrentText(timeframe);
        };
        // The bus signals changes only, so the value it already holds is read once here.
        show(timeframeBus->timeframe());
        // The picker is the context object, so the connection ends with it and the lambda never
        // uses a deleted picker.
        connect(timeframeBus, &TimeframeBus::timeframeChanged, picker, show);
        // A user's pick goes to the bus and comes back through the lambda above, which is silent,
        // so the round trip stops there.
        connect(picker, &QComboBox::currentTextChanged, timeframeBus, &TimeframeBus::setTimeframe);
    }
    picker->setStyleSheet(QString::fromLatin1(kTimeframePickerStyle));
    toolbar->addWidget(picker);

    addToolBar(Qt::TopToolBarArea, toolbar);

    // The VIX comes from public services, not the backend, and lands in the engine's bars.
    if (engine_) {
        vixFetcher = new VixFetcher(engine_, this);
        // Session Stats read the VIX from the engine as a chart paints: a new value needs a frame.
        connect(vixFetcher, &VixFetcher::updated, this, [this] {
            // The charts are looked up at each update, so one opened after the toolbar was built
            // is repainted too.
            for (ChartCanvasV3* chart : tradingCharts(this))
                chart->markFrameDirty();
        });
        // Fetched once now, so the first value need not wait for the timer; the signal is
        // connected before that so no result is missed.
        vixFetcher->fetch();
        vixFetcher->refreshTimer()->start();
    }
    if (symbolBus)
        connect(stripState->indexMarquee, &IndexMarqueeWidget::symbolClicked, symbolBus, &SymbolBus::setSymbol);
}

// May be called again: an existing icon ends the call at once, and after a failed probe the
// pointer is still null, so the next call probes afresh.
void MainShellWindow::setupSystemTray()
{
    if (trayState->trayIcon)
        return;
    // A probe set in the strip state replaces Qt's own answer.
    const bool available = stripState->systemTrayProbe ? stripState->systemTrayProbe() : QSystemTrayIcon::isSystemTrayAvailable();
    if (!available) {
        logFormat(LogLevel::Info, "{}", kTraySkippedLog);
        return;
    }
    trayState->trayIcon = new QSystemTrayIcon(this);
    // A tray icon needs an image to be seen, so a window without an icon borrows the style's
    // computer symbol.
    const QIcon icon = windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon();
    trayState->trayIcon->setIcon(icon);
    trayState->trayIcon->setToolTip(translate(QString::fromLatin1(kTrayTooltip)));

    // setContextMenu does not take ownership, so the window is the menu's parent and deletes it.
    auto* menu = new QMenu(this);
    connect(menu->addAction(QString::fromLatin1(kTrayShowText)), &QAction::triggered, this,
            [this] { showShellInFront(*this); });
    connect(menu->addAction(QString::fromLatin1(kTrayHideText)), &QAction::triggered, this, &QWidget::hide);
    menu->addSeparator();
    connect(menu->addAction(QString::fromLatin1(kTrayAlertsText)), &QAction::triggered, this,
            &MainShellWindow::onAddAlertsPanel);
    menu->addSeparator();
    // Goes to the application, unlike the File menu's Quit, which closes the window.
    connect(menu->addAction(QString::fromLatin1(kTrayQuitText)), &QAction::triggered, qApp, &QCoreApplication::quit);
    trayState->trayIcon->setContextMenu(menu);

    // Other reasons are ignored, among them Context, which belongs to the menu. A double click may
    // also report a Trigger first; running the helper twice ends in the same state.
    connect(trayState->trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showShellInFront(*this);
    });
    trayState->trayIcon->show();
    logFormat(LogLevel::Info, "{}", kTrayReadyLog);
}

} // namespace veltrane
