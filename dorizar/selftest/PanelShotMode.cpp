/*
 * Takes a picture of one panel, of the whole shell or of the welcome chooser and reports on stderr
 * what the picture holds. Variables that share one prefix choose and stage the widget;
 * runPanelShotMode builds the shell, moves the widget into a window of its own, counts the sources
 * it waits for and enters the event loop. From there timers and slots work on one shared
 * PanelShotRun: landed answers bring its pending count down, the quit timer polls until the
 * sources are settled or the wait expires, optional frames are saved, and the loop is left.
 * finishPanelShot then grabs, saves and judges the last picture and ends the process with an exit
 * code. Counting and connecting the sources must follow the staging and precede the loop.
 */
#include "selftest/PanelShotMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "marketdata/BarFeed.h"
#include "marketdata/ByodFetcher.h"
#include "marketdata/PanelDataFetcher.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/OrderTicketShot.h"
#include "selftest/PanelDialogShots.h"
#include "selftest/ShotImageCheck.h"
#include "selftest/ShotTextCensus.h"
#include "selftest/ShotValueRules.h"
#include "services/SessionToken.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ApplicationStyle.h"
#include "ui/InterfaceTexts.h"
#include "ui/PanelDataState.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace veltrane {

namespace {

constexpr QSize kPanelShotDefaultSize(900, 520);
constexpr QSize kPanelShotShellSize(1600, 900);
constexpr int kPanelShotDefaultSettleMs = 4000;
constexpr int kPanelShotDefaultFetchWaitMs = 25000;
constexpr int kPanelShotDefaultFrameMs = 200;
constexpr int kPanelShotMinFrameMs = 40;
constexpr int kPanelShotFetchPollMs = 250;
constexpr int kPanelShotFramesAfterFetchMs = 600;
constexpr int kPanelShotQuitRetryMs = 250;
constexpr int kPanelShotEarliestChartHooksMs = 500;
// The second staging of the chart comes this long before the settle timer fires, but not before
// the earliest time above: a settle time of 4000 gives 2500 ms, one of 1000 gives 500 ms.
constexpr int kPanelShotChartHooksLeadMs = 1500;
constexpr int kPanelShotWatchdogSlackSeconds = 45;
// A bar signal with a smaller count does not count as the symbol having landed.
constexpr int kPanelShotBarsNeeded = 20;
constexpr int kPanelShotTracedDescendants = 15;
constexpr int kPanelShotMinGrabSide = 4;
// Values named on an impossible panel's state line: enough to mend it by, short enough to read.
constexpr int kPanelShotImpossibleNamed = 4;

// An unset variable and an empty one both come back as empty text; callers that must tell them
// apart use panelShotEnvSet.
QString panelShotEnv(const char* suffix)
{
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // the call to read its constData.
    return qEnvironmentVariable((QByteArray(kPanelShotSelector) + suffix).constData());
}

// Presence alone counts: a switch such as _SHELL is on when its variable is empty or "0" too.
bool panelShotEnvSet(const char* suffix)
{
    return qEnvironmentVariableIsSet((QByteArray(kPanelShotSelector) + suffix).constData());
}

// Base-10; text that is not a number reads as 0, an unset or empty variable as `fallback`.
int panelShotNumber(const char* suffix, int fallback)
{
    // The number is not clamped here. Callers deal with small values themselves: a frame count of
    // 0 means no sequence, and a short frame interval is raised to the minimum.
    const QString text = panelShotEnv(suffix);
    return text.isEmpty() ? fallback : text.toInt();
}

QSize panelShotSize()
{
    // "1200x800" splits into two parts and gives 1200 by 800. A capital X or a third part does not
    // give two parts, so the default size is used; a part that is not a number becomes 0.
    const QStringList parts = panelShotEnv("_SIZE").split(QLatin1Char('x'));
    if (parts.size() != 2)
        return kPanelShotDefaultSize;
    return {parts[0].toInt(), parts[1].toInt()};
}

// Handling one event can post others, such as layout and repaint requests, so callers ask for
// several passes rather than one.
void pumpPanelShotEvents(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

bool panelShotClassEndsWith(const QObject* object, const char* suffix)
{
    // The class name carries its namespace, so the end is compared: "ChartCanvasV3" matches with
    // or without a prefix. This finds a type by name without including its header.
    return QByteArray(object->metaObject()->className()).endsWith(suffix);
}

// Only a method the object declares is called, so a panel without it logs nothing.
int panelShotInvokableIndex(const QObject* object, const char* signature)
{
    // indexOfMethod compares normalised text, so the signature is normalised first. A null object
    // gives -1, which lets callers pass on the result of a lookup that found nothing.
    return object ? object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) : -1;
}

// The target first, then its "…Window" descendants, then every descendant: the first that
// takes the call wins.
template <typename Call>
bool offerToPanelAndDescendants(QWidget* target, Call call)
{
    if (call(target))
        return true;
    // The list is a snapshot of raw pointers. The function returns at once after an accepted call,
    // so children rebuilt by that call are not visited through stale pointers.
    const QList<QObject*> descendants = target->findChildren<QObject*>();
    for (QObject* object : descendants) {
        if (panelShotClassEndsWith(object, "Window") && call(object))
            return true;
    }
    // "Window" descendants that refused above are asked a second time here, so a refused call must
    // have no effect.
    for (QObject* object : descendants) {
        if (call(object))
            return true;
    }
    return false;
}

QString panelShotTreeTrace(const QWidget* target)
{
    QString text = QStringLiteral("w=") + QString::fromLatin1(target->metaObject()->className());
    const QList<QObject*> descendants = target->findChildren<QObject*>();
    for (int i = 0; i < descendants.size(); ++i) {
        // With 20 descendants, 15 are named and the rest become one "..."; with exactly 15 the
        // mark does not appear.
        if (i == kPanelShotTracedDescendants) {
            text += QStringLiteral(" | ...");
            break;
        }
        text += QStringLiteral(" | ") + QString::fromLatin1(descendants[i]->metaObject()->className());
    }
    return text;
}

QObject* panelShotChart(QWidget* panel)
{
    if (panelShotClassEndsWith(panel, "ChartCanvasV3"))
        return panel;
    // The first match in tree order is taken, so of several charts in one panel a single one is
    // staged.
    for (QObject* object : panel->findChildren<QObject*>()) {
        if (panelShotClassEndsWith(object, "ChartCanvasV3"))
            return object;
    }
    return nullptr;
}

// `name` must be the type name of `Value` as the signature spells it, because invoke matches
// arguments by that text. The value is passed by address, and the direct connection finishes the
// call while it is still alive.
template <typename Value>
void invokePanelShotChartHook(QObject* chart, const char* signature, const char* name, const Value& value)
{
    const int index = panelShotInvokableIndex(chart, signature);
    if (index >= 0)
        chart->metaObject()->method(index).invoke(chart, Qt::DirectConnection, QArgument<Value>(name, value));
}

// The panel's own picture of a surface it paints outside the widget tree.
QImage panelShotSurfaceImage(QObject* object, const QString& tracePath)
{
    const QString attempt = QStringLiteral("try ") + QString::fromLatin1(object->metaObject()->className());
    QImage image;
    // The trace tells three outcomes apart: no such method or a failed call, a null image, and a
    // picture. The caller treats the first two alike and tries the next object. A return value can
    // be collected because the connection is direct.
    const int index = panelShotInvokableIndex(object, "shotSurfaceImage()");
    const bool invoked = index >= 0
                         && object->metaObject()->method(index).invoke(object, Qt::DirectConnection,
                                                                       Q_RETURN_ARG(QImage, image));
    if (!invoked) {
        panelshotTrace(tracePath, attempt + QStringLiteral(" -> no-invoke"));
        return {};
    }
    panelshotTrace(tracePath, attempt + (image.isNull() ? QStringLiteral(" -> null-image") : QStringLiteral(" -> ok")));
    return image;
}

void replayPanelShotMouse(QWidget* panel, const QString& tracePath)
{
    // Runs at the start of each grab, so in a frame sequence the same move, and the click if asked
    // for, is sent again for every frame.
    const QString mouse = panelShotEnv("_MOUSE");
    if (mouse.isEmpty())
        return;
    const QStringList parts = mouse.split(QLatin1Char(','));
    if (parts.size() >= 2) {
        // The coordinates are the panel's own: "120,80,click" moves to x 120, y 80 and then
        // presses and releases the left button there.
        const QPointF local(parts[0].trimmed().toInt(), parts[1].trimmed().toInt());
        const QPointF global = panel->mapToGlobal(local);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent hands the event straight to the panel. There is no search for a child under
        // the point, so a child widget lying there does not receive it.
        QCoreApplication::sendEvent(panel, &move);
        if (parts.size() >= 3 && parts[2].trimmed() == QLatin1String("click")) {
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &press);
            // The held buttons are empty on release, since Qt reports the state after the event,
            // while the press above lists the left button as held.
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &release);
        }
    }
    // Lets hover and click effects run before the pixels are read.
    pumpPanelShotEvents(4);
    panelshotTrace(tracePath, QStringLiteral("shot-mouse-sent"));
}

