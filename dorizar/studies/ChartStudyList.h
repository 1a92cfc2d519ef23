// The studies of one chart: their objects, last outputs and pane placement.
#pragma once

#include "studies/StudyEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {

class ChartStudyList {
public:
    struct Entry {
        quint64 id = 0;
        QString typeId;
        std::unique_ptr<studies::Study> study;
        studies::StudyOutput output;
        // The study's label after add; the status text after an installed result.
        std::string legend;
        bool visible = true;
        int paneOrder = 0;
        double paneWeight = 1.0;
        // `inputSignature` of the study, so a result in flight can be told stale.
        uint64_t signature = 0;
        std::string blockReason; // empty: computed normally
        // What the graph and higher-timeframe checks found before the last synchronous compute.
        std::string graphReason;

        // Draws in a pane of its own below the price pane.
        bool ownPane() const { return study && study->ownPane(); }
    };

    // The type ids of the list's entries in list order; none without a list.
    static QStringList typeIdsOf(const ChartStudyList* list);

    // The new entry's id, or 0 when the registry has no study of that type.
    quint64 add(const QString& typeId);

    // Stores one input value and refreshes the entry's legend and signature; nothing for an
    // id not in the list or an entry without a study.
    void setInput(quint64 id, const std::string& key, const studies::InputValue& value);

    // What to compute for each entry, in list order, with every declared input at its current value.
    std::vector<studies::StudySpec> specs() const;
    // Each result goes to the entry with its id; results of removed entries are dropped.
    void installResults(const std::vector<studies::StudyResult>& results);

    const std::vector<Entry>& entries() const { return entries_; }
    // Null when no entry has that id.
    Entry* entry(quint64 id);
    const Entry* entry(quint64 id) const;
    // False when no entry has that id.
    bool remove(quint64 id);
    // Replaces every entry of the type by a new one at the end of the list, keeping the
    // inputs edited away from their defaults, its pane order, visibility and pane weight
    // (a study the editor reloaded). The last new id; 0 when none could be made.
    quint64 reload(const QString& typeId);
    // Moves a pane study up (delta < 0) or down among the pane studies, stepping over
    // hidden ones, and numbers the panes' order from 0 again. False when it did not move.
    bool movePane(quint64 id, int delta);

    // One declared input of a study with its current value; for an input bound to another
    // study, the choices are the labels of the list's other studies.
    struct SourceChoice {
        studies::InputSpec spec;
        studies::InputValue value;
        std::vector<std::string> choices;
    };
    // Empty for an id not in the list or an entry without a study.
    std::vector<SourceChoice> sourceChoices(quint64 id) const;

    // One editable input of a study as the settings dialog shows it. For an input bound to
    // another study the choices are "None", then each entry numbered from 1 in list order.
    struct InputRow {
        studies::InputSpec spec;
        studies::InputValue value;
    };
    // Empty for an id not in the list or an entry without a study.
    std::vector<InputRow> inputRows(quint64 id) const;

    // Computes every study on the calling thread over the context, in the order of their
    // source bindings, into the entries' own studies and outputs.
    void computeAll(const studies::StudyContext& context);
    // The same over every entry's graph, computing only the studies that keep member state
    // for the renderer (an off-thread build left the chart's own instances empty); answers
    // how many it computed.
    int computeMemberStudies(const studies::StudyContext& context);
    // Recomputes the last values of the studies that accept an incremental update. No
    // study offers one yet, so this computes nothing and answers how many it updated.
    int computeTail(const studies::StudyContext& context);

    // The visible studies drawn on the price pane, in list order.
    std::vector<const Entry*> overlayEntries() const;
    // The visible own-pane studies in pane order (list order among equals).
    std::vector<const Entry*> paneEntries() const;

private:
    int computeNodes(const studies::StudyContext& context, bool membersOnly);

    std::vector<Entry> entries_;
    quint64 nextId_ = 1;
};

// A hash of the study's current input values, equal for equal values.
uint64_t inputSignature(const studies::Study& study);

} // namespace veltrane
