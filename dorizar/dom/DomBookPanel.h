// The book panel beside the ladder as last painted: its cached image, the key and price
// range it was painted for, and how often it was painted afresh.
#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>

namespace veltrane {

struct DomBookPanel {
    QImage image;
    QPoint origin;
    bool valid = false;
    uint64_t key = 0;
    double low = 0;
    double high = 0;
    int maxSize = 1;
    uint64_t paints = 0;
};

} // namespace veltrane
