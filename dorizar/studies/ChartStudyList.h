// The studies of one chart and the records that carry them to a compute and back.
#pragma once

#include "studies/Study.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

namespace studies {

// One bar as every study sees it; `time` is kept as the producer wrote it (seconds or ms).
struct Bar {
    int64_t time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double altClose = 0;
    double volume = 0;
    double buyVolume = 0;
    double sellVolume = 0;
    uint8_t flag = 0;
};
static_assert(sizeof(Bar) == 80);

// One horizontal reference line of a study.
struct StudyLevel {
    double price = 0;
    uint32_t color = 0;
    bool dashed = false;
    QString label{};
};

struct StudyOutput {
    quint64 id = 0;
    QString typeId{};
    QHash<QString, QVector<double>> series{};
    QVector<StudyLevel> levels{};
    bool faulted = false;
};

} // namespace studies

// A copy of one entry, safe to hand to another thread.
struct StudySpec {
    quint64 id = 0;
    QString typeId{};
    bool visible = true;
    int paneOrder = 0;
    quint64 inputRevision = 0;
    QJsonObject inputs{};
};

// The bars are owned by the caller and must outlive the compute.
struct StudyBarContext {
    const studies::Bar* bars = nullptr;
    int64_t count = 0;
    double tickSize = 0;
    bool historyOnly = false; // the last bar is not the one forming now
    int sessionRollHourUtc = 0;
    int64_t timeframeSec = 0;
    void* reserved = nullptr;
};

class ChartStudyList {
public:
    struct Entry {
        quint64 id = 0;
        QString typeId;
        std::unique_ptr<studies::Study> study;
        bool visible = true;
        int paneOrder = 0;
        double paneWeight = 1.0;
        quint64 inputRevision = 0;
        QJsonObject inputs;
        studies::StudyOutput output;

        // Draws in a pane of its own below the price pane.
        bool ownPane() const { return study && study->ownPane(); }
    };

    // The new entry's id, or 0 when the registry has no study of that type.
    quint64 add(const QString& typeId);

    // One spec per entry, in list order.
    QList<StudySpec> specs() const;
    // Each output goes to the entry with its id; outputs of removed entries are dropped.
    void installResults(const QList<studies::StudyOutput>& outputs);

    const std::vector<Entry>& entries() const { return entries_; }
    // Null when no entry has that id.
    Entry* entry(quint64 id);

    // Ids of the visible studies drawn on the price pane, in list order.
    QList<quint64> paneIds() const;
    // The visible own-pane studies in pane order (list order among equals).
    std::vector<const Entry*> visiblePaneStudies() const;

private:
    std::vector<Entry> entries_;
    quint64 nextId_ = 1;
};

// One output per spec, in spec order. Any thread.
QList<studies::StudyOutput> computeStudyOutputs(const QList<StudySpec>& specs, const StudyBarContext& context);

} // namespace veltrane
