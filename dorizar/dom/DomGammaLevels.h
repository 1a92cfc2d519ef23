// The gamma levels the shell hands the ladder, drawn over its rows, and the feed's word on
// them (the status pill) while it has none.
#pragma once

#include "marketdata/DorizarGexLevel.h"

#include <QList>
#include <QString>

namespace veltrane {

struct DomGammaLevels {
    QList<DorizarGexLevel> levels;
    QString status;
};

} // namespace veltrane
