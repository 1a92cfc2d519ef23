// The renko bricks of the ladder's footprint column: the bricks the backend built and
// those the ladder forms from prints since, with the brick size and the fetch's status.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class PanelDataFetcher;

struct DomRenkoBricks {
    std::vector<FootprintBar> bricks;
    int64_t lastBrickMs = 0;
    double lastBrickClose = 0;
    double serverBrick = 0;
    QString status;
    bool delayed = false;
    PanelDataFetcher* fetcher = nullptr;
    QTimer* timer = nullptr;
};

} // namespace veltrane