// What the timers and slot objects of one run share.
struct PanelShotRun {
    // Turns null when the widget is deleted, so a late timer grabs nothing instead of touching
    // freed memory.
    QPointer<QWidget> panel;
    QString tracePath;
    QString outputPath;
    // Answers still awaited: one for each watched PanelDataFetcher, plus one for bars when a
    // symbol is fed or typed.
    int pending = 0;
    // Once true it stays true; later refreshes of the panel do not reopen the wait.
    bool settled = false;
    // Bars can arrive many times but make up one source. The fed and the typed symbol share this
    // flag, as they share one place in `pending`.
    bool barsCounted = false;
    int fetchWaitMs = kPanelShotDefaultFetchWaitMs;
    int frameCount = 1;
    int frameIntervalMs = kPanelShotDefaultFrameMs;
    int savedFrames = 0;
    // For a frame sequence this number alone decides between exit codes 0 and 1.
    int framesWithInk = 0;
    bool quitRetrying = false;
    // The last outcome of each source that failed: a fetcher, a fetcher's tag or an address.
    QHash<QString, QString> failures;
    // What the fetchers' answers held that no market shows, as each answer landed.
    QStringList impossibleAnswers;

    void trace(const char* stage) const { panelshotTrace(tracePath, QString::fromLatin1(stage)); }
};

QString panelShotSourceKey(const QObject* source, const QString& what = {})
{
    // The address keeps two fetchers with the same tag apart. It serves as text only and is not
    // followed, and insert and remove build the key the same way, so a later success finds the
    // earlier failure.
    return QString::number(quintptr(source), 16) + QLatin1Char(' ') + what;
}

