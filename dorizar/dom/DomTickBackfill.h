// The ladder's backfill of its symbol's recent prints from the stored ticks: the fetcher,
// the symbol the ticks were asked for and how many follow-up windows it may still ask for.
#pragma once

#include <QString>

namespace veltrane {

class HistoricalTickFetcher;

struct DomTickBackfill {
    HistoricalTickFetcher* fetcher = nullptr;
    QString symbol;
    int windowsLeft = 0;
};

} // namespace veltrane
