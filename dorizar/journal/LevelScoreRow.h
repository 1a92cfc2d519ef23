// The graded groups of the levels scorecard: touches of the stored levels counted by
// drawing kind or by symbol, the spread of their reactions, how they decay with the
// level's age, and the kind that held best. Rates are percentages, NaN without decisions.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

// One row of the join of a level with one of its touches (or with none).
struct LevelScoreJoinRow {
    int64_t levelId = 0;
    int32_t levelKind = 0;
    QString symbol;
    int64_t createdMs = 0;
    int64_t backfilledFromMs = 0;
    int32_t touchKind = -1; // -1: the level has no touch
    int64_t touchTsMs = 0;
    double reactionTicks = 0.0;
};

struct LevelScoreRow {
    int32_t key = -1; // drawing kind; -1 on a symbol group
    QString label;    // symbol; empty on a kind group
    int32_t levelCount = 0;
    int32_t totalTouches = 0;
    int32_t respectedCount = 0;
    int32_t brokenCount = 0;
    int32_t retestCount = 0;
    double respectRate = kJournalNaN;
    double breakRate = kJournalNaN;
    double avgReactionTicks = 0.0;
    double maxReactionTicks = 0.0;
    double avgAgeDaysAtTouch = 0.0;
    int64_t lastTouchMs = 0;
    int64_t earliestBackfillMs = 0;
};

struct ReactionDistribution {
    int32_t upTo1 = 0;
    int32_t upTo2 = 0;
    int32_t upTo4 = 0;
    int32_t upTo8 = 0;
    int32_t upTo16 = 0;
    int32_t over16 = 0;
    int32_t zeroReaction = 0;
};

struct LevelDecayBand {
    QString label;
    int32_t levelCount = 0;
    int32_t totalTouches = 0;
    int32_t respectedCount = 0;
    int32_t brokenCount = 0;
    double respectRate = kJournalNaN;
};

struct LevelArchetypePick {
    int32_t kind = -1;
    double respectRate = kJournalNaN;
    int32_t decisions = 0;
};

// The gradings of one read of the join rows, so that a board asking for all of them reads
// the store once. Pure.
QList<LevelScoreRow> levelScoresByKind(const QList<LevelScoreJoinRow>& rows);
QList<LevelScoreRow> levelScoresBySymbol(const QList<LevelScoreJoinRow>& rows);
ReactionDistribution levelReactionsOf(const QList<LevelScoreJoinRow>& rows);
QList<LevelDecayBand> levelDecayOf(const QList<LevelScoreJoinRow>& rows);
// Among rows by kind.
LevelArchetypePick bestLevelArchetypeOf(const QList<LevelScoreRow>& byKind, int32_t minDecisions);

} // namespace veltrane
