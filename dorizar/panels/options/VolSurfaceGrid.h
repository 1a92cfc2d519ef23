// The vol-surface answer of "/api/panels/vol-surface": implied volatility by strike and
// expiry, and the ETF whose options stand in for a futures index root.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrane {

struct VolSurfaceGrid {
    double spot = 0.0; // 0 when the answer gave no price
    QList<double> strikes;
    QList<int> dtes;
    QList<QList<double>> ivGrid; // [expiry][strike], IV in percent; 0 or less is no quote

    bool drawable() const { return !strikes.isEmpty() && !dtes.isEmpty() && ivGrid.size() == dtes.size(); }
    // The IV of strike k at expiry i; 0 where the expiry's list is shorter.
    double iv(qsizetype expiry, qsizetype strike) const;
    // The strike index nearest to spot (the first on a tie); -1 without a spot.
    qsizetype atmIndex() const;
    void clear();
};

// ES and MES → SPY, NQ and MNQ → QQQ, YM and MYM → DIA, RTY and M2K → IWM, for the root
// alone or with a month code and a two- or three-digit year; anything else is itself
// (trimmed, upper-cased, cut at a "." after the first character).
QString optionsProxyFor(const QString& symbol);

} // namespace veltrane
