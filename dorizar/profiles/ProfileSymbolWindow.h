// What the TPO and footprint windows share: the engine handle the shell gives them, the
// signal of a symbol the user picked in them, the history feed of their symbol (polls,
// heartbeats, stored histories), the build service, the gamma levels and theme the shell
// sets, the prints of the forming bar collected between builds, the hovered cell, drag and
// wheel state, the mouse, wheel and key events with the title's symbol search, and the frame
// surface they paint into. Each window builds, collects and paints its own way, and gives
// its own drag, zoom, keys and view reset through the hooks below.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "profiles/ProfileFeed.h"
#include "ui/ChartTheme.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QResizeEvent;
class QShowEvent;
class QTimer;
class QWheelEvent;

namespace veltrane {

class EngineHandle;
class WorkspaceBuildService;

class ProfileSymbolWindow : public QWidget {
    Q_OBJECT
public:
    // Volume by the window's own price key (a tick or a row).
    using LiveVolumes = QHash<int64_t, double>;

    // The prints of the forming bar collected between builds: each side's volume by price
    // key, their sum, and their price range once a print landed.
    struct LivePrints {
        LiveVolumes buy;
        LiveVolumes sell;
        double volume = 0;
        double low = 0;
        double high = 0;
        bool any = false;

        void add(int64_t key, double price, double size, bool isBuy);
    };

    EngineHandle* engine() const { return engine_; }

    const QString& symbol() const { return symbol_; }
    virtual void setSymbol(const QString& symbol) = 0;
    bool pollingEnabled() const { return feed_.pollingEnabled; }
    void setPollingEnabled(bool on);
    void setAutoRefresh(bool on) { setPollingEnabled(on); }
    const ProfileFeedState& feedState() const { return feed_; }
    // An installed workspace with something to draw.
    virtual bool hasData() const = 0;

    double lastPrice() const { return lastPrice_; }
    const LiveVolumes& liveBuy() const { return live_.buy; }
    const LiveVolumes& liveSell() const { return live_.sell; }
    double liveVolume() const { return live_.volume; }
    double liveHigh() const { return live_.high; }
    double liveLow() const { return live_.low; }
    bool hasLive() const { return live_.any; }

    QRectF titleRect() const { return titleRect_; }

    // Set directly by the shell with the gamma levels of the window's symbol; it repaints after.
    QList<DorizarGexLevel> levelMarkers;
    bool showLevels = true;

    // Builds go to this service from now on; the process-wide one by default.
    void setBuildService(WorkspaceBuildService* service);

    const ChartTheme& theme() const { return theme_; }
    // A theme of another fingerprint repaints the window.
    void setTheme(const ChartTheme& theme);

    bool hoverActive() const { return hoverActive_; }
    // Hovers the cell under the point, a miss clears the hover; true when the readout changed.
    bool updateHover(const QPointF& point);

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
    // A build of the build service finished; each window takes its own.
    virtual void onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result) = 0;

protected:
    // `logName` heads the feed's log lines.
    ProfileSymbolWindow(EngineHandle* engine, const char* logName, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // The frame surface follows the window's size.
    void resizeEvent(QResizeEvent* event) override;
    // A surface of the window's size may be kept as it is.
    virtual bool surfaceHoldsFrame() const { return true; }
    // The surface was made anew for this size.
    virtual void surfaceRefitted(const QSize& size) { (void)size; }
    // A left press on the title opens the symbol search, else starts a drag unless the
    // window took the press; a move drags, else hovers; a left release ends a drag; leaving
    // the window drops the hover; a double click resets the view; G shows or hides the levels.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The window's own menu at a point of the window.
    void contextMenuEvent(QContextMenuEvent* event) override;
    virtual void fillContextMenu(QMenu& menu, const QPoint& at) = 0;
    // A left press the window takes itself (a chip); true when taken.
    virtual bool pressTaken(const QPointF& point)
    {
        (void)point;
        return false;
    }
    // A drag began at the point; the shared drag state is set already.
    virtual void dragStarted(const QPointF& point) { (void)point; }
    // The pointer moved to the point during a drag; false when nothing can be dragged now.
    virtual bool dragTo(const QPointF& point) = 0;
    virtual void dragEnded() {}
    // Whole wheel steps, up positive.
    virtual void wheelStepped(int steps, Qt::KeyboardModifiers modifiers) = 0;
    virtual void resetView() = 0;
    // A key of the window's own; true when it was taken.
    virtual bool keyTaken(QKeyEvent* event)
    {
        (void)event;
        return false;
    }
    // Asks the backend for the symbol's history.
    virtual void fetchHistory() = 0;
    // The symbol's stored history changed.
    virtual void rebuildFromStoredHistory() = 0;

    // A hovered cell: its column and its price row's key.
    struct HoverCell {
        int column = -1;
        int64_t rowKey = 0;
    };
    // The cell under a point; none for a miss.
    virtual std::optional<HoverCell> hoverCellAt(const QPointF& point) const = 0;
    // The theme changed, before the repaint.
    virtual void themeChanged() {}
    // False when nothing was hovered.
    bool clearHover();
    // A notched wheel is one step per event; finer deltas add up to 120 per step.
    int takeWheelSteps(int angleDelta);

    // -- feed state --
    QString symbol_ = QStringLiteral("ES");
    ProfileFeedState feed_;
    WorkspaceBuildService* buildService_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QTimer* repaintTimer_ = nullptr;

    // -- live prints of the forming bar --
    double lastPrice_ = 0;
    LivePrints live_;

    // -- theme, drag, wheel and hover --
    ChartTheme theme_;
    bool dragging_ = false;
    float dragLastY_ = 0;
    int wheelRemainder_ = 0;
    bool hoverActive_ = false;
    QPointF hoverPoint_;
    HoverCell hover_;

    // -- frame surface and layout written by the paint --
    QImage surface_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    float plotHeight_ = 1.0f;
    QRectF titleRect_;

private:
    void openSymbolSearch();

    EngineHandle* engine_ = nullptr;
    const char* logName_ = "";
};

} // namespace veltrane
