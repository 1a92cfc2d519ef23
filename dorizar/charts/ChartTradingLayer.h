// The trading lines a chart draws over its plot (working orders with their tags and
// bracket connectors, price alerts, the position), what the last paint laid out of them for
// the press handlers, and the order tag or alert line the trader holds. The hit lists
// describe exactly what the last paint drew, so a press is tested against what the user saw.
#pragma once

#include "charts/ChartOwnerInputs.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

// One chip of an order or position tag; the text is at most 23 bytes.
struct ChartChip {
    QByteArray text;
    uint32_t background = 0;
    uint32_t textColor = 0;
    bool bold = false;
    float width = 0;
};

struct ChartOrderTagHit {
    QRectF rect;
    quint64 orderId = 0;
};
struct ChartAlertButtonHit {
    QRectF rect;
    QString alertId;
};
struct ChartAlertLineHit {
    float y = 0;
    QString alertId;
};

// The held order tag; the painter draws it at the dragged price. Armed by a press on the
// tag, started once the pointer has moved 4 px (x and y distances added).
struct ChartOrderDrag {
    quint64 orderId = 0;
    double startPrice = 0;
    double price = 0;
    bool started = false;
    QPoint press;
};
// The alert whose line is held; an empty id holds none.
struct ChartAlertDrag {
    QString alertId;
    double price = 0;
    bool moved = false;
};

// What the chart must do after a step of a drag: the Qt side the layer cannot take, in
// this order: stop the view's motion, set or drop the cursor, send the signal, mark the
// frame stale, repaint now.
struct ChartTradingAsk {
    enum class Cursor { Keep, Resize, Unset };
    enum class Signal { None, CancelOrder, ModifyOrder, MoveAlert };
    bool stopMotion = false;
    Cursor cursor = Cursor::Keep;
    Signal signal = Signal::None;
    quint64 orderId = 0;
    QString alertId;
    double price = 0;
    bool stale = false;
    bool repaintNow = false;
};

// What a paint needs of the chart: the price mapping, the plot, the displayed price range
// (lines outside it are not drawn), the price decimals, the colours and the last price.
struct ChartTradingFrame {
    const ChartViewport& viewport;
    const ChartPlotGeometry& plot;
    double low = 0;
    double high = 0;
    int decimals = 2;
    const ChartTheme& theme;
    double lastPrice = 0;
};

class ChartTradingLayer {
public:
    using Chip = ChartChip;
    // Stores each chip's text width (bold chips measured bold); the row width is
    // (n - 1) + the sum of (width + 10).
    static float measureChips(const SkFont& regular, const SkFont& bold, Chip* chips, int count);
    // The backed row of chips centred on y from x; returns (x, y - 7.5, rowWidth, 15).
    static QRectF drawChipRow(QPainter& painter, const SkFont& regular, const SkFont& bold, const Chip* chips,
                              int count, float x, float y, float rowWidth);

    // What the owner hands over. An order or alert at an unreadable price is dropped: it
    // could be neither drawn nor hit. Every write moves the generation.
    void setWorkingOrders(const QList<PaperOrder>& orders);
    void setPosition(const PaperPosition& position);
    // Moves the alert revision too.
    void setAlertLines(const QList<ChartAlertLine>& lines);
    const QList<PaperOrder>& workingOrders() const { return orders_; }
    const PaperPosition& position() const { return position_; }
    const QList<ChartAlertLine>& alertLines() const { return alerts_; }
    int alertLineRevision() const { return alertRevision_; }
    // A journal trade laid over the chart; the empty record clears it. Every write moves
    // the overlay's revision and the generation, even one that changes nothing.
    ChartTradingAsk setTradeOverlay(ChartTradeOverlay overlay);
    const ChartTradeOverlay& tradeOverlay() const { return tradeOverlay_; }
    int tradeOverlayRevision() const { return tradeOverlayRevision_; }
    // Only the main chart offers the click-trading entries of its context menu.
    void setClickTrading(bool on) { clickTrading_ = on; }
    bool clickTrading() const { return clickTrading_; }

    // Something else drawn in the trading pass changed (film marks, time bands, the trade
    // overlay): the frame that shows the lines is stale too.
    ChartTradingAsk noteChanged();
    uint64_t generation() const { return generation_; }

