#include "app/DeskSoak.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "replay/GameFilmWindow.h"
#include "replay/ReplayFeed.h"
#include "selftest/HarnessMeasures.h"
#include "services/SaveFileCommit.h"
#include "shell/MainShellWindow.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellChartState.h"
#include "shell/ShellTradeDockState.h"
#include "services/LoginGate.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/TimerPhase.h"
#include "studies/ChartStudyList.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kReportVariable[] = "VELTRANE_DESK_SOAK";
constexpr char kSecondsVariable[] = "VELTRANE_DESK_SOAK_SECONDS";
constexpr char kFleetPreset[] = "chart-fleet";
constexpr char kLadderKey[] = "DomV2";
constexpr char kExecDockPrefix[] = "chartV3-fleet-exec-";
// Qt's coarse timers put the terminal's own once-a-second ticks on whole and half seconds
// (and their quarters): the rounds come between them, as a trader's click is as likely to.
constexpr int kOrderPhaseMs = 370;
// The 6 x 3 layout of the grid.
constexpr int kGridLayoutCode = 6;
constexpr int kBuyButton = 0;
constexpr int kSellButton = 1;
constexpr int kSignInDelayMs = 2000;
// Past the preset's second fit.
constexpr int kSettleMs = 1000;
constexpr double kGridShare = 0.58;
// The clip dialog's title, the length asked (its third choice, a minute) and how long the
// replay's tape may take to come.
constexpr char kClipTitle[] = "Film a Clip";
constexpr int kClipLengthIndex = 2;
constexpr int kFilmPollMs = 500;
constexpr qint64 kReplayMs = 5 * 60'000;
constexpr int kQuitRefusedAfterMs = 5000;
constexpr int kFilmWaitPolls = 120;
// A run this short has no room for the export and the clip.
constexpr int kShortestWithClip = 120;

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

DeskSoak* DeskSoak::fromEnvironment(MainShellWindow& window)
{
    const QString report = qEnvironmentVariable(kReportVariable);
    if (report.isEmpty())
        return nullptr;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(kSecondsVariable, &ok);
    return new DeskSoak(window, report, ok && seconds > 0 ? seconds : kDefaultSeconds);
}

DeskSoak::DeskSoak(MainShellWindow& window, QString reportPath, int seconds)
    : QObject(&window), window_(window), reportPath_(std::move(reportPath)), seconds_(seconds)
{
    // Named for the stall probe's report: a slow order round names its timer.
    sampler_.setObjectName(QStringLiteral("deskSoakSampler"));
    orders_.setObjectName(QStringLiteral("deskSoakOrders"));
    sampler_.setInterval(kSampleMs);
    orders_.setInterval(kOrderMs);
    connect(&sampler_, &QTimer::timeout, this, &DeskSoak::sampleFrames);
    connect(&orders_, &QTimer::timeout, this, &DeskSoak::sendLadderOrder);
    filmWaits_.setInterval(kFilmPollMs);
    dialogs_.setInterval(kFilmPollMs);
    connect(&filmWaits_, &QTimer::timeout, this, &DeskSoak::filmClipOnceLoaded);
    connect(&dialogs_, &QTimer::timeout, this, &DeskSoak::driveClipDialogs);
}

QStringList DeskSoak::gridSymbols()
{
    return {QStringLiteral("YM"),   QStringLiteral("RTY"),  QStringLiteral("CL"),   QStringLiteral("GC"),
            QStringLiteral("NG"),   QStringLiteral("SI"),   QStringLiteral("6E"),   QStringLiteral("ZB"),
            QStringLiteral("ZN"),   QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"),
            QStringLiteral("AMZN"), QStringLiteral("GOOGL"), QStringLiteral("META"), QStringLiteral("TSLA"),
            QStringLiteral("SPY"),  QStringLiteral("QQQ")};
}

QStringList DeskSoak::deskStudies(const QStringList& opening)
{
    QStringList studies = opening;
    for (const QString& own : {QStringLiteral("ema"), QStringLiteral("vwap")}) {
        if (!studies.contains(own))
            studies << own;
    }
    return studies;
}

std::vector<ChartCanvasV3*> DeskSoak::charts() const
{
    std::vector<ChartCanvasV3*> charts;
    for (const ChartFrames& entry : charts_)
        charts.push_back(entry.chart.data());
    return charts;
}

