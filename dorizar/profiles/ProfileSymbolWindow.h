// What the TPO and footprint windows share: the engine handle the shell gives them, the
// signal of a symbol the user picked in them, the history feed of their symbol (polls,
// heartbeats, stored histories), the prints of the forming bar collected between builds,
// and the frame surface they paint into. Each window builds, collects and paints its own way.
#pragma once

#include "profiles/ProfileFeed.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>

class QShowEvent;
class QTimer;

namespace veltrane {

class EngineHandle;
class WorkspaceBuildService;

class ProfileSymbolWindow : public QWidget {
    Q_OBJECT
public:
    // Volume by the window's own price key (a tick or a row).
    using LiveVolumes = QHash<int64_t, double>;

    EngineHandle* engine() const { return engine_; }

    const QString& symbol() const { return symbol_; }
    bool pollingEnabled() const { return feed_.pollingEnabled; }
    const ProfileFeedState& feedState() const { return feed_; }
    // An installed workspace with something to draw.
    virtual bool hasData() const = 0;

    double lastPrice() const { return lastPrice_; }
    const LiveVolumes& liveBuy() const { return liveBuy_; }
    const LiveVolumes& liveSell() const { return liveSell_; }
    double liveVolume() const { return liveVolume_; }
    double liveHigh() const { return liveHigh_; }
    double liveLow() const { return liveLow_; }
    bool hasLive() const { return hasLive_; }

    QRectF titleRect() const { return titleRect_; }

signals:
    void userPickedSymbol(const QString& symbol);

public slots:
    void onPollHeartbeat(const QString& symbol);
    void onPollFailed(const QString& symbol, const QString& reason);
    void onHistoryIngested(const QString& symbol, const QString& timeframe);
    void repaintTick();
    void pollTick();
    // A deep copy of the frame surface; null without one.
    QImage shotSurfaceImage() const;

protected:
    // `logName` heads the feed's log lines.
    ProfileSymbolWindow(EngineHandle* engine, const char* logName, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // Asks the backend for the symbol's history.
    virtual void fetchHistory() = 0;
    // The symbol's stored history changed.
    virtual void rebuildFromStoredHistory() = 0;

    // -- feed state --
    QString symbol_ = QStringLiteral("ES");
    ProfileFeedState feed_;
    WorkspaceBuildService* buildService_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QTimer* repaintTimer_ = nullptr;

    // -- live prints of the forming bar --
    double lastPrice_ = 0;
    LiveVolumes liveBuy_;
    LiveVolumes liveSell_;
    double liveVolume_ = 0;
    double liveLow_ = 0;
    double liveHigh_ = 0;
    bool hasLive_ = false;

    // -- frame surface and layout written by the paint --
    QImage surface_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    QRectF titleRect_;

private:
    EngineHandle* engine_ = nullptr;
    const char* logName_ = "";
};

} // namespace veltrane