    // Alert lines, bracket connectors, order lines with their tags and the position line,
    // rebuilding the hit lists; nothing (and empty lists) without any of them or without
    // a price range.
    void paint(QPainter& painter, const ChartTradingFrame& frame);
    // The price box at the plot's right edge, pushed below the box drawn before it in this
    // paint; returns the box.
    QRectF drawRightPriceTag(QPainter& painter, double price, float y, uint32_t argb, int decimals, float plotRight,
                             uint32_t textArgb);

    const QList<ChartOrderTagHit>& orderTagHits() const { return orderTagHits_; }
    const QList<ChartAlertButtonHit>& alertDisarmHits() const { return alertDisarmHits_; }
    const QList<ChartAlertLineHit>& alertLineHits() const { return alertLineHits_; }
    // The order whose tag holds the point, 0 for none.
    quint64 orderTagAt(const QPointF& point) const;
    // The alert whose label button holds the point, empty for none.
    QString alertButtonAt(const QPointF& point) const;
    // The first alert line within `slop` px of y, empty for none.
    QString alertLineNear(float y, float slop) const;

    // At most one drag is held: beginning one drops the other.
    const ChartOrderDrag& orderDrag() const { return orderDrag_; }
    const ChartAlertDrag& alertDrag() const { return alertDrag_; }
    bool holdsOrder() const { return orderDrag_.orderId != 0; }
    bool holdsAlert() const { return !alertDrag_.alertId.isEmpty(); }
    // What the frame key sees of the drags: the started order drag and its price, the held
    // alert and its price.
    uint64_t dragKey() const;

    // The pointer's steps as the chart sees them, each saying what the chart must do. A
    // press on an order's tag holds it at the listed price (0 for an order no longer
    // listed); a press on an alert line holds it at the pointer's price.
    ChartTradingAsk pressOrderTag(quint64 orderId, const QPoint& press);
    // One pointer move to `at`, where the pointer stands for `price`: the drag starts once
    // the pointer has moved 4 px; off the plot (no readable price) the last price stays.
    ChartTradingAsk dragOrderTo(const QPoint& at, double price);
    // A tag that never moved cancels its order, a moved one modifies it to the dragged
    // price; no signal when it came back to where it rests.
    ChartTradingAsk releaseOrder();
    // Escape: the order lets go without a signal; nothing asked when none was held.
    ChartTradingAsk dropOrder();
    ChartTradingAsk pressAlertLine(const QString& alertId, double price);
    // An unreadable price changes nothing; once moved, the release asks for the move even
    // back at the start price.
    ChartTradingAsk dragAlertTo(double price);
    ChartTradingAsk releaseAlert();
    // A press that finds a drag still held (its release was lost): both go quietly.
    ChartTradingAsk dropLostDrags();

private:
    void paintAlertLines(QPainter& painter, const ChartTradingFrame& frame, const QList<ChartAlertLine>& alerts);
    void paintBracketConnectors(QPainter& painter, const ChartTradingFrame& frame, const QList<PaperOrder>& orders,
                                bool positionInView, float positionY);
    void paintOrderLines(QPainter& painter, const ChartTradingFrame& frame, const QList<PaperOrder>& orders,
                         const PaperPosition& position);
    void paintPositionLine(QPainter& painter, const ChartTradingFrame& frame, const PaperPosition& position,
                           float y);

    QList<PaperOrder> orders_;
    PaperPosition position_;
    QList<ChartAlertLine> alerts_;
    int alertRevision_ = 0;
    ChartTradeOverlay tradeOverlay_;
    int tradeOverlayRevision_ = 0;
    uint64_t generation_ = 0;
    bool clickTrading_ = false;

    QList<ChartOrderTagHit> orderTagHits_;
    QList<ChartAlertButtonHit> alertDisarmHits_;
    QList<ChartAlertLineHit> alertLineHits_;
    // Bottom of the last price box of this paint.
    float priceTagBottom_ = -1e9f;
    ChartOrderDrag orderDrag_;
    ChartAlertDrag alertDrag_;
};

} // namespace veltrane
