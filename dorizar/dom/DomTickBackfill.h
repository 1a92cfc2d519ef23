// The ladder's backfill of the prints before it opened: the fetcher of stored ticks, the
// symbol they were fetched for and how many follow-up windows it may still ask for.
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
