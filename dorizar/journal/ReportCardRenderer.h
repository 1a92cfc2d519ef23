// A report card as an image of fixed layout: header, title, source mix, four tiles, the R
// distribution, the equity curve and the fills footer. Unless the request shows dollars,
// no money amount and no "$" appear: the curve is then an index from 0 to 100. GUI thread.
#pragma once

#include "journal/ReportCard.h"

#include <QImage>
#include <QSize>
#include <QStringList>

class QPainter;

namespace veltrane {

class TradeStore;

class ReportCardRenderer {
public:
    // At least 420 x 360; a null store is the process-wide one.
    static QImage render(const ReportCardRequest& request, const TradeStore* store = nullptr);
    // What render draws over the background, on any painter of at least cardSize.
    static void paint(QPainter& painter, const ReportCardRequest& request, const TradeStore* store = nullptr);
    static QSize cardSize(const ReportCardRequest& request);
    // The texts the card shows, in drawing order.
    static QStringList visibleText(const ReportCardRequest& request, const TradeStore* store = nullptr);
};

} // namespace veltrane
