// The dealer hedge tape as the shell docks it: it follows one e-mini market and takes
// that market's spot prints. The projection and the per-minute tape come with the
// options panels.
#pragma once

#include "marketdata/Symbols.h"
#include "ui/PendingPanel.h"

#include <QList>
#include <QPair>

#include <cmath>

namespace veltrane {

class HedgeTapeWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit HedgeTapeWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Hedge Tape"), parent)
    {
        setSymbol(QStringLiteral("ES"));
    }

    const QString& symbol() const { return symbol_; }
    const QString& rootSymbol() const { return root_; }
    // The spot prints taken: price and ms.
    const QList<QPair<double, qint64>>& spotPrints() const { return spots_; }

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

    // A print at or below 0, or on a market without a tape, is ignored.
    void onSpotPrice(double price, qint64 ms)
    {
        if (!(price > 0.0) || !std::isfinite(price) || root_.isEmpty())
            return;
        spots_.append({price, ms});
    }

private:
    QString symbol_;
    QString root_;
    QList<QPair<double, qint64>> spots_;
};

} // namespace veltrane