bool panelShotSettled(const std::shared_ptr<PanelShotRun>& run)
{
    // Two conditions, because `settled` covers the counted fetchers and bars, while requests made
    // through the panel's other network managers show up only as running replies.
    return run->settled && !panelShotRequestsOut(run->panel);
}

void landOnePanelShotSource(const std::shared_ptr<PanelShotRun>& run)
{
    if (run->settled)
        return;
    // With three sources pending, the third landing brings the count to 0 and settles the run.
    // Landings after that return above, so the stage is traced once.
    if (--run->pending <= 0) {
        run->settled = true;
        run->trace("fetches-settled");
    }
}

// Ends the loop without closing the windows (quit would close them, and a panel that
// deletes itself on close would be gone before the last grab). A quit that a nested
// event loop swallows is asked again until the main loop returns.
void quitPanelShotLoop(const std::shared_ptr<PanelShotRun>& run)
{
    QCoreApplication::exit(0);
    if (run->quitRetrying)
        return;
    // Keeps a second call from starting a second timer.
    run->quitRetrying = true;
    // Left running on purpose: it repeats the exit request until the process ends, and an exit
    // request made while no loop is running has no effect.
    auto* retry = new QTimer(QCoreApplication::instance());
    QObject::connect(retry, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    retry->start(kPanelShotQuitRetryMs);
}

void startPanelShotFrames(const std::shared_ptr<PanelShotRun>& run)
{
    // Without a sequence the single picture is the one finishPanelShot takes after the loop.
    if (run->frameCount <= 1) {
        quitPanelShotLoop(run);
        return;
    }
    run->trace("frames-begin");
    // Owned by the application rather than the panel, so the sequence does not depend on the
    // panel's lifetime. The ticks have no limit of their own: if saving keeps failing, the
    // watchdog ends the process.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [run, timer] {
        const QImage image = panelshotGrab(run->panel, run->tracePath);
        // A failed save keeps its number, so the same name is tried at the next tick.
        if (!image.isNull() && image.width() > 3
            && image.save(panelshotFramePath(run->outputPath, run->savedFrames + 1))) {
            ++run->savedFrames;
            if (sampledInkFraction(image) >= kSampledInkFloor)
                ++run->framesWithInk;
        }
        if (run->savedFrames < run->frameCount)
            return;
        timer->stop();
        // The timer is running this very slot, so deleting it directly would destroy the lambda
        // under its own feet.
        timer->deleteLater();
        quitPanelShotLoop(run);
    });
    // An interval of 10 ms is raised to 40.
    timer->start(std::max(kPanelShotMinFrameMs, run->frameIntervalMs));
}

void startPanelShotWatchdog(int fetchWaitMs)
{
    // Rounded up to whole seconds: 25000 ms gives 25 + 45 = 70 s, 25001 ms gives 71 s. The fetch
    // wait, the frames and the last grab must all fit in this time, so a long sequence needs a
    // look at the slack.
    const int seconds = (fetchWaitMs + 999) / 1000 + kPanelShotWatchdogSlackSeconds;
    try {
        // A thread of its own, because a timer would depend on the very event loop that may be
        // stuck. Exit code 4 marks this forced end.
        std::thread([seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            std::fprintf(stderr, "panelshot: quit swallowed >%ds — forced exit\n", seconds);
            hardExit(4);
        }).detach();
    } catch (const std::system_error& error) {
        // Ends the run at once rather than going on with nothing to stop a hang.
        qFatal("panelshot: the watchdog thread could not start: %s", error.what());
    }
}

void onPanelShotQuitTimer(const std::shared_ptr<PanelShotRun>& run)
{
    run->trace("quit-timer-fired");
    // Started here, so the settle time before it is not part of its count.
    startPanelShotWatchdog(run->fetchWaitMs);
    if (panelShotSettled(run)) {
        startPanelShotFrames(run);
        return;
    }
    run->trace("waiting-on-fetch");
    auto* poll = new QTimer(QCoreApplication::instance());
    // Shared, so that the lambda can add to it from tick to tick. It adds up the nominal interval,
    // not measured time.
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [run, poll, elapsed] {
        *elapsed += poll->interval();
        const bool settled = panelShotSettled(run);
        // With the defaults, 100 ticks of 250 ms use up the 25000 ms. Expiry is not an error here:
        // the picture is still taken, and reportPanelShotState looks again at whether anything is
        // outstanding.
        if (!settled && *elapsed < run->fetchWaitMs)
            return;
        run->trace(settled ? "fetch-landed" : "fetch-wait-expired");
        poll->stop();
        poll->deleteLater();
        // Gives the panel 600 ms to show what has just landed before the first frame or the last
        // grab.
        QTimer::singleShot(kPanelShotFramesAfterFetchMs, QCoreApplication::instance(),
                           [run] { startPanelShotFrames(run); });
    });
    poll->start(kPanelShotFetchPollMs);
}

