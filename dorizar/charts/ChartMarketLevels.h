// What the shell's market context pushes onto a chart: dealer-gamma levels and the gamma
// ladder's inputs, the week's period levels and the economic events. Each list has its
// generation, so the layer caches and the frame key see a change without comparing lists.
#pragma once

#include "marketdata/ChartEconEvent.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace veltrane {

// One of last and this week's value-area levels, or the week's open.
struct ChartPeriodLevel {
    double price = 0.0;
    QByteArray label;  // "PW POC", "CW VAL", "wk-Op", ...
    int32_t kind = 0;  // 0 last week, 1 this week, 2 week open
};

// Every setter reports whether anything changed, so a push that brings the same values
// again neither drops the layer caches nor repaints; a change bumps the generation of what
// it touches (the gamma levels, the gamma ladder, the period levels, the events).
class ChartMarketLevels {
public:
    const QList<DorizarGexLevel>& gexLevels() const { return gexLevels_; }
    bool gexOn() const { return gexOn_; }
    bool ladderOn() const { return ladderOn_; }
    // 0..2.
    int ladderPos() const { return ladderPos_; }
    const QString& gexStatus() const { return gexStatus_; }
    const QList<GexStrike>& strikes() const { return strikes_; }
    const QList<GexPriorWindow>& priors() const { return priors_; }
    const QList<QPointF>& topStrikes() const { return topStrikes_; }
    const GexSummary& summary() const { return summary_; }
    uint64_t gexGeneration() const { return gexGeneration_; }
    uint64_t ladderGeneration() const { return ladderGeneration_; }
    const QList<ChartPeriodLevel>& periodLevels() const { return periodLevels_; }
    uint64_t periodGeneration() const { return periodGeneration_; }
    const QList<ChartEconEvent>& econEvents() const { return econEvents_; }
    uint64_t econGeneration() const { return econGeneration_; }
    // Folds the four generations, so a change to any of them, or to several at once, gives a
    // new frame key.
    uint64_t overlayKey() const;

    // The levels and the period levels come once per reply: always taken as new.
    bool setGexLevels(const QList<DorizarGexLevel>& levels);
    bool setPeriodLevels(const QList<ChartPeriodLevel>& levels);
    bool setGexEnabled(bool on);
    bool setEconEvents(const QList<ChartEconEvent>& events);
    bool setGexStatus(const QString& status);
    bool setStrikes(const QList<GexStrike>& strikes);
    bool setPriors(const QList<GexPriorWindow>& priors);
    bool setTopStrikes(const QList<QPointF>& tops);
    bool setSummary(const GexSummary& summary);
    bool setLadderEnabled(bool on);
    // Clamped to 0..2.
    bool setLadderPos(int pos);

private:
    QList<DorizarGexLevel> gexLevels_;
    bool gexOn_ = true;
    bool ladderOn_ = true;
    int ladderPos_ = 2;
    QString gexStatus_;
    QList<GexStrike> strikes_;
    QList<GexPriorWindow> priors_;
    QList<QPointF> topStrikes_;
    GexSummary summary_;
    uint64_t gexGeneration_ = 0;
    uint64_t ladderGeneration_ = 0;

    QList<ChartPeriodLevel> periodLevels_;
    uint64_t periodGeneration_ = 0;

    QList<ChartEconEvent> econEvents_;
    uint64_t econGeneration_ = 0;
};

} // namespace veltrane
