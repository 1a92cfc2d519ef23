// What the pointer over a chart shows: the crosshair (its own, or one another chart of the
// link group publishes), the drawing, chrome and bar the pointer rests on, and the data box
// as last drawn.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

class QPainter;

namespace veltrane {

struct ChartDataBoxContent;
struct ChartLook;
struct ChartPlotGeometry;
struct ChartViewport;

// The crosshair is shown or hidden as a whole (x and y both -1 when hidden); every change
// of it or of the hovered drawing is noted, the crosshair's for the next repaint, the
// drawing's in a generation the frame key folds in.
class ChartHoverState {
public:
    static constexpr qint64 kNoCrosshair = std::numeric_limits<qint64>::min();
    // Absolute index of the bar under the pointer; kNoBar when none.
    static constexpr uint64_t kNoBar = std::numeric_limits<uint64_t>::max();

    // -- the crosshair --
    int x() const { return x_; }
    int y() const { return y_; }
    bool shown() const { return x_ >= 0 && y_ >= 0; }
    void moveTo(int x, int y);
    void hide();
    bool repaintPending() const { return repaintPending_; }
    // True when the crosshair changed since the last call.
    bool takeRepaint();
    // Where the crosshair is and where the last repaint left it (-1, -1 for none); the
    // next call gives this one's point as the last.
    std::pair<QPoint, QPoint> takeDamage();

    // -- the crosshair a linked chart publishes --
    double externalFraction() const { return externalFraction_; }
    qint64 externalTime() const { return externalTime_; }
    // True when the value changed.
    bool setExternalFraction(double fraction);
    bool setExternalTime(qint64 ms);
    bool linkedShown() const { return externalFraction_ >= 0 || externalTime_ != kNoCrosshair; }

    // -- the hovered drawing --
    qint64 drawingId() const { return drawingId_; }
    QPointF drawingPoint() const { return drawingPoint_; }
    uint64_t generation() const { return generation_; }
    // The drawing under the pointer at `at` (0 for none). True when the hover changed: a
    // different drawing, or the same one with the pointer moved more than half a pixel.
    bool hoverDrawing(qint64 id, QPointF at);
    // True when a drawing was hovered.
    bool dropDrawing();
    // A removed drawing stops being hovered, with no new generation.
    void forgetDrawing() { drawingId_ = 0; }
    // Something else the frame key must see changed under the pointer (a box selection).
    void touch() { ++generation_; }

    // -- the cursor shapes the hover set: over the symbol chip, a pane divider, a drawing --
    bool chipHovered() const { return chipHover_; }
    bool dividerHovered() const { return dividerHover_; }
    bool grabShown() const { return grabShown_; }
    // True when the flag changed, so the caller sets or unsets the widget's cursor.
    bool setChipHovered(bool on) { return change(chipHover_, on); }
    bool setDividerHovered(bool on) { return change(dividerHover_, on); }
    bool setGrabShown(bool on) { return change(grabShown_, on); }
    // True when any was set.
    bool clearCursors();

    // -- the data box as last drawn, and the bar under the pointer --
    const QImage& dataBox() const { return dataBox_; }
    uint64_t dataBoxKey() const { return dataBoxKey_; }
    bool dataBoxCurrent(uint64_t key) const { return !dataBox_.isNull() && key == dataBoxKey_; }
    void storeDataBox(QImage image, uint64_t key);
    // Draws the box of `content` inset from the plot's top left, on whole device pixels;
    // rendered again only when its texts, its colours, the theme or the painter's pixel
    // ratio changed.
    void paintDataBox(QPainter& painter, const ChartDataBoxContent& content, const ChartLook& look,
                      QPointF plotTopLeft);
    uint64_t bar() const { return bar_; }
    void setBar(uint64_t bar) { bar_ = bar; }
    // The bar under the shown crosshair, at most the last of the `visible` from firstBar;
    // kNoBar off the plot, hidden or without bars in view.
    uint64_t barUnder(const ChartPlotGeometry& plot, const ChartViewport& viewport, uint64_t firstBar,
                      int64_t visible) const;

    // -- the pointer's steps --
    // The widget's side of a step: its cursor, the hovered drawing's card, a new frame, and
    // the crosshair published to linked charts.
    struct Sink {
        std::function<void(Qt::CursorShape)> setCursor;
        std::function<void()> unsetCursor;
        std::function<void(qint64 id, QPointF at)> pointCard;
        std::function<void()> hideCard;
        std::function<void()> frameStale;
        std::function<void(double fraction)> publishFraction;
        std::function<void(qint64 timeMs)> publishTime;
    };
    // What lies under a pointer moving with no button held.
    struct Over {
        QRectF symbolChip;
        bool onDivider = false;
        // While a drawing gesture runs no drawing is hovered and drawingId is not read.
        bool drawingGesture = false;
        qint64 drawingId = 0;
        bool selectTool = false;
        // A rubber band reaches past the crosshair's partial repaint.
        bool previewStretches = false;
        // The fraction is measured across [fractionLeft, fractionLeft + fractionWidth).
        int fractionLeft = 0;
        int fractionWidth = 0;
        // The bars the published time is read from.
        double plotLeft = 0;
        double spacing = 0;
        double position = 0;
        uint64_t firstVisible = 0;
        int64_t visibleBars = 0;
        int64_t bars = 0;
        std::function<int64_t(int64_t index)> barTime;
    };
    // The crosshair follows; the chip, divider and drawing under it set the cursor; the
    // hovered drawing's card is pointed where the pointer found it. Every move publishes,
    // repeats included: linked charts ignore what they already show.
    void moveOver(int x, int y, const Over& over, const Sink& sink);
    // The hovered drawing is dropped with its card.
    void leaveDrawing(const Sink& sink);
    // The crosshair is hidden here and on linked charts.
    void hideCrosshair(const Sink& sink);
    // The pointer left the widget: the hover's cursors go and the hovered drawing is dropped.
    void leave(const Sink& sink);

private:
    static bool change(bool& flag, bool on)
    {
        if (flag == on)
            return false;
        flag = on;
        return true;
    }

    int32_t x_ = -1;
    int32_t y_ = -1;
    int32_t lastPaintedX_ = -1;
    int32_t lastPaintedY_ = -1;
    bool repaintPending_ = false;
    double externalFraction_ = -1.0;
    qint64 externalTime_ = kNoCrosshair;

    qint64 drawingId_ = 0;
    QPointF drawingPoint_;
    uint64_t generation_ = 0;
    bool chipHover_ = false;
    bool dividerHover_ = false;
    bool grabShown_ = false;
    QImage dataBox_;
    uint64_t dataBoxKey_ = 0;
    uint64_t bar_ = kNoBar;
};

// The pointer's fraction across the plot (x from `left`, `width` wide), -1 off it or
// without a plot.
double crosshairFractionAt(int x, int left, int width);
// The loaded bar under x: floor((x - plotLeft) / spacing + position), never below 0, past
// the last visible bar or past the last loaded one; spacing is at least 0.0001.
int64_t crosshairBarAt(double x, double plotLeft, double spacing, double position, int64_t lastVisible,
                       int64_t bars);
// A bar time in ms, whether the bars hold seconds or ms.
int64_t crosshairTimeMs(int64_t barTime);

} // namespace veltrane
