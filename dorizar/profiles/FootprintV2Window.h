// The footprint panel: one column per bar of one symbol, one row per tick, each cell the
// volume traded there split into aggressive sells and buys. Bars come from an engine build
// off the GUI thread; live prints of the forming bar are collected between builds.
//
// The class is split by concern over several sources (FootprintV2Window*.cpp); each marked
// section of this header belongs to one of them.
#pragma once

#include "engine/FootprintV2Workspace.h"
#include "profiles/ProfileSymbolWindow.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

struct FootprintFrame;
struct FootprintRun;

class FootprintV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    using TickVolumes = LiveVolumes;
    using TickCounts = QHash<int64_t, int32_t>;

    explicit FootprintV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~FootprintV2Window() override;

    // The menu's GEX switch; repaints on every call.
    void setGexEnabled(bool on)
    {
        showLevels = on;
        update();
    }

    // -- feed: interface (FootprintV2WindowFeed.cpp) --
    void setSymbol(const QString& symbol) override;
    // Rebuilds from the stored history; `reset` also drops the installed bars and live prints.
    void rebuildWorkspace(bool reset);
    std::shared_ptr<const FootprintV2Workspace> workspace() const { return workspace_; }
    // An installed workspace with at least one bar.
    bool hasData() const override;
    // (end of feed: interface)

    // -- live: interface (FootprintV2WindowLive.cpp) --
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy);
    const TickCounts& liveTrades() const { return liveTrades_; }
    double liveDelta() const { return liveDelta_; }
    // (end of live: interface)

    // -- settings: interface (FootprintV2WindowSettings.cpp) --
    bool numbersOnly() const { return numbersOnly_; }
    void setNumbersOnly(bool on);
    // 0 bid × ask, 1 delta, 2 total.
    int cellView() const { return cellView_; }
    void setCellView(int view);
    // The imbalance thresholds' ranges, as the menu asks for them; a stored or given value
    // above is cut to the top, one below or not finite falls back to the default.
    static constexpr int kMaxImbalanceRatio = 100;
    static constexpr int kMaxImbalanceMinVolume = 100'000'000;
    double imbalanceRatio() const { return imbalanceRatio_; }
    double imbalanceMinVolume() const { return imbalanceMinVolume_; }
    void setImbalanceSettings(double ratio, double minVolume);
    bool clusterFilterOn() const { return clusterFilterOn_; }
    double clusterMinTotal() const { return clusterMinTotal_; }
    double clusterMinRatio() const { return clusterMinRatio_; }

    static QString imbalanceRatioKey(const QString& symbol);
    static QString imbalanceMinVolumeKey(const QString& symbol);
    // The cluster test of one cell with its two side volumes.
    static bool clusterCellMatches(double a, double b, double minTotal, double minRatio);
    // (end of settings: interface)

    // -- input: interface (FootprintV2WindowInput.cpp) --
    int visibleBars() const { return visibleBars_; }
    // Held to 4..60 bars; repaints.
    void setVisibleBars(int bars);
    int64_t scrollOffset() const { return scrollOffset_; }
    bool followLatest() const { return followLatest_; }
    float priceZoom() const { return priceZoom_; }
    float pricePan() const { return pricePan_; }
    float dragAccumX() const { return dragAccumX_; }
    // (end of input: interface)

    // -- paint: interface (FootprintV2WindowPaint.cpp, FootprintV2WindowPanels.cpp) --
    QRectF numbersChipRect() const { return numbersChipRect_; }
    QRectF levelsChipRect() const { return levelsChipRect_; }
    QRectF filterChipRect() const { return filterChipRect_; }
    bool layoutValid() const { return layoutValid_; }
    float columnPitch() const { return columnPitch_; }
    float barBodyWidth() const { return barBodyWidth_; }
    int32_t layoutBarCount() const { return layoutBarCount_; }
    int64_t layoutFirstBar() const { return layoutFirstBar_; }
    double viewLow() const { return viewLow_; }
    double viewHigh() const { return viewHigh_; }
    // Imbalance squares drawn in the last frame.
    int imbalanceCount() const { return imbalanceCount_; }
    // (end of paint: interface)

