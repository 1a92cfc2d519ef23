#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"
#include "ui/PaintPacer.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

// The frame the chart last put on screen, as its raster surface holds it.
QImage blackBoxShownFrame(const ChartCanvasV3& chart)
{
    return chart.parts().rasterSurface.presentedFrame(chart.parts().gpu.active(), chart.isVisible(), chart.size());
}

// The chart drawn again for the picture, on the GUI thread as every paint of it is.
QImage drawnBlackBoxChart(ChartCanvasV3& chart, qint64 tradeId)
{
    const QImage image = chart.drawnFrame();
    if (image.isNull())
        logFormat(LogLevel::Error, "black box: the chart gave no image for trade {}", tradeId);
    return image;
}

// Runs `work` (painting of `waiter`'s chart that takes about `expectedMs`) once the paint
// budget has room for it, as the charts' paced frames do: done at once, it landed beside
// the desk's heaviest windows and held the GUI thread for 20-30 ms. Never in the turn that
// asked: a hidden chart's recording and its drawing together took 13 ms. Nothing runs once
// `waiter` is gone. An unknown cost (0) is taken to fill the window's budget.
void whenPaced(QObject* waiter, double expectedMs, const char* name, std::function<void()> work)
{
    const QPointer<QObject> waiting(waiter);
    auto paced = [waiting, work = std::move(work)] {
        if (waiting.isNull())
            return;
        work();
        PaintPacer::instance().painted(waiting);
    };
    // A timer, not a posted call: the loop runs a round of posted calls and then its
    // timers in one turn, and the drawing posted from the recording landed in the same one.
    if (PaintPacer::instance().claim(waiter, expectedMs > 0 ? expectedMs : PaintPacer::kBudgetMs, paced))
        startKick(waiter, name, 0, paced);
}

void drawWhenPaced(QObject* waiter, const ChartCanvasV3& chart, std::function<void()> draw)
{
    whenPaced(waiter, chart.perf.expectedFullRenderMs, "blackBoxDraw", std::move(draw));
}

// Hands `done` the main chart as the trader saw it when the trip closed, once. The frame
// on screen when there is one: drawing the chart again took 12-19 ms of the GUI thread
// at every close. Between a resize and its next paint there is none, and that paint is
// a frame or two away, and a chart that shows none within `frameWaitMs` is drawn then; a
// hidden or GL chart is drawn after the close returns, not inside it (a hidden chart's
// first drawing took 8 ms of the desk's first fill), a hidden one once its main layer has
// been made on the pool; that recording and either drawing wait for room in the paint
// budget. A chart deleted while waiting gives no image, and the context is still kept.
void takeBlackBoxChart(ChartCanvasV3& chart, qint64 tradeId, int frameWaitMs, std::function<void(const QImage&)> done)
{
    const QImage shown = blackBoxShownFrame(chart);
    if (!shown.isNull()) {
        done(shown);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const QImage& image) {
        if (std::exchange(*answered, true))
            return;
        done(image);
    };
    auto* waiter = new QObject(&chart);
    QObject::connect(waiter, &QObject::destroyed, [answer] { answer(QImage()); });
    QObject::connect(&chart, &ChartCanvasV3::framePresented, waiter, [waiter, &chart, answer] {
        const QImage frame = blackBoxShownFrame(chart);
        if (frame.isNull())
            return;
        answer(frame);
        waiter->deleteLater();
    });
    const auto drawAndAnswer = [waiter, &chart, tradeId, answer] {
        answer(drawnBlackBoxChart(chart, tradeId));
        waiter->deleteLater();
    };
    if (ChartRasterSurface::presentsFrames(chart.parts().gpu.active(), chart.isVisible(), chart.size())) {
        QTimer::singleShot(frameWaitMs, waiter,
                           [waiter, &chart, drawAndAnswer] { drawWhenPaced(waiter, chart, drawAndAnswer); });
        return;
    }
    // A chart on no screen gets its main layer made on the pool first: rasterised within
    // the draw, it was most of a hidden chart's 15 ms at the desk's first close. Recording
    // its layers for that took 2-3.5 ms, and beside the ladder's frame after a burst of
    // prints it held the loop past a frame: it waits for room in the budget too.
    const QPointer<QObject> waiting(waiter);
    const double recordingMs = chart.perf.expectedRecordingFrameMs > 0
                                   ? chart.perf.expectedRecordingFrameMs + chart.perf.recordingFrameSpreadMs
                                   : 0;
    // A claim of its own, so that the drawing never joins the recording's window as the
    // same owner painting again.
    whenPaced(new QObject(waiter), recordingMs, "blackBoxRecord", [waiting, &chart, drawAndAnswer] {
        chart.prepareOffscreenDraw([waiting, &chart, drawAndAnswer] {
            if (!waiting.isNull())
                drawWhenPaced(waiting, chart, drawAndAnswer);
        });
    });
}

