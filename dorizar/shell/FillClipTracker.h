// Brokers that are polled for an order report how much of it has filled so far and at
// what average price, not the single fills. The tracker keeps the last such report of
// each order and turns every newer one into the one fill that happened in between, so a
// re-polled or regressed report books nothing and every contract is booked once.
#pragma once

#include "shell/FillClip.h"

#include <QHash>
#include <QString>

namespace veltrane {

// The fill between two cumulative reports (filled quantity, average price) of one order:
// true when there is one; `quantity` and `price`, where not null, receive it. The quantity
// is the whole units between the two totals, each rounded half away from zero: a rise that
// adds no unit gives true with quantity 0. Non-finite figures never give a fill.
bool marginalFill(double previousQuantity, double previousAverage, double newQuantity, double newAverage,
                  int* quantity, double* price);

class FillClipTracker {
public:
    // The new fill of the order's latest report; the report is kept only when it adds one,
    // so rises below a unit add up until they do. An empty id gives nothing.
    FillClip update(const QString& orderId, double cumulativeQuantity, double averagePrice);
    // The owner drops an order once it is finished; an unknown id changes nothing.
    void forget(const QString& orderId);
    qsizetype size() const { return reports.size(); }

private:
    struct CumulativeReport {
        double quantity = 0.0;
        double average = 0.0;
    };
    QHash<QString, CumulativeReport> reports;
};

} // namespace veltrane