void watchPanelShotFetchers(const std::shared_ptr<PanelShotRun>& run, const QList<PanelDataFetcher*>& fetchers)
{
    for (PanelDataFetcher* fetcher : fetchers) {
        const QString key = panelShotSourceKey(fetcher);
        QObject::connect(fetcher, &PanelDataFetcher::fetched, [run, key](const QByteArray& body) {
            // A retry that succeeds clears the failure noted before it, so the report names just
            // the sources whose last outcome was bad.
            run->failures.remove(key);
            for (const QString& why : impossibleValuesInReply(body, QDate::currentDate().year()))
                run->impossibleAnswers.append(QStringLiteral("answer %1").arg(why));
            landOnePanelShotSource(run);
        });
        QObject::connect(fetcher, &PanelDataFetcher::failed, [run, key](const QString& reason) {
            // A failure lands the source as well; otherwise one dead address would hold the run
            // until the wait expires.
            run->failures.insert(key, reason);
            landOnePanelShotSource(run);
        });
    }
}

// Fetchers of the outside feeds and network managers of the panel's own: their requests
// are waited for through panelShotRequestsOut, their failures counted here.
void watchPanelShotNetworks(const std::shared_ptr<PanelShotRun>& run, QWidget* panel)
{
    for (ByodFetcher* fetcher : panel->findChildren<ByodFetcher*>()) {
        // One such fetcher answers for several tags, so failures are kept for each tag: a success
        // of one does not hide the failure of another.
        QObject::connect(fetcher, &ByodFetcher::fetched, [run, fetcher](const QString& tag) {
            run->failures.remove(panelShotSourceKey(fetcher, tag));
        });
        QObject::connect(fetcher, &ByodFetcher::failed, [run, fetcher](const QString& tag, const QString& reason) {
            run->failures.insert(panelShotSourceKey(fetcher, tag), QStringLiteral("%1: %2").arg(tag, reason));
        });
    }
    for (QNetworkAccessManager* network : panel->findChildren<QNetworkAccessManager*>()) {
        // The fetchers' own managers: their outcomes come through the fetchers' signals,
        // after the fetchers' retries.
        if (qobject_cast<PanelDataFetcher*>(network->parent()) || qobject_cast<ByodFetcher*>(network->parent()))
            continue;
        QObject::connect(network, &QNetworkAccessManager::finished, [run, network](QNetworkReply* reply) {
            const QString key = panelShotSourceKey(network, reply->url().toString());
            const QNetworkReply::NetworkError error = reply->error();
            // A cancelled request is treated as no failure, and it also clears an earlier one at
            // the same address.
            if (error == QNetworkReply::NoError || error == QNetworkReply::OperationCanceledError)
                run->failures.remove(key);
            else
                run->failures.insert(key, reply->errorString());
        });
    }
}

void startPanelShotBarFeed(const std::shared_ptr<PanelShotRun>& run, const EngineHandle* engine, const QString& symbol)
{
    auto* feed = new BarFeed(engine, QCoreApplication::instance());
    // Guards both signals below, so one feed takes a single place off `pending` however often it
    // reports.
    const auto landOnce = [run] {
        if (run->barsCounted)
            return;
        run->barsCounted = true;
        landOnePanelShotSource(run);
    };
    // The count of a single signal must reach 20. Counts are not added up here, so two signals of
    // 10 do not land the source.
    QObject::connect(feed, &BarFeed::barsIngested, [run, landOnce](const QString&, int count) {
        panelshotTrace(run->tracePath, QStringLiteral("bars-ingested=%1").arg(count));
        if (count >= kPanelShotBarsNeeded)
            landOnce();
    });
    QObject::connect(feed, &BarFeed::fetchFailed, [run, landOnce] {
        run->trace("bars-failed");
        landOnce();
    });
    // The signals are connected before this point, so a report made during start or watchSymbol is
    // not missed.
    feed->addSymbols({symbol});
    feed->start();
    feed->watchSymbol(symbol);
}

// Types `symbol` into the panel's first text field, as a user would, and counts the shell's
// bar feed landing it as one source; false when the panel has no field or the shell no feed.
bool typeIntoPanelShotField(const std::shared_ptr<PanelShotRun>& run, BarFeed* feed, QWidget* panel,
                            const QString& symbol)
{
    auto* field = panel->findChild<QLineEdit*>();
    if (!field || !feed)
        return false;
    // The comparison uses the trimmed, upper-case form (" spy " becomes "SPY"), while the field
    // receives the text as given.
    const QString wanted = symbol.trimmed().toUpper();
    // The panel is the context object, so the connection ends with it. The shell's feed may carry
    // other symbols too, hence the check on the name. Any count is enough here, and a symbol that
    // does not land leaves the run to the wait limit.
    QObject::connect(feed, &BarFeed::barsIngested, panel, [run, wanted](const QString& landed, int count) {
        if (landed != wanted || run->barsCounted)
            return;
        panelshotTrace(run->tracePath, QStringLiteral("typed-bars-ingested=%1").arg(count));
        run->barsCounted = true;
        landOnePanelShotSource(run);
    });
    field->setText(symbol);
    // setText does not emit this signal itself, and a panel that acts when editing ends would not
    // notice the new text.
    emit field->editingFinished();
    return true;
}

