// The journal's edge for one symbol: closed round trips and expectancy, long and short.
#pragma once

#include <QString>

namespace veltrane {

struct EdgeHint {
    struct Side {
        int trips = 0; // closed round trips
        double expectancy = 0;
        int missingFeeTrips = 0;
        int estimatedFeeTrips = 0;

        // Too few trips say nothing about an edge.
        bool enough() const { return trips > 4; }
    };

    bool valid = false;
    QString symbol; // trimmed, upper case
    bool scoredLevels = false;
    QString basisText;
    Side longSide;
    Side shortSide;
};

struct EdgeHintRequest {
    QString symbol;
};

// The journal's hint for the symbol. The journal's trade statistics are not wired yet,
// so every request gives an invalid hint.
inline EdgeHint edgeHintFor(const EdgeHintRequest& request)
{
    EdgeHint hint;
    hint.symbol = request.symbol.trimmed().toUpper();
    return hint;
}

} // namespace veltrane