void DeskSoak::layOut()
{
    // Read before the preset: what the opening desk put on its chart.
    studies_ = deskStudies(ChartStudyList::typeIdsOf(window_.chartCanvas ? window_.chartCanvas->studyList() : nullptr));
    window_.applyPreset(QString::fromLatin1(kFleetPreset));
    if (ChartGridPanel* grid = window_.chartState->chartGridPanel) {
        grid->setGridLayout(kGridLayoutCode);
        grid->setCellSymbols(gridSymbols());
    }
    window_.openPanelByKey(QString::fromLatin1(kLadderKey));
    placeDocks();
    if (window_.tradeDockState->domV2Window)
        window_.tradeDockState->domV2Window->setSymbol(QStringLiteral("ES"));
    if (window_.heatmapAction && !window_.heatmapAction->isChecked())
        window_.heatmapAction->trigger();
    collectCharts();
    for (const ChartFrames& entry : charts_) {
        entry.chart->setHeatmapEnabled(true);
        for (const QString& study : std::as_const(studies_)) {
            if (!entry.chart->hasStudy(study))
                entry.chart->addStudy(study);
        }
    }
    logFormat(LogLevel::Info, "desk soak: {} charts laid out with {}, ladder {}, {} s", charts_.size(),
              studies_.join(QLatin1Char(' ')).toStdString(), window_.tradeDockState->domV2Window ? "open" : "missing",
              seconds_);
}

// The execution charts in a column on the left, the grid in the centre with room for its
// three rows, the ladder on the right.
void DeskSoak::placeDocks()
{
    ads::CDockManager* docks = window_.dockManager;
    if (!docks)
        return;
    ads::CDockWidget* es = docks->findDockWidget(QString::fromLatin1(kExecDockPrefix) + QStringLiteral("ES"));
    ads::CDockWidget* nq = docks->findDockWidget(QString::fromLatin1(kExecDockPrefix) + QStringLiteral("NQ"));
    ads::CDockWidget* ladder = dockOf(window_.tradeDockState->domV2Window);
    if (es)
        docks->addDockWidget(ads::LeftDockWidgetArea, es);
    if (nq)
        docks->addDockWidget(ads::BottomDockWidgetArea, nq, es ? es->dockAreaWidget() : nullptr);
    if (ladder) {
        docks->addDockWidget(ads::RightDockWidgetArea, ladder);
        ladder->toggleView(true);
    }
}

// The grid's column of the layout gets most of the width, the others share the rest.
void DeskSoak::shareWidths()
{
    ads::CDockWidget* grid = dockOf(window_.chartState->chartGridPanel);
    QWidget* branch = grid ? grid->dockAreaWidget() : nullptr;
    for (QWidget* up = branch ? branch->parentWidget() : nullptr; up; branch = up, up = up->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(up);
        if (!splitter || splitter->orientation() != Qt::Horizontal || splitter->count() < 2)
            continue;
        const int width = splitter->width();
        const int others = int(width * (1.0 - kGridShare)) / (splitter->count() - 1);
        QList<int> sizes;
        for (int i = 0; i < splitter->count(); ++i)
            sizes << (splitter->widget(i) == branch ? int(width * kGridShare) : others);
        splitter->setSizes(sizes);
        logFormat(LogLevel::Info, "desk soak: grid column {} of {} px", int(width * kGridShare), width);
        return;
    }
}

ads::CDockWidget* DeskSoak::dockOf(QWidget* widget)
{
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (auto* dock = qobject_cast<ads::CDockWidget*>(up))
            return dock;
    }
    return nullptr;
}

void DeskSoak::collectCharts()
{
    charts_.clear();
    for (const MainShellWindow::ExtraPanel& entry : window_.extraPanels) {
        auto* chart = qobject_cast<ChartCanvasV3*>(entry.window.data());
        if (chart && entry.kind == QLatin1String(kExtraChartKind))
            charts_.push_back({chart, QStringLiteral("exec-%1").arg(entry.symbol), {}, 0, 0});
    }
    if (ChartGridPanel* grid = window_.chartState->chartGridPanel) {
        for (int i = 0; i < grid->cellCount(); ++i)
            charts_.push_back(
                {grid->cellAt(i), QStringLiteral("grid%1-%2").arg(QString::number(i), grid->cellAt(i)->symbol()), {}, 0, 0});
    }
}

void DeskSoak::start()
{
    // Every frame counts from the first one on: the desk settling is what a trader sees too.
    for (ChartFrames& entry : charts_) {
        if (!entry.chart)
            continue;
        entry.frames.clear();
        entry.lastIndex = entry.chart->perf.ringIndex();
        entry.lastCount = entry.chart->perf.frameCount();
        entry.frames.reserve(size_t(seconds_) * 64);
    }
    sampler_.start();
    // After the preset's own fits: the grid gets the width its six columns need.
    QTimer::singleShot(kSettleMs, this, &DeskSoak::shareWidths);
    startOffTheSecond(&orders_, kOrderPhaseMs);
    // The sign-in gate's button, pressed once, as a user does: the browser hand-off
    // (BROWSER) completes it.
    QTimer::singleShot(kSignInDelayMs, this, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* gate = qobject_cast<LoginGate*>(widget); gate && gate->isVisible())
                emit gate->signInRequested();
        }
    });
    if (seconds_ >= kShortestWithClip) {
        QTimer::singleShot(seconds_ * 1000 / 4, this, &DeskSoak::exportWorkspace);
        QTimer::singleShot(seconds_ * 1000 / 3, this, &DeskSoak::openReplay);
    }
    QTimer::singleShot(seconds_ * 1000, this, &DeskSoak::finish);
}