bool writePanelShotList(const QString& path, const QStringList& ids)
{
    QFile file(path);
    // An empty list counts as a failure and is tested first, so an existing file is not truncated
    // for it.
    if (ids.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray text = ids.join(QLatin1Char('\n')).toUtf8() + '\n';
    return file.write(text) == text.size();
}

// Every window a trader can open, as the census names them: the desk itself (its menus,
// status strip and command line), each add-panel slot the shell has, and each dialog.
QStringList traderWindowIds(MainShellWindow& shell)
{
    QStringList ids{QStringLiteral("shell")};
    QStringList openers;
    for (const QByteArray& slot : addPanelSlotNames()) {
        // A name is listed only if one of the shell's hosts has a method of that name without
        // parameters.
        if (hostedMethod(shell.addPanelSlotHosts(), (slot + "()").constData()).owner)
            openers.append(QString::fromLatin1(slot));
    }
    // Keeps the output the same from run to run, whatever order the names arrive in; the shell
    // stays first and the dialogs last.
    openers.sort();
    ids.append(openers);
    for (const QString& dialog : dialogShotNames())
        ids.append(QStringLiteral("dialog:") + dialog);
    return ids;
}

// The widget to picture; null when there is none.
QWidget* choosePanelShotTarget(MainShellWindow& shell, EngineHandle* engine, const QString& tracePath)
{
    // The first switch present wins: _WELCOME, then _SHELL, then a non-empty _ADD, and _PANEL when
    // none of these applies. A null result makes the whole mode return 1.
    const auto trace = [&](const char* stage) { panelshotTrace(tracePath, QString::fromLatin1(stage)); };
    if (panelShotEnvSet("_WELCOME")) {
        shell.resize(kPanelShotShellSize);
        shell.show();
        pumpPanelShotEvents(8);
        trace("welcome-begin");
        showWelcomeChooser(&shell);
        pumpPanelShotEvents(8);
        // With this variable the shell behind the chooser is the picture; otherwise the chooser is
        // looked up by its object name, which gives null if it is not there.
        if (qEnvironmentVariableIsSet("VELTRANE_WELCOME_AUTOCONFIRM"))
            return &shell;
        return shell.findChild<QWidget*>(QStringLiteral("welcomeChooser"));
    }
    if (panelShotEnvSet("_SHELL")) {
        shell.resize(kPanelShotShellSize);
        shell.show();
        pumpPanelShotEvents(12);
        return &shell;
    }
    const QString slot = panelShotEnv("_ADD");
    if (slot.isEmpty()) {
        trace("build-begin");
        const QString id = panelShotEnv("_PANEL");
        QWidget* panel = shell.instantiateCatalogPanel(id, engine);
        trace("build-end");
        // Said, so that a census tells an id that builds nothing from a blank picture.
        if (!panel) {
            std::fprintf(stderr, "panelshot: no panel for '%s'\n", id.toUtf8().constData());
            std::fflush(stderr);
        }
        return panel;
    }
    shell.resize(kPanelShotShellSize);
    trace("shell-show-begin");
    shell.show();
    trace("shell-show-end");
    pumpPanelShotEvents(8);
    // Set before the slot runs, so that the token is already in place while the panel is being
    // built.
    const QString token = panelShotEnv("_TOKEN");
    if (!token.isEmpty()) {
        setSessionToken(token);
        trace("token-injected");
    }
    trace("add-begin");
    QWidget* panel = shell.invokeAddPanelSlot(slot);
    trace("add-end");
    // Said, so that a census tells a slot that opens no dock of its own (a pane of the chart,
    // a window that shows itself) from a shot that failed.
    if (!panel) {
        std::fprintf(stderr, "panelshot: state %s no-window\n", slot.toUtf8().constData());
        std::fflush(stderr);
    }
    return panel;
}

void detachPanelShotTarget(QWidget* target, const QString& tracePath)
{
    panelshotTrace(tracePath, QStringLiteral("detach-begin"));
    // Reparenting hides a widget, so the target stays invisible until runPanelShotMode shows it.
    target->setParent(nullptr);
    panelshotTrace(tracePath, QStringLiteral("detach-reparented"));
    target->setWindowFlag(Qt::Window, true);
    panelshotTrace(tracePath, QStringLiteral("detach-end"));
    const QSize size = panelShotSize();
    // The minimum keeps the window from coming out smaller than asked. The shell passes through
    // here too, so its 1600 by 900 gives way to _SIZE or to the default of 900 by 520.
    target->setMinimumSize(size);
    target->resize(size);
}

// 0 taken, 1 unreadable, 2 taken by nobody.
int deliverPanelShotFixture(QWidget* target, const QString& fixturePath)
{
    QFile file(fixturePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "panelshot: cannot read %s\n", fixturePath.toLocal8Bit().constData());
        return 1;
    }
    const QByteArray body = file.readAll();
    // The panel takes the body through the same slot a real answer would use. A result of 2 means
    // that no object accepted onFetched(QByteArray); a non-zero result becomes the return value of
    // the mode.
    return offerToPanelAndDescendants(target, [&](QObject* object) { return invokeOnFetched(body, object); }) ? 0 : 2;
}

