// The dealer hedge tape as the shell docks it: it follows one e-mini market, takes that
// market's spot prints and asks its provider for the market's gamma projection every 15
// seconds. The per-minute tape and its painting come with the options panels.
#pragma once

#include "marketdata/Symbols.h"
#include "marketdata/GexRecords.h"
#include "ui/PendingPanel.h"

#include <QList>
#include <QPair>
#include <QTimer>

#include <cmath>
#include <functional>

namespace veltrane {

class HedgeTapeWindow : public PendingPanel {
    Q_OBJECT
public:
    static constexpr int kProjectionPollMs = 15000;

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
    // The spot prints taken: price and ms.
    const QList<QPair<double, qint64>>& spotPrints() const { return spots_; }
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
            spots_.clear();
        symbol_ = clean;
        root_ = root;
    }

    void setProjection(const GexProjection& projection)
    {
        projection_ = projection;
        update();
    }

    // A print at or below 0, or on a market without a tape, is ignored.
    void onSpotPrice(double price, qint64 ms)
    {
        if (!(price > 0.0) || !std::isfinite(price) || root_.isEmpty())
            return;
        spots_.append({price, ms});
    }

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
    QList<QPair<double, qint64>> spots_;
};

} // namespace veltrane