// "trade_<id>.png" in `folder`, on a pool thread; empty (and an ERROR logged) when it
// could not be written.
QString writeBlackBoxPng(const QImage& image, const QString& folder, qint64 tradeId)
{
    if (!QDir().mkpath(folder)) {
        logFormat(LogLevel::Error, "black box: cannot make the folder {}", folder.toStdString());
        return {};
    }
    const QString path = QDir(folder).filePath(QStringLiteral("trade_%1.png").arg(tradeId));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !commitSaveFile(file, "writeBlackBoxPng")) {
        logFormat(LogLevel::Error, "black box: cannot write {}: {}", path.toStdString(), file.errorString().toStdString());
        return {};
    }
    return path;
}

// Keeps the context, with the picture written on a pool thread when there is one.
void storeBlackBox(qint64 tradeId, const QString& contextJson, const QImage& image)
{
    TradeStore& store = TradeStore::instance();
    if (image.isNull()) {
        store.setCaptureContext(tradeId, {}, contextJson);
        return;
    }
    // Encoding and syncing the PNG takes longer than a frame: the store hears of the
    // capture once the file is written, or failed to be.
    runOnPool(
        &store, [image, folder = TradeStore::blackboxDir(), tradeId] { return writeBlackBoxPng(image, folder, tradeId); },
        [tradeId, contextJson](const QString& path) {
            TradeStore::instance().setCaptureContext(tradeId, path.isEmpty() ? QStringList() : QStringList{path},
                                                     contextJson);
        });
}

// A closed trade's black box while its levels are read and its picture taken.
struct PendingBlackBox {
    qint64 tradeId = 0;
    QJsonObject context;
    std::optional<QList<LevelObject>> levels;
    std::optional<QImage> image;
    QMetaObject::Connection follow;
};

// Stores the black box once both halves are in.
void storeBlackBoxWhenComplete(PendingBlackBox& box)
{
    if (!box.levels || !box.image)
        return;
    QObject::disconnect(box.follow);
    insertTradeContextLevels(box.context, *box.levels);
    storeBlackBox(box.tradeId, QString::fromUtf8(QJsonDocument(box.context).toJson(QJsonDocument::Compact)),
                  *box.image);
}

} // namespace

void MainShellWindow::captureBlackBox(qint64 tradeId)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (tradeId <= 0 || !store.tradeById(tradeId, trade) || isDrillOrReplayJournalAccount(trade.account))
        return;
    auto box = std::make_shared<PendingBlackBox>();
    box->tradeId = tradeId;
    box->context = tradeContextWithoutLevels(this, trade);

    // The journal hands the entry picture over once, for the trip it closed last.
    QString entryText;
    bool restoredWithoutEntry = false;
    if (store.lastClosedId() == tradeId) {
        entryText = store.lastClosedEntryJson();
        restoredWithoutEntry = store.lastClosedEntryMissing();
        store.resetLastClosed();
    }
    if (!entryText.isEmpty())
        box->context.insert(QStringLiteral("entry"), QJsonDocument::fromJson(entryText.toUtf8()).object());
    else if (restoredWithoutEntry)
        box->context.insert(QStringLiteral("entry"),
                            QJsonObject{{QStringLiteral("unavailable"), true}, {QStringLiteral("reason"), QStringLiteral("restart")}});

    // Everything else is as at the close; the levels are read off the GUI thread and the
    // picture may wait for a frame. The journal may give the trade another id meanwhile
    // (a refused write): the black box follows it.
    box->follow = connect(&store, &TradeStore::tradeIdChanged, this, [box](qint64 oldId, qint64 newId) {
        if (box->tradeId == oldId)
            box->tradeId = newId;
    });
    LevelsStore::instance().levelsAsync(this, tradeContextLevelSymbols(this, trade),
                                        [this, box](const QList<LevelObject>& levels) {
                                            box->levels = levels;
                                            storeBlackBoxWhenComplete(*box);
                                            ++contextState->blackBoxLevelReadsLanded;
                                        });
    // The context is kept even when no image could be made.
    if (!chartCanvas) {
        box->image = QImage();
        return;
    }
    takeBlackBoxChart(*chartCanvas, tradeId, contextState->blackBoxFrameWaitMs, [box](const QImage& image) {
        box->image = image;
        storeBlackBoxWhenComplete(*box);
    });
}

} // namespace veltrane