// One line "panelshot: state <panel> <content|offline|not-built|pending|blank|no-data> ..." for the census
// of every catalog panel: what the picture holds, how its fetches ended and what it says.
void reportPanelShotState(const std::shared_ptr<PanelShotRun>& run, const QImage& image, bool blank)
{
    ShotStateInputs inputs;
    // Either test is enough: too little ink in the sampled pixels, or a census that judges the
    // picture white.
    inputs.blank = blank || judgeShot(true, shotCensus(image)).white;
    inputs.failedFetchers = int(run->failures.size());
    inputs.fetchesPending = !panelShotSettled(run);
    inputs.texts = shotPanelTexts(run->panel);
    inputs.reported = findReportedPanelDataState(run->panel);
    // Joins what the panel shows now with what the answers held when they landed, so a bad value
    // the panel does not display is still reported. The same text from both is named once.
    inputs.impossible = shotImpossibleTexts(inputs.texts, QDate::currentDate().year()) + run->impossibleAnswers;
    inputs.impossible.removeDuplicates();
    const ShotPanelState state = judgePanelState(inputs);
    QString detail;
    // Recorded failures take the detail text whatever the state is; the state's own explanation is
    // used when there are none.
    if (!run->failures.isEmpty())
        detail = QStringLiteral(" failed: %1").arg(run->failures.values().join(QStringLiteral("; ")));
    else if (state == ShotPanelState::Offline || state == ShotPanelState::NotBuilt)
        detail = QStringLiteral(" says: %1").arg(inputs.texts.join(QStringLiteral(" | ")).left(300));
    else if (state == ShotPanelState::Impossible)
        detail = QStringLiteral(" holds: %1")
                     .arg(inputs.impossible.mid(0, kPanelShotImpossibleNamed).join(QStringLiteral(" | ")));
    else if (state == ShotPanelState::Pending)
        detail = QStringLiteral(" no answer within %1 ms").arg(run->fetchWaitMs);
    else if (state == ShotPanelState::NoData)
        detail = QStringLiteral(" reports %1, says: %2")
                     .arg(QString::fromLatin1(panelDataStateName(inputs.reported)),
                          shotPlaceholderText(inputs.texts).left(200));
    std::fprintf(stderr, "panelshot: state %s %s%s\n", panelShotEnv("_PANEL").toUtf8().constData(),
                 shotPanelStateName(state), detail.toUtf8().constData());
    // The language census reads every text of the interface the panel shows in any of its views,
    // not only the state's summary of its first.
    if (!panelShotEnv("_TEXTS").isEmpty()) {
        std::fprintf(stderr, "panelshot: class %s\n", run->panel->metaObject()->className());
        for (const QString& text : interfaceTexts(*run->panel))
            std::fprintf(stderr, "panelshot: text %s\n", text.toUtf8().constData());
    }
}

[[noreturn]] void finishPanelShot(const std::shared_ptr<PanelShotRun>& run)
{
    const QImage image = panelshotGrab(run->panel, run->tracePath);
    // A panel deleted in the meantime gives a null image and ends here as well, with exit code 3.
    if (image.isNull() || image.width() < kPanelShotMinGrabSide || image.height() < kPanelShotMinGrabSide) {
        run->trace("grab-null");
        std::fprintf(stderr, "panelshot: grab returned a null/degenerate image\n");
        hardExit(3);
    }
    const double ink = sampledInkFraction(image);
    const bool saved = image.save(run->outputPath);
    // A picture with too little ink is still saved, so it can be looked at, but it is marked FAIL.
    const bool blank = ink < kSampledInkFloor;
    const QByteArray where = saved ? run->outputPath.toLocal8Bit() : QByteArrayLiteral("SAVE-FAILED");
    std::fprintf(stderr, "panelshot: %s %s nonbg=%.4f (%dx%d) -> %s\n", panelShotEnv("_PANEL").toUtf8().constData(),
                 saved && !blank ? "OK" : "FAIL", ink, image.width(), image.height(), where.constData());
    if (blank)
        std::fprintf(stderr, "panelshot: image is BLANK (nonbg<2%%)\n");
    reportPanelShotState(run, image, blank);
    if (const OrderEntryWindow* ticket = findOrderTicket(run->panel))
        reportOrderTicketContent(*ticket, run->outputPath);
    // A single shot gives 0 only when the picture was saved and has ink.
    if (run->frameCount < 2)
        hardExit(saved && !blank ? 0 : 1);
    std::fprintf(stderr, "panelshot: frames %d/%d saved, %d with ink\n", run->savedFrames, run->frameCount,
                 run->framesWithInk);
    // A sequence is judged by its frames, not by the last picture: 10 frames saved and 3 with ink
    // give 0, none with ink gives 1.
    hardExit(run->framesWithInk == 0 ? 1 : 0);
}

} // namespace

bool invokeSetSymbol(const QString& symbol, QObject* object)
{
    // The first of the two that the object declares decides: its result is returned without trying
    // the other, so an object with both receives the symbol once.
    for (const char* signature : {"onSymbolChanged(QString)", "setSymbol(QString)"}) {
        const int index = panelShotInvokableIndex(object, signature);
        if (index >= 0)
            return object->metaObject()->method(index).invoke(object, Qt::DirectConnection, Q_ARG(QString, symbol));
    }
    return false;
}

bool panelShotRequestsOut(const QObject* panel)
{
    if (!panel)
        return false;
    // The search goes through the whole tree, so replies held by a network manager below the panel
    // are found. Finished replies that are not yet deleted do not count as outstanding.
    const QList<QNetworkReply*> replies = panel->findChildren<QNetworkReply*>();
    return std::any_of(replies.begin(), replies.end(), [](const QNetworkReply* reply) { return reply->isRunning(); });
}

bool invokeOnFetched(const QByteArray& body, QObject* object)
{
    // A false result is what makes offerToPanelAndDescendants go on to the next object.
    const int index = panelShotInvokableIndex(object, "onFetched(QByteArray)");
    return index >= 0
           && object->metaObject()->method(index).invoke(object, Qt::DirectConnection, Q_ARG(QByteArray, body));
}

