// The dealer hedge tape as the shell docks it: it follows one e-mini market, takes that
// market's spot prints into one row a minute (the last 240 minutes) and asks its provider
// for the market's gamma projection every 15 seconds. The hedge amounts of a row and the
// painting come with the options panels.
#pragma once

#include "marketdata/Symbols.h"
#include "marketdata/GexRecords.h"
#include "ui/PendingPanel.h"

#include <QList>
#include <QTimer>

#include <cmath>
#include <functional>

namespace veltrane {

class HedgeTapeWindow : public PendingPanel {
    Q_OBJECT
public:
    static constexpr int kProjectionPollMs = 15000;
    static constexpr qint64 kMinuteMs = 60000;
    static constexpr qsizetype kMaxMinuteRows = 240;

    // One minute of the tape: its start (ms), the price it moved from and its last price.
    struct MinuteRow {
        qint64 minuteMs = 0;
        double fromPrice = 0.0;
        double lastPrice = 0.0;
    };

    explicit HedgeTapeWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Hedge Tape"), parent)
    {
        projectionTimer_.setInterval(kProjectionPollMs);
        connect(&projectionTimer_, &QTimer::timeout, this, &HedgeTapeWindow::onProjectionPoll);
        projectionTimer_.start();
        setSymbol(QStringLiteral("ES"));
    }

    // The latest projection of a root; unset until the shell installs it.
    std::function<GexProjection(const QString&)> projectionProvider;

    const QString& symbol() const { return symbol_; }
    const QString& rootSymbol() const { return root_; }
    // Oldest first, at most kMaxMinuteRows.
    const QList<MinuteRow>& minuteRows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    const GexProjection& projection() const { return projection_; }

    // "MES" and the contracts tape "ES", "MNQ" tapes "NQ"; other markets have no tape.
    static QString eminiRootFor(const QString& symbol)
    {
        const QString root = miniRootFor(symbol);
        return root == QLatin1String("ES") || root == QLatin1String("NQ") ? root : QString();
    }

public slots:
    void setSymbol(const QString& symbol)
    {
        const QString clean = symbol.trimmed().toUpper();
        const QString root = eminiRootFor(clean);
        if (clean == symbol_ && root == root_)
            return;
        if (root != root_)
            rows_.clear();
        symbol_ = clean;
        root_ = root;
    }

    void setProjection(const GexProjection& projection)
    {
        projection_ = projection;
        update();
    }

    // A print at or below 0, or on a market without a tape, is ignored. A print of a new
    // minute starts a row from the previous price; the oldest row goes past 240.
    void onSpotPrice(double price, qint64 ms)
    {
        if (!(price > 0.0) || !std::isfinite(price) || root_.isEmpty())
            return;
        const qint64 minuteMs = ms - ((ms % kMinuteMs) + kMinuteMs) % kMinuteMs;
        if (!rows_.isEmpty() && minuteMs <= rows_.last().minuteMs) {
            rows_.last().lastPrice = price;
            return;
        }
        rows_.append({minuteMs, rows_.isEmpty() ? price : rows_.last().lastPrice, price});
        if (rows_.size() > kMaxMinuteRows)
            rows_.removeFirst();
    }

    // A closed tape keeps nothing; it starts again when it is opened.
    void clearTape() { rows_.clear(); }

private slots:
    void onProjectionPoll()
    {
        if (projectionProvider && !root_.isEmpty())
            setProjection(projectionProvider(root_));
    }

private:
    QTimer projectionTimer_;
    GexProjection projection_;
    QString symbol_;
    QString root_;
    QList<MinuteRow> rows_;
};

} // namespace veltrane
