// The result of parsing one transcript against the phrase table.
#pragma once

#include <QString>
#include <QVariantMap>

namespace veltrane {

struct TranscriptMatch {
    bool matched = false;
    QString commandId;
    // The entry's slots plus the symbol and timeframe heard. (Not named "slots": that is
    // a Qt keyword.)
    QVariantMap slotMap;
    // The normalised transcript (exact hit), the winning phrase (fuzzy hit) or
    // "<default-panel>" (a market with only panel words around it).
    QString key;
    // 100 for exact and market-only hits, else the best token-set score (0 when none).
    double score = 0.0;
    QString normalized;
};

}  // namespace veltrane
