// The dealer hedge tape: for ES and NQ (and their micros), how the dealer option book would
// trade the future to stay delta-flat, read off the gamma projection's horizon-0 grid and
// charged against the live prints one minute row at a time (the last 240 minutes).
#pragma once

#include "marketdata/GexRecords.h"
#include "panels/framework/PerfPanel.h"
#include "panels/options/GammaCurve.h"

#include <QList>
#include <QString>

#include <functional>

class QTimer;

namespace veltrane {

// One minute of the tape.
struct HedgeTapeRow {
    qint64 minuteMs = 0;
    double open = 0.0;   // the price before the minute's first move
    double last = 0.0;   // the minute's latest print
    double hedge = 0.0;  // dealer contracts of the minute's on-grid moves; > 0 dealers buy
    qint32 offGridMoves = 0;
};

// "ES" for ES and MES contracts, "NQ" for NQ and MNQ, else empty (not covered).
QString eminiRootFor(const QString& symbol);
// "BUY 2,000", "SELL 12", "0", "—" when not finite.
QString formatHedgeContracts(double contracts);

class HedgeTapeWindow : public PerfPanel {
    Q_OBJECT
public:
    // Loading until its market's gamma grid is usable; empty for a market without one.
    PanelDataState dataState() const override;
    static constexpr int kProjectionPollMs = 15000;
    static constexpr qint64 kMinuteMs = 60000;
    static constexpr qsizetype kMaxMinuteRows = 240;

    explicit HedgeTapeWindow(QWidget* parent = nullptr);

    // The latest projection of a root; unset until the shell installs it.
    std::function<GexProjection(const QString&)> projectionProvider;

    const QString& symbol() const { return symbol_; }
    const QString& rootSymbol() const { return root_; }
    double pointValue() const { return pointValue_; }
    const GammaCurve& curve() const { return curve_; }
    // Oldest first, at most kMaxMinuteRows.
    const QList<HedgeTapeRow>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    double lastPrice() const { return lastPrice_; }
    double totalHedge() const { return totalHedge_; }
    // The self-test's name for the running total.
    double runningTotal() const { return totalHedge_; }

    // "HH:mm | last | move | hedge | total" for the row k places from the newest; empty past the tape.
    QString rowText(int indexFromNewest) const;

    static QString eminiRootFor(const QString& symbol) { return veltrane::eminiRootFor(symbol); }

    void setSymbol(const QString& symbol);
    void setProjection(const GexProjection& projection);
    void pullProjection();
    // One print at wall-clock ms. Prints at or below 0, not finite, or of an uncovered
    // market are ignored.
    void onSpotPrice(double price, qint64 ms);
    // A closed tape keeps nothing; it starts again when it is opened.
    void clearTape();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void resetTape();

    QTimer* refreshTimer_ = nullptr;
    QString symbol_;
    QString root_;
    double pointValue_ = 0.0;
    GammaCurve curve_;
    QList<HedgeTapeRow> rows_;
    double lastPrice_ = 0.0;
    double totalHedge_ = 0.0;
};

} // namespace veltrane
