// Rows that hand their symbol to the dock's link group when clicked.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

namespace veltrane {

struct SymbolRowHit {
    QRect rect;
    QString symbol;
};

// The symbol of the first row under the point, when it is fit to become the active symbol
// (it comes from the backend); empty otherwise.
QString symbolRowAt(const std::vector<SymbolRowHit>& hits, const QPoint& point);

} // namespace veltrane