void panelshotTrace(const QString& tracePath, const QString& stage)
{
    // An empty path switches tracing off. A file that cannot be opened is passed over silently, so
    // tracing does not change how a run ends.
    if (tracePath.isEmpty())
        return;
    // Opened and closed per line, so the trace survives a forced exit.
    QFile file(tracePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + stage.toUtf8() + '\n');
}

void panelshotSetupChart(QWidget* panel, const QString& tracePath)
{
    if (!panel)
        return;
    const QString lines = panelShotEnv("_CHART_LINES");
    const QString bars = panelShotEnv("_CHART_BARS");
    const QString crosshair = panelShotEnv("_CHART_CROSSHAIR_MS");
    const QString gex = panelShotEnv("_CHART_GEX");
    const QString jumpDate = panelShotEnv("_CHART_JUMP_DATE");
    const QString window = panelShotEnv("_CHART_WINDOW_MS");
    const QString timeframe = panelShotEnv("_CHART_TIMEFRAME");
    // With no staging asked for, the function leaves without a trace line. runPanelShotMode calls
    // it twice, so the hooks must bear being applied again with the same values.
    if (lines.isEmpty() && bars.isEmpty() && crosshair.isEmpty() && gex.isEmpty() && jumpDate.isEmpty()
        && window.isEmpty() && timeframe.isEmpty())
        return;
    QObject* chart = panelShotChart(panel);
    if (!chart) {
        panelshotTrace(tracePath, QStringLiteral("shot-chart-hooks-no-chart"));
        return;
    }
    // Any text but "0" switches it on; when the variable is empty, the chart keeps its own
    // setting.
    if (!gex.isEmpty())
        invokePanelShotChartHook(chart, "setGexEnabled(bool)", "bool", gex != QLatin1String("0"));
    if (!timeframe.isEmpty())
        invokePanelShotChartHook(chart, "setTimeframe(QString)", "QString", timeframe);
    // The view and the lines are staged through the chart's own staging child.
    QObject* staging = chart->findChild<QObject*>(QStringLiteral("ChartShotStaging"), Qt::FindDirectChildrenOnly);
    // Without a staging child the pointer is null, the method lookup gives -1 and these hooks do
    // nothing.
    if (!jumpDate.isEmpty())
        invokePanelShotChartHook(staging, "setShotJumpToDate(QString)", "QString", jumpDate);
    if (!window.isEmpty())
        invokePanelShotChartHook(staging, "setShotFrameWindow(QString)", "QString", window);
    if (!bars.isEmpty())
        invokePanelShotChartHook(staging, "setShotVisibleBars(int)", "int", bars.toInt());
    // Read as 64 bits: a millisecond value such as 1700000000000 does not fit an int.
    if (!crosshair.isEmpty())
        invokePanelShotChartHook(staging, "setShotCrosshairTime(qlonglong)", "qlonglong", crosshair.toLongLong());
    if (!lines.isEmpty())
        invokePanelShotChartHook(staging, "setShotAlertLines(QString)", "QString", lines);
    panelshotTrace(tracePath, QStringLiteral("shot-chart-hooks-applied"));
}

QImage panelshotGrab(QWidget* panel, const QString& tracePath)
{
    if (!panel)
        return {};
    panelshotTrace(tracePath, QStringLiteral("grab-begin"));
    replayPanelShotMouse(panel, tracePath);
    // The panel's own picture comes first, then that of its "Window" descendants; the first that
    // is not null is returned without the ordinary grab.
    QImage own = panelShotSurfaceImage(panel, tracePath);
    if (own.isNull()) {
        for (QObject* object : panel->findChildren<QObject*>()) {
            if (!panelShotClassEndsWith(object, "Window"))
                continue;
            own = panelShotSurfaceImage(object, tracePath);
            if (!own.isNull())
                break;
        }
    }
    if (!own.isNull()) {
        panelshotTrace(tracePath, QStringLiteral("own-pixels"));
        return own;
    }
    // Draws the widget tree, which is enough when no object supplied a picture of its own.
    const QPixmap pixmap = panel->grab(panel->rect());
    panelshotTrace(tracePath, QStringLiteral("grab-done"));
    QImage image = pixmap.toImage();
    panelshotTrace(tracePath, QStringLiteral("toimage-done"));
    return image;
}

QString panelshotFramePath(const QString& outputPath, int frameNumber)
{
    const QString suffix = QFileInfo(outputPath).suffix();
    // For "out/shot.png" and frame 3 the suffix and its dot are cut, giving "out/shot-0003.png". A
    // path without a suffix is used whole, and the frames are PNG whatever the suffix was.
    const QString stem = suffix.isEmpty() ? outputPath : outputPath.chopped(suffix.size() + 1);
    return QStringLiteral("%1-%2.png").arg(stem, QString::number(frameNumber).rightJustified(4, QLatin1Char('0')));
}

