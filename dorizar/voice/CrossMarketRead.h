// The cross-market read of the last half hour: is a partner leading the focus's move, or
// has the focus come loose from a partner it normally tracks. Pure over minute series.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

// Minute start (seconds since the epoch, a multiple of 60) to price; implicitly shared.
using MinuteSeries = QMap<int64_t, double>;

struct PartnerSeries {
    QString symbol;
    std::shared_ptr<const MinuteSeries> series;  // null when nothing is kept for the partner
};

struct PartnerStat {
    QString symbol;
    double move = 0.0;
    double alignedMove = 0.0;
    double corr30 = 0.0;
    int64_t count30 = 0;
    double corr120 = 0.0;
    int64_t count120 = 0;
};

struct CrossMarketRead {
    enum Kind : int { None = 0, Leader = 1, Decoupled = 2 };

    int kind = None;
    QString partner;          // empty for None
    double focusMove = 0.0;   // percent
    double partnerMove = 0.0; // the partner's own move, signed
    double corr30 = 0.0;
    double corr120 = 0.0;
};
using CrossMarketSnapshot = CrossMarketRead;

// Percent move from the last point at least `minutes` before the newest one; `valid` false
// (and 0) without such a point, or when it is more than twice the window back (a gap).
double percentMoveOver(const MinuteSeries& series, int minutes, bool* valid);
double pearsonCorrelation(const std::vector<double>& a, const std::vector<double>& b);
// Correlation of one-minute log returns over the last `window` common minutes, with the
// returns used; {0, 0} with fewer than `minimum` returns or a flat series.
std::pair<double, int64_t> returnCorrelation(const MinuteSeries* focus, const MinuteSeries* partner, int window,
                                             int minimum);
CrossMarketRead computeCrossMarketRead(const MinuteSeries* focus, const QList<PartnerSeries>& partners);

} // namespace veltrane