// File > Export Workspace, the file's name given as a trader types it.
void DeskSoak::exportWorkspace()
{
    exportPath_ = QFileInfo(reportPath_).absolutePath() + QStringLiteral("/desk-soak-workspace.json");
    window_.workspaceState->saveFilePrompt = [path = exportPath_](const QString&) { return path; };
    window_.onExportWorkspaceJson();
    logFormat(LogLevel::Info, "desk soak: workspace export asked to {}", exportPath_.toStdString());
}

// The film of the five minutes the desk just streamed, as the instant replay opens it while
// the market trades; the clip is asked once its tape is in. By the wall's calendar a soak run
// on a weekend has its market shut, and the instant replay would ask for the last session's
// minutes, which the stand-in trading on its own session clock never had.
void DeskSoak::openReplay()
{
    const QString symbol = window_.symbolBus ? window_.symbolBus->symbol() : QString();
    const qint64 now = depthClockMs();
    window_.openGameFilmSession(symbol, now - kReplayMs, now, false, QString());
    const QList<GameFilmWindow*> films = window_.findChildren<GameFilmWindow*>();
    film_ = films.isEmpty() ? nullptr : films.last();
    if (!film_) {
        clipOutcome_ = QStringLiteral("no replay window");
        return;
    }
    filmWaits_.start();
}

void DeskSoak::filmClipOnceLoaded()
{
    ReplayFeed* feed = film_ ? film_->replayFeed() : nullptr;
    if (!feed || feed->tickCount() == 0) {
        if (++filmPolls_ < kFilmWaitPolls)
            return;
        filmWaits_.stop();
        clipOutcome_ = QStringLiteral("the replay's tape never came");
        return;
    }
    filmWaits_.stop();
    film_->seekTo(feed->fromMs());
    dialogs_.start();
    // From the event loop, as the CLIP button's click is.
    QTimer::singleShot(0, film_, &GameFilmWindow::onClipRequested);
    logFormat(LogLevel::Info, "desk soak: clip asked on {} ticks of tape", feed->tickCount());
}

// The trader at the dialogs: a minute, Film it once the notes are counted, then the outcome
// read and closed.
void DeskSoak::driveClipDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowTitle() != QLatin1String(kClipTitle))
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            clipOutcome_ = box->text();
            box->reject();
            dialogs_.stop();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || clipAsked_)
            continue;
        const QList<QComboBox*> combos = dialog->findChildren<QComboBox*>();
        auto* notes = dialog->findChild<QCheckBox*>();
        if (combos.isEmpty() || !notes)
            continue;
        if (combos.first()->currentIndex() != kClipLengthIndex) {
            combos.first()->setCurrentIndex(kClipLengthIndex);
            return;
        }
        if (GameFilmWindow::voiceNotesCounting(notes))
            return;
        clipAsked_ = true;
        dialog->accept();
        return;
    }
}

// The frames each chart recorded since the last sample, read off its ring.
void DeskSoak::sampleFrames()
{
    constexpr int ring = ChartCanvasV3::kPerfRingFrames;
    for (ChartFrames& entry : charts_) {
        if (!entry.chart)
            continue;
        const ChartCanvasV3::PerfCounters& perf = entry.chart->perf;
        int fresh = (perf.ringIndex() - entry.lastIndex + ring) % ring;
        if (fresh == 0 && perf.frameCount() == ring && entry.lastCount < ring)
            fresh = ring - entry.lastCount;
        for (int i = fresh; i > 0; --i)
            entry.frames.push_back(perf.frameMsAt(perf.ringIndex() - i));
        entry.lastIndex = perf.ringIndex();
        entry.lastCount = perf.frameCount();
    }
}