int runPanelShotMode(QApplication* app, const QString& outputPath)
{
    // Set, like the variable below, before the engine and the shell are built, so code that reads
    // it during their construction sees it.
    qputenv("VELTRANE_CAPTURE", "1");
    if (panelShotEnvSet("_JSON"))
        qputenv("VELTRANE_SHOT_NO_NET", "1");
    // The shell records a session, prunes the session folder and opens the journal and
    // paper book under the data folder: all of it goes to the harness's own.
    enterHarnessSandbox(app, QStringLiteral("panelshot"));
    // The shell restores and autosaves a workspace: the user's own stays out of reach.
    const TemporarySettingsSandbox settings;

    // Shared, because the timers and slots set up below each hold it and run at times of their
    // own.
    auto run = std::make_shared<PanelShotRun>();
    run->tracePath = panelShotEnv("_TRACE");
    run->outputPath = outputPath;
    applyApplicationStyle(app);
    if (qEnvironmentVariable("VELTRANE_THEME").compare(QLatin1String("light"), Qt::CaseInsensitive) == 0)
        setThemeMode(1);

    run->trace("engine-ctor");
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    run->trace("shell-ctor-begin");
    MainShellWindow shell(&engine, &dispatcher);
    run->trace("shell-ctor-end");
    if (isLightTheme())
        shell.applyTheme(true, false);

    // This and the next switch write a list and return without choosing or showing a widget.
    if (panelShotEnvSet("_LIST"))
        return writePanelShotList(panelShotEnv("_LIST"), shell.catalogIds()) ? 0 : 1;
    if (panelShotEnvSet("_WINDOWS"))
        return writePanelShotList(panelShotEnv("_WINDOWS"), traderWindowIds(shell)) ? 0 : 1;

    QWidget* target = choosePanelShotTarget(shell, &engine, run->tracePath);
    if (!target)
        return 1;
    // Anything but the shell is ours once it leaves its dock.
    std::unique_ptr<QWidget> ownedTarget(target == &shell ? nullptr : target);
    run->panel = target;
    if (!run->tracePath.isEmpty())
        panelshotTrace(run->tracePath, panelShotTreeTrace(target));
    detachPanelShotTarget(target, run->tracePath);

    // Symbol, order ticket and typed text are put in before the widget is shown.
    const QString symbol = panelShotEnv("_SYMBOL");
    if (!symbol.isEmpty()) {
        const bool applied =
            offerToPanelAndDescendants(target, [&](QObject* object) { return invokeSetSymbol(symbol, object); });
        run->trace(applied ? "shot-symbol-applied" : "shot-symbol-no-slot");
    }

    if (OrderEntryWindow* ticket = findOrderTicket(target); ticket && panelShotEnvSet("_TICKET")) {
        const bool filled = fillOrderTicket(*ticket, panelShotEnv("_TICKET"));
        run->trace(filled ? "shot-ticket-filled" : "shot-ticket-unfilled");
    }

    const QString typed = panelShotEnv("_TYPED");
    const bool typedBars = !typed.isEmpty() && typeIntoPanelShotField(run, shell.barFeed, target, typed);
    if (!typed.isEmpty())
        run->trace(typedBars ? "shot-typed" : "shot-typed-no-field");

    const int settleMs = panelShotNumber("_SETTLE_MS", kPanelShotDefaultSettleMs);
    panelshotSetupChart(target, run->tracePath);
    // Again later, for a chart the panel makes only once it is shown.
    QTimer::singleShot(std::max(kPanelShotEarliestChartHooksMs, settleMs - kPanelShotChartHooksLeadMs), target,
                       [run] { panelshotSetupChart(run->panel, run->tracePath); });

    const QString fixture = panelShotEnv("_JSON");
    if (!fixture.isEmpty()) {
        // Delivered before the first show, so the panel already has the data when it is first
        // painted.
        if (const int status = deliverPanelShotFixture(target, fixture))
            return status;
    }

    run->trace("panel-show-begin");
    target->show();
    run->trace("panel-show-end");

    run->frameCount = panelShotNumber("_FRAMES", 1);
    run->frameIntervalMs = panelShotNumber("_FRAME_MS", kPanelShotDefaultFrameMs);
    run->fetchWaitMs = panelShotNumber("_FETCH_WAIT_MS", kPanelShotDefaultFetchWaitMs);
    // Looked up after the show, so fetchers made while the panel was being shown are included. One
    // made later is not part of the count.
    const QList<PanelDataFetcher*> fetchers = target->findChildren<PanelDataFetcher*>();
    const bool feedBars = !symbol.isEmpty() && !panelShotEnvSet("_NO_BARS");
    // Three fetchers and a symbol give 4. Fed and typed bars together still add just one, matching
    // the shared barsCounted flag.
    run->pending = int(fetchers.size()) + (feedBars || typedBars ? 1 : 0);
    // With nothing to count the run is settled from the start, since no landing would come to set
    // it.
    run->settled = run->pending == 0;
    // The watchers are connected before the loop below starts, so answers delivered by the loop
    // find them in place.
    watchPanelShotFetchers(run, fetchers);
    watchPanelShotNetworks(run, target);
    if (feedBars)
        startPanelShotBarFeed(run, &engine, symbol);

    const QString barsMark = feedBars ? QStringLiteral("+bars") : QString();
    panelshotTrace(run->tracePath, QStringLiteral("fetchers=%1%2").arg(QString::number(fetchers.size()), barsMark));
    QTimer::singleShot(settleMs, app, [run] { onPanelShotQuitTimer(run); });
    run->trace("exec-enter");
    QApplication::exec();
    run->trace("exec-exit");
    // Does not return, so no return value follows and the engine, the shell and the target are not
    // destroyed in the usual way at the end of the function.
    finishPanelShot(run);
}

} // namespace veltrane
