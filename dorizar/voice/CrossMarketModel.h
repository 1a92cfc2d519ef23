// Watches the partner markets of the focus symbol for moves that lead or decouple from it.
// This is the least the narration needs: the on/off switch, the focus and its market root,
// and a read that names no partner until the partner series are kept.
#pragma once

#include "marketdata/TradeTick.h"

#include <QList>
#include <QObject>
#include <QString>

namespace veltrane {

// The focus against its partners over the last half hour.
struct CrossMarketRead {
    enum Kind : int { None = 0, Leader = 1, Decoupled = 2 };

    int kind = None;
    QString partner;  // the partner's root; empty for None
    double focusMove = 0.0;  // percent
    double partnerMove = 0.0;
    double corr30 = 0.0;
    double corr120 = 0.0;
};
using CrossMarketSnapshot = CrossMarketRead;

// The market root cross-market history is kept under: trimmed and upper-cased, cut at its
// first "."; BTC, ETH and SOL for the symbols that start so; a micro contract's full-size
// root; a known futures root without its month and year; else the upper-cased symbol.
QString crossMarketRoot(const QString& symbol);
inline QString crossMarketSeedSymbol(const QString& symbol)
{
    return crossMarketRoot(symbol);
}

// How the narration names a market root ("the S and P", "gold", "Bitcoin"); empty for a
// root it does not know.
QString crossMarketSpokenName(const QString& root);

class CrossMarketModel : public QObject {
    Q_OBJECT
public:
    explicit CrossMarketModel(QObject* parent = nullptr) : QObject(parent) {}

    // Chooses the partners of the focus symbol.
    void setFocus(const QString& symbol);
    QString focus() const { return focus_; }
    QString focusRoot() const { return focusRoot_; }

    // On or off; nothing happens when the state is unchanged.
    void setActive(bool on);
    void setEnabled(bool on) { setActive(on); }
    bool isActive() const { return active_; }

    // Kind None with no partner while the model has no focus or no partners.
    CrossMarketRead currentRead() const;
    CrossMarketSnapshot snapshot() const { return currentRead(); }

    int batchesSeen() const { return batches_; }
    int printsSeen() const { return prints_; }

public slots:
    void onTrades(const QList<veltrane::TradeTick>& batch)
    {
        ++batches_;
        prints_ += int(batch.size());
    }

private:
    QString focus_;
    QString focusRoot_;
    bool active_ = false;
    int batches_ = 0;
    int prints_ = 0;
};

} // namespace veltrane