public slots:
    void onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // -- feed --
    void fetchHistory() override;
    void rebuildFromStoredHistory() override;
    void submitBuild(const QByteArray& body);
    void clearLive();
    double installedTickSize() const;

    // -- settings --
    void loadStoredSettings();
    void loadImbalanceSettings();
    void clearClusterFilter();
    void setClusterFilter(double minTotal, double minRatio);

    // -- menu --
    void fillContextMenu(QMenu& menu, const QPoint& at) override;
    void askClusterFilter();
    void askImbalanceSettings();

    // -- input: the chips, the bar scroll and the price-axis drag and zoom --
    bool pressTaken(const QPointF& point) override;
    void dragStarted(const QPointF& point) override;
    bool dragTo(const QPointF& point) override;
    void dragEnded() override;
    void wheelStepped(int steps, Qt::KeyboardModifiers modifiers) override;
    void resetView() override;
    bool keyTaken(QKeyEvent* event) override;
    void scrollBars(float dx);
    void zoomByWheelSteps(int steps, bool priceAxis);
    std::optional<HoverCell> hoverCellAt(const QPointF& point) const override;

    // -- paint --
    void paintFrame(QPainter& canvas);
    bool layoutFrame(FootprintFrame& frame);
    void mergeLiveLevels(FootprintFrame& frame) const;
    void drawHeader(QPainter& canvas, const FootprintFrame& frame);
    void drawAverageBands(QPainter& canvas, const FootprintFrame& frame) const;
    void drawColumns(QPainter& canvas, FootprintFrame& frame, std::vector<FootprintRun>& runs);
    void drawLevelLines(QPainter& canvas, const FootprintFrame& frame) const;
    void drawSurgeMarks(QPainter& canvas, const FootprintFrame& frame) const;
    void drawSessionProfile(QPainter& canvas, const FootprintFrame& frame) const;
    void drawStatisticsRows(QPainter& canvas, const FootprintFrame& frame, const std::vector<double>& dayDelta) const;
    void drawDeltaBand(QPainter& canvas, const FootprintFrame& frame, const std::vector<double>& dayDelta) const;
    std::vector<double> dayDeltaSeries() const;
    void drawHoverReadout(QPainter* canvas, int precision);

    // -- feed state --
    std::shared_ptr<const FootprintV2Workspace> workspace_;

    // -- live prints, beside the shared ones --
    TickCounts liveTrades_;
    double liveDelta_ = 0;

    // -- settings --
    bool numbersOnly_ = false;
    int cellView_ = 0;
    double imbalanceRatio_ = 3;
    double imbalanceMinVolume_ = 50;
    bool clusterFilterOn_ = false;
    double clusterMinTotal_ = 0;
    double clusterMinRatio_ = 0;

    // -- view and input --
    int visibleBars_ = 40;
    int64_t scrollOffset_ = 0;
    bool followLatest_ = true;
    float dragLastX_ = 0;
    float dragAccumX_ = 0;
    bool axisDrag_ = false;
    float priceZoom_ = 1.0f;
    float pricePan_ = 0;

    // -- frame and layout written by the paint --
    QRectF numbersChipRect_;
    QRectF levelsChipRect_;
    QRectF filterChipRect_;
    float columnPitch_ = 24;
    uint64_t barCount_ = 0;
    bool layoutValid_ = false;
    float plotTop_ = 0;
    float plotHeightPx_ = 0;
    float barsLeft_ = 0;
    float barBodyWidth_ = 0;
    int32_t layoutBarCount_ = 0;
    int64_t layoutFirstBar_ = 0;
    double viewLow_ = 0;
    double viewHigh_ = 0;
    int imbalanceCount_ = 0;
};

// The cluster filter's test of one cell: its size floor, then its imbalance ratio.
inline bool clusterCellPasses(double buyVolume, double sellVolume, double minTotal, double minRatio)
{
    return FootprintV2Window::clusterCellMatches(buyVolume, sellVolume, minTotal, minRatio);
}

} // namespace veltrane