// BUY, then SELL, through the ladder's own order bar: the click a trader makes.
void DeskSoak::sendLadderOrder()
{
    DomV2Window* ladder = window_.tradeDockState->domV2Window;
    if (!ladder)
        return;
    if (!ladder->isArmed())
        ladder->toggleArmedFromChip();
    const QList<QPushButton*> buttons = ladder->parts().orderBar.buttons();
    const int which = ordersSent_ % 2 == 0 ? kBuyButton : kSellButton;
    if (buttons.size() <= which || !ladder->isArmed()) {
        ++ordersRefused_;
        return;
    }
    QElapsedTimer round;
    round.start();
    buttons[which]->click();
    orderRoundMs_.push_back(double(round.nsecsElapsed()) / 1e6);
    ++ordersSent_;
}

QStringList DeskSoak::orderRoundLines(const std::vector<double>& roundMs, int roundsPerMinute)
{
    QStringList lines;
    const size_t perMinute = size_t(std::max(1, roundsPerMinute));
    for (size_t from = 0; from < roundMs.size(); from += perMinute) {
        std::vector<double> minute(roundMs.begin() + qsizetype(from),
                                   roundMs.begin() + qsizetype(std::min(roundMs.size(), from + perMinute)));
        std::sort(minute.begin(), minute.end());
        lines << QStringLiteral("orders minute=%1 rounds=%2 p50=%3ms max=%4ms")
                     .arg(QString::number(from / perMinute + 1), QString::number(minute.size()),
                          ms(percentileOfSorted(minute, 0.50)), ms(minute.back()));
    }
    return lines;
}

QString DeskSoak::reportText() const
{
    QStringList lines;
    lines << QStringLiteral("desk-soak seconds=%1 charts=%2 ladderOrders=%3 refused=%4 studies=%5")
                 .arg(QString::number(seconds_), QString::number(charts_.size()), QString::number(ordersSent_),
                      QString::number(ordersRefused_), studies_.join(QLatin1Char(',')));
    for (const ChartFrames& entry : charts_) {
        std::vector<double> sorted = entry.frames;
        std::sort(sorted.begin(), sorted.end());
        const auto over8 = std::count_if(sorted.begin(), sorted.end(), [](double f) { return f > 8.0; });
        // Yields: granted frames that found their pass spent and painted at their next turn.
        lines << QStringLiteral("chart %1 frames=%2 p50=%3ms p99=%4ms max=%5ms over8ms=%6 yields=%7")
                     .arg(entry.label, QString::number(sorted.size()), ms(percentileOfSorted(sorted, 0.50)),
                          ms(percentileOfSorted(sorted, 0.99)), ms(sorted.empty() ? 0 : sorted.back()),
                          QString::number(over8), QString::number(entry.chart ? entry.chart->perf.passYields : 0));
    }
    lines << orderRoundLines(orderRoundMs_, 60000 / kOrderMs);
    if (const TradeBus* bus = window_.tradeBus)
        lines << QStringLiteral("prints pushed=%1 delivered=%2 dropped=%3")
                     .arg(QString::number(bus->pushed()), QString::number(bus->delivered()),
                          QString::number(bus->dropped()));
    if (!exportPath_.isEmpty())
        lines << QStringLiteral("workspace export bytes=%1").arg(QString::number(QFileInfo(exportPath_).size()));
    if (seconds_ >= kShortestWithClip)
        lines << QStringLiteral("clip asked=%1 outcome=%2")
                     .arg(clipAsked_ ? QStringLiteral("yes") : QStringLiteral("no"),
                          clipOutcome_.isEmpty() ? QStringLiteral("not finished") : clipOutcome_);
    if (const TickCoalescer* ticks = window_.tickCoalescer)
        lines << QStringLiteral("ticks drained=%1 dropped=%2").arg(QString::number(ticks->drained()),
                                                                   QString::number(ticks->dropped()));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DeskSoak::finish()
{
    sampleFrames();
    sampler_.stop();
    orders_.stop();
    // Written on the pool like any other file: the soak counts the GUI thread's writes.
    runOnPool(
        this,
        [path = reportPath_, text = reportText().toUtf8()] {
            QSaveFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
                && commitSaveFile(file, "DeskSoak::finish");
        },
        [this, path = reportPath_](bool written) {
            if (!written)
                logFormat(LogLevel::Error, "desk soak: the report could not be written to {}", path.toStdString());
            QApplication::quit();
            // A window that refuses the quit keeps the terminal running past its soak: say which.
            QTimer::singleShot(kQuitRefusedAfterMs, this, [] {
                QStringList shown;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        shown << QStringLiteral("%1 '%2'").arg(QLatin1String(top->metaObject()->className()),
                                                               top->windowTitle());
                const QWidget* modal = QApplication::activeModalWidget();
                logFormat(LogLevel::Warn, "desk soak: the quit did not end the run; modal: {}; shown: {}",
                          modal ? modal->metaObject()->className() : "none", shown.join(QStringLiteral(", ")).toStdString());
            });
        });
}

} // namespace veltrane
